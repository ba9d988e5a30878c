/*
 * Builds and drives the MDI main window. Construction reads the settings, makes the widgets and
 * actions they ask for, then restores the geometry and creates the packet session; the startup
 * packet waits until the window has been shown. Menu items, shortcuts and toolbar buttons meet in
 * RunCommand, which passes commands the frame does not handle to the active child. Private
 * messages arrive through event and are answered in HandleMessage. Actions are shared by command
 * id, and a command context swaps their shortcuts and enabled states. Closing asks for consent
 * first and cleans up afterwards.
 */
#include "app/main_frame.h"

#include "app/about_dialog.h"
#include "app/frame_packet_ui.h"
#include "app/frame_status_line.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/stored_reply.h"
#include "app/toolbar.h"
#include "config/sounds.h"
#include "output/attachment_window.h"
#include "packet/conf_list_window.h"
#include "packet/conf_table.h"
#include "packet/packet_options_dialog.h"
#include "packet/packet_session.h"
#include "read/ansi_window.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "platform/prompt.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "write/pick_list_dialog.h"
#include "write/speller_dialogs.h"
#include "write/user_text_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFontDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <limits>

namespace {
constexpr int kTickMs = 60000;
constexpr int kResourceMs = 2000;
// Stands in as the hint id when no command is named; it is above 100, so pm_ShowHint looks it up
// like a command's own hint.
constexpr int kGeneralHint = 9999;
constexpr int kHintPad = 128;

// The messages by which a child window installs its command context.
struct ContextMessage {
    int Message;
    CommandContext Context;
};
// HandleMessage searches this table before its switch, so a number listed here never reaches the
// switch.
constexpr ContextMessage kContextMessages[] = {{pm_ReaderContext, CommandContext::Reader},
                                               {pm_ReplyReaderContext, CommandContext::ReaderReplies},
                                               {pm_ListContext, CommandContext::MessageList},
                                               {pm_EditorContext, CommandContext::Editor},
                                               {pm_AnsiContext, CommandContext::Ansi}};
} // namespace

// The frame's client area: toolbar strip on top, status line at the bottom, the MDI area between.
class TFrameClient : public QWidget {
public:
    using QWidget::QWidget;
    // Construct fills in these three pointers; Arrange skips a null one and leaves its space to
    // the MDI area.
    QMdiArea *Mdi = nullptr;
    TFrameStatusLine *Status = nullptr;
    TToolBar *Toolbar = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override { Arrange(); }

public:
    // The order matters: the status line takes its strip first, the toolbar then takes its part of
    // the rest and returns what remains, and the MDI area gets that. With a client 400 high and a
    // status line of 20, the strip starts at y 380 and the free area's bottom moves from 399 to
    // 379.
    void Arrange() {
        QRect free = rect();
        if (Status) {
            Status->setGeometry(0, height() - TFrameStatusLine::kHeight, width(), TFrameStatusLine::kHeight);
            free.setBottom(free.bottom() - TFrameStatusLine::kHeight);
        }
        if (Toolbar)
            free = Toolbar->Layout(free);
        if (Mdi)
            Mdi->setGeometry(free);
    }
};

QString ToolbarResourceName(const QString &type, int screenWidth) {
    // An empty type switches on 0, which has no case, so like an unknown letter it falls to the
    // screen width: 640 gives Toolbar_1, 800 gives Toolbar_2.
    switch (type.isEmpty() ? 0 : type.at(0).toUpper().unicode()) {
    case 'K':
        return QStringLiteral("DazuroToolbar");
    case 'M':
        return QStringLiteral("MonoToolbar");
    case 'N':
        return {};
    case 'S':
        return QStringLiteral("Toolbar_1");
    case 'L':
        return QStringLiteral("Toolbar_2");
    default:
        return screenWidth < 800 ? QStringLiteral("Toolbar_1") : QStringLiteral("Toolbar_2");
    }
}

TMainFrame::TMainFrame(AppState &state, const QStringList &args, QWidget *parent)
    : QMainWindow(parent), App(state), RawArgs(args) {
    setObjectName(QStringLiteral("Ravlen"));
    setWindowTitle(QStringLiteral("Ravlen Reader"));
    setWindowIcon(Resources::Icon(QStringLiteral("aaa")));
    Construct();
    SetupWindow();
}

