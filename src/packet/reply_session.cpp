/*
 * Takes a packet's reply file through a session: while open it is the ".TMP" file in the work
 * directory, once closed a compacted ".MSG" file. OpenReplyFile renames or creates the ".TMP",
 * repairs its tail and hands it to PacketState; CloseReplyFile closes it and has CompactReplyFile
 * rewrite the active replies. Attachment lists run beside the replies by position, line i for
 * reply i, so whatever drops or joins replies must do the same to the lines. TakeUpReplies turns
 * the lines back into attachment entries, and PrependWaitingReplies puts the replies of a waiting
 * packet before the new ones.
 */
#include "packet/reply_session.h"

#include "app/settings.h"
#include "packet/bbs_id.h"
#include "packet/conf_table.h"
#include "packet/index_builder.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/packet_files.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

const QString kAttachList = QStringLiteral("Attach.Rvl");
const QString kAttachXref = QStringLiteral("AttXRef.Dat");
const QString kAttachDir = QStringLiteral("Attach");

QString InWork(const AppState &state, const QString &name) {
    return PathNoCase(state.Run.WorkPath, name);
}

QString TmpName(const QString &bbsId) {
    return bbsId + QStringLiteral(".TMP");
}
QString MsgName(const QString &bbsId) {
    return bbsId + QStringLiteral(".MSG");
}

QByteArray IdBytes(const QString &bbsId) {
    return UnicodeToOem(bbsId);
}

