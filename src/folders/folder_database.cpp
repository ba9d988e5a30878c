/*
 * Keeps mail folders in three files: a list of folders, an index of (folder ID, block) pairs, and
 * a file of 128-byte blocks in which each message is a header followed by its text. Listing walks
 * the index and follows the block numbers into the message file; storing writes the message first
 * and its index record last. Renames, moves and deletions patch a few bytes in place, so space
 * comes back only when packing copies what is still live. Packing and restoring replace whole
 * files through temporary files and a commit note, which listing, storing, packing and restoring
 * finish before they go on.
 */
#include "folders/folder_database.h"

#include "folders/folder_file_writer.h"
#include "packet/qwk_header.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <limits>

using namespace FolderFormat;

namespace {

const QString kEndOfNote = QStringLiteral("end");

QString CannotOpen(const QString &path) {
    return QStringLiteral("The folder file %1 cannot be opened.").arg(QDir::toNativeSeparators(path));
}

QString CannotWrite(const QString &path) {
    return QStringLiteral("The folder file %1 could not be written.").arg(QDir::toNativeSeparators(path));
}

// The whole file; a missing file reads as empty, one that exists but cannot be read is an error.
bool ReadWhole(const QString &path, QByteArray *bytes, QString *error) {
    // Cleared before the existence test, so the missing-file path hands back empty bytes even if
    // the caller reuses its buffer.
    bytes->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = CannotOpen(path);
        return false;
    }
    *bytes = file.readAll();
    // readAll has no failure result and returns whatever it got, so the error state is what tells
    // a short read from a whole one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = CannotOpen(path);
        return false;
    }
    return true;
}

// Folders.Msg seen as one stretch of bytes: mapped when it can be, else read.
class MsgFile {
public:
    // A missing or empty file succeeds with Size 0 and Data null. HoldsHeader is then false for
    // any block, so callers must ask it before they use BlockAt.
    bool Open(const QString &path, QString *error) {
        File.setFileName(path);
        if (!File.exists())
            return true;
        if (!File.open(QIODevice::ReadOnly)) {
            if (error)
                *error = CannotOpen(path);
            return false;
        }
        Size = File.size();
        if (Size == 0)
            return true;
        // The mapping lasts only as long as File, so bytes that outlive this object have to be
        // copied, as ListMessages and ReadHeader do.
        Data = reinterpret_cast<const char *>(File.map(0, Size));
        if (!Data) {
            Copy = File.readAll();
            if (Copy.size() != Size) {
                if (error)
                    *error = CannotOpen(path);
                // With Size back at 0 the object describes an empty file, so the null Data is not
                // reached through HoldsHeader.
                Size = 0;
                return false;
            }
            Data = Copy.constData();
        }
        return true;
    }
    // Rounds down, so a torn last block does not count: 300 bytes make 2 blocks.
    qint64 Blocks() const { return Size / kMsgBlockSize; }
    // Whether block starts a present message's header that lies wholly in the file.
    bool HoldsHeader(qint64 block) const { return block >= 0 && block < Blocks(); }
    // Makes no range check itself. The qint64 parameter keeps the product in 64 bits, so a high
    // block number does not overflow.
    const char *BlockAt(qint64 block) const { return Data + block * kMsgBlockSize; }

private:
    QFile File;
    QByteArray Copy;
    const char *Data = nullptr;
    qint64 Size = 0;
};

// Only a missing file is created: one that exists but cannot be opened may still hold the archive.
bool OpenOrCreate(QFile &file) {
    constexpr auto kMode = QIODevice::ReadWrite | QIODevice::Unbuffered;
    if (file.open(kMode | QIODevice::ExistingOnly))
        return true;
    // NewOnly fails if the file has appeared since the exists() test, so content created in
    // between is not taken for a new file.
    return !file.exists() && file.open(kMode | QIODevice::NewOnly);
}

// Works at any alignment, which the folder ID needs because it starts at byte 129 of its record.
qint32 ReadInt32(const char *at) {
    return qFromLittleEndian<qint32>(at);
}

void PutInt32(QByteArray &bytes, int offset, qint32 value) {
    qToLittleEndian<qint32>(value, bytes.data() + offset);
}

bool IsPresent(const char *header) {
    // Plain char may be signed, and 0xE1 would then compare as a negative number; the cast keeps
    // the test right on every platform.
    return quint8(header[kActiveOffset]) == kPresent;
}

