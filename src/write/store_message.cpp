/*
 * Turns an editor's lines and a draft's addressing into one or more reply parts and hands them to
 * WriteStoredMessage in a single call. StoreMessage checks the conference, opens the reply file,
 * copies the attachment, then pulls converted lines from a StoredLineReader until it runs dry,
 * closing a part at the split limit. The attachment has to be copied before the parts are built,
 * because its stored name goes into the first header, and the copy is removed again if the write
 * fails. StoreCarbonCopies runs the same path once per recipient with a draft rewritten by
 * CarbonCopyDraft. MarkReplacedReply stands apart and works directly on the reply file's bytes.
 */
#include "write/store_message.h"

#include "app/settings.h"
#include "folders/auto_save_folder.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_session.h"
#include "packet/reply_writer.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "write/tagline_format.h"
#include "write/user_text_macros.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

namespace {

constexpr int kMaxLine = 255;
constexpr int kHeaderTextSize = 25;
constexpr int kCcEntrySize = 128;
constexpr int kMaxFileName = 255;
// Used as an exclusive bound, so the numbers drawn run from 0 to 65534.
constexpr quint32 kRandomNames = 65535;
const QByteArray kContinuedFrom = "(Continued from previous message...)";
const QByteArray kContinuedNext = "(Continued next message...)";
const QByteArray kCcFirst = "CC: ";
const QByteArray kCcNext = "    ";
const QString kErrorCaption = QStringLiteral("Error");

QByteArray Bytes(const QString &setting) {
    return setting.toLatin1();
}

// Unicode to ANSI bytes, the inverse of the display table; what ANSI lacks becomes '?'.
QByteArray UnicodeToAnsi(const QString &text) {
    // Built once, on the first call. Bytes go in from 255 down to 1 and insert overwrites, so
    // where two bytes display as the same character the lower byte wins. Byte 0 is left out and
    // handled in the loop below.
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int b = 255; b >= 1; --b) {
            const char byte = char(b);
            m.insert(AnsiToUnicode(QByteArrayView(&byte, 1)).at(0).unicode(), byte);
        }
        return m;
    }();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character to the reader, so it becomes a single '?' rather than
        // two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');
            ++i;
        } else if (c.unicode() == 0) {
            // The map has no entry for 0, so without this branch a null character would come out
            // as '?'.
            out.append('\0');
        } else {
            out.append(map.value(c.unicode(), '?'));
        }
    }
    return out;
}

// Only spaces and null characters count as blank; an empty line is blank, a line holding a tab is
// not.
bool IsBlankLine(const QString &line) {
    for (const QChar c : line)
        if (c != QLatin1Char(' ') && c != QChar(0))
            return false;
    return true;
}

QByteArray Line(const QByteArray &text) {
    return text + kLineEnd;
}

// The stored copy of one attachment in the work directory, removed again when the store fails.
struct AttachmentCopy {
    QString StoredName;
    QString FileName;
    QString Path;
    QString Error;
};