// Each entry takes a line of its own, even an empty one, because ReadAttachmentLines matches lines
// to replies by position.
bool WriteLines(const QString &path, const QStringList &lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A blank line stands for a reply without an attachment, so a list of blanks alone counts as
// having none.
bool AnyText(const QStringList &lines) {
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            return true;
    return false;
}

// Without a comma indexOf gives -1, and left(-1) returns the whole string, so a line that is just
// a stored name works. "7.zip,photo.zip" gives "7.zip".
QString StoredPart(const QString &line) {
    return line.left(line.indexOf(QLatin1Char(','))).trimmed();
}

// Splits at the first comma, so the name itself may contain more: "7.txt,a,b.txt" gives "a,b.txt".
QString NamePart(const QString &line) {
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return comma < 0 ? QString() : line.mid(comma + 1).trimmed();
}

// Stores the low byte first, so 0x0102 becomes 02 01. Both at and at + 1 must lie inside the
// array.
void PutWord(QByteArray &bytes, qsizetype at, quint16 value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// Where the bytes of a reply file go before it is cut: its id with ".BAD", or ".B01" on when taken.
QString FreeCopyName(const QString &dir, const QString &bbsId) {
    if (FindFileNoCase(dir, bbsId + QStringLiteral(".BAD")).isEmpty())
        return bbsId + QStringLiteral(".BAD");
    // Tries ".B01" to ".B99". When these are taken too the name is empty, KeepCopy fails and
    // CutTornTail leaves the reply file uncut.
    for (int n = 1; n < 100; ++n) {
        const QString name = bbsId + QStringLiteral(".B%1").arg(n, 2, 10, QLatin1Char('0'));
        if (FindFileNoCase(dir, name).isEmpty())
            return name;
    }
    return {};
}

// Keeps the whole file under a free name in dir (the program directory, which a packet's close does
// not empty); the copy's path, or empty when it could not be made.
QString KeepCopy(QFile &file, const QString &dir) {
    const QFileInfo info(file.fileName());
    const QString copyDir = dir.isEmpty() ? info.absolutePath() : dir;
    QDir().mkpath(copyDir);
    // The base name of the open file is the BBS id, so "ABC.TMP" is kept as "ABC.BAD".
    const QString name = FreeCopyName(copyDir, info.completeBaseName());
    if (name.isEmpty() || !file.seek(0))
        return {};
    const QByteArray bytes = file.readAll();
    // A short read would make an incomplete copy, and the caller cuts the original on the strength
    // of it.
    if (bytes.size() != file.size())
        return {};
    QSaveFile copy(copyDir + QLatin1Char('/') + name);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
        return {};
    return copy.fileName();
}

// A store cut short leaves a header that is not one, or blocks after the last message: the file
// goes back to the end of its last whole message, and a last block cut short is padded. A header
// that is not one may stand before whole replies, so the bytes cut are first kept in a copy.
bool CutTornTail(QFile &file, const QString &copyDir, QString &report, QString &error) {
    const MessageScan scan = ScanMessages(file, kFirstMessageBlock);
    // With no message found the file goes back to the blocks before the first message, that is,
    // the id block.
    qint64 end = (kFirstMessageBlock - 1) * kBlockSize;
    if (!scan.Messages.isEmpty()) {
        const ScannedMessage &last = scan.Messages.last();
        // A header whose Active byte is neither value was being written when the store stopped.
        const bool committed =
            last.Header.Active == QwkHeader::kActive || last.Header.Active == QwkHeader::kDeleted;
        // Blocks count from 1. A last message at block 5 with 3 blocks ends after block 7 (5 - 1 +
        // 3); if its header was not committed, the end is after block 4 and the message goes
        // entirely.
        end = (last.Block - 1 + (committed ? last.Blocks : 0)) * kBlockSize;
    }
    const qint64 size = file.size();
    const QString fileName = QFileInfo(file.fileName()).fileName();
    if (size > end) {
        // The copy must exist before resize, which is the step that destroys bytes. If it fails,
        // the file has not been touched.
        const QString copy = KeepCopy(file, copyDir);
        if (copy.isEmpty()) {
            error = QStringLiteral("no copy of it could be kept; it was not changed.");
            return false;
        }
        if (!file.resize(end)) {
            error = file.errorString();
            return false;
        }
        report = QStringLiteral("The reply file %1 ended in an unfinished message (%2); its last %3 bytes "
                                "were removed. The file as it was is kept as %4.")
                     .arg(fileName, scan.Problem)
                     .arg(size - end)
                     .arg(copy);
    } else if (size < end) {
        // The last message counts more bytes than the file holds, so blanks fill its last block
        // and the next reply starts on a block boundary.
        const QByteArray blanks(end - size, ' ');
        if (!file.seek(size) || file.write(blanks) != blanks.size() || !file.flush()) {
            error = file.errorString();
            return false;
        }
        report = QStringLiteral("The last block of the reply file %1 was short; it was padded with blanks.")
                     .arg(fileName);
    }
    return true;
}

} // namespace

// Takes a snapshot of a file that Restore can later put back. The Kind records whether there was
// nothing, something that could not be read, or a full copy of the bytes.
SavedFile SavedFile::Of(const QString &path) {
    SavedFile saved;
    saved.Path = path;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. Without the second test such a link
    // would pass for absent, and Restore might remove what is there.
    if (!info.exists() && !info.isSymLink())
        return saved;
    // Set before the tests below, so each early return from here on reports Unreadable; a complete
    // read alone turns it into Saved.
    saved.Kind = State::Unreadable;
    // Not a plain file (a directory, a pipe that would block the open): never read, never removed.
    if (!info.isFile())
        return saved;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return saved;
    saved.Bytes = file.readAll();
    // The size is compared as well as the error, so that a partly read file is not written back
    // later as if it were whole.
    if (file.error() != QFileDevice::NoError || saved.Bytes.size() != file.size()) {
        saved.Bytes.clear();
        return saved;
    }
    saved.Kind = State::Saved;
    return saved;
}

// Puts the path back as Of found it: a file made since is removed if there was none, and saved
// bytes are rewritten through QSaveFile. An unreadable one is left alone and counts as success.
bool SavedFile::Restore() const {
    switch (Kind) {
    case State::Unreadable:
        return true;
    case State::Absent:
        return !QFileInfo::exists(Path) || QFile::remove(Path);
    case State::Saved:
        break;
    }
    QSaveFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size() && file.commit();
}

// On a case-sensitive file system "abc.msg" and "ABC.MSG" can stand side by side. The entry
// spelled exactly like name stays, the others go.
void RemoveOtherCaseNames(const QString &dir, const QString &name) {
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries)
        if (entry != name && entry.compare(name, Qt::CaseInsensitive) == 0)
            QFile::remove(dir + QLatin1Char('/') + entry);
}