// The settings must be read before any widget is made, because UseStatusBar and ToolbarType decide
// what is built. The actions must exist before the toolbar, whose buttons look them up by id.
void TMainFrame::Construct() {
    RunState &run = App.Run;
    Args = ParseCommandLine(RawArgs, run, CurrentPrompter());
    App.AppClosing = false;
    CfgExisted = ReadSettings(App);

    auto *central = new TFrameClient(this);
    Mdi = new QMdiArea(central);
    Mdi->setBackground(palette().brush(QPalette::Dark));
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Status = new TFrameStatusLine(central);
    // The status line is created even when it is switched off, so hints and RefreshStatusLine can
    // use it without a null check.
    Status->setVisible(App.Cfg.UseStatusBar);
    central->Mdi = Mdi;
    // A null here keeps Arrange from reserving a strip for a hidden status line.
    central->Status = App.Cfg.UseStatusBar ? Status : nullptr;
    setCentralWidget(central);

    BuildActions();
    const QString toolbar =
        ToolbarResourceName(App.Cfg.ToolbarType, screen() ? screen()->size().width() : 1024);
    if (!toolbar.isEmpty()) {
        auto *bar = new TToolBar(
            central, toolbar, [this](int id) { RunCommand(id); }, TToolBar::PostHintsTo(this));
        if (bar->IsValid()) {
            bar->FollowActions([this](int id) { return Actions.value(id); });
            bar->Arrange();
            bar->show();
            Toolbar = bar;
            central->Toolbar = bar;
        } else {
            delete bar; // the frame works on without its toolbar
        }
    }
    // A null window means that no child is active, so the frame's own shortcuts and command states
    // come back.
    connect(Mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        if (!w)
            SetCommandContext(CommandContext::Frame);
    });
}

