/*
 * Drives the real main frame through its configuration command and checks the notebook it opens:
 * how it is reached, what stays greyed while it is open, and what lands in memory and on disk when
 * it closes. Before each test a settings home is written to a temporary directory, then the
 * prompter, the player, the application state and the frame are built in that order. The tests act
 * through the frame or the notebook it hands out, and read the results from the state, the files
 * and what the prompter and player recorded.
 */
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/toolbar.h"
#include "config/config_notebook.h"
#include "config/fonts_page.h"
#include "platform/ini_file.h"
#include "platform/log_font_qfont.h"
#include "platform/wave_player.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes itself the wave player for as long as it lives and notes file names in place of making a
// sound. The destructor registers nullptr, so no pointer to a dead player stays behind.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    void Play(const QString &file, int) override { Played.append(file); }
    QStringList Played;
};

} // namespace

class TestFrameConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void openingPlaysAndGreysTheCommandUntilItCloses();
    void everyWayOfClosingGivesTheCommandBack_data();
    void everyWayOfClosingGivesTheCommandBack();
    void chosenFontIsWrittenAndShown();
    void exitWithTheNotebookOpenStoresNothing();

private:
    // A null from the frame stays null through static_cast, so tests also use this to ask whether
    // a notebook is open. The cast checks no type at run time.
    TConfigNotebook *Notebook() const { return static_cast<TConfigNotebook *>(Frame->Notebook()); }
    // Searches the frame's child objects, so it also finds a second notebook, or one still alive
    // after the frame has let go of it, which Notebook() would not show.
    int NotebookCount() const { return int(Frame->findChildren<TConfigNotebook *>().size()); }

    // Left to the destructor, Player and Prompter would go before Frame, as members die in reverse
    // order. cleanup() therefore resets them by hand in another order.
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
    std::unique_ptr<ScriptedPrompter> Prompter;
    std::unique_ptr<RecordingPlayer> Player;
};

void TestFrameConfig::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestFrameConfig::init() {
    Home = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
    // The extra text turns sound on and then starts a [Sounds] section, so that Sound340 falls in
    // it. panel.wav is not created here; the recording player only takes its name.
    QVERIFY(PrepareFrameHome(
        Home->path(), "1.42", true,
        "UseSound=Yes\r\n\r\n[Sounds]\r\nSound340=" + Home->filePath("panel.wav").toUtf8() + "\r\n"));
    Prompter = std::make_unique<ScriptedPrompter>();
    // Registered before the frame is built, so a sound at start-up is noted too. A test that
    // compares Played has to clear it first.
    Player = std::make_unique<RecordingPlayer>();
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    Frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
}

void TestFrameConfig::cleanup() {
    // The frame was built on *State, so it goes first. The player and prompter outlast it, and the
    // directory goes last, when nothing is left that works in it.
    Frame.reset();
    State.reset();
    Player.reset();
    Prompter.reset();
    Home.reset();
}