QStringList ReadAttachmentLines(const QString &path) {
    QStringList lines;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return lines;
    QByteArray data = file.readAll();
    // Drops the end of the last line so that split does not add an empty one. A blank last line
    // survives: "a\r\n\r\n" still gives "a" and an empty line.
    if (data.endsWith('\n'))
        data.chop(1);
    if (data.isEmpty())
        return lines;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QString text = QString::fromLatin1(line);
        const QString stored = StoredPart(text);
        const QString name = NamePart(text);
        // Only bare names of the work directory may go out with the replies.
        if (!stored.isEmpty() &&
            (!IsBareFileName(stored.toLatin1()) || (!name.isEmpty() && !IsBareFileName(name.toLatin1()))))
            text.clear();
        // A refused line stays in the list as a blank; skipping it would shift the lines after it
        // to the wrong replies.
        lines << text;
    }
    return lines;
}

bool AddReplyAttachmentLine(const QString &workDir, int repliesBefore, const QString &line) {
    const QString path = PathNoCase(workDir, kAttachList);
    QStringList lines = ReadAttachmentLines(FindFileNoCase(workDir, kAttachList));
    // Pads with blanks or cuts, so that the new line lands at index repliesBefore. With 3 replies
    // and one line present, two blanks are added and the new line becomes the fourth.
    lines.resize(qMax(repliesBefore, 0));
    lines << line;
    return WriteLines(path, lines);
}

ReplyFileResult OpenReplyFile(AppState &state, PacketState &packet) {
    ReplyFileResult result;
    RunState &run = state.Run;
    // A second call while the file is open changes nothing and succeeds.
    if (run.ReplyFileOpen && packet.Replies && packet.Replies->isOpen()) {
        result.Ok = true;
        return result;
    }
    const QString tmpPath = InWork(state, TmpName(run.BbsId));
    const QString msgPath = FindFileNoCase(run.WorkPath, MsgName(run.BbsId));
    if (!msgPath.isEmpty()) {
        if (QFileInfo(tmpPath).exists()) {
            // A ".TMP" shorter than the id block cannot hold a reply and may go. From one block up
            // it might, and choosing between the two files could lose replies.
            if (QFileInfo(tmpPath).size() >= kBlockSize) {
                result.Error =
                    QStringLiteral("The reply files %1 and %2 both hold replies; neither was changed.")
                        .arg(QFileInfo(msgPath).fileName(), QFileInfo(tmpPath).fileName());
                return result;
            }
            QFile::remove(tmpPath);
        }
        // QFile::rename does not overwrite, which is why a leftover ".TMP" had to be removed
        // first.
        if (!QFile::rename(msgPath, tmpPath)) {
            result.Error = QStringLiteral("The reply file %1 cannot be opened.").arg(msgPath);
            return result;
        }
    }

    auto file = std::make_unique<QFile>(tmpPath);
    // Asked before the open, because ReadWrite creates a missing file; it picks the wording of the
    // error.
    const bool existed = file->exists();
    if (!file->open(QIODevice::ReadWrite)) {
        run.ReplyFileOpen = false;
        result.Error =
            existed
                ? QStringLiteral("The reply file %1 cannot be opened: %2").arg(tmpPath, file->errorString())
                : QStringLiteral("The reply file %1 cannot be created: %2").arg(tmpPath, file->errorString());
        return result;
    }
    if (file->size() >= kBlockSize) {
        file->seek(0);
        // This tests that the id block can be read; its text is not compared with the BBS id.
        if (file->read(kBlockSize).size() != kBlockSize) {
            result.Error = QStringLiteral("The reply file %1 cannot be read.").arg(tmpPath);
            return result;
        }
        QString error;
        // Runs before the file is handed over, so that later appends start on a block boundary
        // after the last whole message.
        if (!CutTornTail(*file, state.ProgramDir, result.Repaired, error)) {
            result.Error = QStringLiteral("The reply file %1 cannot be repaired: %2").arg(tmpPath, error);
            return result;
        }
    } else {
        // Less than the id block: nothing in it can be a reply, so it is laid out anew.
        const QByteArray id = ReplyIdBlock(IdBytes(run.BbsId));
        if (!file->resize(0) || !file->seek(0) || file->write(id) != id.size() || !file->flush()) {
            file->close();
            run.ReplyFileOpen = false;
            result.Error = QStringLiteral("The reply file %1 cannot be written.").arg(tmpPath);
            return result;
        }
    }
    file->seek(file->size());
    // The shared state changes only after the steps above have succeeded. On an early return the
    // local pointer closes the file.
    packet.Replies = std::move(file);
    run.ReplyFile = tmpPath;
    run.ReplyFileOpen = true;
    result.Ok = true;
    return result;
}

