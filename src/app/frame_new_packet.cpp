// The frame's commands that make a packet without a packet file: new packets (106), re-opened reply
// packets (108), pointer-file copies (109), and the packet a reply to a folder message needs.
#include "app/main_frame.h"

#include "app/settings.h"
#include "app/stored_reply.h"
#include "packet/bbs_list_dialogs.h"
#include "packet/conf_table.h"
#include "packet/new_packet.h"
#include "packet/packet_session.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/prompt.h"
#include "res/command_ids.h"
#include "res/message_ids.h"

// Clears the way for a prepared packet. True means no packet is open any more, or none was; false
// means the user said no or the close was stopped, and the callers then give up their command.
bool TMainFrame::ClosePacketToPrepare(const QString &caption, const QString &question) {
    if (!PacketIsOpen())
        return true;
    if (App.Cfg.ConfirmationMessages && CurrentPrompter().Ask(caption, question, PromptIcon::Question,
                                                              PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    App.Run.CloseConfList = true;
    // Closing can show windows and let events run, so the open command is blocked to keep a second
    // packet from being opened halfway through. It is enabled again whether or not the close
    // succeeded.
    EnableCommand(cm_OpenPacket, false);
    const bool closed = SessionPtr->ClosePacket();
    EnableCommand(cm_OpenPacket, true);
    // Fetched before the result is tested, so the frame's copy is right after a stopped close too.
    Flags = SessionPtr->Flags();
    if (!closed)
        return false;
    SetCommandContext(CommandContext::Frame);
    return true;
}

// Shared by both dialogs and by PrepareStoredReplyPacket. The order matters: no packet may be
// open, then room is made for the new one, and the empty packet is written last.
PrepareResult TMainFrame::PrepareForEmptyPacket(const PrepareRequest &request) {
    PrepareResult result;
    // A close that stopped (an editor kept its text) leaves nothing to prepare over.
    if (PacketIsOpen()) {
        result.File = App.Run.WorkPath;
        result.Reason = QStringLiteral("a packet is still open");
        return result;
    }
    if (!SessionPtr->MakeRoomForEmptyPacket(OemToUnicode(request.Record.BbsId, false))) {
        // Reported tells the caller that the user already knows, so the same failure is not shown
        // twice.
        result.Reported = true;
        result.WriteFailed = true;
        return result;
    }
    return PrepareEmptyPacket(App, request);
}

bool TMainFrame::OpenPreparedPacket() {
    const bool opened = SessionPtr->OpenPreparedPacket();
    Flags = SessionPtr->Flags();
    // The context does not change; setting it again after Flags is refreshed brings the commands
    // in line with the opened packet.
    SetCommandContext(Context);
    return opened;
}

void TMainFrame::CmNewPacket() {
    if (!ClosePacketToPrepare(
            QStringLiteral("Create New Packet"),
            QStringLiteral("Are you sure you want to close the current packet and create another?")))
        return;
    // The preparation goes in as a callback, so the dialog can run it and see its PrepareResult
    // while still on screen. Opening waits until the dialog is gone.
    TNewPacketDialog dialog(
        App, [this](const PrepareRequest &request) { return PrepareForEmptyPacket(request); }, this);
    if (dialog.Exec())
        OpenPreparedPacket();
}

void TMainFrame::CmReopenReplies() {
    if (!ClosePacketToPrepare(
            QStringLiteral("Re-open Reply File"),
            QStringLiteral("Are you sure you want to close the current packet and open another?")))
        return;
    TReopenRepliesDialog dialog(
        App, [this](const PrepareRequest &request) { return PrepareForEmptyPacket(request); }, this);
    if (!dialog.Exec())
        return;
    // Set before the open so that the session already sees it while loading.
    App.Run.ShowAllConfs = false;
    OpenPreparedPacket();
}

void TMainFrame::CmCopyPtr() {
    TCopyPtrDialog(App, this).Exec();
}

// Expects a whole header block, which ReplyToStoredMessage checks first. On true a packet is open
// with the message's conference selected; on false the reply must be dropped.
bool TMainFrame::PrepareStoredReplyPacket(const StoredReplyRequest &request) {
    const QwkHeader header = QwkHeader::FromBytes(request.header);
    if (PacketIsOpen() &&
        !ClosePacketToPrepare(
            QStringLiteral("Re-open Reply File"),
            QStringLiteral("Are you sure you want to close the current packet and open another?")))
        return false;
    // A close that could not pack its replies kept its packet, and no close empties a prepared one.
    const QByteArray id = StoredMessageBbsId(header.Password);
    // Without a BBS id in the stored header the user has to name the BBS in the dialog. With one,
    // a record is made up from the id and the configured user name, and nothing is asked.
    if (id.isEmpty()) {
        TNewPacketDialog dialog(
            App, [this](const PrepareRequest &prepare) { return PrepareForEmptyPacket(prepare); }, this);
        if (!dialog.Exec())
            return false;
    } else {
        PrepareRequest prepare;
        prepare.Record = UnknownBbsRecord(id, App.Cfg.UserName);
        prepare.Kind = PrepareKind::StoredReply;
        prepare.Conference = header.Conference;
        const PrepareResult result = PrepareForEmptyPacket(prepare);
        if (!result.Ok) {
            if (!result.Reported)
                CurrentPrompter().Ask(QStringLiteral("Error"), result.Message(), PromptIcon::Stop,
                                      PromptButtons::Ok);
            return false;
        }
    }
    App.Run.ShowAllConfs = false;
    // Both are tested because State() is used right below and needs an open packet.
    if (!OpenPreparedPacket() || !PacketIsOpen())
        return false;
    PacketState &packet = SessionPtr->State();
    const int index = packet.Table.IndexOf(header.Conference);
    packet.Table.Select(index);
    App.Run.CurConf = index;
    // Posted, so the frame handles it when the event loop next turns, after this method has
    // returned. It carries the table index, not the conference number.
    PostToFrame(pm_SelectConference, index);
    return true;
}
