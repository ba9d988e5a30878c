/*
 * Drives a real TMainFrame through commands, private messages and menus, and checks the effect on
 * action states, shortcuts, child windows, settings, sounds, help pages and dialogs. init() builds
 * a new home directory, AppState and frame for each test row, so nothing carries over in the
 * members. Recording subclasses of the child window, wave player and help viewer note the calls
 * that reach them; the last two are installed through a global setter for the length of a command.
 * A modal dialog blocks RunCommand, so the steps to perform in it are scheduled with WhenModal
 * before the command is issued.
 */
#include "app/about_dialog.h"
#include "app/frame_status_line.h"
#include "app/main_frame.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "app/toolbar.h"
#include "platform/help.h"
#include "platform/private_message.h"
#include "platform/wave_player.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class RecordingPlayer : public WavePlayer {
public:
    // Plays nothing. The list keeps call order, and its size shows how many sounds a command asked
    // for.
    void Play(const QString &file, int flags) override { Played.append({file, flags}); }
    QList<QPair<QString, int>> Played;
};

// "103 401-407 24320-24324" as the list of ids it names.
QList<int> Ids(const char *text) {
    // A word without a dash splits into a single part, so first and last are the same and one id
    // is added. "401-407" adds seven ids, both ends included.
    QList<int> ids;
    for (const QString &word : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) {
        const QStringList ends = word.split(u'-');
        for (int id = ends.first().toInt(); id <= ends.last().toInt(); ++id)
            ids.append(id);
    }
    return ids;
}

// A child window that notes what the frame hands it.
class RecordingChild : public TMdiChild {
public:
    RecordingChild(const QString &className, qintptr conference = 0)
        : Class(className), Conference(conference) {}
    QString ClassName() const override { return Class; }
    // Answers true whatever the id, so Commands shows what the frame passed on, not what a
    // particular kind of child could handle.
    bool HandleCommand(int id) override {
        Commands.append(id);
        return true;
    }
    // Notes every message but answers 0 to all except pm_FindReader, which gets the conference
    // number given to the constructor.
    qintptr HandleMessage(PrivateMessage &m) override {
        Messages.append(m.number);
        return m.number == pm_FindReader ? Conference : 0;
    }
    void FontsChanged() override { ++FontChanges; }

    QString Class;
    qintptr Conference;
    QList<int> Commands;
    QList<int> Messages;
    int FontChanges = 0;
};

// The real help with the desktop replaced: notes the pages it would open.
class RecordingHelp : public HelpViewer {
public:
    QList<QUrl> Opened;

protected:
    bool Open(const QUrl &url) override {
        Opened << url;
        return true;
    }
};

// Runs fn on the modal dialog once it is up, then lets the test go on.
void WhenModal(const std::function<void(QDialog *)> &fn) {
    // The timer can fire only when an event loop runs, which is the dialog's own loop inside the
    // command under test. If no modal dialog is up yet, the function schedules itself again. The
    // lambda holds fn by value because this call has returned by then; callers may still capture
    // their locals by reference, since RunCommand does not return before the dialog closes.
    QTimer::singleShot(0, [fn] {
        QDialog *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg) {
            WhenModal(fn);
            return;
        }
        fn(dlg);
    });
}

} // namespace

class TestFrameCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void contextsSetAcceleratorsAndEnableSets_data();
    void contextsSetAcceleratorsAndEnableSets();
    void ansiContextTouchesOnlyItsOwnCommands();
    void textFileCommandsFollowPacketFlags_data();
    void textFileCommandsFollowPacketFlags();
    void childMessagesInstallContexts_data();
    void childMessagesInstallContexts();
    void saveRepliesFollowsChildMessages();
    void tickReachesEveryChild();
    void findReaderAnswersTheCurrentConference();
    void otherCommandsGoToTheActiveChild();
    void windowMenuListsTheChildren();
    void helpCommandsOpenTheirPages_data();
    void helpCommandsOpenTheirPages();
    void windowCommandsPlayTheirSounds_data();
    void windowCommandsPlayTheirSounds();
    void readerFontCommand_data();
    void readerFontCommand();
    void sortOrderMenuChecks_data();
    void sortOrderMenuChecks();
    void windowPositionsItem();
    void commandWithoutActionDoesNothing();
    void aboutDialogShowsResourcesAndScrollsCredits();
    void aboutDialogLeavesWithEscape();
    void toolbarChoice_data();
    void toolbarChoice();
    void toolbarButtonsFollowCommandsAndHints();

