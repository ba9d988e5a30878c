/*
 * Builds a forwarded message and stores it as a reply. ParseForwardAddressee splits the typed
 * addressee into a header name and an optional routing line, and ForwardNote makes the note that
 * introduces the message. StoreForward joins routing line, note and original lines through
 * ForwardLines, encodes them, fills the header and hands both to WriteStoredMessage. The
 * attachment is copied only after the conference, the attachment path and the reply file have
 * passed their checks, and the copy is removed if the write fails. Failures come back as text for
 * the caller to show.
 */
#include "write/forward_message.h"

#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_session.h"
#include "packet/reply_writer.h"
#include "platform/code_page.h"
#include "write/header_rules.h"

#include <QFile>

namespace {

constexpr int kNoteWidth = 72;
constexpr int kRuleLength = 47;
constexpr int kMaxLine = 255;
// Size in bytes of the To, From and Subject fields; StoreForward cuts longer values to it.
constexpr int kHeaderTextSize = 25;

// Trimming takes every character up to code 32 off both ends.
QString TrimControls(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

QByteArray Pc(const QString &text) {
    return UnicodeToOem(text);
}

// An empty line counts as blank, and so does one of zero characters; a tab does not.
bool IsBlank(const QString &line) {
    for (const QChar c : line)
        if (c != QLatin1Char(' ') && c != QChar(0))
            return false;
    return true;
}

} // namespace

// The form of the address decides the routing. "Ann [1:2/3]" gives the FIDO style followed by
// "1:2/3" and the name "Ann"; "Ann [HUB]" gives "->HUB" and "Ann". "Ann [ann@host]" makes the
// address itself the name, with an Internet routing line only if AutoInternet is on. A bare
// "ann@host" gets that line regardless of the setting. On failure Ok is not set and Error holds
// the reason.
ForwardAddress ParseForwardAddressee(const QString &typed, const Config &cfg, bool extended) {
    ForwardAddress a;
    if (typed.size() > kForwardToChars) {
        a.Error = QStringLiteral("The addressee can have at most %1 characters.").arg(kForwardToChars);
        return a;
    }
    const qsizetype open = typed.indexOf(QLatin1Char('['));
    QString to = typed;
    if (open >= 0) {
        QString address = TrimControls(typed.mid(open + 1));
        // The bracket must be the last thing typed apart from blanks, so "Ann [HUB] x" is refused
        // too.
        if (!address.endsWith(QLatin1Char(']'))) {
            a.Error = QStringLiteral("The address after \"[\" has no closing \"]\".");
            return a;
        }
        address.chop(1);
        // Trimming again after the bracket is gone makes "[ ]" count as empty.
        address = TrimControls(address);
        if (address.isEmpty()) {
            a.Error = QStringLiteral("There is no address between \"[\" and \"]\".");
            return a;
        }
        to = address;
        if (cfg.AutoInternet) {
            a.NetLink = Pc(cfg.InternetStyle) + ' ' + Pc(address);
            a.NetLinkOn = true;
        }
        // An address without "@" is no Internet address, so this replaces the routing line
        // AutoInternet may have set above and takes the name from before the bracket.
        if (!address.contains(QLatin1Char('@'))) {
            a.NetLink = address.contains(QLatin1Char(':')) ? Pc(cfg.FIDOStyle) + Pc(address)
                                                           : QByteArray("->") + Pc(address);
            to = TrimControls(typed.left(open));
            a.NetLinkOn = true;
        }
    } else if (typed.contains(QLatin1Char('@'))) {
        a.NetLink = Pc(cfg.InternetStyle) + ' ' + Pc(TrimControls(typed));
        a.NetLinkOn = true;
    }
    // A routed or Internet addressee travels in the routing line; any other is the header's own.
    if (!extended && !a.NetLinkOn && TrimControls(to).size() > kForwardHeaderToChars) {
        a.Error = QStringLiteral("The addressee %1 is longer than the %2 characters a message header holds.")
                      .arg(TrimControls(to))
                      .arg(kForwardHeaderToChars);
        return a;
    }
    a.To = Pc(TrimControls(to));
    a.Ok = true;
    return a;
}

QString CentredForwardLine(const QString &text) {
    // A line that already fills the width is returned as it is, neither cut nor padded.
    if (text.size() >= kNoteWidth)
        return text;
    // The odd blank goes to the right: the rule of 47 gets (72 - 47) / 2 = 12 blanks before it and
    // 13 after.
    const qsizetype lead = (kNoteWidth - text.size()) / 2;
    return (QString(lead, QLatin1Char(' ')) + text).leftJustified(kNoteWidth, QLatin1Char(' '));
}

// Author and addressee are OEM bytes and are converted here, while the user name is already
// Unicode. The three lines are joined with "\r\n" and the last has no break.
QString ForwardNote(QByteArrayView author, QByteArrayView addressee, const QString &userName) {
    const QString line1 = QStringLiteral("* * * This message was from ") +
                          OemToUnicode(TrimField(author), false) + QStringLiteral(" to ") +
                          OemToUnicode(TrimField(addressee), false) + QStringLiteral(" * * *");
    const QString line2 = QStringLiteral("* * * and has been forwarded to you by ") + userName.trimmed() +
                          QStringLiteral(" * * *");
    return CentredForwardLine(line1) + QStringLiteral("\r\n") + CentredForwardLine(line2) +
           QStringLiteral("\r\n") + CentredForwardLine(QString(kRuleLength, QLatin1Char('-')));
}

QStringList ForwardLines(const ReplyDraft &draft, const QString &note, const QStringList &messageLines) {
    QStringList lines;
    // The routing line comes before everything else in the text, with an empty line under it.
    if (draft.NetLinkOn)
        lines << OemToUnicode(draft.NetLink, false) << QString();
    QString text = note;
    // The pairs must go first: replacing single "\r" earlier would turn every "\r\n" into two
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting an empty note still yields one empty line, so the message then follows two empty
    // lines.
    lines << text.split(QLatin1Char('\n')) << QString();
    return lines + messageLines;
}

StoreMessageResult StoreForward(AppState &state, PacketState &packet, const ForwardRequest &request) {
    StoreMessageResult result;
    // The caption is set for all the failure returns below and cleared on success.
    result.Caption = QStringLiteral("Error");
    const Config &cfg = state.Cfg;
    const ReplyDraft &draft = request.Draft;
    const ConfEntry *conf = packet.Table.Find(draft.ConfIndex);
    if (!conf || conf->Number >= kPersonalConference) {
        result.Error = QStringLiteral("A message cannot be forwarded to this conference.");
        return result;
    }
    // Checking the path here refuses a bad attachment before the reply file is opened; the copy is
    // made further down.
    if (!draft.Attachment.isEmpty()) {
        const AttachmentVerdict verdict = CheckAttachmentPath(draft.Attachment);
        if (verdict.Refused()) {
            result.Error = verdict.Message;
            return result;
        }
    }
    const ReplyFileResult opened = OpenReplyFile(state, packet);
    if (!opened.Ok) {
        result.Error = QString::fromLatin1(kOpenReplyFileError) + QStringLiteral("\r\n\r\n") + opened.Error;
        return result;
    }

    QStringList lines = ForwardLines(draft, OemToUnicode(draft.ForwardText, false), request.MessageLines);
    // Blank lines at the end are dropped, but one line stays even if all are blank.
    while (lines.size() > 1 && IsBlank(lines.back()))
        lines.removeLast();
    QByteArray text;
    // In an extended packet a long To or Subject is written in full at the top of the text,
    // because the header takes only its first 25 bytes. A subject of 30 bytes is cut in the header
    // and whole here; an empty line ends the block.
    if (packet.Extended) {
        QByteArray kludges;
        if (draft.To.size() > kHeaderTextSize)
            kludges += "To: " + draft.To + char(kLineEnd);
        if (draft.Subject.size() > kHeaderTextSize)
            kludges += "Subject: " + draft.Subject + char(kLineEnd);
        if (!kludges.isEmpty())
            text += kludges + char(kLineEnd);
    }
    for (const QString &line : lines) {
        const QByteArray bytes = StoredLineBytes(line, cfg.DoTextConversions);
        // The loop below does nothing for an empty line, so its line end is added here.
        if (bytes.isEmpty())
            text += char(kLineEnd);
        // Long lines are split by bytes, not at words: 600 bytes become pieces of 255, 255 and 90.
        for (qsizetype at = 0; at < bytes.size(); at += kMaxLine)
            text += bytes.mid(at, kMaxLine) + char(kLineEnd);
    }
    text += char(kLineEnd);

    StoreAttachmentCopy attachment;
    if (!draft.Attachment.isEmpty()) {
        StoreRequest copyRequest;
        copyRequest.Draft = draft;
        copyRequest.Random = request.Random;
        attachment = CopyStoreAttachment(state, copyRequest);
        if (!attachment.Error.isEmpty()) {
            result.Error = attachment.Error;
            return result;
        }
    }

    StoredPart part;
    QwkHeader &h = part.Header;
    h.Status = draft.Private == 1 ? QwkHeader::kReplyPrivate : QwkHeader::kPublic;
    // Left-justified: doors take a reply's conference from this field.
    h.SetNumber(conf->Number);
    h.Date = FormatHeaderDate(request.Now.date());
    h.Time = FormatHeaderTime(request.Now.time());
    h.To = draft.To.left(kHeaderTextSize);
    h.From = Pc(state.Run.PacketUserName).left(kHeaderTextSize);
    h.Subject = draft.Subject.left(kHeaderTextSize);
    // A number of another conference would name an unrelated message there.
    if (conf->Number == draft.OrigConfNumber)
        h.RefNumber = draft.RefNumber.trimmed();
    h.Active = QwkHeader::kActive;
    h.Conference = conf->Number;
    // One above the current reply count, kept to 16 bits: with 4 replies this is 5.
    h.LogicalNumber = quint16(state.Run.ReplyCount + 1);
    h.NetTag = attachment.StoredName.isEmpty() ? QwkHeader::kNoNetTag : QwkHeader::kAttachmentNetTag;
    part.StoredName = attachment.StoredName;
    part.FileName = attachment.FileName;
    part.Text = text;

    const StoreResult written = WriteStoredMessage(state, packet, {part}, request.Layer);
    if (!written.Ok) {
        // No stored message refers to the copied attachment now, so it must not stay behind.
        if (!attachment.Path.isEmpty())
            QFile::remove(attachment.Path);
        result.Error = written.Error;
        return result;
    }
    result.Ok = true;
    result.Caption.clear();
    result.HeaderBlocks = written.HeaderBlocks;
    return result;
}