// An action is made the first time its id turns up, in the menu or in an accelerator table, and
// reused after that. Enabling or disabling it therefore acts on the menu item, the shortcut and
// the toolbar button together.
void TMainFrame::BuildActions() {
    const MenuDef *menu = Resources::Menu(QStringLiteral("QWKMENU"));
    auto actionFor = [this](int id) {
        // The subscript inserts a null pointer for a new id, and the reference lets the new action
        // be stored straight into the table.
        QAction *&action = Actions[id];
        if (!action) {
            action = new QAction(this);
            action->setData(id);
            connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
            connect(action, &QAction::hovered, this, [this, id] { MenuSelect(id, false, false); });
        }
        return action;
    };
    if (menu) {
        QMenuBar *bar = BuildMenuBar(*menu, actionFor);
        setMenuBar(bar);
        const QList<QAction *> tops = bar->actions();
        for (int i = 0; i < tops.size(); ++i) {
            QMenu *popup = tops[i]->menu();
            if (!popup)
                continue;
            connect(popup, &QMenu::aboutToShow, this, [this] { InitMenu(); });
            connect(popup, &QMenu::aboutToHide, this, [this] { MenuSelect(0, false, true); });
            // Over a submenu's own item the line shows no hint, as over a top-level title.
            for (QMenu *menu : popup->findChildren<QMenu *>())
                connect(menu->menuAction(), &QAction::hovered, this, [this] { MenuSelect(0, true, false); });
            // The index counts every top-level title, also those without a popup, so adding or
            // moving a title before the window menu means changing kChildMenuPos.
            if (i == kChildMenuPos) {
                WindowMenu = popup;
                connect(popup, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
            }
        }
    }
    // Commands reached only by keys still need an action to carry the shortcut.
    for (const QString &table : Resources::AcceleratorTableNames())
        if (const AccelTable *t = Resources::Accelerators(table))
            for (const auto &entry : Keys(*t))
                actionFor(entry.second);
    // Adding the actions to the frame itself lets shortcuts work for commands that no menu shows.
    // The enabled state set here is only a start; SetCommandContext adjusts it later.
    for (QAction *action : std::as_const(Actions)) {
        addAction(action);
        const int id = action->data().toInt();
        action->setEnabled(!Resources::NotBuiltYet(id));
    }
}

void TMainFrame::SetupWindow() {
    RunState &run = App.Run;
    // CanClose refuses as long as this is set.
    run.Closing = false;
    PlayEventSound(App, 390);
    FirstPaint = true;
    App.DemoPacketPending = false;
    // Needs the actions from BuildActions, since it gives them their first shortcuts and states.
    SetCommandContext(CommandContext::Frame);
    KeepPacket = false;

    // Display fonts: the reader's character cell comes from the first of them.
    if (CfgExisted) {
        // The height may be stored as a negative number, hence the absolute values. A width of 0
        // names no width, so the height is used: lfHeight -16 with lfWidth 0 gives a cell of 16 by
        // 16.
        const LogFont &reader = run.DisplayFonts[0];
        run.CharHeight = qAbs(reader.lfHeight);
        run.CharWidth = qAbs(reader.lfWidth);
        if (run.CharWidth == 0)
            run.CharWidth = run.CharHeight;
    }
    SetWorkPaths(App);
    if (!CfgExisted)
        App.DemoPacketPending = SetUpFirstRun(App);
    if (run.PackCmd.compare(QLatin1String("INTERNAL"), Qt::CaseInsensitive) == 0)
        run.PackCmd = QStringLiteral("Shrink %1 %2");
    CheckWorkDirectory(App, CurrentPrompter());

    if (!App.Cfg.StartMaximized) {
        const Rect16 &r = App.Data.FrameRect;
        // The fields are left, top, right and bottom. A rectangle without width or height, such as
        // one that was never stored, leaves the window at its default place.
        if (r.c > r.a && r.d > r.b)
            setGeometry(r.a, r.b, r.c - r.a, r.d - r.b);
    } else {
        setWindowState(windowState() | Qt::WindowMaximized);
    }

    CreatePacketSession();
    FinishFolderCommit();
    // The flag is the one closeEvent writes, so its absence means the last run did not end
    // normally. It is tested first and therefore handled on every start, even when a changed
    // version rules recovery out.
    if (!ConsumeExitFlag(App.ProgramDir) && !App.VersionChanged)
        RecoverLastSession();
    TickTimer.start(kTickMs, this);
}

void TMainFrame::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // The zero timer puts the work off until control is back in the event loop, so that opening a
    // packet does not run inside the show event.
    if (FirstPaint)
        QTimer::singleShot(0, this, &TMainFrame::OnFirstPaint);
}

void TMainFrame::OnFirstPaint() {
    // The window can be shown again before the queued call runs; clearing the flag lets only the
    // first call through.
    if (!FirstPaint)
        return;
    FirstPaint = false;
    if (App.Cfg.ShowResourceInfo)
        ResourceTimer.start(kResourceMs, this);
    OpenStartupPacket();
    Q_EMIT FirstPaintFinished();
}

void TMainFrame::timerEvent(QTimerEvent *e) {
    // The tick is posted rather than handled here, so it reaches the children through
    // HandleMessage like a tick from any other sender.
    if (e->timerId() == TickTimer.timerId())
        PostPrivateMessage(this, pm_Tick);
    else if (e->timerId() == ResourceTimer.timerId())
        ShowResourceInfo();
    else
        QMainWindow::timerEvent(e);
}

void TMainFrame::ShowResourceInfo() {
    QString caption = windowTitle();
    // The figures from the last run are cut off first, so they do not pile up: "Ravlen Reader ---
    // fsr: 80% mem: 5000K" goes back to "Ravlen Reader" before the new ones are added.
    const int cut = caption.indexOf(QLatin1String("---"));
    if (cut >= 0)
        caption = caption.left(cut);
    caption = caption.trimmed();
    const FreeMemoryInfo memory = FreeMemory();
    caption += QStringLiteral(" --- fsr: %1% mem: %2K").arg(memory.Percent).arg(memory.Kb);
    setWindowTitle(caption);
}