private:
    // The order matters: members are destroyed in reverse, so the frame goes before the AppState
    // it was built on, and the directory is removed last.
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestFrameCommands::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestFrameCommands::init() {
    // The old frame must go first. Without these resets, the assignment to State below would
    // destroy the old AppState while the old frame was still using it.
    Frame.reset();
    State.reset();
    Home = std::make_unique<QTemporaryDir>();
    // The variable and the prepared files have to be in place before AppState and the frame are
    // constructed, so that both start from this row's directory.
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
    QVERIFY(PrepareFrameHome(Home->path()));
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
}

void TestFrameCommands::contextsSetAcceleratorsAndEnableSets_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("on");
    QTest::addColumn<QList<int>>("off");
    // Every command each context names, built or not: the state the context asks for.
    QTest::newRow("frame")
        << int(CommandContext::Frame) << "RavlenCommands" << QList<int>{}
        << Ids("103 105 201 301 304 305 401-407 501-510 517-523 530 531 535 585 586 645 654 660 702 "
               "780 796 797 2454 5233 5234 5236 5454 5455 8798 8799 24320-24324 24335 24336 "
               "24337 24341 7456 534 682");
    QTest::newRow("conference list") << int(CommandContext::ConfList) << "ListConfCommands"
                                     << Ids("103 304 305 407 504 506 8799 24335 24336 24337 24341")
                                     << Ids("105 201 301 501 502 503 505 507-510 517-523 530 531 535 585 586 "
                                            "645 654 660 702 780 796 797 2454 5233 "
                                            "5234 5236 5454 5455 8798 24320-24324 7456 534 682");
    QTest::newRow("reader")
        << int(CommandContext::Reader) << "AccRead"
        << Ids("103 105 201 301 407 501-510 517 530 531 585 586 645 660 702 2454 5234 5236 24321 "
               "24335 24336 24337 24341 534 682")
        << Ids("304 305 518-523 535 780 796 797 5233 5454 5455 8798 8799 24320 24322 24323 "
               "24324 7456");
    QTest::newRow("reader of replies")
        << int(CommandContext::ReaderReplies) << "AccReadRep"
        << Ids("103 105 201 301 407 501-510 517 519 520 530 531 585 586 660 702 2454 5234 5236 24321 24335 "
               "24336 645 "
               "24337 24341 534 682")
        << Ids("304 305 518 521 522 523 535 780 796 797 5233 5454 5455 8798 8799 24320 24322 24323 24324 "
               "7456");
    QTest::newRow("editor")
        << int(CommandContext::Editor) << "ACCWrite"
        << Ids("103 407 504 506 518 521 522 523 535 780 5233 5234 5236 5454 5455 24320-24324 24335 "
               "24336 24337 24341 682")
        << Ids("105 201 301 304 305 501 502 503 505 507-510 517 519 520 530 531 585 586 645 654 660 "
               "702 796 797 2454 8798 8799 7456 534");
    QTest::newRow("message list") << int(CommandContext::MessageList) << "ListCommands"
                                  << Ids("103 105 407 502-509 645 660 702 796 24335 24336 24337 24341 7456")
                                  << Ids("201 301 304 305 501 510 517-523 530 531 535 585 586 654 780 2454 5233 "
                                         "5234 5236 5454 5455 8798 8799 "
                                         "24320-24324 534 682");
}

