/*
 * Works on message headers and on the files of an unpacked packet, without any window. It turns a
 * header into the draft of a reply, finds and filters Internet header lines at the start of a
 * text, sets or clears the deleted mark of a stored reply, and takes attachments into the
 * attachment folder. The file changes are guarded by checks that come first: a mark is written
 * only after its header block was read whole, and an attachment is copied or moved only after its
 * name, kind and ownership have passed.
 */
#include "read/reader_core.h"

#include "platform/code_page.h"

#include "packet/control_dat.h"
#include "packet/packet_files.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

namespace {

using H = QwkHeader;

// Only the text is raised to capitals, so the prefix has to be given in capitals: "From: x"
// matches "FROM:", but nothing with small letters in it would match as a prefix.
bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool EqualsNoCase(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsBareName(const QString &name) {
    return IsBareFileName(name.toUtf8());
}

// The header's Active byte, read from the reply file; nothing when the block cannot be read whole.
std::optional<quint8> ReadActiveByte(QFileDevice &file, qint32 block) {
    if (block < 1 || !file.isOpen())
        return std::nullopt;
    // Widened before multiplying, so a large block number cannot overflow 32 bits.
    const qint64 offset = qint64(block) * kBlockSize;
    if (offset + kBlockSize > file.size() || !file.seek(offset))
        return std::nullopt;
    const QByteArray header = file.read(kBlockSize);
    if (header.size() != kBlockSize)
        return std::nullopt;
    return quint8(header[H::kActiveOffset]);
}

ReplyMarkResult WriteActiveByte(QFileDevice &file, qint32 block, quint8 was, bool deleted) {
    // The answer for a failed write: not done, and the state as it was before. Any byte other than
    // kActive counts as deleted.
    ReplyMarkResult result{false, was != H::kActive};
    // Only the mark changes: the rest of the header is never written again.
    const char mark = char(deleted ? H::kDeleted : H::kActive);
    // Flushed here so that an error in writing the buffered byte shows now and not after success
    // has been reported.
    if (!file.seek(qint64(block) * kBlockSize + H::kActiveOffset) || file.write(&mark, 1) != 1 ||
        !file.flush())
        return result;
    return {true, deleted};
}

} // namespace

// Sender and addressee change places: a message from A to B gives a draft from B to A. The bytes
// are kept as the header has them, without conversion.
ReplyDraft ReplyDraftFromHeader(const QwkHeader &header, int confIndex, bool replies) {
    ReplyDraft draft;
    draft.From = TrimField(header.To);
    draft.OrigTo = draft.From;
    draft.To = TrimField(header.From);
    draft.Subject = TrimField(header.Subject);
    draft.Private = header.IsPrivate() ? 1 : 0;
    draft.ConfIndex = confIndex;
    draft.ReplyRef = ReferenceNumber(header);
    // A received message is referred to by its own number; a stored reply passes on the reference
    // it already carries.
    draft.RefNumber = replies ? draft.ReplyRef : header.Number.left(H::kNumberSize);
    draft.OrigConfNumber = header.Conference;
    draft.OrigDate = header.Date.left(H::kDateSize);
    draft.OrigTime = header.Time.left(H::kTimeSize);
    return draft;
}

// Starts from the plain header draft and replaces the names and subject with the values in
// MessageFields. Numbers, date and privacy still come from the header.
ReplyDraft ReplyDraftFromHeader(const QwkHeader &header, const MessageFields &fields, int confIndex,
                                bool replies) {
    constexpr int kDraftFieldMax = 128;
    ReplyDraft draft = ReplyDraftFromHeader(header, confIndex, replies);
    auto pc = [&fields](HeaderField field) {
        const QByteArray bytes = fields.Utf8 ? UnicodeToOem(fields.Text(field)) : fields.Value(field);
        // Cut after the conversion, so the limit counts OEM bytes and cannot split a UTF-8
        // sequence.
        return bytes.left(kDraftFieldMax);
    };
    draft.From = pc(HeaderField::To);
    draft.OrigTo = draft.From;
    draft.To = pc(HeaderField::From);
    draft.Subject = pc(HeaderField::Subject);
    return draft;
}

// Reads no more than kInternetHeaderScanBlocks blocks, adds an unfinished last line if there is
// one, and puts the file back at its old position for the caller.
QList<QByteArray> PrescanLines(QIODevice &file, qint32 headerBlock, qint64 blocks, bool convert, qint64 skip,
                               bool utf8) {
    const qint64 position = file.pos();
    MessageTextReader reader(file, headerBlock, blocks, convert, skip, utf8);
    QList<QByteArray> lines;
    for (int read = 0; read < kInternetHeaderScanBlocks && reader.ReadTextBlock(); ++read)
        lines += reader.TakeLines();
    const QByteArray rest = reader.Rest();
    if (!rest.isEmpty())
        lines.append(rest);
    file.seek(position);
    return lines;
}

bool IsInternetHeaderLine(QByteArrayView line) {
    return StartsWithNoCase(line, "FROM:") || StartsWithNoCase(line, "REPLY-TO:");
}

bool EndsInternetHeader(QByteArrayView line) {
    for (char c : line)
        if (quint8(c) > quint8(' '))
            return false;
    return true;
}

// Gives the index of the line that ends the header, or the line count if the text stops first.
// "Reply-To: a", "X: b", "", "Hi" gives 2; "Hi", "", "From: a" gives nothing.
std::optional<qsizetype> InternetHeaderEnd(const QList<QByteArray> &lines) {
    bool found = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A "FROM:" line after the first paragraph is part of the text, not a header.
        if (EndsInternetHeader(lines[i]))
            return found ? std::optional<qsizetype>(i) : std::nullopt;
        found = found || IsInternetHeaderLine(lines[i]);
    }
    return found ? std::optional<qsizetype>(lines.size()) : std::nullopt;
}