void TMainFrame::EnableCommand(int id, bool on) {
    // value does not insert, so an id without an action gives null here and the table stays as it
    // was.
    QAction *action = Actions.value(id);
    if (!action)
        return;
    // The notebook's command stays greyed while one is open, whatever a context enables.
    action->setEnabled(on && !Resources::NotBuiltYet(id) && !(id == cm_Configuration && NotebookOpen));
}

bool TMainFrame::IsCommandEnabled(int id) const {
    QAction *action = Actions.value(id);
    return action && action->isEnabled();
}

// Every action loses its keys first, so none of the previous table's shortcuts survive. An unknown
// table name is still remembered, but leaves the frame without shortcuts.
void TMainFrame::ApplyAccelerators(const QString &table) {
    for (QAction *action : std::as_const(Actions))
        action->setShortcuts({});
    AccelTableName = table;
    const AccelTable *t = Resources::Accelerators(table);
    if (!t)
        return;
    // setShortcuts replaces the whole list, so the keys of one command are gathered before they
    // are set; otherwise only the last of two keys for the same id would work.
    QHash<int, QList<QKeySequence>> keys;
    for (const auto &entry : Keys(*t))
        keys[entry.second].append(entry.first);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (QAction *action = Actions.value(it.key())) {
            action->setShortcuts(it.value());
            action->setShortcutContext(Qt::WindowShortcut);
        }
}

void TMainFrame::SetCommandContext(CommandContext context) {
    Context = context;
    ApplyAccelerators(ContextDef(context).Table);
    // Only the ids listed for the context are touched; any other command keeps the state it had.
    for (const auto &[id, on] : ContextCommandStates(context, Flags))
        EnableCommand(id, on);
}

// Null when no window is active, and also when the active one does not hold a TMdiChild, so
// callers must test the result.
TMdiChild *TMainFrame::ActiveChild() const {
    QMdiSubWindow *sub = Mdi->activeSubWindow();
    return sub ? qobject_cast<TMdiChild *>(sub->widget()) : nullptr;
}

QList<TMdiChild *> TMainFrame::Children() const {
    QList<TMdiChild *> children;
    for (QMdiSubWindow *sub : Mdi->subWindowList())
        if (auto *child = qobject_cast<TMdiChild *>(sub->widget()))
            children.append(child);
    return children;
}

QMdiSubWindow *TMainFrame::AddChild(TMdiChild *child) {
    QMdiSubWindow *sub = Mdi->addSubWindow(child);
    // Closing the subwindow deletes it together with the child inside it, so a child pointer must
    // not be used after its window has closed.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(child->windowIcon());
    return sub;
}

void TMainFrame::ActivateChild(TMdiChild *child) {
    for (QMdiSubWindow *sub : Mdi->subWindowList())
        if (sub->widget() == child)
            Mdi->setActiveSubWindow(sub);
    if (child)
        child->setFocus();
}

void TMainFrame::PostToFrame(int number, qintptr w, qintptr l) {
    PostPrivateMessage(this, number, w, l);
}

qintptr TMainFrame::SendToFrame(int number, qintptr w, qintptr l) {
    return SendPrivateMessage(this, number, w, l);
}