// Each context is checked twice: first the id and state pairs that ContextCommandStates returns,
// without a frame, then the actions and shortcuts of a frame switched to that context. Commands
// that have no action take part only in the first half.
void TestFrameCommands::contextsSetAcceleratorsAndEnableSets() {
    QFETCH(int, context);
    QFETCH(QString, table);
    QFETCH(QList<int>, on);
    QFETCH(QList<int>, off);
    QHash<int, bool> wanted;
    for (const auto &[id, enabled] : ContextCommandStates(CommandContext(context), PacketFileFlags{}))
        wanted.insert(id, enabled);
    // The state of these six comes from the packet flags, which textFileCommandsFollowPacketFlags
    // covers, so the check of the off list leaves them out.
    const QList<int> textFiles = Ids("401-406");
    for (int id : on)
        QVERIFY2(wanted.value(id, false), qPrintable(QString::number(id)));
    // The contains() test is needed because value() also gives false for an id that is absent,
    // which would hide a command the context fails to mention.
    for (int id : off)
        if (!textFiles.contains(id))
            QVERIFY2(wanted.contains(id) && !wanted.value(id), qPrintable(QString::number(id)));
    // Nothing beyond the listed commands, the attachment command and the text-file commands.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        QVERIFY2(on.contains(it.key()) || off.contains(it.key()) || it.key() == cm_ShowAttachments ||
                     textFiles.contains(it.key()),
                 qPrintable(QString::number(it.key())));

    // Start from the opposite state so every built command must be set by the context.
    for (int id : on)
        Frame->EnableCommand(id, false);
    for (int id : off)
        Frame->EnableCommand(id, true);
    Frame->SetCommandContext(CommandContext(context));
    QCOMPARE(Frame->CurrentAcceleratorTable(), table);
    // Being in the on list is not enough: an id for which NotBuiltYet is true stays greyed even
    // when the context asks for it.
    for (int id : on + off)
        if (QAction *a = Frame->Action(id)) // a command without menu item or key shows nothing
            QVERIFY2(a->isEnabled() == (on.contains(id) && !Resources::NotBuiltYet(id)),
                     qPrintable(QString::number(id)));
    // The keys of the table in force are on the actions, and only those.
    const AccelTable *t = Resources::Accelerators(table);
    QVERIFY(t);
    // Several keys can lead to the same command, so they are collected per id. Both lists are
    // sorted before the comparison because their order carries no meaning.
    QHash<int, QList<QKeySequence>> keys;
    for (const auto &[key, id] : Keys(*t))
        keys[id].append(key);
    // Walks all ids from 1 to 65535 instead of those in the table. An action that kept a key from
    // the previous table then has an empty expected list and fails.
    for (int id = 1; id < 0x10000; ++id)
        if (QAction *a = Frame->Action(id)) {
            QList<QKeySequence> expected = keys.value(id), actual = a->shortcuts();
            std::sort(expected.begin(), expected.end());
            std::sort(actual.begin(), actual.end());
            QCOMPARE(actual, expected);
        }
}

void TestFrameCommands::ansiContextTouchesOnlyItsOwnCommands() {
    // All seven flags are set, yet only four pairs come back: this context does not look at the
    // packet's files.
    const QList<QPair<int, bool>> states =
        ContextCommandStates(CommandContext::Ansi, {true, true, true, true, true, true, true});
    QCOMPARE(states, (QList<QPair<int, bool>>{{502, true}, {503, true}, {585, true}, {586, true}}));
    Frame->SetCommandContext(CommandContext::Reader);
    // Disabled by hand after the reader context, so that the switch to the ANSI context would be
    // caught if it enabled the command again. The accelerator table is replaced all the same.
    Frame->EnableCommand(cm_OpenPacket, false);
    Frame->SetCommandContext(CommandContext::Ansi);
    QCOMPARE(Frame->CurrentAcceleratorTable(), QStringLiteral("AnsiCommands"));
    QVERIFY(!Frame->Action(cm_OpenPacket)->isEnabled());
}

void TestFrameCommands::textFileCommandsFollowPacketFlags_data() {
    QTest::addColumn<int>("flag"); // index into the flags below
    QTest::addColumn<int>("command");
    QTest::newRow("attachments") << 0 << 511;
    QTest::newRow("welcome") << 1 << 405;
    QTest::newRow("goodbye") << 2 << 406;
    QTest::newRow("new files") << 3 << 401;
    QTest::newRow("bulletins") << 4 << 402;
    QTest::newRow("news") << 5 << 403;
    QTest::newRow("session log") << 6 << 404;
}