// Needs the lines in order, since it remembers whether it is still hiding. Until the first blank
// line only the FROM and REPLY-TO lines are shown; that blank line is shown too and ends the
// hiding. In replies nothing is hidden.
bool InternetHeaderFilter::Show(QByteArrayView line) {
    if (!HidingNow)
        return true;
    if (Replies || EndsInternetHeader(line)) {
        HidingNow = false;
        return true;
    }
    return IsInternetHeaderLine(line);
}

ReplyMarkResult SetReplyDeleted(QFileDevice &replyFile, qint32 block, bool deleted) {
    const std::optional<quint8> active = ReadActiveByte(replyFile, block);
    if (!active)
        return {};
    return WriteActiveByte(replyFile, block, *active, deleted);
}

ReplyMarkResult ToggleReplyDeleted(QFileDevice &replyFile, qint32 block) {
    const std::optional<quint8> active = ReadActiveByte(replyFile, block);
    if (!active)
        return {};
    // Only an active reply becomes deleted; any other value of the byte becomes active.
    return WriteActiveByte(replyFile, block, *active, *active == H::kActive);
}

bool IsPacketOwnFile(const QString &name, const QString &bbsId) {
    static const char *const kOwnFiles[] = {"CONTROL.DAT", "MESSAGES.DAT", "DOOR.ID",     "ATTACHED.LST",
                                            "Attach.Rvl",  "AttXRef.Dat",  "HEADERS.DAT", "SaveInfo.RVL"};
    for (const char *own : kOwnFiles)
        if (EqualsNoCase(name, QLatin1String(own)))
            return true;
    return name.endsWith(QLatin1String(".NDX"), Qt::CaseInsensitive) || IsReplyFileName(name, bbsId);
}

// Decides whether a file of the work directory may go to the attachment folder. Names with a path,
// links, the packet's own files and files that stored replies use are refused.
bool MayTakeIntoAttach(const QString &workDir, const QString &bbsId, const QString &name, bool copy,
                       const QString &ownReplyFile) {
    if (!IsBareName(name))
        return false;
    const QString path = FindFileNoCase(workDir, name);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link could lead anywhere; only a plain file of the work directory itself may go.
    if (info.isSymLink() || !info.isFile())
        return false;
    // The name as it stands on disk is what the following comparisons use, not the spelling asked
    // for.
    const QString found = info.fileName();
    if (IsPacketOwnFile(found, bbsId))
        return false;
    // A reply's own stored file would be refused by the loop below. It may pass when copied,
    // because the copy leaves the reply its file.
    const bool own = copy && !ownReplyFile.isEmpty() && EqualsNoCase(found, ownReplyFile);
    if (own)
        return true;
    for (const QString &stored : ReplyAttachmentNames(workDir))
        if (EqualsNoCase(found, stored))
            return false;
    return true;
}

// A reply's attachment is copied, since the reply still needs it; a received one is moved. The
// stored name finds the source, and the file name becomes the target.
AttachTakeResult TakeAttachment(const QString &workDir, const QString &bbsId, const AttachmentLookup &lookup,
                                qint32 number, quint16 conference, bool replies) {
    const std::optional<AttachmentNames> names = lookup ? lookup(number, conference) : std::nullopt;
    if (!names)
        return AttachTakeResult::NoAttachment;
    const QString own = replies ? names->StoredName : QString();
    if (!IsBareName(names->FileName) || !MayTakeIntoAttach(workDir, bbsId, names->StoredName, replies, own))
        return AttachTakeResult::Refused;

    const QString attachName = QString::fromLatin1(kAttachDirName);
    QString dir = FindFileNoCase(workDir, attachName);
    if (dir.isEmpty()) {
        // The result is not tested here; if the folder could not be made, the isDir check below
        // returns Failed.
        QDir(workDir).mkdir(attachName);
        dir = workDir + QLatin1Char('/') + attachName;
    }
    const QFileInfo dirInfo(dir);
    if (dirInfo.isSymLink() || !dirInfo.isDir())
        return AttachTakeResult::Failed;
    const QString target = PathNoCase(dir, names->FileName);
    // The link test next to exists() matters, because exists() is false for a link whose target is
    // gone.
    const QFileInfo targetInfo(target);
    // What "Attach" already holds under that name is never replaced.
    if (targetInfo.exists() || targetInfo.isSymLink())
        return AttachTakeResult::Failed;
    const QString source = FindFileNoCase(workDir, names->StoredName);
    const bool done = replies ? QFile::copy(source, target) : QFile::rename(source, target);
    return done ? AttachTakeResult::Taken : AttachTakeResult::Failed;
}
