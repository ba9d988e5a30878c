// The frame's answer to a stored message: a reply on the packet of the message's BBS.
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/stored_reply.h"
#include "packet/conf_table.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/prompt.h"
#include "write/header_dialog.h"
#include "write/write_window.h"

qintptr TMainFrame::ReplyToStoredMessage(const StoredReplyRequest &request) {
    if (request.header.size() != kBlockSize)
        return 0;
    const QwkHeader h = QwkHeader::FromBytes(request.header);
    const QByteArray storedId = TrimField(h.Password).toUpper();
    PacketState *packet = OpenPacket();
    if (!packet || storedId != App.Run.BbsId.trimmed().toUpper().toLatin1()) {
        if (!PrepareStoredReplyPacket(request))
            return 0;
        packet = OpenPacket();
        if (!packet)
            return 0;
    }

    ReplyDraft draft;
    draft.To = TrimField(h.From);
    draft.From = App.Run.PacketUserName.toLatin1();
    draft.Subject = TrimField(h.Subject);
    draft.RefNumber = TrimField(h.Number);
    draft.Private = h.IsPrivate() ? 1 : 0;
    draft.OrigDate = TrimField(h.Date);
    draft.OrigTime = TrimField(h.Time);
    draft.ConfIndex = 0;
    for (const ConfEntry &entry : packet->Table.All())
        if (entry.Number == h.Conference) {
            draft.ConfIndex = entry.Index;
            break;
        }
    draft.OrigConfNumber = h.Conference;
    App.Run.CurConf = draft.ConfIndex;

    ReplyDraft copy = draft;
    THeaderDialog dialog(this, App, packet, copy, THeaderDialog::Template::Reply);
    if (!dialog.Execute())
        return 0;
    std::optional<QuotedMessage> quote;
    if (App.Cfg.QuoteRep) {
        QuotedMessage message;
        message.Fields = QuoteFields::FromHeader(h);
        for (const QString &line : request.lines)
            message.Lines << UnicodeToOem(line);
        quote = message;
    }
    App.Run.CurConf = copy.ConfIndex;
    return OpenDraftEditor(*this, copy, quote) ? 1 : 0;
}

// ---- Stand-in until the packet for another BBS can be prepared: it only tells the user what to do.
bool TMainFrame::PrepareStoredReplyPacket(const StoredReplyRequest &request) {
    const QByteArray id = TrimField(
        QByteArrayView(request.header).sliced(QwkHeader::kPasswordOffset, QwkHeader::kPasswordSize));
    CurrentPrompter().Ask(QStringLiteral("Reply"),
                          QStringLiteral("To answer this message, open a packet from ") +
                              OemToUnicode(id, false) + QStringLiteral(" first."),
                          PromptIcon::Information, PromptButtons::Ok);
    return false;
}