void TestFrameCommands::textFileCommandsFollowPacketFlags() {
    QFETCH(int, flag);
    QFETCH(int, command);
    PacketFileFlags flags;
    // The row's flag is an index into this array, so the order here must match the data rows. The
    // ids do not follow that order: flag 1 sets Welcome and expects 405, flag 3 sets NewFiles and
    // expects 401.
    bool *fields[] = {&flags.Attachments, &flags.Welcome, &flags.Goodbye,   &flags.NewFiles,
                      &flags.Bulletins,   &flags.News,    &flags.SessionLog};
    *fields[flag] = true;
    const QList<int> packetCommands = Ids("401-406 511");
    for (CommandContext context :
         {CommandContext::Frame, CommandContext::ConfList, CommandContext::Reader,
          CommandContext::ReaderReplies, CommandContext::Editor, CommandContext::MessageList}) {
        QHash<int, bool> wanted;
        for (const auto &[id, enabled] : ContextCommandStates(context, flags))
            wanted.insert(id, enabled);
        // The frame alone greys the six text-file commands whatever the packet holds.
        const bool frame = context == CommandContext::Frame;
        for (int id : packetCommands) {
            // With Welcome set, 405 is expected on in the reader, but off in the frame context,
            // where the second half of the condition cancels it. Id 511 is cm_ShowAttachments and
            // follows its flag in all six contexts.
            const bool expected = id == command && !(frame && id != cm_ShowAttachments);
            QVERIFY2(wanted.contains(id) && wanted.value(id) == expected,
                     qPrintable(QStringLiteral("%1 in %2").arg(id).arg(ContextDef(context).Table)));
        }
    }
}

void TestFrameCommands::childMessagesInstallContexts_data() {
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("table");
    QTest::newRow("reader") << pm_ReaderContext << "AccRead";
    QTest::newRow("reader of replies") << pm_ReplyReaderContext << "AccReadRep";
    QTest::newRow("message list") << pm_ListContext << "ListCommands";
    QTest::newRow("editor") << pm_EditorContext << "ACCWrite";
    QTest::newRow("ANSI viewer") << pm_AnsiContext << "AnsiCommands";
}

void TestFrameCommands::childMessagesInstallContexts() {
    QFETCH(int, message);
    QFETCH(QString, table);
    // A new frame starts with the table of the frame context, which none of the rows expects, so a
    // match after the message can only come from the switch.
    QCOMPARE(Frame->CurrentAcceleratorTable(), QStringLiteral("RavlenCommands"));
    SendPrivateMessage(Frame.get(), message);
    QCOMPARE(Frame->CurrentAcceleratorTable(), table);
    // Checks that the stored context and the installed table agree, not just that the table
    // changed.
    QCOMPARE(ContextDef(Frame->CurrentContext()).Table, table);
}

void TestFrameCommands::saveRepliesFollowsChildMessages() {
    QAction *save = Frame->Action(cm_SaveReplies);
    // Saving is enabled on a new frame, so the first message has a visible effect.
    QVERIFY(save && save->isEnabled());
    SendPrivateMessage(Frame.get(), pm_DisableSaveReplies);
    QVERIFY(!save->isEnabled());
    SendPrivateMessage(Frame.get(), pm_EnableSaveReplies);
    QVERIFY(save->isEnabled());
}

void TestFrameCommands::tickReachesEveryChild() {
    auto *list = new RecordingChild(QStringLiteral("ListConfs"));
    auto *reader = new RecordingChild(QStringLiteral("ReadMsg"));
    Frame->AddChild(list);
    Frame->AddChild(reader);
    // The frame posts the tick to itself and hands it on to each child.
    PostPrivateMessage(Frame.get(), pm_Tick);
    // Posting only queues the message. Nothing may reach the children until the event loop has
    // run.
    QVERIFY(list->Messages.isEmpty());
    DeliverPendingEvents();
    QCOMPARE(list->Messages, QList<int>{pm_Tick});
    QCOMPARE(reader->Messages, QList<int>{pm_Tick});
}

