#pragma once
#include "app/command_context.h"
#include "app/command_line.h"
#include "app/frame_services.h"

#include <QBasicTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class AppState;
class QAction;
class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TFrameStatusLine;
class TToolBar;

// The toolbar resource ToolbarType chooses, by its first letter; empty for none.
QString ToolbarResourceName(const QString &type, int screenWidth);
class TMdiChild;
class PrivateMessage;
class PacketSession;
class ReadMarks;
struct StoredReplyRequest;

// The MDI frame: owns one action per command id, the menu, the status line and the timers,
// handles the frame's own commands and passes the rest to the active child.
class TMainFrame : public QMainWindow, public FrameServices {
    Q_OBJECT
public:
    TMainFrame(AppState &state, const QStringList &args, QWidget *parent = nullptr);
    ~TMainFrame() override;

    AppState &State() override { return App; }
    PacketState *OpenPacket() override;
    QMdiArea *MdiArea() const override { return Mdi; }
    QWidget *FrameWidget() override { return this; }
    void OpenReaderAt(int confIndex, qint32 block) override;
    TFrameStatusLine *StatusLine() const { return Status; }
    TToolBar *ToolBar() const { return Toolbar; }
    QAction *Action(int id) const override { return Actions.value(id); }
    const CommandLine &Arguments() const { return Args; }

    // Enables the command's menu item and toolbar button; a command not built yet stays greyed.
    void EnableCommand(int id, bool on) override;
    bool IsCommandEnabled(int id) const override;
    void SetCommandContext(CommandContext context) override;
    void InstallAccelerators(const QString &table) override { ApplyAccelerators(table); }
    CommandContext CurrentContext() const { return Context; }
    QString CurrentAcceleratorTable() const { return AccelTableName; }
    PacketFileFlags &PacketFlags() { return Flags; }

    // Runs a command as the menu, an accelerator or the toolbar would.
    void RunCommand(int id) override;
    TMdiChild *ActiveChild() const override;
    QList<TMdiChild *> Children() const override;
    QMdiSubWindow *AddChild(TMdiChild *child) override;
    void ActivateChild(TMdiChild *child) override;
    void PostToFrame(int number, qintptr w = 0, qintptr l = 0) override;
    qintptr SendToFrame(int number, qintptr w = 0, qintptr l = 0) override;

    // Menu hint handling (what hovering a menu item does).
    void MenuSelect(int commandId, bool popup, bool closed);
    void RefreshStatusLine();
    // Updates the menu's check marks and enable states as opening it does.
    void InitMenu();

    bool FirstPaintDone() const { return !FirstPaint; }
    // Timer 5 sends the minute tick to the children; timer 2 (with ShowResourceInfo) runs
    // ShowResourceInfo, which puts free resources and memory in the caption.
    bool TickTimerRunning() const { return TickTimer.isActive(); }
    bool ResourceTimerRunning() const { return ResourceTimer.isActive(); }
    void ShowResourceInfo();
    bool PacketIsOpen() const;
    PacketSession *Session() const { return SessionPtr.get(); }
    // The read marks of the open packet.
    ReadMarks &Marks() override;
    // Chooses the packet file to open; unset, the packet manager asks the user.
    std::function<QString(const QString &qwkDir)> PacketChooser;
    // Makes the reader windows; unset, opening a reader opens nothing.
    ReaderFactory CreateReader;
    // Makes the readers that start at a given message; unset, such a reader opens nothing.
    ReaderAtFactory CreateReaderAt;
    // Opens the editor for a new message; unset, the new-message command opens nothing.
    MessageEnterer EnterMessage;
    bool KeepPacketOnExit() const { return KeepPacket; }
    // The names of the folders in use (PC bytes) for the configuration notebook; unset, the
    // folder database of ProgramDir.
    std::function<QList<QByteArray>()> FolderNames;
    // The open configuration notebook, or nullptr.
    QDialog *Notebook() const;

    // A reply to a folder message (message 3823); 1 when an editor opened.
    qintptr ReplyToStoredMessage(const struct StoredReplyRequest &request);
    // With another BBS's packet open or none: closes it, makes and opens the empty packet of the
    // header's BBS and selects the header's conference. True when the reply can start.
    bool PrepareStoredReplyPacket(const struct StoredReplyRequest &request);
    // Copies the replies of the closed reply file to the automatic save folder.
    void SaveRepliesToFolder(const QString &replyFile);
    // The backup's directory and the backup to restore; unset, the user is asked.
    std::function<bool(QString &dir)> BackupDirChooser;
    std::function<QString()> RestoreFileChooser;

Q_SIGNALS:
    void FirstPaintFinished();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void Construct();
    void SetupWindow();
    void BuildActions();
    void OnFirstPaint();
    bool CanClose();
    qintptr HandleMessage(PrivateMessage &message);
    void BroadcastToChildren(int number, qintptr w, qintptr l);
    void ChooseReaderFont();
    void FontsChanged();
    void ShowAbout();
    void ApplyAccelerators(const QString &table);
    void FillWindowMenu();

    // Packet commands (frame_packet.cpp).
    void CreatePacketSession();
    void CmOpenPacket();
    void CmClosePacket(bool closeAll);
    void CmSaveReplies();
    // False when the packet stayed open (a window would not close).
    bool CloseOpenPacket(bool keepPacket);
    void OpenStartupPacket();
    void RecoverLastSession();
    void ExitKeepPacket();

    // New packets, re-opened replies and pointer files (frame_new_packet.cpp).
    void CmNewPacket();
    void CmReopenReplies();
    void CmCopyPtr();
    // The pre-step of 106 and 108: with a packet open, the question when confirmations are on, then
    // the close; false when the packet stays open.
    bool ClosePacketToPrepare(const QString &caption, const QString &question);
    struct PrepareResult PrepareForEmptyPacket(const struct PrepareRequest &request);
    bool OpenPreparedPacket();

    // Message search (frame_search.cpp).
    void CmSearchMessages();

    // The configuration notebook (frame_config.cpp).
    void CmConfiguration();
    // Folders (frame_folders.cpp, frame_stored_reply.cpp).
    void CmFolderViewer();
    bool CmPackFolders();
    void CmBackupFolders();
    void CmRestoreFolders();
    void FinishFolderCommit();

    AppState &App;
    std::unique_ptr<class FramePacketUi> PacketUiImpl;
    std::unique_ptr<class PacketSession> SessionPtr;
    QStringList RawArgs;
    CommandLine Args;
    QMdiArea *Mdi = nullptr;
    TFrameStatusLine *Status = nullptr;
    TToolBar *Toolbar = nullptr;
    QMenu *WindowMenu = nullptr;
    QHash<int, QAction *> Actions;
    CommandContext Context = CommandContext::Frame;
    QString AccelTableName;
    PacketFileFlags Flags;
    QBasicTimer TickTimer;     // timer 5
    QBasicTimer ResourceTimer; // timer 2
    bool FirstPaint = true;
    bool KeepPacket = false;
    bool NotebookOpen = false; // the configuration notebook tells the frame while it is open
    QPointer<QDialog> NotebookWindow;
    bool CfgExisted = false;
    int HintPopup = 0;
    int HintId = 0;
    static constexpr int kChildMenuPos = 7;
};
