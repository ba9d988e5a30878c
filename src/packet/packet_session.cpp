#include "packet/packet_session.h"

#include "app/settings.h"
#include "packet/packet_ui.h"
#include "platform/file_lookup.h"
#include "platform/prompt.h"

// Minimal session until the packet work lands: nothing opens, recovery claims nothing.
struct PacketSession::Impl {
    AppState &State;
    PacketUi &Ui;
    Prompter &Ask;
};

PacketSession::PacketSession(AppState &state, PacketUi &ui, Prompter &prompter)
    : d(new Impl{state, ui, prompter}) {}
PacketSession::~PacketSession() = default;

bool PacketSession::OpenPacket() { return false; }
bool PacketSession::OpenStartupPacket(const QString &) { return false; }
void PacketSession::ClosePacket() {}
void PacketSession::KeepPacketForNextRun() {}
bool PacketSession::SaveReplies() { return false; }
void PacketSession::Recover() {}
bool PacketSession::IsOpen() const { return d->State.Run.PacketOpen; }
bool PacketSession::KeptPacketWaiting() const {
    return !FindFileNoCase(d->State.Run.WorkPath, QStringLiteral("Control.Dat")).isEmpty();
}
PacketFileFlags PacketSession::Flags() const { return {}; }
