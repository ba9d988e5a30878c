#pragma once

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The reply file BBSID.MSG: block 1 is the BBS id padded with blanks, then each reply's header
// and text blocks. Its index "65001.NDX" holds one record per reply, the header's block from 1.

QByteArray ReplyIdBlock(QByteArrayView bbsId);
// The id written in block 1, trimmed; some doors put other text there.
QByteArray ReplyIdFromBlock(QByteArrayView block);

inline QString ReplyFileName(const QByteArray &bbsId) {
    return QString::fromLatin1(bbsId) + QStringLiteral(".MSG");
}
inline QString OpenReplyFileName(const QByteArray &bbsId) {
    return QString::fromLatin1(bbsId) + QStringLiteral(".TMP");
}
inline QString ReplyPacketName(const QByteArray &bbsId) {
    return QString::fromLatin1(bbsId) + QStringLiteral(".REP");
}

// The header of a reply: Number holds the conference number, Status " " or "*".
QwkHeader MakeReplyHeader(quint16 conference, bool isPrivate, quint16 logicalNumber);

// Walks the replies after the id block; the blocks of the headers found, in file order.
struct ReplyScan {
    QList<qint32> HeaderBlocks;
    QString Problem;
};

ReplyScan ScanReplyFile(QIODevice &file);
ReplyScan ScanReplyFile(const QByteArray &data);

// Writes "65001.NDX" (or any index) as new file, flush, rename; false with a message on failure.
bool WriteIndexFile(const QString &path, const QList<qint32> &blocks, QString *error = nullptr);
