/*
 * Keeps the set of read messages as a list in order of marking plus a hash table of packed keys,
 * and converts it to and from a little-endian file. Load or LoadBytes fills the store, MarkRead
 * and SetLastPosition change it, and Save writes it and then empties it, so whatever is needed
 * from the store has to be fetched before a save. The packet functions at the end add the date
 * check before loading and the copied file time after saving.
 */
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
// Room made ahead for the marks a file holds goes no further than this; beyond, the table grows.
constexpr qint64 kMostReserved = 1 << 20;
// The smallest table has 64 slots. Starting above 0 bits also matters to SlotOf, where a shift by
// 64 would be undefined.
constexpr int kFirstSlotBits = 6;

// Multiplicative hashing: the product wraps at 64 bits and its top bits become the slot, from 0 to
// 2^bits - 1, so neighbouring message numbers are spread over the table.
size_t SlotOf(quint64 key, int bits) {
    return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

qint32 PercentOf(qint64 part, qint64 total) {
    if (total <= 0)
        return 0;
    // Rounds to the nearest whole percent in integers: 2 of 3 gives (400 + 3) / 6 = 67, 1 of 3
    // gives (200 + 3) / 6 = 33. The bound matters when there are more marks than counted messages.
    const qint64 rounded = (part * 200 + total) / (total * 2);
    return qint32(qBound(qint64(0), rounded, qint64(100)));
}

} // namespace

void ReadMarks::Clear() {
    Marks.clear();
    Slots.clear();
    SlotBits = 0;
    File.clear();
    LastConf = 0;
    LastPos = -1;
    StoreExists = false;
}

// Grows the table, never shrinks it, to a power of two so that a mask can wrap the probes. Room
// for 100 marks needs 200 slots and gets 256. As a slot depends on the table size, the keys are
// placed anew from Marks.
void ReadMarks::Reserve(qsizetype marks) {
    int bits = qMax(SlotBits, kFirstSlotBits);
    // At most half the slots in use keeps the probes short.
    while ((qsizetype(1) << bits) < marks * 2)
        ++bits;
    if (bits == SlotBits)
        return;
    SlotBits = bits;
    Slots.assign(size_t(1) << bits, kNoKey);
    const size_t mask = Slots.size() - 1;
    for (const ReadMark &m : Marks) {
        size_t slot = SlotOf(Key(m.Conference, m.Number), SlotBits);
        // Marks holds no pair twice, so a free slot is all that has to be found.
        while (Slots[slot] != kNoKey)
            slot = (slot + 1) & mask;
        Slots[slot] = Key(m.Conference, m.Number);
    }
    Marks.reserve(marks);
}

bool ReadMarks::Contains(quint64 key) const {
    if (Slots.empty())
        return false;
    const size_t mask = Slots.size() - 1;
    // A free slot ends the search. With at least half the slots free there is one to reach, and as
    // single marks are not removed, no gap can cut a run of probes short.
    for (size_t slot = SlotOf(key, SlotBits); Slots[slot] != kNoKey; slot = (slot + 1) & mask)
        if (Slots[slot] == key)
            return true;
    return false;
}

void ReadMarks::Add(quint16 conference, qint32 number) {
    if (conference == kRepliesConference)
        return;
    // Growing comes before the slot is worked out, because it changes the mask and SlotBits. With
    // 32 marks in 64 slots, 33 * 2 = 66 is too many, so room for 32 + 1 + 16 = 49 is asked for and
    // 128 slots result.
    if ((Marks.size() + 1) * 2 > qsizetype(Slots.size()))
        Reserve(Marks.size() + 1 + Marks.size() / 2);
    const quint64 key = Key(conference, number);
    const size_t mask = Slots.size() - 1;
    size_t slot = SlotOf(key, SlotBits);
    for (; Slots[slot] != kNoKey; slot = (slot + 1) & mask)
        if (Slots[slot] == key)
            return;
    Slots[slot] = key;
    Marks.append({conference, number});
}