void TestFrameCommands::findReaderAnswersTheCurrentConference() {
    // The list has the same conference as the second reader and is added before it, so a search
    // that ignored the class name would ask it as well.
    auto *list = new RecordingChild(QStringLiteral("ListConfs"), 5);
    auto *first = new RecordingChild(QStringLiteral("ReadMsg"), 3);
    auto *second = new RecordingChild(QStringLiteral("ReadMsg"), 5);
    for (RecordingChild *child : {list, first, second})
        Frame->AddChild(child);
    State->Run.CurConf = 5;
    // The answer is the address of the matching child as an integer, or 0 when no reader has the
    // current conference, as with 7 below.
    QCOMPARE(SendPrivateMessage(Frame.get(), pm_FindReader), reinterpret_cast<qintptr>(second));
    // Only readers are asked.
    QVERIFY(list->Messages.isEmpty());
    State->Run.CurConf = 7;
    QCOMPARE(SendPrivateMessage(Frame.get(), pm_FindReader), qintptr(0));
}

void TestFrameCommands::otherCommandsGoToTheActiveChild() {
    Frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
    auto *child = new RecordingChild(QStringLiteral("ListConfs"));
    QMdiSubWindow *sub = Frame->AddChild(child);
    sub->show();
    Frame->MdiArea()->setActiveSubWindow(sub);
    QCOMPARE(Frame->ActiveChild(), child);
    // Opening a menu asks the child for its check marks.
    Frame->InitMenu();
    QCOMPARE(child->Commands, QList<int>{cm_UpdateMenuChecks});
    // Cleared so that the comparisons below see only the commands sent from here on.
    child->Commands.clear();
    Frame->RunCommand(cm_FindConference);
    // Neither this command nor the next is handed on: the child's list still holds
    // cm_FindConference alone. The toggle is carried out by the frame itself, as
    // windowPositionsItem shows.
    Frame->RunCommand(cm_NoAction);
    Frame->RunCommand(cm_ToggleWindowPositions);
    QCOMPARE(child->Commands, QList<int>{cm_FindConference});
    // A command whose window is not built yet reaches nobody.
    Frame->RunCommand(cm_Configuration);
    QCOMPARE(child->Commands, QList<int>{cm_FindConference});
}

void TestFrameCommands::windowMenuListsTheChildren() {
    Frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
    QMdiSubWindow *subs[2];
    for (int i = 0; i < 2; ++i) {
        auto *child = new RecordingChild(QStringLiteral("ReadMsg"));
        child->setWindowTitle(QStringLiteral("Reader %1").arg(i + 1));
        subs[i] = Frame->AddChild(child);
        subs[i]->show();
    }
    Frame->MdiArea()->setActiveSubWindow(subs[0]);
    // The menu is found by position, the eighth in the bar, so adding or removing a menu before it
    // means changing this index.
    QMenu *window = Frame->menuBar()->actions().at(7)->menu();
    QVERIFY(window);
    // Opened twice: the list is rebuilt, never appended to.
    for (int pass = 0; pass < 2; ++pass) {
        // popup() returns at once, unlike exec(), but still announces that the menu is about to
        // show, which is when the frame fills in the list.
        window->popup(QPoint(0, 0));
        window->hide();
    }
    // Entries for children are told apart from the fixed items by being checkable and having text
    // that starts with "&", as in "&1 Reader 1". The active child's entry gets " *" appended here,
    // so one comparison covers names, numbering and check mark.
    QStringList listed;
    QAction *second = nullptr;
    for (QAction *a : window->actions())
        if (a->text().startsWith(u'&') && a->isCheckable()) {
            listed << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
            if (a->text().endsWith(QLatin1String("Reader 2")))
                second = a;
        }
    QCOMPARE(listed, (QStringList{"&1 Reader 1 *", "&2 Reader 2"}));
    second->trigger();
    QCOMPARE(Frame->MdiArea()->activeSubWindow(), subs[1]);
}

