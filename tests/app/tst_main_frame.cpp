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

const QString kRecoverQuestion =
    "Your last session failed!  Choose yes to have Ravlen attempt to recover from the error.";

} // namespace

class TestMainFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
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
    std::unique_ptr<QTemporaryDir> Home;
};

void TestMainFrame::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestMainFrame::init() {
    Home = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
}

void TestMainFrame::showsCaptionMenuAndStatusLine() {
    QVERIFY(PrepareFrameHome(Home->path()));
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Ravlen Reader"));
    const QList<QAction *> tops = frame.menuBar()->actions();
    QVERIFY(tops.size() >= 8);
    QCOMPARE(tops.at(7)->text().remove('&'), QStringLiteral("Window"));
    QVERIFY(frame.StatusLine()->isVisible());
    QCOMPARE(frame.StatusLine()->height(), 20);
    QCOMPARE(frame.CurrentAcceleratorTable(), QStringLiteral("RavlenCommands"));
    QVERIFY(prompter.Boxes().empty());
    frame.grab().save(Home->filePath("frame.png"));
}

void TestMainFrame::recoveryQuestion_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("exitFlag");
    QTest::addColumn<bool>("asked");
    QTest::newRow("orderly exit") << QByteArray("1.42") << true << false;
    QTest::newRow("failed run") << QByteArray("1.42") << false << true;
    QTest::newRow("failed run, other version") << QByteArray("1.30") << false << false;
}

void TestMainFrame::recoveryQuestion() {
    QFETCH(QByteArray, version);
    QFETCH(bool, exitFlag);
    QFETCH(bool, asked);
    QVERIFY(PrepareFrameHome(Home->path(), version, exitFlag));
    ScriptedPrompter prompter;
    if (asked)
        prompter.Queue(PromptAnswer::No);
    AppState state;
    TMainFrame frame(state, {});
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(int(prompter.Boxes().size()), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(prompter.Boxes()[0].text, kRecoverQuestion);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(prompter.Boxes()[0].buttons, PromptButtons::YesNo);
    }
    // The flag is consumed at start, so only the next orderly exit writes it again.
    QVERIFY(!QFile::exists(Home->filePath("RvlExit.Rvl")));
}

void TestMainFrame::firstRunWritesBothSettingsFiles() {
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    // No recovery question on the very first run: there was no settings version yet.
    QVERIFY(prompter.Boxes().empty());
    QCOMPARE(QFileInfo(Home->filePath("RAVLEN.CFG")).size(), qint64(CfgData::kRecordSize));
    const QByteArray ini = ReadAll(Home->filePath("RAVLEN.INI"));
    for (const QByteArray &line : {QByteArray("QwkPath="), QByteArray("RepPath="), QByteArray("WorkDir=")})
        QVERIFY2(ini.contains(line + Home->path().toUtf8() + "\r\n"), line.constData());
    QCOMPARE(state.Data.UnpackCommand, QStringLiteral("Internal"));
    QCOMPARE(state.Data.PackCommand, QStringLiteral("Internal"));
    // The packer's "Internal" stands for the internal zipper's template.
    QCOMPARE(state.Run.PackCmd, QStringLiteral("Shrink %1 %2"));
    QCOMPARE(state.Run.WorkPath, Home->path() + "/Work");
    // The shipped sample is copied into the packet directory and opened on the first paint.
    QVERIFY(state.DemoPacketPending);
    QCOMPARE(ReadAll(Home->filePath("RAVLEN.QWK")), ReadAll(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK")));
}

void TestMainFrame::statusLineOffTakesNoSpace() {
    QVERIFY(PrepareFrameHome(Home->path(), "1.42", true, "UseStatusBar=No\r\n"));
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(!frame.StatusLine()->isVisible());
    QCOMPARE(frame.MdiArea()->geometry().bottom(), frame.centralWidget()->rect().bottom());
}

void TestMainFrame::resourceInfoInCaption_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("ShowResourceInfo on") << true;
    QTest::newRow("ShowResourceInfo off") << false;
}

void TestMainFrame::resourceInfoInCaption() {
    QFETCH(bool, on);
    QVERIFY(PrepareFrameHome(Home->path(), "1.42", true, on ? "ShowResourceInfo=Yes\r\n" : ""));
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    QVERIFY(frame.TickTimerRunning());
    QVERIFY(!frame.ResourceTimerRunning());
    frame.show();
    DeliverPendingEvents();
    QVERIFY(frame.FirstPaintDone());
    QCOMPARE(frame.ResourceTimerRunning(), on);
    QCOMPARE(frame.windowTitle(), QStringLiteral("Ravlen Reader"));
    // Each tick replaces the figures after "---" instead of adding more.
    frame.ShowResourceInfo();
    frame.ShowResourceInfo();
    static const QRegularExpression caption(QStringLiteral("^Ravlen Reader --- fsr: \\d+% mem: \\d+K$"));
    QVERIFY2(caption.match(frame.windowTitle()).hasMatch(), qPrintable(frame.windowTitle()));
}

void TestMainFrame::menuHintAppearsOnStatusLine() {
    QVERIFY(PrepareFrameHome(Home->path()));
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QAction *open = frame.Action(cm_OpenPacket);
    QVERIFY(open);
    open->hover();
    DeliverPendingEvents();
    QCOMPARE(frame.StatusLine()->Hint().trimmed(), Resources::String(cm_OpenPacket));
    QCOMPARE(frame.StatusLine()->Hint().size(), 128);
    // Over a submenu's own item there is no hint.
    QMenu *sort = nullptr;
    for (QMenu *menu : frame.menuBar()->findChildren<QMenu *>())
        if (menu->title().remove('&') == QLatin1String("Sort"))
            sort = menu;
    QVERIFY(sort);
    sort->menuAction()->hover();
    DeliverPendingEvents();
    QVERIFY(frame.StatusLine()->Hint().isEmpty());
    // A selection that names no item gives the general hint; a closed menu clears the line.
    frame.MenuSelect(0, false, false);
    DeliverPendingEvents();
    QCOMPARE(frame.StatusLine()->Hint().trimmed(), Resources::String(kGeneralHintId));
    frame.MenuSelect(0, false, true);
    DeliverPendingEvents();
    QVERIFY(frame.StatusLine()->Hint().isEmpty());
}

void TestMainFrame::exitWritesFlagAndSettings() {
    QVERIFY(PrepareFrameHome(Home->path(), "1.30", false));
    for (const char *name : {"scratch.tmp", "OLD.TMP", "keep.txt"})
        QVERIFY(WriteAll(Home->filePath(name), "x"));
    ScriptedPrompter prompter;
    {
        AppState state;
        TMainFrame frame(state, {});
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.close());
    }
    QCOMPARE(ReadAll(Home->filePath("RvlExit.Rvl")), QByteArray("Exit Ok\r\n"));
    QVERIFY(ReadAll(Home->filePath("RAVLEN.INI")).contains("\r\nVersion=1.42\r\n"));
    QVERIFY(!QDir(Home->filePath("Work")).exists());
    QVERIFY(!QFile::exists(Home->filePath("scratch.tmp")));
    QVERIFY(!QFile::exists(Home->filePath("OLD.TMP")));
    QVERIFY(QFile::exists(Home->filePath("keep.txt")));
}