// Callers must test Error, not StoredName: a failure in the last steps leaves StoredName filled.
// Path is set only while a copy made here stands in the work directory, so it also tells the
// caller what to delete if a later step fails.
AttachmentCopy CopyAttachment(const AppState &state, const StoreRequest &request) {
    AttachmentCopy copy;
    const QFileInfo source(request.Draft.Attachment);
    copy.FileName = source.fileName();
    const QString work = state.Run.WorkPath;
    if (copy.FileName.toUtf8().size() > kMaxFileName) {
        copy.Error = QStringLiteral("The name of the attached file %1 is longer than %2 characters.")
                         .arg(copy.FileName)
                         .arg(kMaxFileName);
        return copy;
    }
    if (IsMarkerDoor(state.Run.DoorName)) {
        // These doors take the file under its own name, which must not stand on a file of the packet.
        const QString existing = FindFileNoCase(work, copy.FileName);
        // The name found on disk is compared, ignoring case, with the attachment of the reply
        // being replaced. Only that file may be overwritten; a match with another file ends in the
        // error below.
        const bool replaced =
            !request.ReplacedAttachment.isEmpty() &&
            QFileInfo(existing).fileName().compare(request.ReplacedAttachment, Qt::CaseInsensitive) == 0;
        if (!existing.isEmpty() && !replaced) {
            copy.Error = QStringLiteral("The work directory already holds a file named %1; the attached "
                                        "file cannot be sent under that name.")
                             .arg(copy.FileName);
            return copy;
        }
        copy.StoredName = copy.FileName;
    } else {
        // A request may bring its own number source, which makes the stored name predictable;
        // otherwise the global generator is used.
        auto draw = request.Random ? request.Random
                                   : [] { return QRandomGenerator::global()->bounded(kRandomNames); };
        // Bounded, so that a directory full of such names cannot keep the store drawing for ever.
        for (int tries = 0; tries < int(kRandomNames) * 4 && copy.StoredName.isEmpty(); ++tries) {
            // The modulo keeps a caller's own source in range too: a drawn 65535 becomes 0 and
            // gives "0.ATT".
            const QString name = QString::number(draw() % kRandomNames) + QStringLiteral(".ATT");
            if (FindFileNoCase(work, name).isEmpty())
                copy.StoredName = name;
        }
        if (copy.StoredName.isEmpty()) {
            copy.Error = QStringLiteral("No free name is left for the attached file in %1.").arg(work);
            return copy;
        }
    }
    copy.Path = work + QLatin1Char('/') + copy.StoredName;
    // QFile::copy refuses a target that exists, so the attachment being replaced has to go first.
    // It is removed under the name found on disk, which may differ in case from StoredName.
    const QString existing = FindFileNoCase(work, copy.StoredName);
    if (!existing.isEmpty() && !QFile::remove(existing)) {
        copy.Error = QStringLiteral("The file %1 cannot be replaced.").arg(existing);
        copy.Path.clear();
        return copy;
    }
    if (!QFile::copy(source.filePath(), copy.Path)) {
        copy.Error =
            QStringLiteral("The attached file %1 cannot be copied into %2.").arg(source.filePath(), work);
        // A copy that broke off may leave part of a file; it is removed and Path cleared, so the
        // caller has nothing to clean up.
        QFile::remove(copy.Path);
        copy.Path.clear();
    }
    return copy;
}

// The editor's lines as stored lines: converted, and a line over 255 characters sent as several.
class StoredLineReader {
public:
    // Keeps a reference to the lines, which must outlive the reader.
    StoredLineReader(const StoreLines &lines, int count, bool conversions)
        : Source(lines), Count(count), Conversions(conversions) {}

    // Both conditions are needed: after the last editor line has been fetched, pieces of it may
    // still wait in Pending.
    bool AtEnd() const { return Pending.isEmpty() && Next >= Count; }

    // Call only while AtEnd is false. A line is fetched when no pieces of the previous one are
    // left, and a line that cannot be read is stored as an empty one.
    QByteArray Take() {
        if (Pending.isEmpty()) {
            const QByteArray bytes = StoredLineBytes(Source.Line(Next).value_or(QString()), Conversions);
            ++Next;
            // The cut is made after conversion, so it counts stored bytes: a line of 600 bytes
            // gives pieces of 255, 255 and 90.
            for (qsizetype at = 0; at < bytes.size(); at += kMaxLine)
                Pending << bytes.mid(at, kMaxLine);
            // An empty line yields no piece in the loop above. One empty piece is added so that
            // blank lines survive and takeFirst has something to take.
            if (Pending.isEmpty())
                Pending << QByteArray();
        }
        return Pending.takeFirst();
    }

private:
    const StoreLines &Source;
    int Count;
    bool Conversions;
    int Next = 0;
    QList<QByteArray> Pending;
};

QString Trimmed(const QString &text) {
    return text.trimmed();
}

} // namespace

// Reads the block again and compares it with the header the caller remembers before touching it,
// since the block number alone does not prove that the same reply is still there.
bool MarkReplacedReply(QFileDevice &replies, qint32 block, QByteArrayView oldHeader) {
    if (block < 1 || oldHeader.size() != kBlockSize || !replies.seek(qint64(block) * kBlockSize))
        return false;
    QByteArray now = replies.read(kBlockSize);
    if (now.size() != kBlockSize)
        return false;
    QByteArray was = oldHeader.toByteArray();
    // The active byte and both bytes of the logical number are zeroed in the two copies, so a
    // difference there does not count as a different reply. These are copies in memory; the file
    // is not changed by this.
    for (QByteArray *h : {&now, &was}) {
        (*h)[QwkHeader::kActiveOffset] = 0;
        (*h)[QwkHeader::kLogicalNumberOffset] = 0;
        (*h)[QwkHeader::kLogicalNumberOffset + 1] = 0;
    }
    if (now != was)
        return false;
    const char deleted = char(QwkHeader::kDeleted);
    // Only the single active byte is written; the rest of the header and the text stay as they
    // are.
    const bool ok = replies.seek(qint64(block) * kBlockSize + QwkHeader::kActiveOffset) &&
                    replies.write(&deleted, 1) == 1 && replies.flush();
    // Leaves the device at its end, whether or not the mark could be written, so that a following
    // write appends instead of landing inside the old header.
    replies.seek(replies.size());
    return ok;
}