void TestFrameCommands::helpCommandsOpenTheirPages_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("topic") << int(cm_HelpTopic) << "1014";
    QTest::newRow("help on help") << int(cm_HelpOnHelp) << "using-help";
    QTest::newRow("index") << int(cm_HelpIndex) << "index";
    // Search has no page of its own and opens the same one as the index.
    QTest::newRow("search") << int(cm_HelpSearch) << "index";
}

void TestFrameCommands::helpCommandsOpenTheirPages() {
    QFETCH(int, command);
    QFETCH(QString, anchor);
    RecordingHelp help;
    SetHelp(&help);
    Frame->RunCommand(command);
    // The viewer is a local object, so the global pointer to it is cleared before the comparisons:
    // a failing QCOMPARE returns from the test at once and would leave the pointer dangling.
    SetHelp(nullptr);
    QCOMPARE(help.Opened, QList<QUrl>{HelpViewer::TopicUrl(anchor)});
    // A well-formed address is not enough; the page it names has to exist on disk.
    QVERIFY(QFile::exists(help.Opened.first().toLocalFile()));
}

void TestFrameCommands::windowCommandsPlayTheirSounds_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("event");
    QTest::newRow("arrange icons") << int(cm_ArrangeIcons) << 330;
    QTest::newRow("tile") << int(cm_TileChildren) << 310;
    QTest::newRow("cascade") << int(cm_CascadeChildren) << 320;
}

void TestFrameCommands::windowCommandsPlayTheirSounds() {
    QFETCH(int, command);
    QFETCH(int, event);
    // The leading line break keeps the section header on a line of its own whatever the INI file
    // ends with. The section is added after init() has built AppState, so the sound names have to
    // be read from the file when the command runs.
    QByteArray sounds = "\r\n[Sounds]\r\n";
    // Each event gets a different file name, so playing the sound of the wrong event shows up.
    for (int e : {310, 320, 330})
        sounds += "Sound" + QByteArray::number(e) + "=/sounds/" + QByteArray::number(e) + ".wav\r\n";
    QVERIFY(WriteAll(Home->filePath("RAVLEN.INI"), ReadAll(Home->filePath("RAVLEN.INI")) + sounds));
    State->Cfg.UseSound = true;
    RecordingPlayer player;
    SetWavePlayer(&player);
    Frame->RunCommand(command);
    SetWavePlayer(nullptr);
    QCOMPARE(player.Played.size(), 1);
    QCOMPARE(player.Played[0].first, QStringLiteral("/sounds/%1.wav").arg(event));
}

void TestFrameCommands::readerFontCommand_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("font chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

void TestFrameCommands::readerFontCommand() {
    QFETCH(bool, accept);
    auto *child = new RecordingChild(QStringLiteral("ReadMsg"));
    Frame->AddChild(child);
    const LogFont before = State->Run.DisplayFonts[kEditorFontSlot];
    const QByteArray cfgBefore = ReadAll(State->Run.CfgFile);
    QFont wanted(QStringLiteral("DejaVu Sans Mono"));
    wanted.setPointSize(14);
    // Copied out of the dialog while it is open and checked after the command has returned.
    bool fixedOnly = false;
    WhenModal([&](QDialog *dlg) {
        auto *fonts = qobject_cast<QFontDialog *>(dlg);
        QVERIFY(fonts);
        fixedOnly = fonts->testOption(QFontDialog::MonospacedFonts);
        fonts->setCurrentFont(wanted);
        if (accept)
            fonts->accept();
        else
            QTest::keyClick(fonts, Qt::Key_Escape);
    });
    Frame->RunCommand(cm_ChooseReaderFont);
    QVERIFY(fixedOnly);
    const LogFont &font = State->Run.DisplayFonts[kEditorFontSlot];
    // Cancelling must leave all three untouched: the font in memory, the children and the bytes of
    // the CFG file.
    if (!accept) {
        QCOMPARE(font, before);
        QCOMPARE(child->FontChanges, 0);
        QCOMPARE(ReadAll(State->Run.CfgFile), cfgBefore);
        return;
    }
    QCOMPARE(font.FaceName(), QStringLiteral("DejaVu Sans Mono"));
    QVERIFY(font.lfHeight != 0);
    QCOMPARE(State->Run.CharHeight, qAbs(int(font.lfHeight)));
    // A font width of 0 gives no usable cell width, so the height is used instead: lfHeight -19
    // with lfWidth 0 gives 19 for both CharHeight and CharWidth.
    QCOMPARE(State->Run.CharWidth, font.lfWidth ? qAbs(int(font.lfWidth)) : State->Run.CharHeight);
    QCOMPARE(child->FontChanges, 1);
    // The settings are written at once: the CFG file holds the new reader font.
    QCOMPARE(ReadAll(State->Run.CfgFile).mid(197, LogFont::kSize), font.ToBytes());
}

void TestFrameCommands::sortOrderMenuChecks_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("checked");
    QTest::newRow("0") << 0 << 5555;
    QTest::newRow("1") << 1 << 5556;
    // The last two are crossed: order 2 checks 5558 and order 3 checks 5557, so the id cannot be
    // computed as 5555 plus the order.
    QTest::newRow("2") << 2 << 5558;
    QTest::newRow("3") << 3 << 5557;
}

