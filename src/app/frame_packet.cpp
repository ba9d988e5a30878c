// The frame's side of the packet: its commands and the window services the packet core asks for.
#include "app/main_frame.h"
#include "app/frame_packet_ui.h"

#include "app/frame_status_line.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "config/sounds.h"
#include "packet/packet_session.h"
#include "packet/packet_ui.h"
#include "platform/prompt.h"
#include "res/command_ids.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>

void TMainFrame::CreatePacketSession() {
    // Made first, since the session is built on a reference to it.
    PacketUiImpl = std::make_unique<FramePacketUi>(*this);
    SessionPtr = std::make_unique<PacketSession>(App, *PacketUiImpl, CurrentPrompter());
}

// The null test lets this be asked before CreatePacketSession has run.
bool TMainFrame::PacketIsOpen() const { return SessionPtr && SessionPtr->IsOpen(); }

void TMainFrame::CmOpenPacket() {
    SessionPtr->OpenPacket();
    Flags = SessionPtr->Flags();
    SetCommandContext(Context);
}

void TMainFrame::CmClosePacket(bool closeAll) {
    if (!PacketIsOpen()) {
        // With no packet there is nothing to confirm, but a request to close all windows is still
        // met.
        if (closeAll)
            Mdi->closeAllSubWindows();
        return;
    }
    if (App.Cfg.ConfirmationMessages &&
        CurrentPrompter().Ask(QStringLiteral("Close Mail Packet"), QStringLiteral("Close mail packet, are you sure?"),
                              PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    App.Run.CloseConfList = true;
    // Blocked during the close, as in ClosePacketToPrepare.
    EnableCommand(cm_OpenPacket, false);
    const bool closed = SessionPtr->ClosePacket();
    EnableCommand(cm_OpenPacket, true);
    Flags = SessionPtr->Flags();
    // A window that kept its reply keeps the packet open.
    if (!closed)
        return;
    SetCommandContext(CommandContext::Frame);
    if (closeAll)
        Mdi->closeAllSubWindows();
}

void TMainFrame::CmSaveReplies() { SessionPtr->SaveReplies(); }

// Asks no confirmation of its own and leaves the command context alone. Keeping the packet counts
// as success; only a real close can return false, when a window held on to its text.
bool TMainFrame::CloseOpenPacket(bool keepPacket) {
    if (!PacketIsOpen())
        return true;
    bool closed = true;
    if (keepPacket)
        SessionPtr->KeepPacketForNextRun();
    else
        closed = SessionPtr->ClosePacket();
    Flags = SessionPtr->Flags();
    return closed;
}

void TMainFrame::OpenStartupPacket() {
    const QString arg = Args.PacketArg;
    // An argument that names no existing file is passed over without a message, and startup goes
    // on with the other reasons to open a packet. The path is made absolute so that it no longer
    // depends on the working directory.
    if (!arg.isEmpty() && QFileInfo(arg).isFile()) {
        SessionPtr->OpenStartupPacket(QFileInfo(arg).absoluteFilePath());
        Flags = SessionPtr->Flags();
        SetCommandContext(Context);
        return;
    }
    if (SessionPtr->KeptPacketWaiting() || App.DemoPacketPending || App.Cfg.FileOpenOnLoad)
        RunCommand(cm_OpenPacket);
}

void TMainFrame::RecoverLastSession() {
    if (CurrentPrompter().Ask(QStringLiteral("Error"),
                              QStringLiteral("Your last session failed!  Choose yes to have Ravlen attempt to "
                                             "recover from the error."),
                              PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    SessionPtr->Recover();
}

void TMainFrame::ExitKeepPacket() {
    PlayEventSound(App, 300);
    // Set before close() so that the closing code can see it. If the close is refused the flag is
    // taken back, or a later ordinary exit would keep the packet too.
    KeepPacket = true;
    if (!close())
        KeepPacket = false;
}
TMainFrame::~TMainFrame() {
    // The children go first, while the frame they talk to (and the packet they show) is still whole.
    delete NotebookWindow.data();
    if (Mdi) {
        // Cut off first, so the area's signals about vanishing windows do not reach a frame that
        // is being destroyed.
        Mdi->disconnect(this);
        qDeleteAll(Mdi->subWindowList());
    }
}

ReadMarks &TMainFrame::Marks() { return PacketUiImpl->Marks; }

// Points into the session and is no copy, so fetch it again after anything that may close or open
// a packet.
PacketState *TMainFrame::OpenPacket() {
    return PacketIsOpen() ? &SessionPtr->State() : nullptr;
}
