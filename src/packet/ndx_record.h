#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>

// The 4-byte Microsoft Binary Format single-precision number index files use for block numbers.
using MbfBytes = std::array<quint8, 4>;

// Integer part of the MBF value; 0 for zero, negative values, values below 1 and values outside
// the signed 32-bit range.
qint32 MbfToLong(const MbfBytes &bytes);
qint32 MbfToLong(QByteArrayView fourBytes);
// n below 1 is written as four zero bytes; above 2^24 the low bits are dropped.
MbfBytes LongToMbf(qint32 n);

// One index record: the message's header block (from 1) and a byte written as 32 and never read.
struct NdxRecord {
    static constexpr int kSize = 5;
    static constexpr int kBlockOffset = 0;
    static constexpr int kSpareOffset = 4;
    static constexpr quint8 kSpareValue = 32;

    qint32 Block = 0;
    quint8 Spare = kSpareValue;

    static NdxRecord FromBytes(QByteArrayView fiveBytes);
    QByteArray ToBytes() const;
};

// Every whole record of an index file; a trailing partial record is left out and reported.
struct NdxFile {
    QList<NdxRecord> records;
    qsizetype trailingBytes = 0;
};

NdxFile ReadNdx(QByteArrayView data);
QByteArray WriteNdx(const QList<qint32> &blocks);

// NDX names are 3 digits, or 4 when the conference number needs them; five-digit numbers stay as
// they are. minDigits 4 gives the zero-padded 4-digit name some packets use (0007.NDX).
QString NdxFileName(quint16 conference, int minDigits = 3);

constexpr quint16 kPersonalConference = 65000;
constexpr quint16 kRepliesConference = 65001;
constexpr quint16 kSearchConference = 65002;
constexpr quint16 kTaggedConference = 65003;
// Real conference numbers are below the pseudo-conferences.
constexpr quint16 kFirstPseudoConference = kPersonalConference;

inline const QString kPersonalNdxName = QStringLiteral("PERSONAL.NDX");
inline const QString kReplyNdxName = QStringLiteral("65001.NDX");