// The action's enabled state is not looked at here, so a call from code runs a greyed command too.
// Commands that need a packet or a session must check for it themselves, as cm_ConferenceList and
// cm_EnterMessage do.
void TMainFrame::RunCommand(int id) {
    if (Resources::NotBuiltYet(id))
        return;
    switch (id) {
    case cm_OpenPacket:
        CmOpenPacket();
        return;
    case cm_ClosePacket:
        CmClosePacket(false);
        return;
    case cm_SaveReplies:
        CmSaveReplies();
        return;
    case cm_NewPacket:
        CmNewPacket();
        return;
    case cm_ReopenReplies:
        CmReopenReplies();
        return;
    case cm_CopyPtr:
        CmCopyPtr();
        return;
    case cm_PacketOptions:
        RunPacketOptions(this, App);
        return;
    case cm_ShowAttachments:
        ShowAttachmentsCommand(*this);
        return;
    // The lists and user texts need no packet.
    case cm_EditAddressBook:
        TAddressBookDialog(App, this).Exec();
        return;
    case cm_EditSubjectList:
        TPickListDialog(App, QStringLiteral("Subject Picklist"), SubjectListPath(App), this).Exec();
        return;
    case cm_UserTexts:
        TUserTextDialog(App, this).Exec();
        return;
    case cm_PrivateDictionaries:
        TEditDictionaryDialog(App, this).Exec();
        return;
    case cm_SearchMessages:
        CmSearchMessages();
        return;
    case cm_FolderViewer:
        CmFolderViewer();
        return;
    case cm_PackFolders:
        CmPackFolders();
        return;
    case cm_BackupFolders:
        CmBackupFolders();
        return;
    case cm_RestoreFolders:
        CmRestoreFolders();
        return;
    case cm_ConferenceList:
        if (SessionPtr)
            ShowConferenceList(*this);
        return;
    // Ends here so that the default branch does not hand this number to the active child.
    case 107:
        return;
    case cm_ShowNewFiles:
    case cm_ShowBulletins:
    case cm_ShowNews:
    case cm_ShowSessionLog:
    case cm_ShowWelcome:
    case cm_ShowGoodbye:
    case cm_BbsInfo:
        RunTextFileCommand(*this, id);
        return;
    case cm_EnterMessage:
        if (PacketIsOpen() && EnterMessage)
            EnterMessage(*this);
        return;
    case cm_ToggleInsert:
        App.Run.InsertMode = App.Run.InsertMode ? 0 : 1;
        RefreshStatusLine();
        // The active editor follows the new mode once the status line shows it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The active child is looked up when the queued call runs, not when it was queued,
                // so a window closed in between is not touched.
                if (TMdiChild *child = ActiveChild())
                    child->HandleCommand(cm_InsertModeChanged);
            },
            Qt::QueuedConnection);
        return;
    case cm_ChooseReaderFont:
        ChooseReaderFont();
        return;
    case cm_FontsChanged:
        FontsChanged();
        return;
    case cm_Configuration:
        CmConfiguration();
        return;
    case cm_HelpTopic:
        CurrentHelp().ShowContext(1014);
        return;
    case cm_HelpOnHelp:
        CurrentHelp().ShowHelpOnHelp();
        return;
    case cm_HelpIndex:
        CurrentHelp().ShowIndex();
        return;
    case cm_HelpSearch:
        CurrentHelp().Search(QString());
        return;
    case cm_About:
        ShowAbout();
        return;
    case cm_ArrangeIcons:
        PlayEventSound(App, 330);
        for (QMdiSubWindow *sub : Mdi->subWindowList())
            if (sub->isMinimized())
                sub->showMinimized();
        return;
    case cm_TileChildren:
        PlayEventSound(App, 310);
        Mdi->tileSubWindows();
        return;
    case cm_CascadeChildren:
        PlayEventSound(App, 320);
        Mdi->cascadeSubWindows();
        return;
    case cm_CloseAll:
        CmClosePacket(true);
        return;
    case cm_Exit:
        close();
        return;
    case cm_ExitKeepPacket:
        ExitKeepPacket();
        return;
    case cm_ToggleWindowPositions:
        // Only the setting changes here; the check mark follows when InitMenu next runs, and the
        // file is written with the other settings.
        App.Cfg.RememberWindowPositions = !App.Cfg.RememberWindowPositions;
        return;
    default:
        break;
    }
    // Reached only through the default branch, since the cases above return. Without an active
    // child the command does nothing.
    if (TMdiChild *child = ActiveChild())
        child->HandleCommand(id);
}

// Runs each time a top-level menu is about to open, so marks and states are worked out from the
// current settings and need no update when a setting changes.
void TMainFrame::InitMenu() {
    if (QAction *a = Actions.value(cm_ToggleWindowPositions)) {
        a->setCheckable(true);
        a->setEnabled(App.Cfg.UseWindowPos && !Resources::NotBuiltYet(cm_ToggleWindowPositions));
        a->setChecked(App.Cfg.RememberWindowPositions);
    }
    // Sort orders 0..3 map to the menu items in this order.
    static constexpr int kSortItems[] = {5555, 5556, 5558, 5557};
    // All four marks are cleared first, so exactly one is set for a valid order and none for a
    // value outside 0..3. A SortOrder of 2 checks item 5558, not 5557.
    for (int item : kSortItems)
        if (QAction *a = Actions.value(item)) {
            a->setCheckable(true);
            a->setChecked(false);
        }
    const int order = App.Cfg.SortOrder;
    if (order >= 0 && order < 4)
        if (QAction *a = Actions.value(kSortItems[order]))
            a->setChecked(true);
    if (QAction *a = Actions.value(cm_Configuration))
        a->setEnabled(!NotebookOpen && !Resources::NotBuiltYet(616));
    // Comes last, so the child can still change marks the frame has just set.
    if (TMdiChild *child = ActiveChild())
        child->HandleCommand(cm_UpdateMenuChecks);
}

