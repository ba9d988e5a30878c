#pragma once
// What a child window may ask of the frame. Windows include this header, never the frame's own,
// so each can be built and tested without the whole frame.
#include "app/command_context.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class AppState;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QWidget;
class ReadMarks;
class TMdiChild;
struct PacketState;

class FrameServices {
public:
    virtual ~FrameServices() = default;

    // The shared settings and run state.
    virtual AppState &State() = 0;
    // The open packet's shared state; nullptr while no packet is open.
    virtual PacketState *OpenPacket() = 0;
    // The read marks of the open packet.
    virtual ReadMarks &Marks() = 0;

    // Runs a command as the menu, an accelerator or the toolbar would; a command not built yet does nothing.
    virtual void RunCommand(int id) = 0;
    virtual void EnableCommand(int id, bool on) = 0;
    virtual bool IsCommandEnabled(int id) const = 0;
    // The frame's one action for a command id (nullptr for an id it has none for). Context menus are
    // built from these, so their items follow the frame's enable states.
    virtual QAction *Action(int id) const = 0;
    // Installs the accelerator table and enable set of the window that became active.
    virtual void SetCommandContext(CommandContext context) = 0;
    // Installs only the accelerator table of the window that became active; the enable set stays.
    virtual void InstallAccelerators(const QString &table) { Q_UNUSED(table); }

    // Private messages to the frame: posted ones run when the event loop next turns; sent ones
    // return the frame's answer.
    virtual void PostToFrame(int number, qintptr w = 0, qintptr l = 0) = 0;
    virtual qintptr SendToFrame(int number, qintptr w = 0, qintptr l = 0) = 0;

    // Puts the window into a new sub-window of the MDI area (deleted when it closes) and returns it.
    virtual QMdiSubWindow *AddChild(TMdiChild *child) = 0;
    virtual QList<TMdiChild *> Children() const = 0;
    virtual TMdiChild *ActiveChild() const = 0;
    // Brings the child's sub-window to the front and gives the child the focus.
    virtual void ActivateChild(TMdiChild *child) = 0;
    virtual QMdiArea *MdiArea() const = 0;
    // The frame window itself: the parent for dialogs and boxes a child opens.
    virtual QWidget *FrameWidget() = 0;

    // Makes the conference at ConfTable index confIndex current and opens a reader on it that
    // starts at the message whose header is at 0-based block. A frame without readers does nothing.
    virtual void OpenReaderAt(int confIndex, qint32 block) {
        Q_UNUSED(confIndex);
        Q_UNUSED(block);
    }
};

// Makes a reader on the conference at ConfTable index confIndex, at list position position, with the
// search words to highlight; not yet added to the MDI area. nullptr when no reader is made.
using ReaderFactory = std::function<TMdiChild *(FrameServices &frame, int confIndex, qint32 position,
                                                const QStringList &highlight)>;

// Makes a reader on the conference at ConfTable index confIndex that starts at the message whose
// header is at 0-based block; not yet added to the MDI area. nullptr when no reader is made.
using ReaderAtFactory = std::function<TMdiChild *(FrameServices &frame, int confIndex, qint32 block)>;

// Asks for a new message's header and opens its editor on the open packet (the new-message command).
using MessageEnterer = std::function<void(FrameServices &frame)>;
