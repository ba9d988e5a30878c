#include "read/read_marks.h"

#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/packet_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace {

using Layout = ReadMarkFileLayout;

// Marks are read in pieces of whole records so a large file is never held at once.
constexpr qint64 kReadPiece = Layout::kRecordSize * 4096;

qint32 PercentOf(qint64 part, qint64 total) {
    if (total <= 0)
        return 0;
    const qint64 rounded = (part * 200 + total) / (total * 2);
    return qint32(qBound(qint64(0), rounded, qint64(100)));
}

} // namespace

void ReadMarks::Clear() {
    Marks.clear();
    Lookup.clear();
    File.clear();
    LastConf = 0;
    LastPos = -1;
    StoreExists = false;
}

void ReadMarks::Add(quint16 conference, qint32 number) {
    if (conference == kRepliesConference)
        return;
    const quint64 key = Key(conference, number);
    if (Lookup.contains(key))
        return;
    Lookup.insert(key, Marks.size());
    Marks.append({conference, number});
}

void ReadMarks::ReadHeader(QByteArrayView header) {
    // A file cut short keeps whatever fields are whole.
    if (header.size() >= Layout::kLastPositionOffset)
        LastConf = qFromLittleEndian<quint16>(header.data() + Layout::kLastConferenceOffset);
    if (header.size() >= Layout::kPercentOffset)
        LastPos = qFromLittleEndian<qint32>(header.data() + Layout::kLastPositionOffset);
}

void ReadMarks::AddRecords(QByteArrayView records) {
    const qsizetype whole = records.size() - records.size() % Layout::kRecordSize;
    for (qsizetype at = 0; at < whole; at += Layout::kRecordSize) {
        const char *record = records.data() + at;
        Add(qFromLittleEndian<quint16>(record), qFromLittleEndian<qint32>(record + Layout::kRecordNumberOffset));
    }
}

void ReadMarks::Load(const QString &file, bool skipLoading) {
    Clear();
    File = file;
    StoreExists = true;
    if (skipLoading)
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray header = in.read(Layout::kHeaderSize);
    ReadHeader(header);
    if (header.size() < Layout::kHeaderSize)
        return;
    for (;;) {
        const QByteArray piece = in.read(kReadPiece);
        AddRecords(piece);
        // A short piece is the end of the file; a partial record there is left out.
        if (piece.size() < kReadPiece)
            break;
    }
}

void ReadMarks::LoadBytes(QByteArrayView bytes) {
    const QString file = File;
    Clear();
    File = file;
    StoreExists = true;
    ReadHeader(bytes.first(qMin<qsizetype>(bytes.size(), Layout::kHeaderSize)));
    if (bytes.size() > Layout::kHeaderSize)
        AddRecords(bytes.sliced(Layout::kHeaderSize));
}

QByteArray ReadMarks::ToBytes(qint32 percent) const {
    QByteArray out(Layout::kHeaderSize + Marks.size() * Layout::kRecordSize, Qt::Uninitialized);
    char *data = out.data();
    qToLittleEndian<quint16>(LastConf, data + Layout::kLastConferenceOffset);
    qToLittleEndian<qint32>(LastPos, data + Layout::kLastPositionOffset);
    qToLittleEndian<qint32>(percent, data + Layout::kPercentOffset);
    char *record = data + Layout::kHeaderSize;
    for (const ReadMark &mark : Marks) {
        qToLittleEndian<quint16>(mark.Conference, record);
        qToLittleEndian<qint32>(mark.Number, record + Layout::kRecordNumberOffset);
        record += Layout::kRecordSize;
    }
    return out;
}

bool ReadMarks::Save(const ConfTable &table, const QString &file) {
    if (!StoreExists)
        return true;
    const QString target = file.isEmpty() ? File : file;
    if (target.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ToBytes(PercentRead(table));
    if (out.write(bytes) != bytes.size() || !out.commit())
        return false;
    Clear();
    return true;
}

bool ReadMarks::MarkRead(quint16 conference, qint32 number) {
    StoreExists = true;
    if (conference == kRepliesConference)
        return false;
    if (IsRead(conference, number))
        return true;
    Add(conference, number);
    return false;
}

bool ReadMarks::IsRead(quint16 conference, qint32 number) const {
    return conference != kRepliesConference && Lookup.contains(Key(conference, number));
}

qint32 ReadMarks::PercentRead(const ConfTable &table) const {
    qint64 total = 0;
    for (const ConfEntry &entry : table.All())
        if (entry.Number < kFirstPseudoConference && entry.Count > 0)
            total += entry.Count;
    return PercentOf(Marks.size(), total);
}

void ReadMarks::SetLastPosition(quint16 conference, qint32 position) {
    StoreExists = true;
    LastConf = conference;
    LastPos = position;
}

std::optional<qint32> StoredPercentRead(const QString &readMarkFile) {
    QFile in(readMarkFile);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = in.read(Layout::kHeaderSize);
    if (header.size() < Layout::kHeaderSize)
        return std::nullopt;
    const qint32 stored = qFromLittleEndian<qint32>(header.constData() + Layout::kPercentOffset);
    return qBound<qint32>(0, stored, 100);
}

void LoadPacketReadMarks(ReadMarks &marks, const QString &readMarkFile, const QString &packetFile,
                         bool skipLoading) {
    CheckReadMarkDate(readMarkFile, packetFile);
    marks.Load(readMarkFile, skipLoading);
}

bool SavePacketReadMarks(ReadMarks &marks, const ConfTable &table, const QString &packetFile,
                         const QString &readMarkFile) {
    const QString target = readMarkFile.isEmpty() ? marks.FileName() : readMarkFile;
    const bool existed = marks.Exists();
    if (!marks.Save(table, target))
        return false;
    if (existed && QFileInfo(target).isFile())
        CopyFileTime(packetFile, target);
    return true;
}