void TMainFrame::FillWindowMenu() {
    if (!WindowMenu)
        return;
    // The property marks the entries added at the previous opening; the menu's fixed items do not
    // carry it and stay. The loop runs over a copy of the list, so removing entries during it does
    // no harm.
    for (QAction *a : WindowMenu->actions())
        if (a->property("childWindow").toBool())
            WindowMenu->removeAction(a), a->deleteLater();
    const QList<QMdiSubWindow *> subs = Mdi->subWindowList();
    if (!subs.isEmpty()) {
        QAction *sep = WindowMenu->addSeparator();
        sep->setProperty("childWindow", true);
    }
    int n = 1;
    for (QMdiSubWindow *sub : subs) {
        QAction *a = WindowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setProperty("childWindow", true);
        a->setCheckable(true);
        a->setChecked(sub == Mdi->activeSubWindow());
        // The entry holds a plain pointer to the window; rebuilding the list at each opening drops
        // entries whose window has gone.
        connect(a, &QAction::triggered, this, [this, sub] { Mdi->setActiveSubWindow(sub); });
    }
}

// Records what the pointer is over and leaves the drawing to the posted pm_ShowHint, which reads
// the fields when it arrives, so after quick moves the latest state wins. Hovering command 250
// stores id 250, a submenu's item stores 0 and so clears the line, and an id of 0 or less without
// a popup stores the general hint.
void TMainFrame::MenuSelect(int commandId, bool popup, bool closed) {
    if (closed) {
        HintPopup = 0;
        HintId = 0;
    } else if (popup) {
        HintPopup = 1;
        HintId = 0;
    } else if (commandId <= 0) {
        HintPopup = 1;
        HintId = kGeneralHint;
    } else {
        HintPopup = 1;
        HintId = commandId;
    }
    PostPrivateMessage(this, pm_ShowHint);
}

void TMainFrame::RefreshStatusLine() {
    Status->SetBbsName(App.Run.BbsName.trimmed());
    Status->SetInsertMode(App.Run.InsertMode != 0);
}

void TMainFrame::BroadcastToChildren(int number, qintptr w, qintptr l) {
    for (TMdiChild *child : Children())
        SendPrivateMessage(child, number, w, l);
}

bool TMainFrame::event(QEvent *e) {
    if (e->type() == PrivateMessage::EventType()) {
        auto *message = static_cast<PrivateMessage *>(e);
        // The answer is stored in the event itself, where a sender that waits for delivery can
        // read it.
        message->result = HandleMessage(*message);
        return true;
    }
    return QMainWindow::event(e);
}

