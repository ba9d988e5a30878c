#pragma once
// What the headless packet tools share: a packet opened by the reader's own session in a private
// home, with no question asked.
#include "app/settings.h"
#include "packet/packet_ui.h"
#include "platform/prompt.h"

#include <QString>
#include <QTemporaryDir>
#include <vector>

// Answers every box the way Escape would (No, Cancel, or Ok for a lone Ok) and keeps its text.
class QuietPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString &caption, const QString &text, PromptIcon icon,
                     PromptButtons buttons) override;
    std::vector<QString> Boxes; // "caption: text" on one line
};

// The windows' side of the session: the packet chosen is the one given; everything else does nothing.
class ToolPacketUi : public PacketUi {
public:
    explicit ToolPacketUi(QString packet) : Packet(std::move(packet)) {}
    QString ChoosePacket(const QString &) override { return Packet; }

private:
    QString Packet;
};

// Default settings with home (inside temp) as the program's home and work, packet and reply
// directories under temp; RAVLEN_HOME points at home too.
void SetUpPrivateApp(AppState &app, const QTemporaryDir &temp);

// Puts an unpacked packet directory into the work directory as a packet kept from the last run,
// so that the session reopens it; false with the reason when that failed.
bool StageUnpackedPacket(AppState &app, const QString &packetDir, QString &error);