void TestFrameCommands::sortOrderMenuChecks() {
    QFETCH(int, order);
    QFETCH(int, checked);
    State->Cfg.SortOrder = order;
    Frame->InitMenu();
    // Looks at all four items in every row, so a check mark left on a second item fails too.
    for (int id : {5555, 5556, 5557, 5558}) {
        QAction *a = Frame->Action(id);
        QVERIFY(a);
        QCOMPARE(a->isChecked(), id == checked);
    }
}

void TestFrameCommands::windowPositionsItem() {
    QAction *a = Frame->Action(cm_ToggleWindowPositions);
    QVERIFY(a);
    // Two settings act on one item: UseWindowPos decides whether it is enabled,
    // RememberWindowPositions whether it is checked. A greyed item therefore still shows its check
    // mark.
    State->Cfg.UseWindowPos = false;
    State->Cfg.RememberWindowPositions = true;
    Frame->InitMenu();
    QVERIFY(!a->isEnabled());
    QVERIFY(a->isChecked());
    State->Cfg.UseWindowPos = true;
    Frame->InitMenu();
    QVERIFY(a->isEnabled());
    Frame->RunCommand(cm_ToggleWindowPositions);
    QVERIFY(!State->Cfg.RememberWindowPositions);
    // The command changes the setting; the check mark is read after the menu has been set up
    // again.
    Frame->InitMenu();
    QVERIFY(!a->isChecked());
}

void TestFrameCommands::commandWithoutActionDoesNothing() {
    ScriptedPrompter prompter;
    const QString title = Frame->windowTitle();
    Frame->RunCommand(cm_NoAction);
    QCOMPARE(Frame->windowTitle(), title);
    QVERIFY(prompter.Boxes().empty());
    // init() never shows the frame, so this also proves that the command did not bring it up.
    QVERIFY(Frame->isVisible() == false);
}

void TestFrameCommands::aboutDialogShowsResourcesAndScrollsCredits() {
    RecordingPlayer player;
    SetWavePlayer(&player);
    Frame->show();
    // A failing check inside the lambda returns only from the lambda. This flag is set as its last
    // step, so the test afterwards can tell that every check was reached and passed.
    bool checked = false;
    WhenModal([&](QDialog *dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("About"));
        auto *text = FindControl<QLabel>(dlg, 108);
        QVERIFY(text);
        // The percentage depends on the machine, so only the form of the text is checked.
        QVERIFY(QRegularExpression("^System Resources: \\d+% free$").match(text->text()).hasMatch());
        auto *view = dlg->findChild<TCreditsView *>();
        QVERIFY(view);
        QVERIFY(!view->Scrolling());
        // The credits stand still until this button is pressed, which starts both the scrolling
        // and the sound.
        FindControl<QPushButton>(dlg, 103)->click();
        QVERIFY(view->Scrolling());
        // The offset moves only while events are being served, so the test waits in a loop that
        // serves them.
        ServeEventsUntil([&] { return view->Offset() >= 4; });
        QCOMPARE(player.Played.size(), 1);
        QVERIFY(player.Played[0].first.endsWith("Vodev.dlc"));
        // Masked, so that other flags passed along with the asynchronous one do not matter.
        QCOMPARE(player.Played[0].second & kSndAsync, kSndAsync);
        QPointer<TCreditsView> guard(view);
        dlg->accept();
        checked = true;
    });
    Frame->RunCommand(cm_About);
    QVERIFY(checked);
    SetWavePlayer(nullptr);
}