StoreAttachmentCopy CopyStoreAttachment(const AppState &state, const StoreRequest &request) {
    const AttachmentCopy copy = CopyAttachment(state, request);
    return StoreAttachmentCopy{copy.StoredName, copy.FileName, copy.Path, copy.Error};
}

QByteArray StoredLineBytes(const QString &line, bool textConversions) {
    return textConversions ? AnsiToOem(UnicodeToAnsi(line)) : UnicodeToOem(line);
}

// Walks the signature once and never rescans what it inserts. For 5 March, "%d" becomes "03/05/"
// and the two-digit year. The macros are matched in lower case only, and any other "%" is copied
// as it stands.
QByteArray ExpandSignature(QByteArrayView signature, const QDateTime &now) {
    const QDate date = now.date();
    const QTime time = now.time();
    const QByteArray day = QByteArray::number(date.month()).rightJustified(2, '0') + '/' +
                           QByteArray::number(date.day()).rightJustified(2, '0') + '/' +
                           QByteArray::number(TwoDigitYear(date.year())).rightJustified(2, '0');
    // The user texts' 12-hour form, so a signature and a user text never tell the time apart.
    const QByteArray clock = TwelveHourClock(time.toString(QStringLiteral("hh:mm"))).toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < signature.size(); ++i) {
        const QByteArrayView rest = signature.sliced(i);
        // The pair is two bytes long, so the extra step skips the line feed. A lone carriage
        // return or line feed falls through to the plain copy.
        if (rest.startsWith("\r\n")) {
            out += kLineEnd;
            ++i;
        } else if (rest.startsWith("%d")) {
            out += day;
            ++i;
        } else if (rest.startsWith("%t")) {
            out += clock;
            ++i;
        } else {
            out += signature[i];
        }
    }
    return out;
}

// "Ann [1:2/3]" is shown as "Ann", while "Ann [user@host]" is shown as "user@host". An entry
// without a bracket is shown unchanged.
QString CarbonCopyLineText(const QString &entry) {
    const qsizetype open = entry.indexOf(QLatin1Char('['));
    if (open < 0)
        return entry;
    if (!entry.contains(QLatin1Char('@')))
        return Trimmed(entry.left(open));
    QString address = Trimmed(entry.mid(open + 1));
    if (address.endsWith(QLatin1Char(']')))
        address.chop(1);
    return address;
}

// With the entry "Ann [1:2/3]" the copy goes to "Ann" with a routing of fidoStyle followed by
// "1:2/3". "Ann [BBS]" is routed as "->BBS", and "Ann [user@host]" is addressed to "user@host"
// itself. An entry without a bracket becomes the addressee as typed.
ReplyDraft CarbonCopyDraft(const ReplyDraft &draft, const QString &entry, const QString &fidoStyle) {
    ReplyDraft copy = draft;
    const QString text = entry.left(kCcEntrySize);
    const QByteArray typed = UnicodeToOem(text);
    // The draft's routing belongs to its own addressee only.
    if (typed != draft.To) {
        copy.NetLink.clear();
        copy.NetLinkOn = false;
    }
    copy.To = typed;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return copy;
    QString address = Trimmed(text.mid(open + 1));
    if (address.endsWith(QLatin1Char(']')))
        address.chop(1);
    // Trimmed a second time because removing the bracket can expose a space, as in "[1:2/3 ]".
    address = Trimmed(address);
    if (address.contains(QLatin1Char('@'))) {
        copy.To = UnicodeToOem(address);
        return copy;
    }
    const QString arrow = address.contains(QLatin1Char(':')) ? fidoStyle : QStringLiteral("->");
    copy.NetLink = Bytes(arrow) + UnicodeToOem(address);
    copy.NetLinkOn = true;
    copy.To = UnicodeToOem(Trimmed(text.left(open)));
    return copy;
}