// The record starts as zeros and the name is cut to 127 bytes, so bytes 127 and 128 of the name
// field stay NUL and RecordName finds an end.
QByteArray FolderRecordBytes(QByteArrayView name, qint32 id, bool inUse) {
    QByteArray record(kFolderRecordSize, '\0');
    const auto cut = name.first(std::min<qsizetype>(name.size(), kMaxNameLength));
    std::copy(cut.begin(), cut.end(), record.begin());
    PutInt32(record, kIdOffset, id);
    record[kInUseOffset] = inUse ? 1 : 0;
    return record;
}

// Yields all 129 name bytes, zeros included, so a shorter new name wipes the tail of a longer old
// one while the ID and in-use byte behind it stay untouched.
QByteArray NameField(QByteArrayView name) {
    return FolderRecordBytes(name, 0, false).first(kNameSize);
}

// Only a-z are raised; bytes above 127 compare as they stand. The quint8 casts keep those bytes
// from looking negative and being trimmed as if they were control characters.
QByteArray TrimmedUpper(QByteArrayView name) {
    qsizetype begin = 0, end = name.size();
    while (begin < end && quint8(name[begin]) <= 32)
        ++begin;
    while (end > begin && quint8(name[end - 1]) <= 32)
        --end;
    QByteArray out = name.sliced(begin, end - begin).toByteArray();
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// A field without the blanks and NULs that pad its end.
QByteArray RightTrimmed(QByteArrayView field) {
    qsizetype end = field.size();
    while (end > 0 && IsFieldPadding(field[end - 1]))
        --end;
    return field.first(end).toByteArray();
}

// Only lengthens: text already at or over width comes back unchanged, not cut.
QByteArray PaddedTo(QByteArray text, int width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// A text block as the viewer shows it: up to its first NUL, line ends made "\r\n", 255 at most.
QByteArray BlockText(QByteArrayView block) {
    const qsizetype nul = block.indexOf('\0');
    if (nul >= 0)
        block = block.first(nul);
    QByteArray text;
    text.reserve(block.size() + 16);
    for (char c : block) {
        if (quint8(c) == 0xE3)
            text.append("\r\n");
        else
            text.append(c);
    }
    // The limit counts bytes after line ends have grown to two. A full block of 128 characters
    // with 10 line ends gives 138 bytes, so only one made up entirely of line ends (256) loses a
    // byte.
    constexpr int kBlockTextLimit = 255;
    if (text.size() > kBlockTextLimit)
        text.truncate(kBlockTextLimit);
    return text;
}

// Names read from the commit note are joined to the database directory, so anything that could
// lead out of it is refused.
bool SafeFileName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

// The writer is borrowed, not owned: one passed in must outlive this object, and null selects the
// shared standard one.
FolderDatabase::FolderDatabase(const QString &programDir, FolderFileWriter *writer)
    : Dir(programDir), Writer(writer ? writer : &FolderFileWriter::Standard()) {}

QString FolderDatabase::PathOf(const QString &name) const {
    return Dir + QLatin1Char('/') + name;
}
QString FolderDatabase::DatPath() const {
    return PathOf(kDatName);
}
QString FolderDatabase::NdxPath() const {
    return PathOf(kNdxName);
}
QString FolderDatabase::MsgPath() const {
    return PathOf(kMsgName);
}

QByteArray FolderDatabase::RecordName(QByteArrayView record) {
    const auto field = record.first(std::min<qsizetype>(record.size(), kNameSize));
    const qsizetype nul = field.indexOf('\0');
    return (nul >= 0 ? field.first(nul) : field).toByteArray();
}

// The count includes the header block, so a message without text has 1 and callers subtract one to
// get the text blocks. Zero stands for a field that gives no positive number. The header must
// reach at least to the end of the count field.
qint64 FolderDatabase::BlockCount(QByteArrayView header) {
    const auto value = ReadNumberField(header.sliced(kCountOffset, kCountSize));
    return value && *value > 0 ? *value : 0;
}

// Whether the note exists, and whether it is whole, decides the outcome: no note or a torn one
// drops the temporary files, a whole one carries its renames through. It can be run again after a
// failure, because the note is removed last.
FolderResult FolderDatabase::FinishPendingCommit() const {
    QFile note(PathOf(kCommitNoteName));
    if (!note.exists()) {
        for (const QString &name : {kPackMsgName, kPackNdxName, kRestoreDatName})
            if (QFile::exists(PathOf(name)) && !Writer->Remove(PathOf(name)))
                return {CannotWrite(PathOf(name))};
        return {};
    }
    if (!note.open(QIODevice::ReadOnly))
        return {CannotOpen(note.fileName())};
    const QString text = QString::fromUtf8(note.readAll());
    // Closed before the removal at the end, since Windows does not delete a file that is still
    // open this way.
    note.close();
    // The note is whole only with its last line and that line's end.
    bool whole = text.endsWith(QLatin1Char('\n') + kEndOfNote + QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<std::pair<QString, QString>> renames;
    // The bound leaves out the last line, which is the end mark and not a pair. One malformed pair
    // rejects the whole note, before any rename is made.
    for (qsizetype i = 0; whole && i + 1 < lines.size(); ++i) {
        const QStringList pair = lines[i].split(QLatin1Char('\t'));
        if (pair.size() != 2 || !SafeFileName(pair[0]) || !SafeFileName(pair[1]))
            whole = false;
        else
            renames.append({pair[0], pair[1]});
    }
    if (whole) {
        // A source that is gone counts as already renamed. If a crash came after the first of two
        // renames, this pass skips the first and makes the second.
        for (const auto &[from, to] : renames)
            if (QFile::exists(PathOf(from)) && !Writer->Rename(PathOf(from), PathOf(to)))
                return {CannotWrite(PathOf(to))};
        // The renames must be on the disk before the note goes; otherwise a crash could keep the
        // removal and lose a rename, with nothing left to finish it.
        if (!Writer->SyncDirectory(Dir))
            return {CannotWrite(Dir)};
    } else {
        // The note was cut short, so no rename had begun: the old files stand.
        for (const QString &name : {kPackMsgName, kPackNdxName, kRestoreDatName})
            if (QFile::exists(PathOf(name)) && !Writer->Remove(PathOf(name)))
                return {CannotWrite(PathOf(name))};
    }
    if (!Writer->Remove(note.fileName()))
        return {CannotWrite(note.fileName())};
    return {};
}

// On success error is left as it was, so a caller that tests it for emptiness, as PackFolders
// does, must pass in an empty string.
QList<FolderEntry> FolderDatabase::ListFolders(QString *error) const {
    QList<FolderEntry> folders;
    QByteArray dat;
    if (!ReadWhole(DatPath(), &dat, error))
        return folders;
    const qsizetype records = dat.size() / kFolderRecordSize;
    // Starts at 1 because record 0 is the ID counter; the division above has already dropped a
    // torn last record.
    for (qsizetype r = 1; r < records; ++r) {
        const QByteArrayView record(dat.constData() + r * kFolderRecordSize, kFolderRecordSize);
        // Skipped records still use up a number, so the record stored in an entry is its place in
        // the file, not in this list. RenameFolder and DeleteFolder rely on that.
        if (record[kInUseOffset] == 0)
            continue;
        folders.append({int(r), ReadInt32(record.data() + kIdOffset), RecordName(record)});
    }
    return folders;
}

QList<QByteArray> FolderDatabase::FolderNames() const {
    QList<QByteArray> names;
    for (const FolderEntry &folder : ListFolders())
        names.append(folder.name);
    return names;
}

qint32 FolderDatabase::FindFolderId(QByteArrayView name) const {
    const QByteArray wanted = TrimmedUpper(name);
    // A name of nothing but blanks or control characters is empty after trimming and would
    // otherwise match a folder whose name is blank.
    if (wanted.isEmpty())
        return -1;
    for (const FolderEntry &folder : ListFolders())
        if (TrimmedUpper(folder.name) == wanted)
            return folder.id;
    return -1;
}

// The new ID is one above the highest in any record, deleted ones and the counter included, so
// messages still indexed under a deleted folder do not turn up in the new one. With a counter of 4
// and a record holding 5, the new ID is 6. Names are not compared, so a duplicate is accepted and
// FindFolderId returns the first.
std::optional<FolderEntry> FolderDatabase::NewFolder(QByteArrayView name, QString *error) {
    auto fail = [&](const QString &text) -> std::optional<FolderEntry> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QFile file(DatPath());
    if (file.exists() ? !file.open(QIODevice::ReadWrite)
                      : !file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return fail(CannotOpen(DatPath()));
    const QByteArray dat = file.readAll();
    const qsizetype records = dat.size() / kFolderRecordSize;
    qint32 highest = 0;
    for (qsizetype r = 0; r < records; ++r)
        highest = std::max(highest, ReadInt32(dat.constData() + r * kFolderRecordSize + kIdOffset));
    // One more would overflow the signed ID, so this stops before anything is written.
    if (highest == std::numeric_limits<qint32>::max())
        return fail(CannotWrite(DatPath()));
    const qint32 id = highest + 1;
    const QByteArray header = FolderRecordBytes({}, id, false);
    const QByteArray record = FolderRecordBytes(name, id, true);
    if (records == 0) {
        // A new (or torn) file: record 0 and the folder in one write.
        if (!Writer->Resize(file, 0) || !Writer->Write(file, 0, header + record))
            return fail(CannotWrite(DatPath()));
        return FolderEntry{1, id, RecordName(record)};
    }
    // A torn last record is cut off first; the counter follows the record, so a crash between
    // the two leaves an ID that the next folder still steps over.
    const qint64 end = records * kFolderRecordSize;
    // For a 300-byte file, records is 2 and end is 268: the 32 stray bytes are cut and the folder
    // becomes record 2.
    if ((dat.size() != end && !Writer->Resize(file, end)) || !Writer->Write(file, end, record) ||
        !Writer->Write(file, 0, header))
        return fail(CannotWrite(DatPath()));
    // The name comes from the record, so the caller sees it as stored, cut to 127 bytes if it was
    // longer.
    return FolderEntry{int(records), id, RecordName(record)};
}

namespace {

// Rewrites bytes inside a record of an existing file, after checking the record is there.
QString PatchFile(FolderFileWriter &writer, const QString &path, qint64 offset, QByteArrayView bytes) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadWrite))
        return CannotOpen(path);
    // Checks that the patched bytes lie inside the file, so a patch cannot make it grow.
    if (offset < 0 || offset + bytes.size() > file.size())
        return QStringLiteral("The folder file %1 has no such record.").arg(QDir::toNativeSeparators(path));
    if (!writer.Write(file, offset, bytes))
        return CannotWrite(path);
    // An empty string means success, which is what FolderResult::Ok tests when callers wrap this
    // value.
    return {};
}

} // namespace

FolderResult FolderDatabase::RenameFolder(int record, QByteArrayView name) {
    // Record 0 is the ID counter, so writing a name there would damage no folder but the counter's
    // own record; only 1 and up are folders.
    if (record < 1)
        return {QStringLiteral("There is no folder selected to edit!")};
    return {PatchFile(*Writer, DatPath(), qint64(record) * kFolderRecordSize, NameField(name))};
}

// Clears just the in-use byte. The record keeps its ID, which NewFolder still counts, and the
// folder's messages stay in the files until PackFolders leaves them out.
FolderResult FolderDatabase::DeleteFolder(int record) {
    if (record < 1)
        return {QStringLiteral("There is no folder selected to delete...")};
    // The length is given explicitly because a view made from the literal alone would end at the
    // NUL and hold no byte to write.
    return {PatchFile(*Writer, DatPath(), qint64(record) * kFolderRecordSize + kInUseOffset,
                      QByteArrayView("\0", 1))};
}

QList<FolderMessage> FolderDatabase::ListMessages(qint32 folderId, QString *error) const {
    QList<FolderMessage> messages;
    // The index and message file must come from the same replacement: between its two renames, new
    // block numbers would point into the old file or the reverse.
    if (QFile::exists(PathOf(kCommitNoteName))) {
        const FolderResult finished = FinishPendingCommit();
        if (!finished.Ok()) {
            if (error)
                *error = finished.error;
            return messages;
        }
    }
    QByteArray ndx;
    MsgFile msg;
    if (!ReadWhole(NdxPath(), &ndx, error) || !msg.Open(MsgPath(), error))
        return messages;
    const qsizetype records = ndx.size() / kIndexRecordSize;
    for (qsizetype r = 0; r < records; ++r) {
        const char *record = ndx.constData() + r * kIndexRecordSize;
        if (ReadInt32(record) != folderId)
            continue;
        const qint32 block = ReadInt32(record + 4);
        // Index records outlive deleted messages and may point past the end of a shortened file;
        // both kinds are passed over without an error.
        if (!msg.HoldsHeader(block) || !IsPresent(msg.BlockAt(block)))
            continue;
        // Copies the header, because msg and its mapping are gone once this returns.
        messages.append({r, folderId, block, QByteArray(msg.BlockAt(block), kMsgBlockSize)});
    }
    return messages;
}

// The message goes in before the index record that makes it visible, so a failure between the two
// leaves only blocks that no record names. Whether folderId exists is not checked here.
FolderResult FolderDatabase::AppendFolderMessage(qint32 folderId, QByteArrayView header, QByteArrayView text,
                                                 QByteArrayView bbsId) {
    if (header.size() != kMsgBlockSize)
        return {QStringLiteral("The message to store has no whole header.")};
    if (QFile::exists(PathOf(kCommitNoteName))) {
        const FolderResult finished = FinishPendingCommit();
        if (!finished.Ok())
            return finished;
    }
    QFile msg(MsgPath());
    QFile ndx(NdxPath());
    if (!OpenOrCreate(msg))
        return {CannotOpen(MsgPath())};
    if (!OpenOrCreate(ndx))
        return {CannotOpen(NdxPath())};

    const qint64 msgSize = msg.size();
    // Rounds up to the next free block. A 300-byte file gives block 3, and the 84 bytes up to
    // offset 384 are filled before the header is written there.
    const qint64 block = (msgSize + kMsgBlockSize - 1) / kMsgBlockSize;
    const qint64 textBlocks = (text.size() + kMsgBlockSize - 1) / kMsgBlockSize;
    // Index records hold block numbers in 32 bits, so the message's last block must fit as well as
    // its first.
    if (block > std::numeric_limits<qint32>::max() - textBlocks - 1)
        return {CannotWrite(MsgPath())};

    QByteArray stored = header.toByteArray();
    stored[kActiveOffset] = char(kPresent);
    // Blanks the field first, so a short bbsId leaves nothing of the header's earlier bytes behind
    // it; a longer one is cut to 12.
    std::fill(stored.begin() + kBbsIdOffset, stored.begin() + kBbsIdOffset + kBbsIdSize, ' ');
    const auto id = bbsId.first(std::min<qsizetype>(bbsId.size(), kBbsIdSize));
    std::copy(id.begin(), id.end(), stored.begin() + kBbsIdOffset);
    // A count that already agrees keeps its original formatting. For 300 bytes of text there are 3
    // text blocks, so the field must read as 4.
    if (BlockCount(header) != textBlocks + 1) {
        const QByteArray count = PaddedTo(QByteArray::number(textBlocks + 1), kCountSize);
        std::copy(count.begin(), count.end(), stored.begin() + kCountOffset);
    }

    // A tail torn by an earlier crash is padded to a whole block; the new message follows it.
    QByteArray bytes(block * kMsgBlockSize - msgSize, '\0');
    bytes.reserve(bytes.size() + (textBlocks + 1) * kMsgBlockSize);
    bytes.append(stored);
    bytes.append(text.data(), text.size());
    // Blanks fill the last text block: 4 * 128 - 128 - 300 = 84 of them for 300 bytes of text.
    // Text that ends on a block edge gets none.
    bytes.append((textBlocks + 1) * kMsgBlockSize - stored.size() - text.size(), ' ');
    if (!Writer->Write(msg, msgSize, bytes)) {
        // Takes back whatever part of the message was written; the call reports failure whether or
        // not this succeeds.
        Writer->Resize(msg, msgSize);
        return {CannotWrite(MsgPath())};
    }

    // The index record is the commit: a record torn by a crash is cut before it.
    const qint64 ndxSize = ndx.size();
    // Keeps whole index records only: a size of 20 gives 16, and the new record replaces the 4
    // torn bytes.
    const qint64 ndxEnd = ndxSize - ndxSize % kIndexRecordSize;
    QByteArray record(kIndexRecordSize, '\0');
    PutInt32(record, 0, folderId);
    PutInt32(record, 4, qint32(block));
    if ((ndxEnd != ndxSize && !Writer->Resize(ndx, ndxEnd)) || !Writer->Write(ndx, ndxEnd, record)) {
        // Undone in reverse order, index first, so that no index record is left naming blocks
        // already cut off.
        Writer->Resize(ndx, ndxEnd);
        Writer->Resize(msg, msgSize);
        return {CannotWrite(NdxPath())};
    }
    return {};
}

// Headers are compared with the store's own fields neutralised, then the text block by block.
// Deleted messages do not count, because ListMessages leaves them out.
bool FolderDatabase::HoldsMessage(qint32 folderId, QByteArrayView header, QByteArrayView text) const {
    if (header.size() != kMsgBlockSize)
        return false;
    // Bytes the store sets itself or a reply file rewrites between two opens.
    auto comparable = [](QByteArrayView h) {
        QByteArray bytes = h.toByteArray();
        std::fill(bytes.begin() + kBbsIdOffset, bytes.begin() + kBbsIdOffset + kBbsIdSize, ' ');
        bytes[kActiveOffset] = 0;
        bytes[125] = 0;
        bytes[126] = 0;
        return bytes;
    };
    const QByteArray wanted = comparable(header);
    const qint64 textBlocks = (text.size() + kMsgBlockSize - 1) / kMsgBlockSize;
    // Padded just as AppendFolderMessage pads, so texts that differ only in blanks within the last
    // block count as equal.
    QByteArray paddedText = text.toByteArray();
    paddedText.append(textBlocks * kMsgBlockSize - text.size(), ' ');
    MsgFile msg;
    if (!msg.Open(MsgPath(), nullptr))
        return false;
    for (const FolderMessage &m : ListMessages(folderId)) {
        // The range test must come before the comparison below, which reads all the text blocks
        // without checking the end of the file.
        if (comparable(m.header) != wanted || BlockCount(m.header) != textBlocks + 1 ||
            m.block + 1 + textBlocks > msg.Blocks())
            continue;
        if (QByteArrayView(msg.BlockAt(m.block + 1), textBlocks * kMsgBlockSize) == paddedText)
            return true;
    }
    return false;
}

// Changes only the active byte. The index record and the text stay, and listing passes the message
// over until PackFolders reclaims its blocks.
FolderResult FolderDatabase::DeleteMessage(qint32 block) {
    if (block < 0)
        return {QStringLiteral("There is no message selected to delete...")};
    return {PatchFile(*Writer, MsgPath(), qint64(block) * kMsgBlockSize + kActiveOffset,
                      QByteArrayView("\xE2", 1))};
}

// The scan runs to the end so that a later record for the same block wins. A deleted message is
// found too, and header stays empty when the block is not wholly in the file.
std::optional<FolderMessage> FolderDatabase::FindIndexRecord(qint32 block) const {
    QByteArray ndx;
    if (!ReadWhole(NdxPath(), &ndx, nullptr))
        return std::nullopt;
    std::optional<FolderMessage> found;
    const qsizetype records = ndx.size() / kIndexRecordSize;
    for (qsizetype r = 0; r < records; ++r) {
        const char *record = ndx.constData() + r * kIndexRecordSize;
        if (ReadInt32(record + 4) == block)
            found = FolderMessage{r, ReadInt32(record), block, {}};
    }
    if (found) {
        if (auto header = ReadHeader(block))
            found->header = *header;
    }
    return found;
}

// Overwrites only the folder ID at the start of the index record; the message itself does not
// move. PackFolders renumbers the records, so indexRecord must come from a listing made since. An
// ID without an in-use folder makes the next pack drop the message.
FolderResult FolderDatabase::MoveMessage(qint64 indexRecord, qint32 folderId) {
    QByteArray id(4, '\0');
    PutInt32(id, 0, folderId);
    return {PatchFile(*Writer, NdxPath(), indexRecord * kIndexRecordSize, id)};
}

// Does not look at the active byte, so a deleted message's header is returned as well.
std::optional<QByteArray> FolderDatabase::ReadHeader(qint32 block) const {
    MsgFile msg;
    if (!msg.Open(MsgPath(), nullptr) || !msg.HoldsHeader(block))
        return std::nullopt;
    return QByteArray(msg.BlockAt(block), kMsgBlockSize);
}

// Each six-character label is followed by a field padded to 33, so the right-hand labels all begin
// after 39 characters.
QByteArray FolderDatabase::HeadingLines(QByteArrayView header) {
    const QByteArray rule(72, '-');
    auto field = [&](int offset, int size) { return RightTrimmed(header.sliced(offset, size)); };
    const quint16 conference = qFromLittleEndian<quint16>(header.data() + QwkHeader::kConferenceOffset);
    const char status = header[QwkHeader::kStatusOffset];
    QByteArray text;
    text += rule + "\r\n";
    text +=
        "Date: " + PaddedTo(header.sliced(QwkHeader::kDateOffset, QwkHeader::kDateSize).toByteArray(), 33) +
        "Msg # " + TrimField(header.sliced(QwkHeader::kNumberOffset, QwkHeader::kNumberSize)) + "\r\n";
    text += "  To: " + PaddedTo(field(QwkHeader::kToOffset, QwkHeader::kToSize), 33) + "Conf: (" +
            QByteArray::number(conference) + ") \r\n";
    text += "From: " + PaddedTo(field(QwkHeader::kFromOffset, QwkHeader::kFromSize), 33) +
            "Stat: " + (status == ' ' || status == '-' ? "Public" : "Private") + "\r\n";
    text += "Subj: " + PaddedTo(field(QwkHeader::kSubjectOffset, QwkHeader::kSubjectSize), 33) + "\r\n";
    text += rule + "\r\n";
    return text;
}

QByteArray FolderDatabase::RenderFolderMessage(qint32 block, bool withHeading) const {
    MsgFile msg;
    if (!msg.Open(MsgPath(), nullptr) || !msg.HoldsHeader(block))
        return {};
    const QByteArrayView header(msg.BlockAt(block), kMsgBlockSize);
    // The count includes the header, so block 10 with count 4 ends at 13. A count of 0 gives 9 and
    // the loop does not run; a count past the end of the file stops at its last whole block.
    const qint64 last = std::min<qint64>(block + BlockCount(header) - 1, msg.Blocks() - 1);
    QByteArray text;
    if (withHeading)
        text = HeadingLines(header);
    for (qint64 b = block + 1; b <= last; ++b)
        text += BlockText(QByteArrayView(msg.BlockAt(b), kMsgBlockSize));
    return text;
}

// Joins the blocks before splitting, so a line that crosses a block edge comes out in one piece.
// The 255-byte limit of BlockText does not apply here.
QList<QByteArray> FolderDatabase::MessageLines(qint32 block) const {
    MsgFile msg;
    if (!msg.Open(MsgPath(), nullptr) || !msg.HoldsHeader(block))
        return {};
    const QByteArrayView header(msg.BlockAt(block), kMsgBlockSize);
    const qint64 last = std::min<qint64>(block + BlockCount(header) - 1, msg.Blocks() - 1);
    QByteArray body;
    for (qint64 b = block + 1; b <= last; ++b) {
        QByteArrayView part(msg.BlockAt(b), kMsgBlockSize);
        const qsizetype nul = part.indexOf('\0');
        body += nul >= 0 ? part.first(nul) : part;
    }
    QList<QByteArray> lines = body.split(char(0xE3));
    // The last block is padded with blanks after the final line end.
    while (!lines.isEmpty() && RightTrimmed(lines.last()).isEmpty())
        lines.removeLast();
    return lines;
}

// Copies live messages in index order into new buffers and gives them fresh block numbers, so
// block and record numbers held from earlier calls are no longer valid afterwards. The old files
// stay as they are until ReplaceWith, and any failure is reported with the one general sentence.
FolderResult FolderDatabase::PackFolders(QDate today, int daysToKeep, qint32 autoSaveId) {
    const QString failed = QStringLiteral("There was an error packing your folder database.");
    if (!FinishPendingCommit().Ok())
        return {failed};
    QString error;
    const QList<FolderEntry> folders = ListFolders(&error);
    if (!error.isEmpty())
        return {failed};
    QSet<qint32> inUse;
    for (const FolderEntry &folder : folders)
        inUse.insert(folder.id);

    // With neither file there are no messages to pack, which counts as success.
    const bool msgExists = QFile::exists(MsgPath()), ndxExists = QFile::exists(NdxPath());
    if (!msgExists && !ndxExists)
        return {};
    // Without the index, or without the folder list, every message would look unfiled and be dropped.
    if (!ndxExists || !QFile::exists(DatPath()))
        return {failed};
    QByteArray ndx;
    MsgFile msg;
    if (!ReadWhole(NdxPath(), &ndx, nullptr) || !msg.Open(MsgPath(), nullptr))
        return {failed};

    QByteArray newMsg, newNdx;
    const qsizetype records = ndx.size() / kIndexRecordSize;
    for (qsizetype r = 0; r < records; ++r) {
        const char *record = ndx.constData() + r * kIndexRecordSize;
        const qint32 folderId = ReadInt32(record);
        const qint32 block = ReadInt32(record + 4);
        if (!inUse.contains(folderId) || !msg.HoldsHeader(block) || !IsPresent(msg.BlockAt(block)))
            continue;
        QByteArray header(msg.BlockAt(block), kMsgBlockSize);
        if (folderId == autoSaveId && daysToKeep > 0) {
            const QDate date =
                ParseHeaderDate(QByteArrayView(header).sliced(QwkHeader::kDateOffset, QwkHeader::kDateSize));
            // The distance is taken without sign, so a date far in the future is dropped too. With
            // daysToKeep 30, a message 30 days away stays and one 31 days away goes; one whose
            // date cannot be read is kept.
            if (date.isValid() && today.isValid() && std::abs(date.daysTo(today)) > daysToKeep)
                continue;
        }
        const qint64 wanted = std::max<qint64>(BlockCount(header) - 1, 0);
        // Limits the copy to blocks the file has. With count 6 at block 10 of a 13-block file,
        // wanted is 5 but there is 2, and the count is rewritten as 3.
        const qint64 there = std::min<qint64>(wanted, msg.Blocks() - block - 1);
        if (there < wanted) {
            const QByteArray count = PaddedTo(QByteArray::number(there + 1), kCountSize);
            std::copy(count.begin(), count.end(), header.begin() + kCountOffset);
        }
        // Must be taken before the header is appended, while the buffer's end is still where this
        // message will start.
        const qint64 newBlock = newMsg.size() / kMsgBlockSize;
        if (newBlock > std::numeric_limits<qint32>::max())
            return {failed};
        newMsg += header;
        newMsg.append(msg.BlockAt(block + 1), there * kMsgBlockSize);
        QByteArray newRecord(kIndexRecordSize, '\0');
        PutInt32(newRecord, 0, folderId);
        PutInt32(newRecord, 4, qint32(newBlock));
        newNdx += newRecord;
    }
    const FolderResult replaced =
        ReplaceWith({{kPackMsgName, kMsgName, newMsg}, {kPackNdxName, kNdxName, newNdx}});
    return replaced.Ok() ? replaced : FolderResult{failed};
}

QStringList FolderDatabase::ExistingFiles() const {
    QStringList files;
    // The same order as the parameters of ReplaceFolders: folders, index, messages.
    for (const QString &path : {DatPath(), NdxPath(), MsgPath()})
        if (QFile::exists(path))
            files.append(path);
    return files;
}

FolderResult FolderDatabase::ReplaceFolders(const QString &dat, const QString &ndx, const QString &msg) {
    // An older commit uses the same note and temporary names, so it has to be settled before new
    // ones are written over them.
    const FolderResult finished = FinishPendingCommit();
    if (!finished.Ok())
        return finished;
    // The folder list is required, and index and messages come as a pair, since block numbers mean
    // nothing without the file they point into.
    if (dat.isEmpty() || ndx.isEmpty() != msg.isEmpty())
        return {QStringLiteral("The backup does not hold a whole folder database.")};
    QByteArray datBytes, ndxBytes, msgBytes;
    QString error;
    if (!ReadWhole(dat, &datBytes, &error) || (!ndx.isEmpty() && !ReadWhole(ndx, &ndxBytes, &error)) ||
        (!msg.isEmpty() && !ReadWhole(msg, &msgBytes, &error)))
        return {error};
    // All three targets are replaced even when the pair was not given; empty files then take the
    // place of the old index and messages, which belong to another folder list.
    return ReplaceWith({{kRestoreDatName, kDatName, datBytes},
                        {kPackNdxName, kNdxName, ndxBytes},
                        {kPackMsgName, kMsgName, msgBytes}});
}

// The order is what protects the data: temporary files synced, note synced, renames, directory
// synced, note removed. FinishPendingCommit picks up from the note if this stops partway.
FolderResult FolderDatabase::ReplaceWith(const QList<NewFile> &files) const {
    auto removeTemps = [&] {
        for (const NewFile &file : files)
            if (QFile::exists(PathOf(file.tempName)))
                Writer->Remove(PathOf(file.tempName));
    };
    for (const NewFile &file : files) {
        QFile temp(PathOf(file.tempName));
        // The note vouches for these files, so their contents must be on the disk before it is
        // written. An empty one skips the write but is still created, so that its rename has a
        // source.
        if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            (!file.bytes.isEmpty() && !Writer->Write(temp, 0, file.bytes)) || !Writer->Sync(temp)) {
            temp.close();
            removeTemps();
            return {CannotWrite(temp.fileName())};
        }
    }
    // Once the note is on the disk the replacement is decided: a crash from here on is finished
    // at the next start, before it nothing has changed.
    QByteArray note;
    // One line per rename, temporary name, tab, target, in the order FinishPendingCommit repeats
    // them.
    for (const NewFile &file : files)
        note += file.tempName.toUtf8() + '\t' + file.targetName.toUtf8() + '\n';
    note += kEndOfNote.toUtf8() + '\n';
    const QString notePath = PathOf(kCommitNoteName);
    {
        // The enclosing block closes the note file before the renames and its removal further
        // down.
        QFile noteFile(notePath);
        // Syncing the directory as well makes the new names of the note and the temporary files
        // durable, not just their contents.
        if (!noteFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || !Writer->Write(noteFile, 0, note) ||
            !Writer->Sync(noteFile) || !Writer->SyncDirectory(Dir)) {
            noteFile.close();
            Writer->Remove(notePath);
            removeTemps();
            return {CannotWrite(notePath)};
        }
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!Writer->Rename(PathOf(files[i].tempName), PathOf(files[i].targetName))) {
            // If the first rename fails, no target has changed and the whole replacement can be
            // withdrawn. After that the files are a mix of old and new, so the note stays and the
            // rest is finished later, although this call reports an error.
            if (i == 0) {
                Writer->Remove(notePath);
                removeTemps();
            }
            return {CannotWrite(PathOf(files[i].targetName))};
        }
    }
    if (!Writer->SyncDirectory(Dir) || !Writer->Remove(notePath))
        return {CannotWrite(notePath)};
    return {};
}