namespace {

// The active replies of a reply file's bytes, each whole, with the attachment line of each.
struct ActiveReplies {
    // Messages and Lines grow together, so they have the same length and the same order.
    QList<QByteArray> Messages;
    QStringList Lines;
    int Dropped = 0;
    QString Problem;
};

ActiveReplies ReadActiveReplies(const QByteArray &data, const QStringList &lines) {
    ActiveReplies result;
    const ReplyScan scan = ScanReplyFile(data);
    result.Problem = scan.Problem;
    for (qsizetype i = 0; i < scan.HeaderBlocks.size(); ++i) {
        // Header blocks count from 1: a reply at block 2 starts one block into the data.
        const qint64 start = qint64(scan.HeaderBlocks[i] - 1) * kBlockSize;
        const QByteArray header = data.mid(start, kBlockSize);
        if (quint8(header[QwkHeader::kActiveOffset]) != QwkHeader::kActive) {
            ++result.Dropped;
            continue;
        }
        const BlocksField blocks =
            ReadBlocksField(QByteArrayView(header).sliced(QwkHeader::kBlocksOffset, QwkHeader::kBlocksSize));
        // The bytes left are rounded up to blocks: two and a half blocks allow a count of 3, and
        // the missing half is filled with blanks below. A count of 4 is refused.
        if (!blocks.IsValid() || blocks.count > (data.size() - start + kBlockSize - 1) / kBlockSize) {
            // A message cut short by the end of the file is not sent half.
            if (result.Problem.isEmpty())
                result.Problem = QStringLiteral("the reply at block %1 runs past the end of the file")
                                     .arg(scan.HeaderBlocks[i]);
            break;
        }
        QByteArray message = data.mid(start, blocks.count * kBlockSize);
        message.append(blocks.count * kBlockSize - message.size(), ' ');
        result.Messages << message;
        // value() gives an empty string past the end, so a list shorter than the replies is no
        // error.
        result.Lines << lines.value(i);
    }
    return result;
}

// The same reply whatever running number it was given.
bool SameReply(QByteArray a, QByteArray b) {
    if (a.size() != b.size())
        return false;
    // Both arguments are copies, so blanking the number does not touch the caller's data.
    // WriteReplyFile renumbers what it writes, so one reply can carry different numbers in two
    // files.
    PutWord(a, QwkHeader::kLogicalNumberOffset, 0);
    PutWord(b, QwkHeader::kLogicalNumberOffset, 0);
    return a == b;
}

// Writes workDir/bbsId.MSG from the messages, numbered from 1, and the two attachment lists from
// the lines; an "Attach.Rvl" is written when one was there or a line names a file.
bool WriteReplyFile(const QString &workDir, const QString &bbsId, const QList<QByteArray> &messages,
                    const QStringList &lines, bool listWas, CompactResult &result, bool withLists = true) {
    QByteArray out = ReplyIdBlock(IdBytes(bbsId));
    int number = 0;
    for (QByteArray message : messages) {
        // The loop variable is a copy; the messages in the caller's list keep their old numbers.
        PutWord(message, QwkHeader::kLogicalNumberOffset, quint16(++number));
        out += message;
    }
    result.Replies = number;
    if (withLists)
        result.Lines = lines;
    // Exactly the id's case: the door looks for that name.
    const QString msgPath = workDir + QLatin1Char('/') + MsgName(bbsId);
    QSaveFile msg(msgPath);
    if (!msg.open(QIODevice::WriteOnly) || msg.write(out) != out.size() || !msg.commit()) {
        result.Error =
            QStringLiteral("The reply file %1 cannot be written: %2").arg(msgPath, msg.errorString());
        return false;
    }
    // Comes after the commit: removing the other spellings earlier would lose the old replies if
    // the write failed.
    RemoveOtherCaseNames(workDir, MsgName(bbsId));
    // Set before the lists are written, so a failure below still tells the caller that the reply
    // file itself was replaced.
    result.Rewritten = true;
    if (!withLists)
        return true;
    if (listWas || AnyText(lines)) {
        if (!WriteLines(PathNoCase(workDir, kAttachList), lines)) {
            result.Error = QStringLiteral("The attachment list %1 cannot be written.").arg(kAttachList);
            return false;
        }
    }
    const QString xrefPath = PathNoCase(workDir, kAttachXref);
    if (AnyText(lines)) {
        if (!WriteLines(xrefPath, lines)) {
            result.Error = QStringLiteral("The attachment list %1 cannot be written.").arg(kAttachXref);
            return false;
        }
    } else {
        // A list left from before would name attachments for replies that no longer have them.
        QFile::remove(xrefPath);
    }
    return true;
}

// A stored attachment name not yet taken in dir: the same number-and-extension form as the
// random names, counted up from the given one.
QString FreeAttachmentName(const QString &dir, const QString &wanted) {
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Counting starts at 1 whatever number the wanted name has: for "40.zip" the first try is
    // "1.zip". An empty result means none was free, and the caller reports an error.
    for (int n = 1; n < 100000; ++n) {
        const QString name = QString::number(n) + suffix;
        if (FindFileNoCase(dir, name).isEmpty())
            return name;
    }
    return {};
}

} // namespace