qintptr TMainFrame::HandleMessage(PrivateMessage &m) {
    for (const ContextMessage &c : kContextMessages)
        if (m.number == c.Message) {
            SetCommandContext(c.Context);
            return 0;
        }
    switch (m.number) {
    case pm_Tick:
        BroadcastToChildren(pm_Tick, m.wParam, m.lParam);
        return 0;
    case pm_ShowHint: {
        QString hint;
        // Ids up to 100 and the cleared state give an empty text, which wipes the line.
        if (HintId > 100 && HintPopup != 0)
            hint = Resources::String(HintId).leftJustified(kHintPad, QLatin1Char(' '));
        Status->SetHint(hint);
        return 0;
    }
    case pm_ToolbarHint:
        HintPopup = 1;
        // The button's id counts only when lParam is below 10 and wParam is not 0: wParam 250 with
        // lParam 0 shows hint 250, while wParam 0 shows the general one.
        HintId = m.lParam < 10 && m.wParam != 0 ? int(m.wParam) : kGeneralHint;
        PostPrivateMessage(this, pm_ShowHint);
        return 0;
    case pm_ReplyToHeader:
        // lParam carries the request's address, so the sender must keep the request alive until
        // this returns. A zero address is answered with 0.
        return m.lParam ? ReplyToStoredMessage(*reinterpret_cast<const StoredReplyRequest *>(m.lParam)) : 0;
    case pm_RunSearch:
        RunCommand(cm_SearchMessages);
        return 0;
    case pm_DisableSaveReplies:
    case pm_EnableSaveReplies:
        EnableCommand(cm_SaveReplies, m.number == pm_EnableSaveReplies);
        return 0;
    case pm_OpenReader: {
        // An index the conference table does not hold changes nothing.
        PacketState *packet = OpenPacket();
        // The range is checked before the narrowing to int; otherwise, with a 64-bit wParam,
        // 4294967301 would turn into 5 and open that conference.
        if (!packet || m.wParam < 0 || m.wParam > std::numeric_limits<int>::max() ||
            !packet->Table.Find(int(m.wParam)))
            return 0;
        App.Run.CurConf = int(m.wParam);
        packet->Table.Select(int(m.wParam));
        PacketUiImpl->OpenReader(int(m.wParam), qint32(m.lParam));
        return 0;
    }
    case pm_FindReader:
        // Each reader is asked for its conference, and the first one showing CurConf is returned
        // as an address. An answer of 0 means that no such reader is open, and the caller has to
        // cast the value back.
        for (TMdiChild *child : Children())
            if (child->ClassName() == QLatin1String("ReadMsg") &&
                SendPrivateMessage(child, pm_FindReader) == App.Run.CurConf)
                return reinterpret_cast<qintptr>(child);
        return 0;
    case pm_RefreshConfList:
    case pm_RepliesChanged:
    case pm_SelectConference:
        // The three messages concern only the conference list window. pm_RepliesChanged reaches it
        // as pm_RefreshConfList, sent at once, while a selection is posted with its parameters
        // unchanged.
        for (TMdiChild *child : Children())
            if (child->ClassName() == QLatin1String("ListConfs")) {
                if (m.number == pm_SelectConference)
                    PostPrivateMessage(child, pm_SelectConference, m.wParam, m.lParam);
                else
                    SendPrivateMessage(child, pm_RefreshConfList);
            }
        return 0;
    default:
        return 0;
    }
}

void TMainFrame::OpenReaderAt(int confIndex, qint32 block) {
    PacketState *packet = OpenPacket();
    // Everything that can fail is tested before CurConf and the table's selection change, so a
    // missing packet, conference or factory leaves both alone.
    if (!packet || !packet->Table.Find(confIndex) || !CreateReaderAt)
        return;
    App.Run.CurConf = confIndex;
    packet->Table.Select(confIndex);
    // AddChild runs before SetUp, which needs the subwindow the reader has been placed in.
    if (TMdiChild *reader = CreateReaderAt(*this, confIndex, block))
        reader->SetUp(AddChild(reader));
}

void TMainFrame::ChooseReaderFont() {
    RunState &run = App.Run;
    bool ok = false;
    const QFont current = LogFontToQFont(run.DisplayFonts[0]);
    const QFont chosen =
        QFontDialog::getFont(&ok, current, this, QStringLiteral("Reader Font"), QFontDialog::MonospacedFonts);
    // Cancelling the dialog leaves the font, the character cell and the settings file as they
    // were.
    if (!ok)
        return;
    run.DisplayFonts[0] = QFontToLogFont(chosen);
    run.CharHeight = qAbs(run.DisplayFonts[0].lfHeight);
    run.CharWidth = qAbs(run.DisplayFonts[0].lfWidth);
    // Same rule as in SetupWindow: without a stored width, the height serves as the width of the
    // cell.
    if (run.CharWidth == 0)
        run.CharWidth = run.CharHeight;
    for (TMdiChild *child : Children()) {
        child->FontsChanged();
        child->update();
    }
    WriteSettings(App);
}

