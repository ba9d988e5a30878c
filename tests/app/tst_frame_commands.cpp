#include "app/about_dialog.h"
#include "app/frame_status_line.h"
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/toolbar.h"
#include "platform/wave_player.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class RecordingPlayer : public WavePlayer {
public:
    void Play(const QString &file, int flags) override { Played.append({file, flags}); }
    QList<QPair<QString, int>> Played;
};

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs fn on the modal dialog once it is up, then lets the test go on.
void WhenModal(const std::function<void(QDialog *)> &fn) {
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
    void textFileCommandsFollowPacketFlags();
    void sortOrderMenuChecks_data();
    void sortOrderMenuChecks();
    void windowPositionsItem();
    void commandWithoutActionDoesNothing();
    void aboutDialogShowsResourcesAndScrollsCredits();
    void toolbarChoice_data();
    void toolbarChoice();
    void toolbarButtonsFollowCommandsAndHints();

private:
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestFrameCommands::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestFrameCommands::init() {
    Frame.reset();
    State.reset();
    Home = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
    WriteFile(Home->filePath("RAVLEN.INI"), "[Ravlen]\r\nVersion=1.42\r\nFileOpenOnLoad=No\r\n");
    WriteFile(Home->filePath("RAVLEN.CFG"), CfgData::Defaults(20).ToBytes());
    WriteFile(Home->filePath("RvlExit.Rvl"), "Exit Ok\r\n");
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
}

void TestFrameCommands::contextsSetAcceleratorsAndEnableSets_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("on");
    QTest::addColumn<QList<int>>("off");
    // Every listed command, including those whose windows are not built yet: the state asked for.
    QTest::newRow("frame") << int(CommandContext::Frame) << "RavlenCommands" << QList<int>{}
                           << QList<int>{103, 301, 401, 405, 407, 501, 510, 8799, 24335, 24341};
    QTest::newRow("conference list") << int(CommandContext::ConfList) << "ListConfCommands"
                                     << QList<int>{103, 304, 305, 407, 504, 506, 8799, 24335, 24341}
                                     << QList<int>{105, 201, 301, 501, 505, 510, 8798, 24320};
    QTest::newRow("reader") << int(CommandContext::Reader) << "AccRead"
                            << QList<int>{103, 105, 301, 407, 501, 510, 517, 2454, 24321}
                            << QList<int>{304, 305, 518, 519, 520, 523, 8799, 24320};
    QTest::newRow("reader of replies") << int(CommandContext::ReaderReplies) << "AccReadRep"
                                       << QList<int>{103, 501, 519, 520, 24321} << QList<int>{518, 521, 8799};
    QTest::newRow("editor") << int(CommandContext::Editor) << "ACCWrite"
                            << QList<int>{103, 407, 504, 518, 521, 535, 5233, 24320, 24324}
                            << QList<int>{105, 201, 501, 505, 519, 8799};
    QTest::newRow("message list") << int(CommandContext::MessageList) << "ListCommands"
                                  << QList<int>{103, 105, 407, 502, 509, 660, 796}
                                  << QList<int>{201, 301, 501, 510, 797, 8799};
}

void TestFrameCommands::contextsSetAcceleratorsAndEnableSets() {
    QFETCH(int, context);
    QFETCH(QString, table);
    QFETCH(QList<int>, on);
    QFETCH(QList<int>, off);
    // Start from the opposite state so every listed command must be set by the context.
    for (int id : on)
        Frame->EnableCommand(id, false);
    for (int id : off)
        Frame->EnableCommand(id, true);
    Frame->SetCommandContext(CommandContext(context));
    QCOMPARE(Frame->CurrentAcceleratorTable(), table);
    for (int id : on) {
        QAction *a = Frame->Action(id);
        QVERIFY2(a, qPrintable(QString::number(id)));
        QCOMPARE(a->isEnabled(), !Resources::NotBuiltYet(id));
    }
    for (int id : off)
        if (QAction *a = Frame->Action(id))
            QVERIFY2(!a->isEnabled(), qPrintable(QString::number(id)));
    // The keys of the table in force are on the actions, and only those.
    const AccelTable *t = Resources::Accelerators(table);
    QVERIFY(t);
    for (const auto &[key, id] : Keys(*t))
        QVERIFY2(Frame->Action(id)->shortcuts().contains(key), qPrintable(key.toString()));
}