CompactResult CompactReplyFile(const QString &source, const QString &workDir, const QString &bbsId,
                               bool withLists) {
    CompactResult result;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("The reply file %1 cannot be read.").arg(source);
        return result;
    }
    const QByteArray data = in.readAll();
    // The data is fully in memory and the file closed before anything is written, because source
    // may be the very ".MSG" that WriteReplyFile replaces.
    in.close();

    // Without lists the path stays empty, which ReadAttachmentLines takes as no lines, and
    // WriteReplyFile then leaves both lists alone.
    const QString listPath = withLists ? FindFileNoCase(workDir, kAttachList) : QString();
    const ActiveReplies active = ReadActiveReplies(data, ReadAttachmentLines(listPath));
    result.Problem = active.Problem;
    result.Dropped = active.Dropped;
    // On failure the source stays, so its replies are still there for another try.
    if (!WriteReplyFile(workDir, bbsId, active.Messages, active.Lines, !listPath.isEmpty(), result,
                        withLists))
        return result;
    const QString msgPath = PathNoCase(workDir, MsgName(bbsId));
    // A ".TMP" source is removed now that its replies are in the ".MSG". When both paths are the
    // same file, removing it would delete the result.
    if (QFileInfo(source).absoluteFilePath() != QFileInfo(msgPath).absoluteFilePath())
        QFile::remove(source);
    result.Ok = true;
    return result;
}

// Joins the two reply files with the waiting replies first and numbers them from 1 as one run. A
// missing file on either side contributes no replies rather than an error.
CompactResult PrependWaitingReplies(const QString &waitingDir, const QString &workDir, const QString &bbsId) {
    CompactResult result;
    const QString waitingPath = FindFileNoCase(waitingDir, MsgName(bbsId));
    const QString newPath = FindFileNoCase(workDir, MsgName(bbsId));
    QByteArray waitingData;
    if (!waitingPath.isEmpty()) {
        QFile in(waitingPath);
        if (!in.open(QIODevice::ReadOnly)) {
            result.Error = QStringLiteral("The waiting reply file %1 cannot be read.").arg(waitingPath);
            return result;
        }
        waitingData = in.readAll();
    }
    QByteArray newData;
    if (!newPath.isEmpty()) {
        QFile in(newPath);
        if (!in.open(QIODevice::ReadOnly)) {
            result.Error = QStringLiteral("The reply file %1 cannot be read.").arg(newPath);
            return result;
        }
        newData = in.readAll();
    }
    // The waiting side is read with its AttXRef.Dat, the work directory's with its Attach.Rvl.
    ActiveReplies waiting =
        ReadActiveReplies(waitingData, ReadAttachmentLines(FindFileNoCase(waitingDir, kAttachXref)));
    const QString listPath = FindFileNoCase(workDir, kAttachList);
    const ActiveReplies fresh = ReadActiveReplies(newData, ReadAttachmentLines(listPath));
    result.Problem = waiting.Problem.isEmpty() ? fresh.Problem : waiting.Problem;

    // Replies taken up from that packet before (in a run whose state is gone) are not sent twice.
    bool takenUp = waiting.Messages.size() <= fresh.Messages.size();
    // The waiting replies must match the start of the new file one for one: A, B against A, B, C
    // is a match, A, B against A, C is not, and then all of them are added.
    for (qsizetype i = 0; takenUp && i < waiting.Messages.size(); ++i)
        takenUp = SameReply(waiting.Messages[i], fresh.Messages[i]);
    // The lines go with the messages, so the loop below moves no files for replies already taken
    // up.
    if (takenUp) {
        waiting.Messages.clear();
        waiting.Lines.clear();
    }

    // The waiting packet's attached files join the work directory's, under a free name if theirs
    // is taken.
    for (QString &line : waiting.Lines) {
        const QString stored = StoredPart(line);
        if (stored.isEmpty())
            continue;
        const QString from = FindFileNoCase(waitingDir, stored);
        if (from.isEmpty()) {
            // The reply is sent without its missing file; the blank keeps the following lines in
            // place.
            line.clear();
            continue;
        }
        QString target = stored;
        // Without a new name the rename would fail, or the waiting line would point at the other
        // reply's file.
        if (!FindFileNoCase(workDir, stored).isEmpty())
            target = FreeAttachmentName(workDir, stored);
        if (target.isEmpty() || !QFile::rename(from, workDir + QLatin1Char('/') + target)) {
            result.Error = QStringLiteral("The attached file %1 of the waiting reply packet cannot be moved.")
                               .arg(stored);
            return result;
        }
        if (target != stored) {
            // Replaces the stored part and keeps the rest from the comma on: "3.zip,photo.zip"
            // moved to "1.zip" becomes "1.zip,photo.zip".
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            line = target + (comma < 0 ? QString() : line.mid(comma));
        }
    }

    // Messages and lines are joined in the same order, which keeps line i with reply i.
    const QList<QByteArray> messages = waiting.Messages + fresh.Messages;
    const QStringList lines = waiting.Lines + fresh.Lines;
    if (!WriteReplyFile(workDir, bbsId, messages, lines, !listPath.isEmpty(), result))
        return result;
    // The waiting ".MSG" is not removed here. A second call finds its replies at the start of the
    // new file and does not add them again.
    result.Ok = true;
    return result;
}

