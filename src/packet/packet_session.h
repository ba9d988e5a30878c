#pragma once
#include "app/command_context.h"

#include <QString>
#include <memory>

class AppState;
class PacketUi;
class Prompter;
struct PacketState;

// The open packet: opening, indexing, reply pick-up, saving replies and closing.
class PacketSession {
public:
    PacketSession(AppState &state, PacketUi &ui, Prompter &prompter);
    ~PacketSession();

    // Command 102: closes an open packet (asking first), chooses, unpacks and opens one.
    bool OpenPacket();
    // First paint with a packet file on the command line: it is unpacked into the work directory
    // (after a kept packet's replies went out), opened, and only then renamed when asked.
    bool OpenStartupPacket(const QString &packetFile);
    // Before an empty packet of bbsId is made in the work directory: reply files of other BBSes go
    // into their own reply packets (a waiting one taken up first), the rest of a kept packet goes,
    // and bbsId's replies stay for the open to take up. False (the user told) when replies could
    // not be packed; the work directory then keeps everything.
    bool MakeRoomForEmptyPacket(const QString &bbsId);
    // Opens the empty packet prepared in the work directory: no read marks, no announcement.
    bool OpenPreparedPacket();
    // Command 103 and the frame's close: replies packed, read marks saved, work directory emptied.
    // False, with the packet still open, when a window would not close.
    bool ClosePacket();
    // Exit keeping the packet: read marks saved with the packet file's date, the table freed,
    // the work directory left as it is.
    void KeepPacketForNextRun();
    // Command 104.
    bool SaveReplies();
    // Recovery after a run that did not end in order; reports through the prompter.
    void Recover();

    bool IsOpen() const;
    bool KeptPacketWaiting() const; // the work directory holds a packet from the last run
    PacketFileFlags Flags() const;

    // The conference table and the other state of the open packet, for the windows.
    PacketState &State();
    const PacketState &State() const;
    // Where rvlzip and rvlunzip are looked for; empty (the default) means beside the program.
    void SetArchiverToolDir(const QString &dir);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