// A field is taken when the header reaches the start of the next one: 4 bytes give the conference,
// which needs 2, but not the position, which needs 6.
void ReadMarks::ReadHeader(QByteArrayView header) {
    // A file cut short keeps whatever fields are whole.
    if (header.size() >= Layout::kLastPositionOffset)
        LastConf = qFromLittleEndian<quint16>(header.data() + Layout::kLastConferenceOffset);
    if (header.size() >= Layout::kPercentOffset)
        LastPos = qFromLittleEndian<qint32>(header.data() + Layout::kLastPositionOffset);
}

void ReadMarks::AddRecords(QByteArrayView records) {
    // 20 bytes hold 3 records of 6; the last 2 bytes are ignored.
    const qsizetype whole = records.size() - records.size() % Layout::kRecordSize;
    for (qsizetype at = 0; at < whole; at += Layout::kRecordSize) {
        const char *record = records.data() + at;
        Add(qFromLittleEndian<quint16>(record),
            qFromLittleEndian<qint32>(record + Layout::kRecordNumberOffset));
    }
}

void ReadMarks::Load(const QString &file, bool skipLoading) {
    Clear();
    File = file;
    // Set before anything is read, so a missing file or skipLoading still leaves a store that Save
    // will write. After skipLoading that file holds just the marks made since.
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
    Reserve(qsizetype(qMin((in.size() - Layout::kHeaderSize) / Layout::kRecordSize, kMostReserved)));
    for (;;) {
        // A piece is a multiple of the record size, so no record is split between two pieces.
        const QByteArray piece = in.read(kReadPiece);
        AddRecords(piece);
        // A short piece is the end of the file; a partial record there is left out.
        if (piece.size() < kReadPiece)
            break;
    }
}

void ReadMarks::LoadBytes(QByteArrayView bytes) {
    // Clear also empties File, so the name is carried across it.
    const QString file = File;
    Clear();
    File = file;
    StoreExists = true;
    ReadHeader(bytes.first(qMin<qsizetype>(bytes.size(), Layout::kHeaderSize)));
    if (bytes.size() > Layout::kHeaderSize) {
        Reserve(qMin<qsizetype>((bytes.size() - Layout::kHeaderSize) / Layout::kRecordSize, kMostReserved));
        AddRecords(bytes.sliced(Layout::kHeaderSize));
    }
}

QByteArray ReadMarks::ToBytes(qint32 percent) const {
    // The buffer may start uninitialized because every byte is written below: 2 + 4 + 4 for the
    // header and 2 + 4 for each mark. Two marks make 10 + 2 * 6 = 22 bytes.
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
    // The target keeps its old contents until commit succeeds, so a failed write does not damage
    // it.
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
    const qsizetype before = Marks.size();
    Add(conference, number);
    // Add leaves the list alone for a known pair, so an unchanged count means it was already
    // marked.
    return Marks.size() == before;
}

bool ReadMarks::IsRead(quint16 conference, qint32 number) const {
    return conference != kRepliesConference && Contains(Key(conference, number));
}

qint32 ReadMarks::PercentRead(const ConfTable &table) const {
    qint64 total = 0;
    // Pseudo conferences are left out of the total.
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
    // The check can drop the file, so it has to run before the marks are loaded.
    CheckReadMarkDate(readMarkFile, packetFile);
    marks.Load(readMarkFile, skipLoading);
}

bool SavePacketReadMarks(ReadMarks &marks, const ConfTable &table, const QString &packetFile,
                         const QString &readMarkFile) {
    // Name and existence are fetched first, because a successful Save clears both. Without a store
    // Save also returns true but writes nothing, and then no file time is touched.
    const QString target = readMarkFile.isEmpty() ? marks.FileName() : readMarkFile;
    const bool existed = marks.Exists();
    if (!marks.Save(table, target))
        return false;
    if (existed && QFileInfo(target).isFile())
        CopyFileTime(packetFile, target);
    return true;
}
