#include "app/frame_status_line.h"
#include "app/main_frame.h"
#include "app/settings.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A home that has run before: settings present, with the given settings version.
void PrepareHome(const QString &home, const QByteArray &version, bool exitFlag) {
    WriteFile(home + "/RAVLEN.INI", "[Ravlen]\r\nVersion=" + version + "\r\nFileOpenOnLoad=No\r\n");
    WriteFile(home + "/RAVLEN.CFG", CfgData::Defaults(20).ToBytes());
    if (exitFlag)
        WriteFile(home + "/RvlExit.Rvl", "Exit Ok\r\n");
}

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
    void exitWritesFlagAndSettings();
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
    PrepareHome(Home->path(), "1.42", true);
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
    PrepareHome(Home->path(), version, exitFlag);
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
    QVERIFY(QFile::exists(Home->filePath("RAVLEN.CFG")));
    QVERIFY(QFile::exists(Home->filePath("RAVLEN.INI")));
    QCOMPARE(state.Data.UnpackCommand, QStringLiteral("Internal"));
    // The packer's "Internal" stands for the internal zipper's template.
    QCOMPARE(state.Run.PackCmd, QStringLiteral("Shrink %1 %2"));
    QCOMPARE(state.Run.WorkPath, Home->path() + "/Work");
    // No recovery question on the very first run: the version was not 1.42 yet.
    QVERIFY(prompter.Boxes().empty() || prompter.Boxes()[0].text != kRecoverQuestion);
}

void TestMainFrame::menuHintAppearsOnStatusLine() {
    PrepareHome(Home->path(), "1.42", true);
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QAction *open = frame.Action(cm_OpenPacket);
    QVERIFY(open);
    open->hover();
    QTRY_COMPARE(frame.StatusLine()->Hint().trimmed(), Resources::String(cm_OpenPacket));
    QCOMPARE(frame.StatusLine()->Hint().size(), 128);
    frame.MenuSelect(0, false, true);
    QTRY_VERIFY(frame.StatusLine()->Hint().isEmpty());
}

void TestMainFrame::exitWritesFlagAndSettings() {
    PrepareHome(Home->path(), "1.30", false);
    ScriptedPrompter prompter;
    {
        AppState state;
        TMainFrame frame(state, {});
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.close());
    }
    QFile flag(Home->filePath("RvlExit.Rvl"));
    QVERIFY(flag.open(QIODevice::ReadOnly));
    QCOMPARE(flag.readAll().trimmed(), QByteArray("Exit Ok"));
    QFile ini(Home->filePath("RAVLEN.INI"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("Version=1.42"));
    QVERIFY(!QDir(Home->filePath("Work")).exists());
}

void TestMainFrame::toggleInsertChangesStatusLine() {
    PrepareHome(Home->path(), "1.42", true);
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    QCOMPARE(frame.StatusLine()->InsertText(), QStringLiteral("Insert"));
    frame.RunCommand(cm_ToggleInsert);
    QCOMPARE(state.Run.InsertMode, 0);
    QCOMPARE(frame.StatusLine()->InsertText(), QStringLiteral("Overwrite"));
}

void TestMainFrame::notBuiltCommandsStayGreyed() {
    PrepareHome(Home->path(), "1.42", true);
    ScriptedPrompter prompter;
    AppState state;
    TMainFrame frame(state, {});
    int checked = 0;
    for (int id = 1; id < 30000; ++id) {
        QAction *action = frame.Action(id);
        if (!action || !Resources::NotBuiltYet(id))
            continue;
        frame.EnableCommand(id, true);
        QVERIFY2(!action->isEnabled(), qPrintable(QString::number(id)));
        ++checked;
    }
    QVERIFY(checked > 0);
}

QTEST_MAIN(TestMainFrame)
#include "tst_main_frame.moc"
