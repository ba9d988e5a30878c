#pragma once

class AppState;
class QWidget;

// The packet options dialog "PACKET_OPT": check box 104 the keep flag (PacketListOption2), check
// box 127 Config.RenameQWK, edit field 114 Config.DaysToKeepQwk, help button 998. On OK the values
// are taken and the settings written (both callers want that); returns whether it ended with OK.
bool RunPacketOptions(QWidget *parent, AppState &state);

constexpr int kPacketOptionsHelpTopic = 1066;