namespace {

// The id a reply file of dir names, or nothing when it is no reply file.
QString ReplyFileId(const QString &dir, const QString &name) {
    const QFileInfo info(name);
    const QString suffix = info.suffix().toUpper();
    const QString id = info.completeBaseName();
    if ((suffix != QLatin1String("MSG") && suffix != QLatin1String("TMP")) || id.size() > kMaxBbsIdLength)
        return {};
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray block = file.read(kBlockSize);
    const QByteArray written = ReplyIdFromBlock(block);
    const QString writtenId = OemToUnicode(written, false);
    // The block must be whole, hold an acceptable id padded with blanks and nothing else, and
    // agree with the file name apart from case. Other files that happen to end in ".MSG" or ".TMP"
    // fail this.
    const bool idBlock = block.size() == kBlockSize && BbsIdProblem(written).isEmpty() &&
                         block == ReplyIdBlock(written) && writtenId.compare(id, Qt::CaseInsensitive) == 0;
    // The id comes back spelled as in the block, not as in the file name.
    return idBlock ? writtenId : QString();
}

} // namespace

QList<ReplyFileEntry> ReplyFileNames(const QString &dir) {
    QList<ReplyFileEntry> files;
    // Sorting by name makes the order repeatable, and with it the spelling of an id that
    // StrayReplyIds keeps.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString id = ReplyFileId(dir, name);
        if (!id.isEmpty())
            files.append({id, name});
    }
    return files;
}

QStringList StrayReplyIds(const QString &dir) {
    QStringList ids;
    QSet<QString> seen;
    for (const ReplyFileEntry &file : ReplyFileNames(dir)) {
        const QString upper = file.Id.toUpper();
        // "ABC.MSG" and "abc.TMP" give one id, in the spelling met first.
        if (!seen.contains(upper)) {
            seen.insert(upper);
            ids << file.Id;
        }
    }
    return ids;
}

CompactResult CloseReplyFile(AppState &state, PacketState &packet) {
    RunState &run = state.Run;
    QString source;
    if (packet.Replies) {
        // The name must be taken before reset() destroys the QFile. The close comes before
        // compaction because CompactReplyFile opens the file by path and then removes it.
        source = packet.Replies->fileName();
        packet.Replies->flush();
        packet.Replies->close();
        packet.Replies.reset();
    } else {
        // With no open file, a ".TMP" still lying in the work directory is compacted in the same
        // way.
        source = FindFileNoCase(run.WorkPath, TmpName(run.BbsId));
    }
    run.ReplyFileOpen = false;
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        // Nothing open: a closed reply file stays as it is.
        CompactResult result;
        result.Ok = true;
        QFile msg(FindFileNoCase(run.WorkPath, MsgName(run.BbsId)));
        if (!msg.fileName().isEmpty() && msg.open(QIODevice::ReadOnly)) {
            // Counts each header the scan finds, without looking at its Active byte.
            const ReplyScan scan = ScanReplyFile(msg);
            result.Replies = int(scan.HeaderBlocks.size());
        }
        return result;
    }
    return CompactReplyFile(source, run.WorkPath, run.BbsId);
}

