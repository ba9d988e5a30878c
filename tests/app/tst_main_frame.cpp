/*
 * Drives the main frame against a temporary home directory and checks what a user would see and
 * what is left on disk: caption, menus, status line, question boxes, settings files and the exit
 * flag. init() points RAVLEN_HOME at a new directory and installs the scripted prompter. A test
 * then lays out the home if it needs one and calls Start(), which builds AppState and the frame
 * over it. That order matters, because the home is read and the recovery question asked while
 * these objects are being built. cleanup() takes them down in reverse.
 */
#include "app/frame_status_line.h"
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/toolbar.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Compared character for character with the box text, so the two spaces after the exclamation mark
// count.
const QString kRecoverQuestion =
    "Your last session failed!  Choose yes to have Ravlen attempt to recover from the error.";

} // namespace

class TestMainFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void showsCaptionMenuAndStatusLine();
    void recoveryQuestion_data();
    void recoveryQuestion();
    void firstRunWritesBothSettingsFiles();
    void menuHintAppearsOnStatusLine();
    void statusLineOffTakesNoSpace();
    void resourceInfoInCaption_data();
    void resourceInfoInCaption();
    void exitWritesFlagAndSettings();
    void refusedCloseWritesNoExitFlag();
    void toggleInsertChangesStatusLine();
    void notBuiltCommandsStayGreyed();

private:
    // The frame over the prepared home, shown and exposed when show is set.
    void Start(bool show);

    // Declared so that implicit destruction, which runs from the bottom up, also removes the frame
    // before the state it was built on and the directory last.
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<ScriptedPrompter> Prompter;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestMainFrame::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestMainFrame::init() {
    Home = std::make_unique<QTemporaryDir>();
    // Has to be set before Start(), since AppState takes its program directory from this variable
    // when it is constructed.
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
    Prompter = std::make_unique<ScriptedPrompter>();
}

// The frame goes first because it was constructed over *State. Home is left alone here; the next
// init() replaces it, which deletes the old directory.
void TestMainFrame::cleanup() {
    Frame.reset();
    State.reset();
    Prompter.reset();
}

// A failed QVERIFY in here returns from Start() alone. The test is marked as failed, but its body
// carries on after the call.
void TestMainFrame::Start(bool show) {
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    if (show) {
        Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
    }
}

void TestMainFrame::showsCaptionMenuAndStatusLine() {
    QVERIFY(PrepareFrameHome(Home->path()));
    Start(true);
    QCOMPARE(Frame->windowTitle(), QStringLiteral("Ravlen Reader"));
    const QList<QAction *> tops = Frame->menuBar()->actions();
    // Guards the at(7) below, which needs at least eight top-level entries.
    QVERIFY(tops.size() >= 8);
    QCOMPARE(tops.at(7)->text().remove('&'), QStringLiteral("Window"));
    QVERIFY(Frame->StatusLine()->isVisible());
    QCOMPARE(Frame->StatusLine()->height(), 20);
    QCOMPARE(Frame->CurrentAcceleratorTable(), QStringLiteral("RavlenCommands"));
    QVERIFY(Prompter->Boxes().empty());
}

void TestMainFrame::recoveryQuestion_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("exitFlag");
    QTest::addColumn<bool>("asked");
    QTest::newRow("orderly exit") << QByteArray("1.42") << true << false;
    QTest::newRow("failed run") << QByteArray("1.42") << false << true;
    QTest::newRow("failed run, other version") << QByteArray("1.30") << false << false;
}