void TestFrameCommands::textFileCommandsFollowPacketFlags() {
    PacketFileFlags &flags = Frame->PacketFlags();
    flags.Welcome = true;
    flags.Bulletins = true;
    flags.Attachments = true;
    QSignalSpy spy(Frame->Action(405), &QAction::changed);
    Frame->SetCommandContext(CommandContext::ConfList);
    // Only commands already built can show as enabled; the wanted state is what the flags say.
    auto shown = [this](int id) { return Frame->Action(id)->isEnabled(); };
    QCOMPARE(shown(405), !Resources::NotBuiltYet(405));
    QVERIFY(!shown(406));
    QVERIFY(!shown(403));
    Frame->SetCommandContext(CommandContext::Frame);
    for (int id : {401, 402, 403, 404, 405, 406})
        QVERIFY(!shown(id));
    QCOMPARE(shown(511), !Resources::NotBuiltYet(511));
    flags = PacketFileFlags{};
    Frame->SetCommandContext(CommandContext::Frame);
    QVERIFY(!shown(511));
}

void TestFrameCommands::sortOrderMenuChecks_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("checked");
    QTest::newRow("0") << 0 << 5555;
    QTest::newRow("1") << 1 << 5556;
    QTest::newRow("2") << 2 << 5558;
    QTest::newRow("3") << 3 << 5557;
}

void TestFrameCommands::sortOrderMenuChecks() {
    QFETCH(int, order);
    QFETCH(int, checked);
    State->Cfg.SortOrder = order;
    Frame->InitMenu();
    for (int id : {5555, 5556, 5557, 5558}) {
        QAction *a = Frame->Action(id);
        QVERIFY(a);
        QCOMPARE(a->isChecked(), id == checked);
    }
}

void TestFrameCommands::windowPositionsItem() {
    QAction *a = Frame->Action(cm_ToggleWindowPositions);
    QVERIFY(a);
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
    Frame->InitMenu();
    QVERIFY(!a->isChecked());
}

void TestFrameCommands::commandWithoutActionDoesNothing() {
    ScriptedPrompter prompter;
    const QString title = Frame->windowTitle();
    Frame->RunCommand(cm_NoAction);
    QCOMPARE(Frame->windowTitle(), title);
    QVERIFY(prompter.Boxes().empty());
    QVERIFY(Frame->isVisible() == false);
}

void TestFrameCommands::aboutDialogShowsResourcesAndScrollsCredits() {
    RecordingPlayer player;
    SetWavePlayer(&player);
    Frame->show();
    bool checked = false;
    WhenModal([&](QDialog *dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("About"));
        auto *text = FindControl<QLabel>(dlg, 108);
        QVERIFY(text);
        QVERIFY(QRegularExpression("^System Resources: \\d+% free$").match(text->text()).hasMatch());
        auto *view = dlg->findChild<TCreditsView *>();
        QVERIFY(view);
        QVERIFY(!view->Scrolling());
        FindControl<QPushButton>(dlg, 103)->click();
        QVERIFY(view->Scrolling());
        QTRY_VERIFY(view->Offset() >= 4);
        QCOMPARE(player.Played.size(), 1);
        QVERIFY(player.Played[0].first.endsWith("Vodev.dlc"));
        QCOMPARE(player.Played[0].second & kSndAsync, kSndAsync);
        QPointer<TCreditsView> guard(view);
        dlg->accept();
        checked = true;
    });
    Frame->RunCommand(cm_About);
    QVERIFY(checked);
    SetWavePlayer(nullptr);
}

void TestFrameCommands::toolbarChoice_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QString>("resource");
    QTest::newRow("default, wide screen") << "Default" << 1024 << "Toolbar_2";
    QTest::newRow("default, narrow screen") << "Default" << 640 << "Toolbar_1";
    QTest::newRow("small") << "small" << 1024 << "Toolbar_1";
    QTest::newRow("large") << "Large" << 640 << "Toolbar_2";
    QTest::newRow("mono") << "Mono" << 1024 << "MonoToolbar";
    QTest::newRow("colour scheme") << "K" << 1024 << "DazuroToolbar";
    QTest::newRow("none") << "None" << 1024 << "";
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
    QVERIFY(!close->Enabled());  // no packet: the frame context greys it
    Frame->EnableCommand(cm_ClosePacket, true);
    QVERIFY(close->Enabled());
    Frame->SetCommandContext(CommandContext::Frame);
    QVERIFY(!close->Enabled());
    // A right press on a button puts its hint on the status line.
    QTest::mousePress(bar, Qt::RightButton, {}, open->Bounds().center());
    QTRY_COMPARE(Frame->StatusLine()->Hint().trimmed(), Resources::String(cm_OpenPacket));
    QTest::mouseRelease(bar, Qt::RightButton, {}, open->Bounds().center());
    QTRY_COMPARE(Frame->StatusLine()->Hint().trimmed(), Resources::String(kGeneralHintId));
}

QTEST_MAIN(TestFrameCommands)
#include "tst_frame_commands.moc"