// Gives the number of replies, or -1 when no reply file is open or the index could not be written;
// problem is filled in only when a file is open.
int RebuildOpenReplyIndex(AppState &state, PacketState &packet, QString *problem) {
    if (!packet.Replies)
        return -1;
    // The rebuild works on the same open device and may move its position, so the end is noted
    // first and restored after, where OpenReplyFile left it.
    const qint64 end = packet.Replies->size();
    const ReplyIndexResult index = RebuildReplyIndex(*packet.Replies, InWork(state, kReplyNdxName));
    packet.Replies->seek(end);
    if (problem)
        *problem = index.Problem;
    return index.Written ? index.Replies : -1;
}

// Opens the reply file, rebuilds its index and matches the attachment lines to the replies found.
// Failing to open stops it before any list is touched; a failed index is reported in the result
// and the rest goes on.
ReplyTakeUp TakeUpReplies(AppState &state, PacketState &packet, bool preferXref) {
    ReplyTakeUp result;
    RunState &run = state.Run;
    result.Open = OpenReplyFile(state, packet);
    if (!result.Open.Ok)
        return result;
    const qint64 end = packet.Replies->size();
    const ReplyIndexResult index = RebuildReplyIndex(*packet.Replies, InWork(state, kReplyNdxName));
    packet.Replies->seek(end);
    result.Replies = index.Replies;
    result.IndexWritten = index.Written;
    result.Problem = index.Problem;
    if (!result.Open.Repaired.isEmpty())
        result.Problem = result.Problem.isEmpty() ? result.Open.Repaired
                                                  : result.Open.Repaired + QLatin1Char(' ') + result.Problem;

    const QString listPath = FindFileNoCase(run.WorkPath, kAttachList);
    const QString xrefPath = FindFileNoCase(run.WorkPath, kAttachXref);
    QStringList lines;
    // AttXRef.Dat is used when it is preferred or is the only list. Otherwise Attach.Rvl is read,
    // and if that is missing too there are no lines.
    if (!xrefPath.isEmpty() && (preferXref || listPath.isEmpty()))
        lines = ReadAttachmentLines(xrefPath);
    else
        lines = ReadAttachmentLines(listPath);
    // Pads with blanks, then cuts, so that there is one line for each reply. With 3 replies, one
    // line becomes three, and five lines lose their last two.
    while (lines.size() < result.Replies)
        lines << QString();
    lines = lines.mid(0, result.Replies);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString stored = StoredPart(lines[i]);
        if (stored.isEmpty())
            continue;
        const QString from = FindFileNoCase(run.WorkPath, stored);
        // A line whose file is gone, or is a directory, is blanked instead of removed, so later
        // lines keep their reply.
        if (from.isEmpty() || !QFileInfo(from).isFile()) {
            lines[i].clear();
            continue;
        }
        const QString name = NamePart(lines[i]);
        AttachmentEntry entry;
        entry.Conference = kReplyAttachConference;
        // Lines count from 0 and replies from 1, matching the numbers WriteReplyFile gives.
        entry.MessageNumber = qint32(i + 1);
        entry.StoredName = QFileInfo(from).fileName();
        entry.FileName = name.isEmpty() ? entry.StoredName : name;
        PlaceAttachment(run.WorkPath, run.BbsId, entry, packet.Attachments);
        result.Attachments.append({entry.MessageNumber, entry.StoredName, entry.FileName});
    }
    // The cleaned lines go to Attach.Rvl whichever list they came from, because
    // AddReplyAttachmentLine and CompactReplyFile read that one.
    if (result.Replies > 0 || !listPath.isEmpty() || !xrefPath.isEmpty())
        WriteLines(PathNoCase(run.WorkPath, kAttachList), lines);
    // WriteReplyFile makes this list again at close if a line still names a file.
    if (!xrefPath.isEmpty())
        QFile::remove(xrefPath);
    return result;
}