void TestMainFrame::refusedCloseWritesNoExitFlag() {
    QVERIFY(PrepareFrameHome(Home->path()));
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // While a packet is being closed the frame refuses to go; a crash now must still be recovered.
    state.Run.Closing = true;
    QVERIFY(!frame.close());
    QVERIFY(frame.isVisible());
    QVERIFY(!QFile::exists(Home->filePath("RvlExit.Rvl")));
    state.Run.Closing = false;
    QVERIFY(frame.close());
    QVERIFY(QFile::exists(Home->filePath("RvlExit.Rvl")));
}

void TestMainFrame::toggleInsertChangesStatusLine() {
    QVERIFY(PrepareFrameHome(Home->path()));
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    QCOMPARE(frame.StatusLine()->InsertText(), QStringLiteral("Insert"));
    frame.RunCommand(cm_ToggleInsert);
    QCOMPARE(state.Run.InsertMode, 0);
    QCOMPARE(frame.StatusLine()->InsertText(), QStringLiteral("Overwrite"));
}

void TestMainFrame::notBuiltCommandsStayGreyed() {
    QVERIFY(PrepareFrameHome(Home->path()));
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    frame.PacketFlags() = {true, true, true, true, true, true, true};
    QList<int> unbuilt;
    for (int id : Resources::NotBuiltYetIds())
        if (frame.Action(id))
            unbuilt.append(id);
    QVERIFY(!unbuilt.isEmpty());
    for (int id : unbuilt)
        frame.EnableCommand(id, true);
    for (CommandContext context : {CommandContext::Frame, CommandContext::ConfList, CommandContext::Reader,
                                   CommandContext::ReaderReplies, CommandContext::Editor,
                                   CommandContext::MessageList, CommandContext::Ansi}) {
        frame.SetCommandContext(context);
        frame.InitMenu();
        for (int id : unbuilt)
            QVERIFY2(!frame.Action(id)->isEnabled(),
                     qPrintable(QStringLiteral("%1 in %2").arg(id).arg(frame.CurrentAcceleratorTable())));
    }
    // A toolbar button of a command not built yet is greyed with its menu item.
    QVERIFY(frame.ToolBar());
    TToolButton *reply = frame.ToolBar()->ButtonFor(cm_Reply);
    QVERIFY(reply);
    QVERIFY(Resources::NotBuiltYet(cm_Reply));
    QVERIFY(!reply->Enabled());
}

QTEST_MAIN(TestMainFrame)
#include "tst_main_frame.moc"