void TestFrameCommands::aboutDialogLeavesWithEscape() {
    Frame->show();
    // A QPointer becomes null when its object is destroyed, so the check after the command shows
    // that the dialog was deleted and not merely hidden.
    QPointer<QDialog> shown;
    WhenModal([&](QDialog *dlg) {
        shown = dlg;
        FindControl<QPushButton>(dlg, 103)->click();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    Frame->RunCommand(cm_About);
    // The dialog was left and is gone, its credits timer with it.
    QVERIFY(!shown);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFrameCommands::toolbarChoice_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QString>("resource");
    // Only the default type looks at the screen width: 1024 gives Toolbar_2 and 640 gives
    // Toolbar_1. The small and large rows use the opposite widths to show that a named size
    // overrides the screen.
    QTest::newRow("default, wide screen") << "Default" << 1024 << "Toolbar_2";
    QTest::newRow("default, narrow screen") << "Default" << 640 << "Toolbar_1";
    QTest::newRow("small") << "small" << 1024 << "Toolbar_1";
    QTest::newRow("large") << "Large" << 640 << "Toolbar_2";
    QTest::newRow("mono") << "Mono" << 1024 << "MonoToolbar";
    QTest::newRow("colour scheme") << "K" << 1024 << "DazuroToolbar";
    QTest::newRow("none") << "None" << 1024 << "";
    // An empty type is not the same as "None": it gives the default toolbar, while "None" gives an
    // empty resource name.
    QTest::newRow("empty") << "" << 1024 << "Toolbar_2";
}

void TestFrameCommands::toolbarChoice() {
    QFETCH(QString, type);
    QFETCH(int, screenWidth);
    QFETCH(QString, resource);
    QCOMPARE(ToolbarResourceName(type, screenWidth), resource);
}

void TestFrameCommands::toolbarButtonsFollowCommandsAndHints() {
    Frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
    TToolBar *bar = Frame->ToolBar();
    QVERIFY(bar);
    QVERIFY(bar->height() == 31 || bar->height() == 43);
    // The MDI area starts below the bar.
    QVERIFY(Frame->MdiArea()->geometry().top() >= bar->geometry().bottom());
    TToolButton *open = bar->ButtonFor(cm_OpenPacket);
    TToolButton *close = bar->ButtonFor(cm_ClosePacket);
    QVERIFY(open && close);
    QVERIFY(open->Enabled());
    QVERIFY(!close->Enabled()); // no packet: the frame context greys it
    // The button has to follow both ways of changing a command: directly through EnableCommand,
    // and through the context switch below, which greys it again.
    Frame->EnableCommand(cm_ClosePacket, true);
    QVERIFY(close->Enabled());
    Frame->SetCommandContext(CommandContext::Frame);
    QVERIFY(!close->Enabled());
    // A right press on a button puts its hint on the status line.
    QTest::mousePress(bar, Qt::RightButton, {}, open->Bounds().center());
    DeliverPendingEvents();
    // The hint text is the string resource stored under the command's own id.
    QCOMPARE(Frame->StatusLine()->Hint().trimmed(), Resources::String(cm_OpenPacket));
    QTest::mouseRelease(bar, Qt::RightButton, {}, open->Bounds().center());
    DeliverPendingEvents();
    // Releasing the button brings the general hint back.
    QCOMPARE(Frame->StatusLine()->Hint().trimmed(), Resources::String(kGeneralHintId));
}

// Unlike the command-line tests, these need a full QApplication, because they create widgets.
QTEST_MAIN(TestFrameCommands)
#include "tst_frame_commands.moc"
