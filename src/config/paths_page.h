#pragma once
#include "config/config_page.h"

#include <functional>

// "OPT_PATHS": the packet, reply, work, export and import directories and the archiver.
class TPathsPage : public TConfigPage {
public:
    static constexpr int kQwkPathId = 106;
    static constexpr int kRepPathId = 107;
    static constexpr int kWorkPathId = 108;
    static constexpr int kExportPathId = 113;
    static constexpr int kImportPathId = 103;
    static constexpr int kInternalId = 111;
    static constexpr int kCustomId = 117;
    static constexpr int kCommandsId = 119;

    // packetInWork tells whether the work directory holds a packet now.
    TPathsPage(AppState &state, const NotebookDialogs &dialogs, std::function<bool()> packetInWork,
               QWidget *parent = nullptr);

private:
    void EditCommands();
    void FollowArchiver();

    std::function<bool()> PacketInWork;
    QString UnpackCommand; // "PathConfig2", held until OK
    QString PackCommand;
};