void TestFrameConfig::openingPlaysAndGreysTheCommandUntilItCloses() {
    QVERIFY(Frame->IsCommandEnabled(cm_Configuration));
    Player->Played.clear();
    // Qt matches a window shortcut only in the active window, so the frame is made active before
    // the key is sent.
    QApplication::setActiveWindow(Frame.get());
    QTest::keyClick(Frame.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(Notebook(), "the accelerator opens the notebook");
    QCOMPARE(Player->Played, QStringList{Home->filePath("panel.wav")});
    QCOMPARE(Notebook()->windowTitle(), QStringLiteral("Ravlen Configuration"));
    QVERIFY(Notebook()->isVisible());
    QVERIFY(!Frame->Action(cm_Configuration)->isEnabled());
    // QVERIFY leaves the test on failure, so this also guards the dereference in the next check.
    QVERIFY(Frame->ToolBar() && Frame->ToolBar()->ButtonFor(cm_Configuration));
    QVERIFY(!Frame->ToolBar()->ButtonFor(cm_Configuration)->Enabled());
    // A context that enables its set keeps the command greyed, and so does opening the menu.
    Frame->SetCommandContext(CommandContext::Frame);
    Frame->InitMenu();
    QVERIFY(!Frame->Action(cm_Configuration)->isEnabled());
    // The notebook may have taken the activation. Without giving it back, the key could fail for
    // that reason and prove nothing about the greyed command; a disabled QAction ignores both its
    // shortcut and trigger().
    QApplication::setActiveWindow(Frame.get());
    Frame->activateWindow();
    QTest::keyClick(Frame.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    Frame->Action(cm_Configuration)->trigger();
    QCOMPARE(NotebookCount(), 1);

    // A second run of the command raises the one open.
    TConfigNotebook *first = Notebook();
    // RunCommand() does not go through the greyed action, so here the frame itself has to keep to
    // one notebook: same pointer, one child, no second sound.
    Frame->RunCommand(cm_Configuration);
    QCOMPARE(Notebook(), first);
    QCOMPARE(NotebookCount(), 1);
    QCOMPARE(Player->Played.size(), 1);

    first->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    // Polls while events run, so the frame may let go of the notebook after the click has
    // returned.
    QTRY_VERIFY(!Frame->Notebook());
    QVERIFY(Frame->Action(cm_Configuration)->isEnabled());
    QVERIFY(Frame->ToolBar()->ButtonFor(cm_Configuration)->Enabled());
    QCOMPARE(Prompter->Boxes().size(), size_t(0));
}

// The value picks a branch in the test. OK is the final else there, so a misspelt value would
// press OK.
void TestFrameConfig::everyWayOfClosingGivesTheCommandBack_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
    QTest::newRow("dialog rejected") << "reject";
    QTest::newRow("OK") << "ok";
}

void TestFrameConfig::everyWayOfClosingGivesTheCommandBack() {
    QFETCH(QString, how);
    // Taken before the notebook opens, so a write made by opening it would show up as well as one
    // made by closing it.
    const QByteArray ini = ReadExisting(SettingsIniPath(*State));
    Frame->RunCommand(cm_Configuration);
    TConfigNotebook *book = Notebook();
    QVERIFY(book);
    if (how == "cancel")
        book->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    else if (how == "escape")
        QTest::keyClick(book, Qt::Key_Escape);
    else if (how == "close")
        book->close();
    else if (how == "reject")
        book->reject();
    else
        book->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!Frame->Notebook());
    QVERIFY(Frame->Action(cm_Configuration)->isEnabled());
    QCOMPARE(NotebookCount(), 0);
    // OK is allowed to write the settings; the other ways must leave the file the same byte for
    // byte.
    if (how != "ok")
        QCOMPARE(ReadExisting(SettingsIniPath(*State)), ini);
    // Running the command again shows that it works and does not merely look enabled. This
    // notebook stays open and goes with the frame in cleanup().
    Frame->RunCommand(cm_Configuration);
    QVERIFY(Notebook());
}

void TestFrameConfig::chosenFontIsWrittenAndShown() {
    Frame->RunCommand(cm_Configuration);
    TConfigNotebook *book = Notebook();
    QVERIFY(book);
    const QFont chosen(QStringLiteral("DejaVu Sans Mono"), 23);
    const LogFont expected = QFontToLogFont(chosen);
    // The chosen font must differ from the one in use, or the comparison after OK would hold with
    // nothing stored.
    QVERIFY(!(State->Run.DisplayFonts[kTextFontSlot] == expected));
    // Answers in place of the font dialog, so the click below returns without a modal window
    // waiting for input.
    book->Dialogs().ChooseFont = [chosen](QWidget *, const QFont &) { return std::optional<QFont>(chosen); };
    book->Page(TConfigNotebook::kFonts)->Control<QPushButton>(TFontsPage::kTextFontId)->click();
    book->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!Frame->Notebook());
    QCOMPARE(Prompter->Boxes().size(), size_t(0));
    QVERIFY(State->Run.DisplayFonts[kTextFontSlot] == expected);
    // Starts from the defaults and not from State, so a match with the chosen font has to come
    // from the file.
    CfgData written = CfgData::Defaults(kDefaultCaptionHeight);
    QVERIFY(ReadCfgFile(SettingsCfgPath(*State), written));
    QVERIFY2(written.TextFont == expected, "the write kept the font just chosen");
}

void TestFrameConfig::exitWithTheNotebookOpenStoresNothing() {
    const int margin = State->Cfg.EditorRightMargin;
    Frame->RunCommand(cm_Configuration);
    TConfigNotebook *book = Notebook();
    QVERIFY(book);
    // The new value is typed but never confirmed. Adding 5 makes it differ from the stored one: a
    // margin of 75 would become 80.
    book->Page(TConfigNotebook::kEditor)->Control<QLineEdit>(101)->setText(QString::number(margin + 5));
    // A QPointer turns null when the notebook is destroyed, so it can still be asked after the
    // frame is gone, when a plain pointer would dangle.
    QPointer<TConfigNotebook> watch(book);
    Frame->close();
    // Destroyed here and not in cleanup(), so that State can be examined after the frame's whole
    // shutdown. The later reset of an empty pointer does nothing.
    Frame.reset();
    QVERIFY(!watch);
    QCOMPARE(State->Cfg.EditorRightMargin, margin);
    // The file is checked apart from the memory, since a shutdown could write the typed value to
    // one and not the other.
    QCOMPARE(IniFile::ReadString(SettingsIniPath(*State), "Ravlen", "EditorRightMargin", QString()),
             QString::number(margin));
}

QTEST_MAIN(TestFrameConfig)
#include "tst_frame_config.moc"