StoreMessageResult StoreMessage(AppState &state, PacketState &packet, const StoreRequest &request,
                                const StoreLines &lines) {
    StoreMessageResult result;
    result.Caption = kErrorCaption;
    const Config &cfg = state.Cfg;
    const RunState &run = state.Run;
    const ReplyDraft &draft = request.Draft;

    // The conference must be in the packet's table and numbered below kPersonalConference. The
    // check comes first, so a refusal leaves the disk untouched.
    const ConfEntry *conf = packet.Table.Find(draft.ConfIndex);
    if (!conf || conf->Number >= kPersonalConference) {
        result.Error = QStringLiteral("A reply cannot be stored in this conference.");
        return result;
    }
    const ReplyFileResult opened = OpenReplyFile(state, packet);
    if (!opened.Ok) {
        result.Error = QString::fromLatin1(kOpenReplyFileError) + QStringLiteral("\r\n\r\n") + opened.Error;
        return result;
    }

    // Drops blank lines from the end of the text; a last line that cannot be read is dropped as
    // well. At least one line is kept, even when LineCount is 0, so the loop below runs and an
    // empty text still gives one part.
    int n = lines.LineCount();
    while (n > 1) {
        const std::optional<QString> last = lines.Line(n - 1);
        if (last && !IsBlankLine(*last))
            break;
        --n;
    }
    n = qMax(n, 1);

    AttachmentCopy attachment;
    if (!draft.Attachment.isEmpty()) {
        attachment = CopyAttachment(state, request);
        if (!attachment.Error.isEmpty()) {
            result.Error = attachment.Error;
            return result;
        }
    }

    const bool split = cfg.SplitLongMessages;
    const QByteArray to = draft.To;
    // The door of an extended packet takes a To or Subject the header cuts from lines at the top of
    // every part, so such a To needs no addressee line.
    QByteArray kludges;
    // Sizes are in bytes of the PC character set. A To of 25 bytes fits the header; one of 26
    // needs the extra line in an extended packet.
    const bool longTo = packet.Extended && to.size() > kHeaderTextSize;
    if (longTo)
        kludges += Line("To: " + to);
    if (packet.Extended && draft.Subject.size() > kHeaderTextSize)
        kludges += Line("Subject: " + draft.Subject);
    // The empty line ends the block and separates it from the text; it is added only when there is
    // a block.
    if (!kludges.isEmpty())
        kludges += kLineEnd;
    // Outside the long-To case of an extended packet, an addressee that overflows the header or
    // holds an '@' gets a line of its own. It is left out when a stored reply is being edited, as
    // are routing, signature and tagline, while the To and Subject lines above are still added.
    const bool internet = (to.size() > kHeaderTextSize || to.contains('@')) && !longTo &&
                          !request.EditingStored && cfg.AutoInternet;
    const bool routing = draft.NetLinkOn && !request.EditingStored && !draft.NetLink.isEmpty();
    StoredLineReader reader(lines, n, cfg.DoTextConversions);
    QList<StoredPart> parts;
    // One pass builds one part. The To and Subject, addressee and routing lines are repeated in
    // each part, so every part can be delivered by itself.
    while (!reader.AtEnd()) {
        const bool first = parts.isEmpty();
        QByteArray text = kludges;
        // Counts lines towards the split limit. The To and Subject block is not counted, nor are
        // the closing notice, signature and tagline, so a part can end up longer than SplitMsgPos.
        int partLines = 0;
        if (internet) {
            text += Line(Bytes(cfg.InternetStyle) + ' ' + to) + kLineEnd;
            partLines += 2;
        }
        if (routing) {
            QByteArray link = draft.NetLink;
            // Only a link that starts with '-' takes the return mark: "->BBS" becomes "->BBS<-".
            if (draft.ReturnMark && link.startsWith('-'))
                link += "<-";
            text += Line(link) + kLineEnd;
            partLines += 2;
        }
        if (!first) {
            text += Line(kContinuedFrom) + kLineEnd;
            partLines += 2;
        }
        // The list appears in the first part only. Later names are indented by four spaces to line
        // up under the first, after "CC: ".
        if (first && cfg.IncludeCCList && !request.CcList.isEmpty()) {
            for (qsizetype i = 0; i < request.CcList.size(); ++i) {
                text +=
                    Line((i == 0 ? kCcFirst : kCcNext) + UnicodeToOem(CarbonCopyLineText(request.CcList[i])));
                partLines += 1;
            }
            text += kLineEnd;
            partLines += 1;
        }
        int stored = 0;
        // The test on stored forces at least one text line into each part; without it, leading
        // lines that already reach the limit would make the outer loop run for ever. With a limit
        // of 100 and 250 plain lines, the parts take 100, 98 and 52 lines, since the continuation
        // notice uses two lines of each later part.
        while (!reader.AtEnd() && (!split || partLines < cfg.SplitMsgPos || stored == 0)) {
            text += Line(reader.Take());
            ++stored;
            if (split)
                partLines += 1;
        }
        // Lines can be left here only when splitting, so the notice goes on every part but the
        // last.
        if (!reader.AtEnd() && split)
            text += kLineEnd + Line(kContinuedNext);
        // Sits inside the part loop, so signature and tagline close every part and not just the
        // last one.
        if (!request.EditingStored) {
            if (request.WithSignature && cfg.AutoSignature)
                text += kLineEnd + Line(ExpandSignature(Bytes(state.Data.Signature), request.Now));
            if (!draft.NoTagline)
                text += kLineEnd + Line(FormatTagline(draft.Tagline, state.Data.TaglineFormat));
        }

        StoredPart part;
        QwkHeader &h = part.Header;
        h.Status = draft.Private == 1 ? QwkHeader::kReplyPrivate : QwkHeader::kPublic;
        h.To = to.left(kHeaderTextSize);
        h.From = draft.From.left(kHeaderTextSize);
        h.Subject = draft.Subject.left(kHeaderTextSize);
        h.Conference = conf->Number;
        // Left-justified: doors take a reply's conference from this field.
        h.SetNumber(conf->Number);
        h.Date = FormatHeaderDate(request.Now.date());
        h.Time = FormatHeaderTime(request.Now.time());
        h.Active = QwkHeader::kActive;
        // Numbers run on from the replies already counted: with ReplyCount at 4, the parts get 5,
        // 6 and so on. The current part is not yet in the list, hence the 1 added.
        h.LogicalNumber = quint16(run.ReplyCount + parts.size() + 1);
        h.RefNumber = draft.RefNumber.trimmed();
        // Only the first part carries the attachment.
        if (first && !attachment.StoredName.isEmpty()) {
            h.NetTag = QwkHeader::kAttachmentNetTag;
            part.StoredName = attachment.StoredName;
            part.FileName = attachment.FileName;
        } else {
            h.NetTag = QwkHeader::kNoNetTag;
        }
        part.Text = text;
        parts << part;
    }

    // The parts are passed together, after the whole text has been built, so a failure before this
    // point has written no reply.
    const StoreResult written = WriteStoredMessage(state, packet, parts, request.Layer);
    if (!written.Ok) {
        if (!attachment.Path.isEmpty())
            QFile::remove(attachment.Path);
        result.Error = written.Error;
        return result;
    }
    result.Ok = true;
    result.Caption.clear();
    result.HeaderBlocks = written.HeaderBlocks;
    // Without the copy at close, each reply goes to the automatic save folder as it is stored.
    if (!cfg.SaveToFolderOnClose)
        result.FolderError = CopyToAutoSaveFolder(state, run.ReplyFile, written.HeaderBlocks).Error;
    return result;
}

// Addressees are stored one after another, and copies stored before a failure stay in the reply
// file. With no usable recipient the result is not Ok and its Error is empty, so the caller has to
// expect a failure without text.
StoreMessageResult StoreCarbonCopies(AppState &state, PacketState &packet, const StoreRequest &request,
                                     const QStringList &recipients, const StoreLines &lines) {
    StoreMessageResult all;
    QStringList list;
    for (const QString &r : recipients)
        if (!r.isEmpty())
            list << r.left(kCcEntrySize);
    for (const QString &entry : list) {
        StoreRequest copy = request;
        copy.Draft = CarbonCopyDraft(request.Draft, entry, state.Cfg.FIDOStyle);
        // Each copy carries the whole list, so every recipient can be shown all the others.
        copy.CcList = list;
        const StoreMessageResult one = StoreMessage(state, packet, copy, lines);
        if (!one.Ok) {
            StoreMessageResult failed = one;
            // The failed result also names the header blocks of the copies already stored, so the
            // caller knows what is in the file.
            failed.HeaderBlocks = all.HeaderBlocks + one.HeaderBlocks;
            return failed;
        }
        all.HeaderBlocks += one.HeaderBlocks;
    }
    all.Ok = !list.isEmpty();
    return all;
}
