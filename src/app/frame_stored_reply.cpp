// The frame's answer to a stored message: a reply on the packet of the message's BBS.
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/stored_reply.h"
#include "packet/conf_table.h"
#include "packet/new_packet.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/prompt.h"
#include "write/header_dialog.h"
#include "write/write_window.h"

qintptr TMainFrame::ReplyToStoredMessage(const StoredReplyRequest &request) {
    // The header must be one whole block before it is taken apart. 0 tells the sender that no
    // editor was opened.
    if (request.header.size() != kBlockSize)
        return 0;
    const QwkHeader h = QwkHeader::FromBytes(request.header);
    PacketState *packet = OpenPacket();
    // The open packet serves only if it belongs to the message's BBS. Otherwise another is
    // prepared, and the pointer is fetched again because the old state no longer applies.
    if (!packet || !SameBbsId(h.Password, UnicodeToOem(App.Run.BbsId))) {
        if (!PrepareStoredReplyPacket(request))
            return 0;
        packet = OpenPacket();
        if (!packet)
            return 0;
    }

    // Built only now: the sender is the user of the packet just opened.
    ReplyDraft draft;
    draft.To = TrimField(h.From);
    draft.From = UnicodeToOem(App.Run.PacketUserName);
    draft.Subject = TrimField(h.Subject);
    draft.RefNumber = TrimField(h.Number);
    draft.Private = h.IsPrivate() ? 1 : 0;
    draft.OrigDate = TrimField(h.Date);
    draft.OrigTime = TrimField(h.Time);
    draft.ConfIndex = packet->Table.IndexOf(h.Conference);
    draft.OrigConfNumber = h.Conference;
    App.Run.CurConf = draft.ConfIndex;

    // The dialog works on this copy, so from here on its values count, not those in draft.
    ReplyDraft copy = draft;
    THeaderDialog dialog(this, App, packet, copy, THeaderDialog::Template::Reply);
    if (!dialog.Execute())
        return 0;
    std::optional<QuotedMessage> quote;
    // With quoting off the optional stays empty. The stored lines arrive as Unicode and are turned
    // into OEM text like the other fields of the draft.
    if (App.Cfg.QuoteRep) {
        QuotedMessage message;
        message.Fields = QuoteFields::FromHeader(h);
        for (const QString &line : request.lines)
            message.Lines << UnicodeToOem(line);
        quote = message;
    }
    // Set again, as the user may have picked another conference in the dialog.
    App.Run.CurConf = copy.ConfIndex;
    return OpenDraftEditor(*this, copy, quote) ? 1 : 0;
}
