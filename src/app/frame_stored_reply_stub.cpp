// STAND-IN, to be replaced by the folder viewer's own version: just enough of the reply to a
// folder message to run the other-BBS path end to end (no quote, no focus handling).
#include "app/main_frame.h"

#include "app/reply_draft.h"
#include "app/settings.h"
#include "app/stored_reply.h"
#include "packet/conf_table.h"
#include "packet/new_packet.h"
#include "packet/packet_session.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "write/header_dialog.h"
#include "write/write_window.h"

qintptr TMainFrame::ReplyToStoredMessage(const StoredReplyRequest &request) {
    const QwkHeader header = QwkHeader::FromBytes(request.header);
    if (!PacketIsOpen() || !SameBbsId(header.Password, UnicodeToOem(App.Run.BbsId))) {
        if (!PrepareStoredReplyPacket(request))
            return 0;
    }
    PacketState *packet = OpenPacket();
    if (!packet)
        return 0;
    // Built only now: the sender is the user of the packet just opened.
    ReplyDraft draft;
    draft.To = header.From.trimmed();
    draft.From = UnicodeToOem(App.Run.PacketUserName);
    draft.Subject = header.Subject.trimmed();
    draft.RefNumber = header.Number.trimmed();
    draft.Private = header.IsPrivate() ? 1 : 0;
    draft.ConfIndex = packet->Table.IndexOf(header.Conference);
    App.Run.CurConf = draft.ConfIndex;
    ReplyDraft copy = draft;
    THeaderDialog dialog(this, App, packet, copy, THeaderDialog::Template::Reply);
    if (!dialog.Execute())
        return 0;
    return OpenDraftEditor(*this, copy) ? 1 : 0;
}