void TMainFrame::FontsChanged() {
    RunState &run = App.Run;
    // The position in this list is the index in DisplayFonts: EditorFont goes to 0 and AnsiFont to
    // 6. The order must match what the windows read from there, and the loop's 7 must match the
    // length of the list.
    const LogFont *fields[] = {&App.Data.EditorFont, &App.Data.Font2,       &App.Data.TextFont,
                               &App.Data.Font3,      &App.Data.MsgListFont, &App.Data.ConfListFont,
                               &App.Data.AnsiFont};
    for (int i = 0; i < 7; ++i)
        run.DisplayFonts[i] = *fields[i];
    for (TMdiChild *child : Children()) {
        child->FontsChanged();
        child->update();
    }
}

void TMainFrame::ShowAbout() {
    // The pointer owns the dialog and deletes it on return, so closed dialogs do not gather under
    // the frame until exit.
    std::unique_ptr<QDialog> dlg(CreateAboutDialog(this, App.ProgramDir));
    if (dlg)
        dlg->exec();
}

// Does more than answer: once the packet has closed, it carries out the shutdown work, so it must
// be called only when the program is really to end. Refusals come before that point, and nothing
// after it can stop the exit.
bool TMainFrame::CanClose() {
    RunState &run = App.Run;
    if (run.Closing)
        return false;
    // A minimized window keeps the rectangle stored earlier, since its present geometry is not one
    // to restore.
    if (!isMinimized()) {
        const QRect g = geometry();
        // Right and bottom are stored one past the last pixel, because QRect's own are inclusive.
        // A window at left 10 and 640 wide has right 649 and stores 650, and SetupWindow gets 650
        // - 10 = 640 back.
        App.Data.FrameRect = {qint16(g.left()), qint16(g.top()), qint16(g.right() + 1),
                              qint16(g.bottom() + 1)};
    }
    // An editor that kept its reply after a failed store keeps the program running.
    if (!CloseOpenPacket(KeepPacket))
        return false;
    if (App.Cfg.PackFoldersOnExit)
        CmPackFolders();
    App.AppClosing = true;
    PlayEventSound(App, 290);
    // A failed write is reported, but the exit goes on.
    if (!WriteSettings(App))
        CurrentPrompter().Ask(QStringLiteral("Error"),
                              QStringLiteral("The settings could not be written to ") + run.CfgFile + ".",
                              PromptIcon::Stop, PromptButtons::Ok);
    // A kept packet keeps its extracted attachments for the next start.
    if (!KeepPacket) {
        QDir attach(run.WorkPath + QStringLiteral("/Attach"));
        for (const QString &name : attach.entryList(QDir::Files | QDir::Hidden))
            attach.remove(name);
    }
    // rmdir removes only an empty directory, so files that are still there keep Attach, and with
    // it the work directory, in place.
    QDir().rmdir(run.WorkPath + QStringLiteral("/Attach"));
    QDir().rmdir(run.WorkPath);
    DeleteTmpFiles(App.ProgramDir);
    return true;
}

void TMainFrame::closeEvent(QCloseEvent *e) {
    // Leaving closes the packet itself, so the conference list goes without asking for command 103.
    const bool closeConfList = App.Run.CloseConfList;
    // Changed only for the time of the close; both refusals below put the old value back, so the
    // user's setting survives a cancelled exit.
    App.Run.CloseConfList = true;
    // A packet that closes closes its windows itself, with the offer to store an unsaved reply.
    const bool packetCloses = PacketIsOpen() && !KeepPacket;
    for (TMdiChild *child : Children())
        if (!packetCloses && !child->CanClose()) {
            App.Run.CloseConfList = closeConfList;
            e->ignore();
            return;
        }
    // Asked after the children, because it closes the packet and starts the cleanup, which a
    // child's later refusal could not undo.
    if (!CanClose()) {
        App.Run.CloseConfList = closeConfList;
        e->ignore();
        return;
    }
    // Written only once the close is certain, so a refused close followed by a crash is still recovered.
    WriteExitFlag(App.ProgramDir);
    TickTimer.stop();
    ResourceTimer.stop();
    e->accept();
}