// The question needs both a missing exit flag and a matching version: 1.42 without the flag gives
// one box, while 1.30 without the flag gives none.
void TestMainFrame::recoveryQuestion() {
    QFETCH(QByteArray, version);
    QFETCH(bool, exitFlag);
    QFETCH(bool, asked);
    QVERIFY(PrepareFrameHome(Home->path(), version, exitFlag));
    // The answer must be queued before Start(), because the box comes up inside the frame's
    // constructor, where the test can't step in.
    if (asked)
        Prompter->Queue(PromptAnswer::No);
    Start(false);
    QCOMPARE(Prompter->Unexpected(), 0);
    QCOMPARE(int(Prompter->Boxes().size()), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(Prompter->Boxes()[0].text, kRecoverQuestion);
        QCOMPARE(Prompter->Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(Prompter->Boxes()[0].buttons, PromptButtons::YesNo);
    }
    // The flag is consumed at start, so only the next orderly exit writes it again.
    QVERIFY(!QFile::exists(Home->filePath("RvlExit.Rvl")));
}

void TestMainFrame::firstRunWritesBothSettingsFiles() {
    // No PrepareFrameHome() here: the empty directory is what makes this a first run.
    Start(false);
    // No recovery question on the very first run: there was no settings version yet.
    QVERIFY(Prompter->Boxes().empty());
    QCOMPARE(QFileInfo(Home->filePath("RAVLEN.CFG")).size(), qint64(CfgData::kRecordSize));
    const QByteArray ini = ReadAll(Home->filePath("RAVLEN.INI"));
    // The closing line break is part of the search, so a path that merely begins with the home
    // directory, such as the one ending in /Work, doesn't match.
    for (const QByteArray &line : {QByteArray("QwkPath="), QByteArray("RepPath="), QByteArray("WorkDir=")})
        QVERIFY2(ini.contains(line + Home->path().toUtf8() + "\r\n"), line.constData());
    QCOMPARE(State->Data.UnpackCommand, QStringLiteral("Internal"));
    QCOMPARE(State->Data.PackCommand, QStringLiteral("Internal"));
    // The packer's "Internal" stands for the internal zipper's template.
    QCOMPARE(State->Run.PackCmd, QStringLiteral("Shrink %1 %2"));
    QCOMPARE(State->Run.WorkPath, Home->path() + "/Work");
    // The shipped sample is copied into the packet directory and opened on the first paint.
    QVERIFY(State->DemoPacketPending);
    QCOMPARE(ReadAll(Home->filePath("RAVLEN.QWK")), ReadAll(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK")));
}

void TestMainFrame::statusLineOffTakesNoSpace() {
    QVERIFY(PrepareFrameHome(Home->path(), "1.42", true, "UseStatusBar=No\r\n"));
    Start(true);
    QVERIFY(!Frame->StatusLine()->isVisible());
    // Hiding the bar isn't enough. The two bottom edges agree only when the MDI area reaches down
    // to the last pixel row of the central widget, with no strip left for the bar.
    QCOMPARE(Frame->MdiArea()->geometry().bottom(), Frame->centralWidget()->rect().bottom());
}

void TestMainFrame::resourceInfoInCaption_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("ShowResourceInfo on") << true;
    QTest::newRow("ShowResourceInfo off") << false;
}

void TestMainFrame::resourceInfoInCaption() {
    QFETCH(bool, on);
    QVERIFY(PrepareFrameHome(Home->path(), "1.42", true, on ? "ShowResourceInfo=Yes\r\n" : ""));
    Start(false);
    QVERIFY(Frame->TickTimerRunning());
    // The resource timer waits for the first paint, even with the setting on, so it is checked
    // once before show() and again after the events are delivered.
    QVERIFY(!Frame->ResourceTimerRunning());
    Frame->show();
    DeliverPendingEvents();
    QVERIFY(Frame->FirstPaintDone());
    QCOMPARE(Frame->ResourceTimerRunning(), on);
    QCOMPARE(Frame->windowTitle(), QStringLiteral("Ravlen Reader"));
    // Each tick replaces the figures after "---" instead of adding more.
    Frame->ShowResourceInfo();
    Frame->ShowResourceInfo();
    // Anchored at both ends, so a second "---" part left by the repeated call would fail the
    // match.
    static const QRegularExpression caption(QStringLiteral("^Ravlen Reader --- fsr: \\d+% mem: \\d+K$"));
    QVERIFY2(caption.match(Frame->windowTitle()).hasMatch(), qPrintable(Frame->windowTitle()));
}

void TestMainFrame::menuHintAppearsOnStatusLine() {
    QVERIFY(PrepareFrameHome(Home->path()));
    Start(true);
    QAction *open = Frame->Action(cm_OpenPacket);
    QVERIFY(open);
    open->hover();
    DeliverPendingEvents();
    QCOMPARE(Frame->StatusLine()->Hint().trimmed(), Resources::String(cm_OpenPacket));
    // The hint is padded with blanks to a fixed 128 characters, which is why the text comparisons
    // trim it first.
    QCOMPARE(Frame->StatusLine()->Hint().size(), 128);
    // Over a submenu's own item there is no hint.
    QMenu *sort = nullptr;
    for (QMenu *menu : Frame->menuBar()->findChildren<QMenu *>())
        if (menu->title().remove('&') == QLatin1String("Sort"))
            sort = menu;
    QVERIFY(sort);
    sort->menuAction()->hover();
    DeliverPendingEvents();
    QVERIFY(Frame->StatusLine()->Hint().isEmpty());
    // A selection that names no item gives the general hint; a closed menu clears the line.
    Frame->MenuSelect(0, false, false);
    DeliverPendingEvents();
    QCOMPARE(Frame->StatusLine()->Hint().trimmed(), Resources::String(kGeneralHintId));
    Frame->MenuSelect(0, false, true);
    DeliverPendingEvents();
    QVERIFY(Frame->StatusLine()->Hint().isEmpty());
}

void TestMainFrame::exitWritesFlagAndSettings() {
    // Version 1.30 without an exit flag raises no recovery question, so no answer is queued. It
    // also lets the test see the version move to 1.42 on close.
    QVERIFY(PrepareFrameHome(Home->path(), "1.30", false));
    // Two spellings of the extension show that the clean-up on exit ignores case, and keep.txt
    // shows that it stops at temporary files.
    for (const char *name : {"scratch.tmp", "OLD.TMP", "keep.txt"})
        QVERIFY(WriteAll(Home->filePath(name), "x"));
    Start(true);
    QVERIFY(Frame->close());
    QCOMPARE(ReadAll(Home->filePath("RvlExit.Rvl")), QByteArray("Exit Ok\r\n"));
    QVERIFY(ReadAll(Home->filePath("RAVLEN.INI")).contains("\r\nVersion=1.42\r\n"));
    QVERIFY(!QDir(Home->filePath("Work")).exists());
    QVERIFY(!QFile::exists(Home->filePath("scratch.tmp")));
    QVERIFY(!QFile::exists(Home->filePath("OLD.TMP")));
    QVERIFY(QFile::exists(Home->filePath("keep.txt")));
}

void TestMainFrame::refusedCloseWritesNoExitFlag() {
    QVERIFY(PrepareFrameHome(Home->path()));
    Start(true);
    // While a packet is being closed the frame refuses to go; a crash now must still be recovered.
    State->Run.Closing = true;
    QVERIFY(!Frame->close());
    QVERIFY(Frame->isVisible());
    QVERIFY(!QFile::exists(Home->filePath("RvlExit.Rvl")));
    // The same frame must close normally once the state allows it, so a refusal leaves nothing
    // behind that blocks the next attempt.
    State->Run.Closing = false;
    QVERIFY(Frame->close());
    QVERIFY(QFile::exists(Home->filePath("RvlExit.Rvl")));
}

void TestMainFrame::toggleInsertChangesStatusLine() {
    QVERIFY(PrepareFrameHome(Home->path()));
    Start(false);
    QCOMPARE(Frame->StatusLine()->InsertText(), QStringLiteral("Insert"));
    Frame->RunCommand(cm_ToggleInsert);
    QCOMPARE(State->Run.InsertMode, 0);
    QCOMPARE(Frame->StatusLine()->InsertText(), QStringLiteral("Overwrite"));
}

void TestMainFrame::notBuiltCommandsStayGreyed() {
    QVERIFY(PrepareFrameHome(Home->path()));
    Start(false);
    // All seven flags are set so that a greyed item can't be explained by a flag that is off.
    Frame->PacketFlags() = {true, true, true, true, true, true, true};
    // The reader's spare command is the one left: no window handles it.
    QVERIFY(Resources::NotBuiltYet(cm_ReaderSpare));
    // Some of these ids have no action in the frame. They are dropped here because the loop below
    // dereferences Action(id) without a check.
    QList<int> unbuilt;
    for (int id : Resources::NotBuiltYetIds())
        if (Frame->Action(id))
            unbuilt.append(id);
    // Asks for each command to be enabled first; the items must be grey after InitMenu() all the
    // same.
    for (int id : unbuilt)
        Frame->EnableCommand(id, true);
    for (CommandContext context : {CommandContext::Frame, CommandContext::ConfList, CommandContext::Reader,
                                   CommandContext::ReaderReplies, CommandContext::Editor,
                                   CommandContext::MessageList, CommandContext::Ansi}) {
        // The context is set before InitMenu(), which works out the enabled states for the context
        // then in force.
        Frame->SetCommandContext(context);
        Frame->InitMenu();
        for (int id : unbuilt)
            QVERIFY2(!Frame->Action(id)->isEnabled(),
                     qPrintable(QStringLiteral("%1 in %2").arg(id).arg(Frame->CurrentAcceleratorTable())));
    }
    // A toolbar button of a command not built is greyed with its menu item; a built one is live.
    QVERIFY(Frame->ToolBar());
    for (int id : Resources::NotBuiltYetIds())
        if (TToolButton *button = Frame->ToolBar()->ButtonFor(id))
            QVERIFY(!button->Enabled());
    // The loop above ends in the Ansi context, so the frame's own context is restored before a
    // built command is expected to be live.
    Frame->SetCommandContext(CommandContext::Frame);
    Frame->InitMenu();
    TToolButton *settings = Frame->ToolBar()->ButtonFor(cm_Configuration);
    QVERIFY(settings);
    QVERIFY(settings->Enabled());
}

QTEST_MAIN(TestMainFrame)
#include "tst_main_frame.moc"
