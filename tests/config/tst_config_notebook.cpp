/*
 * Drives the configuration notebook through its real controls and checks what reaches the settings
 * in memory, the INI file, the CFG file and the frame. Tests build a Home, which owns a temporary
 * program directory with settings already written, a fake frame and recorders for prompts, help
 * and sound. Values a page should show must be in State or on disk before Open(), while the
 * scripted dialog answers may be set any time before the click that needs them. Controls are then
 * changed by page index and control id, and PressOk() or a cancel ends the session. Choices are
 * held by the pages until OK, so many tests compare State and the file bytes both before and after
 * that point.
 */
#include "app/settings.h"
#include "config/config_notebook.h"
#include "config/editor_page.h"
#include "config/fonts_page.h"
#include "config/general_page.h"
#include "config/paths_page.h"
#include "config/replies_page.h"
#include "config/sounds.h"
#include "config/sounds_page.h"
#include "platform/help.h"
#include "platform/ini_file.h"
#include "platform/log_font_qfont.h"
#include "platform/wave_player.h"
#include "read/color_read_wnd.h"
#include "support/fake_frame_services.h"
#include "support/modal_script.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "write/tagline_dialogs.h"
#include "write/taglines_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Registers itself on construction and passes nullptr on destruction, so help requests land in
// Contexts for as long as a Home lives. A second Home built while the first is alive registers its
// own recorder instead.
class RecordingHelp : public HelpViewer {
public:
    RecordingHelp() { SetHelp(this); }
    ~RecordingHelp() override { SetHelp(nullptr); }
    void ShowContext(int context) override { Contexts.append(context); }
    QList<int> Contexts;
};

// Takes the place of the wave player in the same way as RecordingHelp does for help. Nothing
// sounds during a test; the file and flags of a call are kept in order for comparison.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    void Play(const QString &file, int flags) override { Played.append({file, flags}); }
    QList<std::pair<QString, int>> Played;
};

// A program directory that has run before: settings written, paths in it, no packet.
struct Home {
    // Declared first so that it is destroyed last: the directory goes away only after the frame
    // and the recorders that may still refer to files in it.
    QTemporaryDir Dir;
    AppState State;
    // Held by pointer because it is given State and must be built only after the constructor has
    // filled it in. State is declared earlier, so it also outlives the frame.
    std::unique_ptr<FakeFrameServices> Frame;
    ScriptedPrompter Prompter;
    RecordingHelp Help;
    RecordingPlayer Player;
    // Turns null by itself when the notebook is deleted. PressOk() and the cancel test read that
    // as the sign that the window has closed.
    QPointer<TConfigNotebook> Book;

    // Leaves every setting in a state that OK accepts, so a test that changes one field sees a
    // refusal only for that field.
    Home() {
        State.ProgramDir = Dir.path();
        State.Run.IniFile = Dir.filePath("RAVLEN.INI");
        State.Run.CfgFile = Dir.filePath("RAVLEN.CFG");
        // Path settings all hold an absolute directory that exists. An empty or relative one would
        // be refused on the Paths page, as the refusal rows show.
        State.Cfg.QwkPath = State.Cfg.RepPath = State.Cfg.WorkDir = Dir.path();
        State.Cfg.ExportToDir = State.Cfg.ImportFromDir = State.Cfg.LastDir = Dir.path();
        State.Cfg.ToolbarType = QStringLiteral("Default");
        // Both margins lie inside their ranges, 40 to 120 for the editor and 1 to 120 for
        // wrapping.
        State.Cfg.EditorRightMargin = 72;
        State.Cfg.ManualWrapMargin = 72;
        State.Cfg.TabSize = 8;
        State.Cfg.TabType = 1;
        State.Data.PackCommand = State.Data.UnpackCommand = QStringLiteral("Internal");
        // Follows the rule the Work Path test checks: the run's work path is WorkDir with "Work"
        // appended.
        State.Run.WorkPath = Dir.filePath("Work");
        // Puts the files on disk before any test takes a byte snapshot of them. What a test sets
        // in State afterwards exists in memory only, until an OK writes it.
        WriteSettings(State);
        Frame = std::make_unique<FakeFrameServices>(State);
        Frame->Window->show();
    }
    // Runs before any member is destroyed, so an open notebook goes while its parent window, State
    // and the recorders still exist. After a close the pointer is null and the delete does
    // nothing.
    ~Home() { delete Book.data(); }

    // Creates and shows a notebook without blocking, so the test can go on working with its
    // controls. Call it again only after the previous notebook has closed, since Book keeps track
    // of one window at a time.
    TConfigNotebook &Open(const QList<QByteArray> &folders = {}) {
        // The folder list is passed as a function with its own copy of the names, so it stays
        // valid after the caller's temporary list is gone.
        Book = new TConfigNotebook(
            *Frame, [folders] { return folders; }, Frame->Window.get(), Answers());
        Book->show();
        return *Book;
    }
    // System dialogs that fail the test when nothing scripted them.
    NotebookDialogs Answers() {
        // The callbacks capture this and read the Next fields when they are called, not now. A
        // test may therefore change an answer between two clicks on the same open notebook.
        NotebookDialogs d;
        // Keeps the start directory it was given, so a test can check where browsing began, then
        // answers with NextFile.
        d.OpenFile = [this](QWidget *, const QString &, const QString &dir, const QString &) {
            OpenedIn.append(dir);
            return NextFile;
        };
        // Acts like a cancelled picker: it logs the prompt, leaves the path alone and returns
        // false. A test that expects a directory choice puts its own function in
        // Dialogs().PickDir.
        d.PickDir = [](QWidget *, QString &, const QString &prompt) {
            qWarning("unexpected directory picker: %s", qPrintable(prompt));
            return false;
        };
        d.ChooseFont = [this](QWidget *, const QFont &) { return NextFont; };
        d.ChooseColour = [this](QWidget *, const QColor &) { return NextColour; };
        // Records the request as one line, for example "Add Skip To|Name|255", and then accepts
        // with NextText. It does not apply maxChars itself, so the limit is only seen through the
        // recorded number.
        d.AskText = [this](QWidget *, QString &text, const QString &caption, const QString &prompt,
                           int maxChars) {
            Asked.append(caption + QLatin1Char('|') + prompt + QLatin1Char('|') + QString::number(maxChars));
            text = NextText;
            return true;
        };
        // An empty std::function throws when called, hence the test for one. Without a script the
        // dialog counts as cancelled.
        d.RunDialog = [this](QDialog *dialog) { return RunDialog ? RunDialog(dialog) : false; };
        return d;
    }
    QByteArray Ini() const { return ReadExisting(State.Run.IniFile); }
    QByteArray Cfg() const { return ReadExisting(State.Run.CfgFile); }
    // The default tells an absent key from one that is present with an empty value. The sound
    // tests rely on this, because an event without a sound is still written, with nothing after
    // the equals sign.
    QString IniValue(const QString &section, const QString &key) const {
        return IniFile::ReadString(State.Run.IniFile, section, key, QStringLiteral("<missing>"));
    }
    // The page is needed as well as the id because ids repeat between pages: 106 is a check box on
    // General, but a line edit on Paths and on Replies. Book must be open, as it is dereferenced
    // without a test.
    template <class T> T *Control(int page, int id) const { return Book->Page(page)->Control<T>(id); }
    // Returns true when the notebook accepted and closed, false when it refused and stayed open.
    // The pending events are run first so that a closing window is really gone before Book is
    // looked at.
    bool PressOk() {
        Book->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QApplication::processEvents();
        return !Book;
    }
    // Joins each box as "caption: text", in the order shown. Boxes pile up in the prompter, so a
    // test with several stages calls Prompter.Clear() between them.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const auto &box : Prompter.Boxes())
            texts << box.caption + QLatin1String(": ") + box.text;
        return texts;
    }

    // The Next answers stay in force until they are changed; a second click on a browse button
    // gets the same file again.
    QString NextFile;
    std::optional<QFont> NextFont;
    std::optional<QColor> NextColour;
    QString NextText;
    // Gets the dialog object in place of running it, fills in its fields and returns true for
    // accepted or false for cancelled.
    std::function<bool(QDialog *)> RunDialog;
    QStringList OpenedIn;
    QStringList Asked;
};

using Page = TConfigNotebook::PageIndex;

} // namespace

namespace {

QStringList Lines(const QListWidget *list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Gives a marker instead of dereferencing a null item, so a lost selection shows up as a readable
// mismatch in the comparison.
QString CurrentText(const QListWidget *list) {
    return list->currentItem() ? list->currentItem()->text() : QStringLiteral("<no current item>");
}

// Turns the number in a "Sound110" style key into a row of the events list, which is filled in
// table order. An unknown number gives -1, and setCurrentRow(-1) would leave the list without a
// current event.
int EventRow(int number) {
    for (int row = 0; row < kSoundEventCount; ++row)
        if (SoundEvents()[size_t(row)].number == number)
            return row;
    return -1;
}

// Sends a real mouse click, so the page sees the same signals as from a user. The list's tab must
// be the current one so that its items are laid out. A failed QVERIFY2 leaves only this helper;
// the calling test runs on with the failure recorded.
void Click(QListWidget *list, const QString &text) {
    QListWidgetItem *item = list->findItems(text, Qt::MatchExactly).value(0);
    QVERIFY2(item, qPrintable(text));
    // An item below the visible part has a rectangle outside the viewport, and a click at its
    // centre would miss it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void DoubleClick(QListWidget *list, const QString &text) {
    QListWidgetItem *item = list->findItems(text, Qt::MatchExactly).value(0);
    QVERIFY2(item, qPrintable(text));
    list->scrollToItem(item);
    // The point is taken once, before the first click, so both clicks land on the same spot
    // whatever the first one does to the list.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// A program directory with a.wav, b.WAV, c.txt and a sub folder holding d.wav.
void MakeSoundFolder(Home &home) {
    // The names cover the listing rules: b.WAV for an extension in capitals, c.txt for a file to
    // leave out, and sub for a folder to enter. The content is no playable sound, which is enough
    // because the player only records.
    for (const char *name : {"a.wav", "b.WAV", "c.txt", "sub/d.wav"})
        QVERIFY(WriteAll(home.Dir.filePath(name), "RIFF"));
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row where a slot of the same name
// with _data exists. There are no shared fixtures: every test builds its own Home, so one can be
// run alone or moved without affecting the rest.
class TestConfigNotebook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsNinePagesInOrder();
    void everyControlOfThePagesIsThere_data();
    void everyControlOfThePagesIsThere();
    void helpOpensEachPagesContext_data();
    void helpOpensEachPagesContext();
    void refusalStoresNothingAndStaysAtTheField_data();
    void refusalStoresNothingAndStaysAtTheField();
    void acceptedMarginIsWritten();
    void cancelAfterChangesOnEveryPageLeavesEveryFile_data();
    void cancelAfterChangesOnEveryPageLeavesEveryFile();
    void untouchedFieldsKeepChangesMadeMeanwhile();
    void toolbarNoticeOnlyForANewLetter_data();
    void toolbarNoticeOnlyForANewLetter();
    void importRepliesBoxesStayInStep();
    void workPathRefusedWhileThePacketIsThere_data();
    void workPathRefusedWhileThePacketIsThere();
    void okWritesEachSettingsFileOnceInOrder();
    void pathButtonsPickDirectories_data();
    void pathButtonsPickDirectories();
    void chosenFontReachesTheCfgAndTheFrame();
    void fontsPageStoresEachChoiceInItsField_data();
    void fontsPageStoresEachChoiceInItsField();
    void failedSettingsWriteIsReported();
    void generalPageProgramsAndBrowsing();
    void repliesPageTextsAndFolders();
    void folderOptionsRefuseBadDays();
    void skipListsAddRemoveAndWrite();
    void taglineFormatIsHeldUntilOk();
    void skipListEntryComesFromTheTextDialog();
    void skipListWriteFailureIsReported();
    void unreadableSkipFileIsGreyedAndKept();
    void soundsPageListsWaveFilesAndFolders();
    void soundsPageAssignsOnlyWhatTheUserChose();
    void soundsPagePlaysAndBrowsesWithoutMovingTheProcess();
    void soundsPageRefusesAPathTheSettingsCannotHold();
    void pagesFitTheirText();
};

void TestConfigNotebook::showsNinePagesInOrder() {
    Home home;
    TConfigNotebook &book = home.Open();
    QCOMPARE(book.windowTitle(), QStringLiteral("Ravlen Configuration"));
    QVERIFY(!book.isModal());
    QStringList tabs;
    for (int i = 0; i < book.Tabs()->count(); ++i)
        tabs << book.Tabs()->tabText(i);
    QCOMPARE(tabs, QStringList({"General", "Paths", "Read", "Filters", "Replies", "Taglines", "Fonts",
                                "Sounds", "Editor"}));
    QCOMPARE(book.Tabs()->currentIndex(), 0);
    // The Taglines entry is left empty because that page is reached through TaglinesPage() rather
    // than Page(), and is checked on its own after the loop.
    const QStringList templates = {"OPT_GENERAL", "OPT_PATHS", "OPT_READ",  "OPT_FILTER", "OPT_REPLIES", "",
                                   "OPT_FONTS",   "OPT_SOUND", "OPT_EDITOR"};
    for (int i = 0; i < templates.size(); ++i)
        if (!templates[i].isEmpty())
            QCOMPARE(book.Page(i)->Template()->objectName(), templates[i]);
    QVERIFY(book.TaglinesPage()->Template());
    // The window holds the largest page whole.
    for (int i = 0; i < book.Tabs()->count(); ++i) {
        QWidget *page = book.Tabs()->widget(i);
        // expandedTo takes the larger of each dimension, so the result equals the current size
        // only if the page needs no more in either. With 600x400 available, a page needing 500x450
        // gives 600x450 and fails.
        QVERIFY2(book.Tabs()->currentWidget()->size().expandedTo(page->minimumSizeHint()) ==
                     book.Tabs()->currentWidget()->size(),
                 qPrintable(tabs[i]));
    }
}

// Lists the control ids page by page, by kind. Id 998 stands in every row; it is the button that
// helpOpensEachPagesContext presses.
void TestConfigNotebook::everyControlOfThePagesIsThere_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("checks");
    QTest::addColumn<QList<int>>("radios");
    QTest::addColumn<QList<int>>("edits");
    QTest::addColumn<QList<int>>("buttons");
    using L = QList<int>;
    QTest::newRow("General") << int(Page::kGeneral)
                             << L{1000, 1008, 1001, 1010, 1003, 1013, 103, 105, 106, 121, 104, 109, 114, 115}
                             << L{1004, 1016, 1006, 1015, 1007, 1005, 111, 112, 113} << L{1011, 107}
                             << L{999, 1012, 108, 998};
    QTest::newRow("Paths") << int(Page::kPaths) << L{121} << L{111, 120, 114, 115, 117, 116, 125, 124, 123}
                           << L{106, 107, 108, 113, 103} << L{105, 109, 112, 118, 104, 119, 998};
    QTest::newRow("Read") << int(Page::kRead) << L{107, 119, 118, 124, 108, 127, 110, 111, 112, 113, 114, 116}
                          << L{102, 103, 104, 105} << L{} << L{998};
    QTest::newRow("Filters") << int(Page::kFilters) << L{} << L{} << L{}
                             << L{104, 105, 106, 107, 108, 109, 998};
    QTest::newRow("Replies") << int(Page::kReplies) << L{107, 113, 114, 115, 103, 116, 117, 118, 123} << L{}
                             << L{106, 130, 110, 111, 105} << L{119, 122, 998};
    QTest::newRow("Fonts") << int(Page::kFonts) << L{116} << L{} << L{}
                           << L{558, 550, 551, 552, 553, 554, 555, 556, 998};
    QTest::newRow("Sounds") << int(Page::kSounds) << L{104, 105, 106} << L{} << L{} << L{998};
    QTest::newRow("Editor") << int(Page::kEditor) << L{103} << L{200, 201, 202} << L{101, 102, 121} << L{998};
}

void TestConfigNotebook::everyControlOfThePagesIsThere() {
    QFETCH(int, page);
    QFETCH(QList<int>, checks);
    QFETCH(QList<int>, radios);
    QFETCH(QList<int>, edits);
    QFETCH(QList<int>, buttons);
    Home home;
    home.Open();
    for (int id : checks)
        QVERIFY2(home.Control<QCheckBox>(page, id), qPrintable(QString::number(id)));
    for (int id : radios)
        QVERIFY2(home.Control<QRadioButton>(page, id), qPrintable(QString::number(id)));
    for (int id : edits)
        QVERIFY2(home.Control<QLineEdit>(page, id), qPrintable(QString::number(id)));
    // The path edits hold the whole 255 characters a path setting keeps.
    if (page == Page::kPaths)
        for (int id : edits) {
            // One slash and 254 letters make exactly 255 characters. A line edit with a lower
            // limit would cut the text short and the comparison would fail.
            const QString path = QLatin1Char('/') + QString(254, QLatin1Char('d'));
            home.Control<QLineEdit>(page, id)->setText(path);
            QCOMPARE(home.Control<QLineEdit>(page, id)->text(), path);
        }
    for (int id : buttons)
        QVERIFY2(home.Control<QPushButton>(page, id), qPrintable(QString::number(id)));
}

void TestConfigNotebook::helpOpensEachPagesContext_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("context");
    QTest::newRow("General") << int(Page::kGeneral) << 1114;
    QTest::newRow("Paths") << int(Page::kPaths) << 1114;
    QTest::newRow("Read") << int(Page::kRead) << 1114;
    QTest::newRow("Filters") << int(Page::kFilters) << 1124;
    QTest::newRow("Replies") << int(Page::kReplies) << 1125;
    QTest::newRow("Fonts") << int(Page::kFonts) << 1114;
    QTest::newRow("Sounds") << int(Page::kSounds) << 1136;
    QTest::newRow("Editor") << int(Page::kEditor) << 1129;
}

void TestConfigNotebook::helpOpensEachPagesContext() {
    QFETCH(int, page);
    QFETCH(int, context);
    Home home;
    home.Open();
    // The whole list is compared afterwards, so a click that opened help twice would fail as well
    // as one that opened the wrong context.
    home.Control<QPushButton>(page, 998)->click();
    QCOMPARE(home.Help.Contexts, QList<int>{context});
}

// One row for each kind of refusal. The margins are tried just outside their limits, 39 and 121
// around 40 to 120 and 0 below 1, and then as text that is no number at all.
void TestConfigNotebook::refusalStoresNothingAndStaysAtTheField_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString editor =
        QStringLiteral("Editor Right Margin is invalid!  Use a number between 40 and 120.");
    const QString wrap = QStringLiteral("Wrap Right Margin is invalid!  Use a number between 1 and 120.");
    QTest::newRow("right margin 39") << int(Page::kEditor) << 101 << "39" << editor;
    QTest::newRow("right margin 121") << int(Page::kEditor) << 101 << "121" << editor;
    QTest::newRow("right margin abc") << int(Page::kEditor) << 101 << "abc" << editor;
    QTest::newRow("right margin empty") << int(Page::kEditor) << 101 << "" << editor;
    QTest::newRow("wrap margin 0") << int(Page::kEditor) << 102 << "0" << wrap;
    QTest::newRow("relative QWK path") << int(Page::kPaths) << 106 << "qwk"
                                       << "QWK Path is invalid: qwk (not an absolute path)";
    // The two spaces in the message are intended: the empty path stands between the one after the
    // colon and the one before the bracket.
    QTest::newRow("empty REP path") << int(Page::kPaths) << 107 << ""
                                    << "REP Path is invalid:  (empty)";
    // The message names only the program, which shows that the arguments are split off before the
    // lookup.
    QTest::newRow("viewer not found") << int(Page::kGeneral) << 1011 << "no-such-viewer %1"
                                      << "The program could not be found: no-such-viewer";
    // The euro sign can be typed into the field but has no code in the character set of messages,
    // so it is refused rather than replaced by something else.
    QTest::newRow("quote prefix outside the PC set")
        << int(Page::kReplies) << 106 << QString::fromUtf8("\u20ac>")
        << "The quote prefix holds characters a message cannot carry.";
    // U+0436 lies above U+00FF, the last character Latin-1 can hold.
    QTest::newRow("export path outside Latin-1")
        << int(Page::kPaths) << 113 << QString::fromUtf8("/tmp/\u0436")
        << "Export Path holds characters the settings file cannot store.";
}

// Checks both halves of a refusal: the user is taken to the faulty field, and neither State nor
// the files have changed, not even for pages that were valid.
void TestConfigNotebook::refusalStoresNothingAndStaysAtTheField() {
    QFETCH(int, page);
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Home home;
    home.State.Cfg.StripAnsi = true;
    const QByteArray ini = home.Ini();
    const QByteArray cfg = home.Cfg();
    const Config before = home.State.Cfg;
    TConfigNotebook &book = home.Open();
    // QApplication::focusWidget() gives null while no window of the program is active, so the
    // focus check below needs this.
    QApplication::setActiveWindow(&book);
    // A change on an earlier page must not be stored either.
    home.Control<QCheckBox>(Page::kGeneral, 1000)->setChecked(!before.StartMaximized);
    QLineEdit *edit = home.Control<QLineEdit>(page, id);
    edit->setText(text);
    QVERIFY(!home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList{QStringLiteral("Error: ") + message});
    QCOMPARE(home.Prompter.Boxes().front().icon, PromptIcon::Exclamation);
    QCOMPARE(book.Tabs()->currentIndex(), page);
    QCOMPARE(QApplication::focusWidget(), edit);
    // The whole refused text is selected, so that typing replaces it at once. For the empty row
    // both sides are empty.
    QCOMPARE(edit->selectedText(), text);
    QCOMPARE(edit->text(), text);
    QVERIFY(home.State.Cfg == before);
    QCOMPARE(home.Ini(), ini);
    QCOMPARE(home.Cfg(), cfg);
}

// A refusal must leave the notebook usable: the same window is corrected and accepted. The values
// used, 40 and 1, are the lowest that each margin allows.
void TestConfigNotebook::acceptedMarginIsWritten() {
    Home home;
    home.Open();
    home.Control<QLineEdit>(Page::kEditor, 101)->setText("39");
    home.Control<QLineEdit>(Page::kEditor, 102)->setText("1");
    QVERIFY(!home.PressOk());
    // Drops the box of the first attempt; otherwise the check for no messages after the second one
    // would fail.
    home.Prompter.Clear();
    home.Control<QLineEdit>(Page::kEditor, 101)->setText("40");
    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList());
    QCOMPARE(home.State.Cfg.EditorRightMargin, 40);
    QCOMPARE(home.State.Cfg.ManualWrapMargin, 1);
    QCOMPARE(home.IniValue("Ravlen", "EditorRightMargin"), QStringLiteral("40"));
    QCOMPARE(home.IniValue("Ravlen", "ManualWrapMargin"), QStringLiteral("1"));
    // Not touched in the notebook, so it must come through the write with the value Home gave it.
    QCOMPARE(home.IniValue("Ravlen", "TabSize"), QStringLiteral("8"));
}

void TestConfigNotebook::cancelAfterChangesOnEveryPageLeavesEveryFile_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

// Makes a change on most pages, including ones that add, remove or pick something, and then leaves
// without OK. Everything must be held in the notebook, so State, the settings files, the skip
// lists and the tagline file stay as they were.
void TestConfigNotebook::cancelAfterChangesOnEveryPageLeavesEveryFile() {
    QFETCH(bool, escape);
    Home home;
    const QString skip = home.Dir.filePath("SkipTo.Rvl");
    QVERIFY(WriteAll(skip, "Spammer\r\n"));
    QVERIFY(WriteAll(home.Dir.filePath("TAGDAT.RVL"), ""));
    QVERIFY(WriteAll(home.Dir.filePath("a.wav"), "RIFF"));
    const Config cfgBefore = home.State.Cfg;
    const QByteArray ini = home.Ini();
    const QByteArray cfg = home.Cfg();
    TConfigNotebook &book = home.Open();
    // Read after Open(), so that anything the opening itself does to this file is not counted
    // against the cancel.
    const QByteArray tagdat = ReadExisting(home.Dir.filePath("TAGDAT.RVL"));

    home.Control<QCheckBox>(Page::kGeneral, 1001)->toggle();
    home.Control<QRadioButton>(Page::kGeneral, 1015)->setChecked(true);
    home.Control<QLineEdit>(Page::kPaths, 106)->setText(home.Dir.filePath("other"));
    home.Control<QRadioButton>(Page::kRead, 104)->setChecked(true);
    home.NextText = QStringLiteral("Added");
    // Adds "Added" to the Skip From list. SkipFrom.Rvl does not exist yet, so the later check that
    // it is still absent shows that the line was never written.
    home.Control<QPushButton>(Page::kFilters, 105)->click();
    home.Control<QListWidget>(Page::kFilters, 101)->setCurrentRow(0);
    // Removes "Spammer" from the Skip To list on the page only; its file must still hold that line
    // after the cancel.
    home.Control<QPushButton>(Page::kFilters, 107)->click();
    home.Control<QLineEdit>(Page::kReplies, 106)->setText("XX>");
    home.NextFont = QFont(QStringLiteral("DejaVu Sans"), 17);
    home.Control<QPushButton>(Page::kFonts, 550)->click();
    home.Control<QCheckBox>(Page::kSounds, 104)->toggle();
    auto *files = home.Control<QListWidget>(Page::kSounds, 102);
    files->setCurrentItem(files->findItems("a.wav", Qt::MatchExactly).value(0));
    home.Control<QLineEdit>(Page::kEditor, 101)->setText("99");
    // None of the edits may raise a message by itself, not even the path to a directory that does
    // not exist; such checks belong to OK.
    QCOMPARE(home.BoxTexts(), QStringList());

    if (escape)
        QTest::keyClick(&book, Qt::Key_Escape);
    else
        book.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QApplication::processEvents();
    QVERIFY(!home.Book);
    QVERIFY(home.State.Cfg == cfgBefore);
    QCOMPARE(home.Ini(), ini);
    QCOMPARE(home.Cfg(), cfg);
    QCOMPARE(ReadExisting(skip), QByteArray("Spammer\r\n"));
    QVERIFY(!QFileInfo::exists(home.Dir.filePath("SkipFrom.Rvl")));
    QCOMPARE(ReadExisting(home.Dir.filePath("TAGDAT.RVL")), tagdat);
    QVERIFY(!QFileInfo::exists(home.Dir.filePath("other")));
    // A font was chosen above, and an accepted font sends command 610 to the frame. After a cancel
    // there must be none.
    QCOMPARE(home.Frame->Commands, QList<int>());
}

// On OK a page stores only the fields whose controls the user changed since it opened. Storing
// them all would put the values from opening time back over changes made by other commands in the
// meantime.
void TestConfigNotebook::untouchedFieldsKeepChangesMadeMeanwhile() {
    Home home;
    // Set before Open(), so that radio 104 is ticked and the notebook holds a value that is about
    // to become out of date.
    home.State.Cfg.SortOrder = 2;
    home.Open();
    QVERIFY(home.Control<QRadioButton>(Page::kRead, 104)->isChecked());
    // The sort commands and others change the settings while the notebook is open.
    home.State.Cfg.SortOrder = 0;
    home.State.Cfg.StartMaximized = !home.State.Cfg.StartMaximized;
    home.State.Cfg.EditorRightMargin = 80;
    const bool startMaximized = home.State.Cfg.StartMaximized;
    // A real change on the same page as the sort order, so that the page has something to store
    // and still must leave SortOrder alone.
    home.Control<QCheckBox>(Page::kRead, 107)->toggle();
    QVERIFY(home.PressOk());
    QCOMPARE(home.State.Cfg.SortOrder, 0);
    QCOMPARE(home.State.Cfg.StartMaximized, startMaximized);
    QCOMPARE(home.State.Cfg.EditorRightMargin, 80);
    QCOMPARE(home.IniValue("Ravlen", "SortOrder"), QStringLiteral("0"));

    // Covers stored values that no control stands for. They are treated in two ways: an unknown
    // sort order shows the first radio and is stored as 0, while unknown archiver and compression
    // values tick nothing and survive the OK.
    Home odd;
    odd.State.Cfg.SortOrder = 7;
    odd.State.Data.ArchiverOption = 1;
    odd.State.Cfg.CompressionRatio = 3;
    odd.Open();
    QVERIFY(odd.Control<QRadioButton>(Page::kRead, 102)->isChecked());
    // Values no radio stands for tick none and are kept.
    for (int id : {111, 120, 114, 115, 117, 116, 125, 124, 123})
        QVERIFY2(!odd.Control<QRadioButton>(Page::kPaths, id)->isChecked(), qPrintable(QString::number(id)));
    // With no archiver radio ticked there is nothing for this button to set up. The Work Path test
    // ticks radio 117 before it presses it.
    QVERIFY(!odd.Control<QPushButton>(Page::kPaths, 119)->isEnabled());
    QVERIFY(odd.PressOk());
    QCOMPARE(odd.State.Cfg.SortOrder, 0);
    QCOMPARE(odd.State.Data.ArchiverOption, qint16(1));
    QCOMPARE(odd.State.Cfg.CompressionRatio, 3);
}

// A radio of 0 means that nothing is clicked. Only the first letter of the stored word selects a
// radio, so "Default" and "D" would tick the same one.
void TestConfigNotebook::toolbarNoticeOnlyForANewLetter_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("notice");
    QTest::newRow("unchanged") << "Default" << 0 << "Default" << false;
    // Ticking the radio that is already on must not shorten the stored "Default" to its letter.
    QTest::newRow("same letter ticked again") << "Default" << 1004 << "Default" << false;
    QTest::newRow("new letter") << "Default" << 1015 << "M" << true;
    // An unknown word still ticks a radio on the page, but is kept as it stands unless the user
    // picks another.
    QTest::newRow("unknown letter kept") << "Xylophone" << 0 << "Xylophone" << false;
    QTest::newRow("unknown letter replaced") << "Xylophone" << 1005 << "S" << true;
}

void TestConfigNotebook::toolbarNoticeOnlyForANewLetter() {
    QFETCH(QString, stored);
    QFETCH(int, radio);
    QFETCH(QString, expected);
    QFETCH(bool, notice);
    Home home;
    home.State.Cfg.ToolbarType = stored;
    home.Open();
    // Both stored words used in the rows tick 1004, "Default" by its letter and "Xylophone" as the
    // fallback for an unknown one.
    QVERIFY(home.Control<QRadioButton>(Page::kGeneral, 1004)->isChecked() || stored.startsWith('S'));
    if (radio)
        home.Control<QRadioButton>(Page::kGeneral, radio)->setChecked(true);
    QVERIFY(home.PressOk());
    QCOMPARE(home.State.Cfg.ToolbarType, expected);
    QCOMPARE(home.IniValue("Ravlen", "ToolbarType"), expected);
    // The toolbar does not change at once, so the user is told. The notice depends on a new value
    // being stored, not on a radio having been clicked.
    QCOMPARE(home.BoxTexts(),
             notice ? QStringList{"Toolbar: The new toolbar type will be active on the next load of Ravlen."}
                    : QStringList());
    if (notice)
        QCOMPARE(home.Prompter.Boxes().front().icon, PromptIcon::Information);
}

// General and Replies each have a box for the one setting ImportRep. Ticking either must tick the
// other straight away; if they could differ, the page stored last would decide the result. The
// test is run from both sides.
void TestConfigNotebook::importRepliesBoxesStayInStep() {
    for (const int page : {int(Page::kGeneral), int(Page::kReplies)}) {
        Home home;
        home.State.Cfg.ImportRep = false;
        home.Open();
        const int id = page == Page::kGeneral ? TGeneralPage::kImportRepId : TRepliesPage::kImportRepId;
        const int other = page == Page::kGeneral ? TRepliesPage::kImportRepId : TGeneralPage::kImportRepId;
        const int otherPage = page == Page::kGeneral ? Page::kReplies : Page::kGeneral;
        home.Control<QCheckBox>(page, id)->setChecked(true);
        QVERIFY(home.Control<QCheckBox>(otherPage, other)->isChecked());
        QVERIFY(home.PressOk());
        QVERIFY2(home.State.Cfg.ImportRep, page == Page::kGeneral ? "from General" : "from Replies");
    }
}

void TestConfigNotebook::workPathRefusedWhileThePacketIsThere_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("packet open") << true;
    QTest::newRow("packet kept in the work directory") << false;
}

// Runs in three stages: a move refused because of a packet, a move accepted once it is gone, and a
// move refused because the directory cannot be made. The second and third use the values the stage
// before left behind.
void TestConfigNotebook::workPathRefusedWhileThePacketIsThere() {
    QFETCH(bool, open);
    Home home;
    if (open)
        home.State.Run.PacketOpen = true;
    else
        QVERIFY(WriteAll(home.State.Run.WorkPath + "/control.dat", "x"));
    home.Open();
    const QString moved = home.Dir.filePath("elsewhere");
    home.Control<QLineEdit>(Page::kPaths, 108)->setText(moved);
    QVERIFY(!home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList{"Error: Close the packet before you change the Work Path."});
    QCOMPARE(home.State.Cfg.WorkDir, home.Dir.path());
    QCOMPARE(home.State.Run.WorkPath, home.Dir.filePath("Work"));

    // Without the packet the new directory is made and the run's paths follow.
    home.State.Run.PacketOpen = false;
    // In the row with the open packet there is no such file and the remove simply fails; its
    // result does not matter.
    QFile::remove(home.State.Run.WorkPath + "/control.dat");
    home.Prompter.Clear();
    // Selects the archiver that is stored as option 6, and makes the button for its commands
    // available.
    home.Control<QRadioButton>(Page::kPaths, 117)->setChecked(true);
    // Fills in the archiver commands: an external one for unpacking and the word INTERNAL for
    // packing. They take effect with the same OK as the moved work path.
    home.RunDialog = [](QDialog *dialog) {
        FindControl<QLineEdit>(dialog, 102)->setText("unzip %1 -d %2");
        FindControl<QLineEdit>(dialog, 103)->setText("INTERNAL");
        return true;
    };
    home.Control<QPushButton>(Page::kPaths, 119)->click();
    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList());
    QCOMPARE(home.State.Cfg.WorkDir, moved);
    QCOMPARE(home.State.Run.WorkPath, moved + "/Work");
    QVERIFY(QFileInfo(moved + "/Work").isDir());
    QCOMPARE(home.State.Data.ArchiverOption, qint16(6));

    // A directory whose "Work" cannot be made is refused, and nothing is stored.
    const QString blocked = home.Dir.filePath("blocked");
    QVERIFY(QDir().mkpath(blocked));
    // A plain file named Work makes it impossible to create a directory of that name, whatever
    // rights the test runs with.
    QVERIFY(WriteAll(blocked + "/Work", "a file in the way"));
    home.Prompter.Clear();
    home.Open();
    home.Control<QLineEdit>(Page::kPaths, 108)->setText(blocked);
    QVERIFY(!home.PressOk());
    QCOMPARE(home.BoxTexts().size(), 1);
    QVERIFY2(home.BoxTexts().first().contains(blocked + "/Work"), qPrintable(home.BoxTexts().first()));
    QCOMPARE(home.State.Cfg.WorkDir, moved);
    // These are the commands accepted in the second stage, still in place after the refusal. The
    // typed unpack command is used as it is, whereas INTERNAL stays in the setting and the run
    // gets "Shrink %1 %2" for it.
    QCOMPARE(home.State.Run.UnpackCmd, QStringLiteral("unzip %1 -d %2"));
    QCOMPARE(home.State.Run.PackCmd, QStringLiteral("Shrink %1 %2"));
    QCOMPARE(home.State.Data.PackCommand, QStringLiteral("INTERNAL"));
}

// Watches the directory while OK is pressed and lists each write of the two settings files.
// Several pages store their part, yet each file must be written once, the INI before the CFG.
void TestConfigNotebook::okWritesEachSettingsFileOnceInOrder() {
    Home home;
    home.Open();
    // One change on the Sounds page and one colour on Fonts, so that OK has work for the INI as
    // well as for the CFG.
    home.Control<QCheckBox>(Page::kSounds, 106)->toggle();
    home.NextColour = QColor(9, 9, 9);
    home.Control<QPushButton>(Page::kFonts, TFontsPage::kTextColourId)->click();
    // Each write replaces its file by a rename into the directory.
    const int watch = inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    // Watches for both ways of writing, a rename into place and a direct write, so an extra write
    // of either sort would show up as another entry. The kernel queues the events, which is why
    // they can be read after OK has finished.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(home.Dir.path()).constData(),
                              IN_MOVED_TO | IN_CLOSE_WRITE) >= 0);
    QVERIFY(home.PressOk());
    QStringList written;
    // The bytes are read through an inotify_event pointer, so the buffer needs the alignment of
    // that struct.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The name is padded with null bytes up to len, and decoding stops at the first one.
            // An event for the directory itself has a len of 0 and no name to read.
            const QString name = event->len ? QFile::decodeName(event->name) : QString();
            // Leaves out other files in the directory, such as the temporary ones that are later
            // renamed.
            if (name == QLatin1String("RAVLEN.INI") || name == QLatin1String("RAVLEN.CFG"))
                written << name;
            // Events differ in size: a header of 16 bytes with a name field of 16 puts the next
            // one 32 bytes further on. Stepping by the header alone would read the name as an
            // event.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    close(watch);
    QCOMPARE(written, QStringList({"RAVLEN.INI", "RAVLEN.CFG"}));
    QCOMPARE(home.IniValue("Ravlen", "UseVoice"),
             home.State.Cfg.UseVoice ? QStringLiteral("Yes") : QStringLiteral("No"));
    // Empty and not "<missing>": an event without a sound still gets its key.
    QCOMPARE(home.IniValue("Sounds", "Sound390"), QString());
}

void TestConfigNotebook::pathButtonsPickDirectories_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("QWK") << 105 << 106 << "QWK Path";
    QTest::newRow("REP") << 109 << 107 << "REP Path";
    QTest::newRow("Work") << 112 << 108 << "Work Path";
    QTest::newRow("Export") << 118 << 113 << "Export Path";
    QTest::newRow("Import") << 104 << 103 << "Import Path";
}

// Checks one browse button per row, from the picker's starting directory to the key in the INI
// file.
void TestConfigNotebook::pathButtonsPickDirectories() {
    QFETCH(int, button);
    QFETCH(int, edit);
    QFETCH(QString, prompt);
    Home home;
    // The space in the name must survive the edit, the check on OK and the INI file.
    const QString picked = home.Dir.filePath("picked dir");
    QVERIFY(QDir().mkpath(picked));
    home.Open();
    QStringList asked;
    // Replaces the picker that only warns. The path goes both ways: it comes in with the current
    // text of the edit and goes out with the choice. The captured locals outlive the call, because
    // the picker runs inside the click.
    home.Book->Dialogs().PickDir = [&](QWidget *, QString &path, const QString &text) {
        asked << text + QLatin1Char('|') + path;
        path = picked;
        return true;
    };
    home.Control<QPushButton>(Page::kPaths, button)->click();
    QCOMPARE(asked, QStringList{prompt + QLatin1Char('|') + home.Dir.path()});
    QCOMPARE(home.Control<QLineEdit>(Page::kPaths, edit)->text(), picked);
    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList());
    const QStringList keys = {"QwkPath", "RepPath", "WorkDir", "ExportToDir", "ImportFromDir"};
    const QList<int> edits = {106, 107, 108, 113, 103};
    // The two lists run in parallel. Edit 113 is at position 3 in edits, which gives ExportToDir.
    QCOMPARE(home.IniValue("Ravlen", keys[edits.indexOf(edit)]), picked);
}

// Follows a font and a colour from the dialog through the preview, State and the CFG file. The
// preview must change at once, but the frame hears of it only after OK.
void TestConfigNotebook::chosenFontReachesTheCfgAndTheFrame() {
    Home home;
    home.Open();
    const QFont chosen(QStringLiteral("DejaVu Sans Mono"), 19);
    const LogFont expected = QFontToLogFont(chosen);
    // If the chosen font were the stored one already, the later checks would pass without anything
    // having been stored.
    QVERIFY(!(expected == home.State.Data.TextFont));
    home.Book->Tabs()->setCurrentIndex(Page::kFonts);
    auto *fonts = static_cast<TFontsPage *>(home.Book->Page(Page::kFonts));
    // Pending events are run before the grab, so that the picture shows the latest choice and a
    // page that has been laid out.
    const auto preview = [fonts] {
        QApplication::processEvents();
        return fonts->Preview()->grab().toImage();
    };
    const QImage before = preview();
    home.NextFont = chosen;
    home.Control<QPushButton>(Page::kFonts, TFontsPage::kTextFontId)->click();
    const QImage withFont = preview();
    QVERIFY2(withFont != before, "the preview shows the chosen font");
    home.NextColour = QColor(1, 2, 3);
    home.Control<QPushButton>(Page::kFonts, TFontsPage::kBackgroundId)->click();
    const QImage withBackground = preview();
    QVERIFY2(withBackground != withFont, "the preview shows the chosen background");
    // A point close to the corner lies outside the text, so it shows the plain background colour.
    QCOMPARE(withBackground.pixelColor(2, 2), QColor(1, 2, 3));
    QVERIFY(home.PressOk());
    // One command for both changes: the frame is told once per OK, not once per choice.
    QCOMPARE(home.Frame->Commands, QList<int>{610});
    QVERIFY(home.State.Data.TextFont == expected);
    // Colours are stored with red in the lowest byte. Red 1, green 2 and blue 3 give 0x03 then
    // 0x02 then 0x01, that is 0x030201.
    QCOMPARE(home.State.Data.ReaderBackColour, Rgb32(0x030201));
    // The file is read into a fresh structure that starts from the defaults, so a match shows what
    // is on disk and not what State still holds in memory.
    CfgData written = CfgData::Defaults(kDefaultCaptionHeight);
    QVERIFY(ReadCfgFile(home.State.Run.CfgFile, written));
    QVERIFY(written.TextFont == expected);
    QCOMPARE(written.ReaderBackColour, Rgb32(0x030201));
}

// The entry is the row of the combo box, which decides the field that the entry font button
// changes. The other buttons ignore it and use 0. The field names are the keys of the maps in the
// test.
void TestConfigNotebook::fontsPageStoresEachChoiceInItsField_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("field");
    QTest::newRow("Quick Message List") << 0 << int(TFontsPage::kEntryFontId) << "MsgListFont";
    QTest::newRow("Conference List") << 1 << int(TFontsPage::kEntryFontId) << "ConfListFont";
    QTest::newRow("Write Window") << 2 << int(TFontsPage::kEntryFontId) << "Font2";
    QTest::newRow("ANSI Window") << 3 << int(TFontsPage::kEntryFontId) << "AnsiFont";
    QTest::newRow("header font") << 0 << int(TFontsPage::kHeaderFontId) << "Font3";
    QTest::newRow("text colour") << 0 << int(TFontsPage::kTextColourId) << "TextColours0";
    QTest::newRow("quoted colour") << 0 << int(TFontsPage::kQuoteColourId) << "TextColours1";
    QTest::newRow("header background") << 0 << int(TFontsPage::kHeaderBackId) << "TextStyle0";
    QTest::newRow("header text") << 0 << int(TFontsPage::kHeaderTextId) << "TextStyle1";
}

// Presses one button and then compares every font and colour field with its earlier value, so a
// choice that lands in a wrong or an additional field is caught.
void TestConfigNotebook::fontsPageStoresEachChoiceInItsField() {
    QFETCH(int, entry);
    QFETCH(int, button);
    QFETCH(QString, field);
    Home home;
    const CfgData before = home.State.Data;
    home.Open();
    home.Control<QComboBox>(Page::kFonts, TFontsPage::kEntriesId)->setCurrentIndex(entry);
    const QFont chosen(QStringLiteral("DejaVu Serif"), 21, QFont::Bold);
    home.NextFont = chosen;
    // Both a font and a colour are ready in every row, although each button asks for only one of
    // them; the fields of the other kind must stay as they were.
    home.NextColour = QColor(10, 20, 30);
    home.Control<QPushButton>(Page::kFonts, button)->click();
    if (button == TFontsPage::kEntryFontId)
        QCOMPARE(home.Control<QLabel>(Page::kFonts, TFontsPage::kSampleId)->font().family(), chosen.family());
    if (button == TFontsPage::kHeaderFontId)
        QCOMPARE(home.Control<QLabel>(Page::kFonts, TFontsPage::kHeaderSampleId)->font().family(),
                 chosen.family());
    QVERIFY(home.PressOk());
    const CfgData &data = home.State.Data;
    const LogFont font = QFontToLogFont(chosen);
    const QMap<QString, bool> changed = {
        {"MsgListFont", !(data.MsgListFont == before.MsgListFont)},
        {"ConfListFont", !(data.ConfListFont == before.ConfListFont)},
        {"Font2", !(data.Font2 == before.Font2)},
        {"AnsiFont", !(data.AnsiFont == before.AnsiFont)},
        {"Font3", !(data.Font3 == before.Font3)},
        {"TextFont", !(data.TextFont == before.TextFont)},
        {"TextColours0", data.TextColours[0] != before.TextColours[0]},
        {"TextColours1", data.TextColours[1] != before.TextColours[1]},
        {"ReaderBackColour", data.ReaderBackColour != before.ReaderBackColour},
        {"TextStyle0", data.TextStyle[0] != before.TextStyle[0]},
        {"TextStyle1", data.TextStyle[1] != before.TextStyle[1]},
    };
    // Exactly the named field may differ. In the "Write Window" row Font2 must have changed, and a
    // change to any other entry fails under its own name.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        QVERIFY2(it.value() == (it.key() == field), qPrintable(it.key()));
    const QMap<QString, const LogFont *> fonts = {{"MsgListFont", &data.MsgListFont},
                                                  {"ConfListFont", &data.ConfListFont},
                                                  {"Font2", &data.Font2},
                                                  {"AnsiFont", &data.AnsiFont},
                                                  {"Font3", &data.Font3}};
    if (fonts.contains(field))
        QVERIFY(*fonts.value(field) == font);
    const QMap<QString, Rgb32> colours = {{"TextColours0", data.TextColours[0]},
                                          {"TextColours1", data.TextColours[1]},
                                          {"TextStyle0", data.TextStyle[0]},
                                          {"TextStyle1", data.TextStyle[1]}};
    if (colours.contains(field))
        QCOMPARE(colours.value(field), Rgb32(0x1E140A));
    QCOMPARE(home.Frame->Commands, QList<int>{610});
}

void TestConfigNotebook::failedSettingsWriteIsReported() {
    Home home;
    home.Open();
    // An INI name that is a directory can be neither read as a file nor replaced.
    QFile::remove(home.State.Run.IniFile);
    QVERIFY(QDir().mkpath(home.State.Run.IniFile));
    const QByteArray cfg = home.Cfg();
    home.Control<QLineEdit>(Page::kEditor, 101)->setText("60");
    // A failed write does not keep the notebook open; the new value has been accepted and only the
    // file is behind.
    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(),
             QStringList{"Error: The settings could not be written to " + home.State.Run.IniFile + "."});
    QCOMPARE(home.Prompter.Boxes().front().icon, PromptIcon::Stop);
    // The value stays in use; the exit writes it again.
    QCOMPARE(home.State.Cfg.EditorRightMargin, 60);
    QCOMPARE(home.Cfg(), cfg);
}

// Goes through the General page in one sitting: a box that refuses to be ticked, a button that
// fills in a viewer, a path that is too long, and a picked program whose name has spaces.
void TestConfigNotebook::generalPageProgramsAndBrowsing() {
    Home home;
    home.State.Cfg.StripAnsi = false;
    home.State.Cfg.AllMaximized = true;
    home.State.Cfg.UseWindowPos = false;
    home.State.Cfg.MinimizeAttachmentWindow = false;
    const QString lastDir = home.State.Cfg.LastDir;
    home.Open();
    QVERIFY(home.Control<QRadioButton>(Page::kGeneral, 112)->isChecked());
    // Box 114 cannot be combined with radio 112, which AllMaximized has ticked. The page answers
    // at once and takes the tick back, without waiting for OK.
    home.Control<QCheckBox>(Page::kGeneral, 114)->setChecked(true);
    QCOMPARE(home.BoxTexts(),
             QStringList{"Error: You can't enable this feature and have windows set to all Maximized!"});
    QCOMPARE(home.Prompter.Boxes().front().icon, PromptIcon::Stop);
    QVERIFY(!home.Control<QCheckBox>(Page::kGeneral, 114)->isChecked());
    home.Prompter.Clear();

    home.Control<QPushButton>(Page::kGeneral, 999)->click();
    QVERIFY(home.Control<QCheckBox>(Page::kGeneral, 1010)->isChecked());
    QCOMPARE(home.Control<QLineEdit>(Page::kGeneral, 1011)->text(), QStringLiteral("RVLVIEW.EXE"));

    // With 130 letters after the directory the path exceeds what the setting holds. It is refused
    // whole rather than cut, and the edit keeps its earlier text.
    const QString tooLong = home.Dir.filePath(QString(130, QLatin1Char('v')));
    home.NextFile = tooLong;
    home.Control<QPushButton>(Page::kGeneral, 1012)->click();
    QCOMPARE(home.BoxTexts(),
             QStringList{"Error: The path is longer than this setting can hold: " + tooLong});
    QCOMPARE(home.Control<QLineEdit>(Page::kGeneral, 1011)->text(), QStringLiteral("RVLVIEW.EXE"));
    home.Prompter.Clear();
    // The rejected choice was recorded too, and would otherwise stand before the directory checked
    // below.
    home.OpenedIn.clear();

    const QString viewer = home.Dir.filePath("my tools/view er");
    // OK refuses a program that it cannot find, so the file is really created and marked as
    // executable.
    QVERIFY(WriteAll(viewer, "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(viewer, QFile::permissions(viewer) | QFileDevice::ExeOwner));
    home.NextFile = viewer;
    home.Control<QPushButton>(Page::kGeneral, 108)->click();
    QCOMPARE(home.OpenedIn, QStringList{lastDir});
    // A picked path with spaces is put in quotation marks, because the field holds a command line
    // in which a space would end the program name.
    QCOMPARE(home.Control<QLineEdit>(Page::kGeneral, 107)->text(), '"' + viewer + '"');
    home.Control<QCheckBox>(Page::kGeneral, 106)->setChecked(true);
    // LastDir is held until OK.
    QCOMPARE(home.State.Cfg.LastDir, lastDir);
    // Selecting 113 turns AllMaximized off and leaves UseWindowPos off as well, as the last two
    // checks show.
    home.Control<QRadioButton>(Page::kGeneral, 113)->setChecked(true);
    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList());
    QCOMPARE(home.State.Cfg.ExternalFolderViewer, '"' + viewer + '"');
    QCOMPARE(home.IniValue("Ravlen", "ExternalFolderViewer"), '"' + viewer + '"');
    // Accepted by OK although the test made no file of that name.
    QCOMPARE(home.State.Cfg.StripAnsiViewer, QStringLiteral("RVLVIEW.EXE"));
    // The folder of the picked file becomes the next starting directory, but only with OK. The
    // refused choice before it has left no trace.
    QCOMPARE(home.State.Cfg.LastDir, home.Dir.filePath("my tools"));
    QVERIFY(!home.State.Cfg.AllMaximized);
    QVERIFY(!home.State.Cfg.UseWindowPos);
}

// Text on this page is shown as Unicode and stored in the character set of messages, with one
// QChar for each byte. The u with two dots is 0x81 in storage, and a line break is CR LF there but
// a single LF in the edit.
void TestConfigNotebook::repliesPageTextsAndFolders() {
    Home home;
    home.State.Cfg.QuotePrefix = QStringLiteral("> ");
    // The literal is split because a hex escape takes every hex digit that follows; without the
    // break, b and e would become part of the number.
    home.State.Data.Signature = QString::fromLatin1("Bye\r\n\x81"
                                                    "ber");
    // This folder is not among those given to Open(). It must be offered all the same, or the page
    // could not show the stored choice and might lose it.
    home.State.Cfg.AutoSaveFolder = QStringLiteral("Lost Folder");
    const QString sigFile = home.Dir.filePath("sig.txt");
    QVERIFY(WriteAll(sigFile, QString::fromUtf8("Gr\u00fc\u00dfe\nSam").toUtf8()));
    home.Open({"Mail", "Saved \x81"});
    auto *combo = home.Control<QComboBox>(Page::kReplies, 121);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // The entry for no folder comes first, then the folders in the given order with their names
    // converted, and last the stored name that was not found.
    QCOMPARE(items, QStringList({"* < none > *", "Mail", QString::fromUtf8("Saved \u00fc"), "Lost Folder"}));
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(home.Control<QPlainTextEdit>(Page::kReplies, 108)->toPlainText(),
             QString::fromUtf8("Bye\n\u00fcber"));
    home.Control<QLineEdit>(Page::kReplies, 130)->setText(QString::fromUtf8("\u00fc>"));

    home.NextFile = sigFile;
    home.Control<QPushButton>(Page::kReplies, 119)->click();
    QCOMPARE(home.OpenedIn, QStringList{home.State.Cfg.ImportFromDir});
    QCOMPARE(home.Control<QPlainTextEdit>(Page::kReplies, 108)->toPlainText(),
             QString::fromUtf8("Gr\u00fc\u00dfe\nSam"));
    // A file that cannot be read brings a message and leaves the signature imported just before in
    // the edit, as the stored text below confirms.
    home.NextFile = home.Dir.filePath("missing.txt");
    home.Control<QPushButton>(Page::kReplies, 119)->click();
    QCOMPARE(home.BoxTexts(), QStringList{"Error: The file could not be read: " + home.NextFile});
    home.Prompter.Clear();

    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList());
    QCOMPARE(home.State.Cfg.QuotePrefix, QStringLiteral("> "));
    // The trailing space is part of the prefix and has to survive being written to the INI file
    // and read back.
    QCOMPARE(home.IniValue("Ravlen", "QuotePrefix"), QStringLiteral("> "));
    QCOMPARE(home.State.Cfg.SecondaryQuotePrefix, QString::fromLatin1("\x81>"));
    // The sharp s is stored as 0xE1. The literal is broken for the same reason as above, since the
    // e that follows is a hex digit.
    QCOMPARE(home.State.Data.Signature, QString::fromLatin1("Gr\x81\xE1"
                                                            "e\r\nSam"));
    QCOMPARE(home.State.Cfg.AutoSaveFolder, QStringLiteral("Lost Folder"));

    // Folder names are matched without regard to case, so "MAIL" selects "Mail". Choosing the
    // first entry stores an empty name and not its label.
    Home none;
    none.State.Cfg.AutoSaveFolder = QStringLiteral("MAIL");
    none.Open({"Mail"});
    auto *folders = none.Control<QComboBox>(Page::kReplies, 121);
    QCOMPARE(folders->currentText(), QStringLiteral("Mail"));
    folders->setCurrentIndex(0);
    QVERIFY(none.PressOk());
    QCOMPARE(none.State.Cfg.AutoSaveFolder, QString());
}

// A single click keeps bringing the dialog back until the number is good. The three answers are no
// number, a number above 32767, and 12.
void TestConfigNotebook::folderOptionsRefuseBadDays() {
    Home home;
    home.State.Cfg.DaysToKeepAutoSavedMessages = 30;
    home.Open();
    QStringList shown;
    QList<QString> typed = {"soon", "40000", "12"};
    home.RunDialog = [&](QDialog *dialog) {
        // Each run records what the field showed before typing the next answer. This proves that a
        // refused text is offered again for correction and not replaced by the stored 30.
        auto *days = FindControl<QLineEdit>(dialog, 101);
        shown << days->text();
        days->setText(typed.takeFirst());
        FindControl<QCheckBox>(dialog, 102)->setChecked(true);
        return true;
    };
    home.Control<QPushButton>(Page::kReplies, 122)->click();
    const QString refusal =
        QStringLiteral("Error: Days to keep is invalid!  Use a number between 0 and 32767.");
    QCOMPARE(home.BoxTexts(), QStringList({refusal, refusal}));
    QCOMPARE(shown, QStringList({"30", "soon", "40000"}));
    // The accepted 12 is held by the page; only OK stores it.
    QCOMPARE(home.State.Cfg.DaysToKeepAutoSavedMessages, 30);
    home.Prompter.Clear();
    QVERIFY(home.PressOk());
    QCOMPARE(home.State.Cfg.DaysToKeepAutoSavedMessages, 12);
    QVERIFY(home.State.Cfg.PackFoldersOnExit);
}

// Starts with two lists on disk and one that has no file. After OK the first has grown, the second
// is empty and its file is gone, and the third is untouched and gets no file.
void TestConfigNotebook::skipListsAddRemoveAndWrite() {
    Home home;
    const QString to = home.Dir.filePath("SkipTo.Rvl");
    const QString subj = home.Dir.filePath("skipsubj.rvl");
    // Longer than the 255 characters that can be typed for a new entry. Lines already in the file
    // must be shown and written back whole.
    const QString longLine = QString(300, QLatin1Char('x'));
    QVERIFY(WriteAll(to, "Bob\r\n" + longLine.toLatin1() + "\r\n"));
    QVERIFY(WriteAll(subj, "Only\r\n"));
    home.Open();
    auto *toList = home.Control<QListWidget>(Page::kFilters, 101);
    QCOMPARE(toList->count(), 2);
    QCOMPARE(toList->item(1)->text(), longLine);

    // An entry of blanks only is dropped without a message. The dialog was still asked, so it
    // accounts for the first of the two "Add Skip To" lines below.
    home.NextText = QStringLiteral("   ");
    home.Control<QPushButton>(Page::kFilters, 104)->click();
    QCOMPARE(toList->count(), 2);
    home.NextText = QStringLiteral("Carol");
    home.Control<QPushButton>(Page::kFilters, 104)->click();
    home.NextText = QStringLiteral("Spam");
    home.Control<QPushButton>(Page::kFilters, 106)->click();
    QCOMPARE(home.Asked,
             QStringList({"Add Skip To|Name|255", "Add Skip To|Name|255", "Add Subject Skip|Subject|255"}));

    // No row is selected in this list, so there is nothing to remove and the page says so.
    home.Control<QPushButton>(Page::kFilters, 108)->click();
    QCOMPARE(home.BoxTexts(), QStringList{"Error: Nothing marked to delete"});
    home.Prompter.Clear();
    auto *subjList = home.Control<QListWidget>(Page::kFilters, 103);
    // The row is set again before each removal, so the test does not depend on where the selection
    // goes. The list holds "Only" and "Spam", hence two rounds to empty it.
    subjList->setCurrentRow(0);
    home.Control<QPushButton>(Page::kFilters, 109)->click();
    subjList->setCurrentRow(0);
    home.Control<QPushButton>(Page::kFilters, 109)->click();
    QCOMPARE(subjList->count(), 0);
    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList());
    QCOMPARE(ReadExisting(to), "Bob\r\n" + longLine.toLatin1() + "\r\nCarol\r\n");
    QVERIFY2(!QFileInfo::exists(subj), "an emptied list deletes its file");
    QVERIFY2(!QFileInfo::exists(home.Dir.filePath("SkipFrom.Rvl")), "an unchanged list is not written");
}

// The Taglines page shows a new format in its sample at once but changes the setting only on OK.
// Both ways out are tried with the same steps.
void TestConfigNotebook::taglineFormatIsHeldUntilOk() {
    for (const bool accept : {false, true}) {
        Home home;
        home.State.Data.TaglineFormat = QStringLiteral("... %t");
        home.Open();
        auto *sample = home.Book->TaglinesPage()->Template()->findChild<QLabel *>();
        QVERIFY(sample);
        // The step has to be in place before the click, because the click does not return until
        // the modal dialog has closed.
        ModalScript script;
        script.Then("TaglineConfig", [](QDialog *dialog) {
            FindControl<QPlainTextEdit>(dialog, TTaglineConfigDialog::kFormatId)->setPlainText("Held: %t");
            dialog->findChild<QPushButton *>("okButton")->click();
        });
        FindControl<QPushButton>(home.Book->TaglinesPage()->Template(), TTaglinesPage::kFormatId)->click();
        QVERIFY(script.Done());
        QCOMPARE(home.State.Data.TaglineFormat, QStringLiteral("... %t"));
        const QLabel *shown =
            FindControl<QLabel>(home.Book->TaglinesPage()->Template(), TTaglinesPage::kSampleId);
        // Only the fixed beginning is compared, as %t is replaced by a tagline in the sample.
        QVERIFY2(shown->text().startsWith(QLatin1String("Held: ")), qPrintable(shown->text()));
        if (accept) {
            QVERIFY(home.PressOk());
            QCOMPARE(home.State.Data.TaglineFormat, QStringLiteral("Held: %t"));
        } else {
            home.Book->close();
            QApplication::processEvents();
            QCOMPARE(home.State.Data.TaglineFormat, QStringLiteral("... %t"));
        }
    }
}

void TestConfigNotebook::skipListEntryComesFromTheTextDialog() {
    Home home;
    home.Open();
    // Puts the standard text dialog back in place of the recorder, so this test sees the real
    // window with its title, label and length limit.
    home.Book->Dialogs().AskText = NotebookDialogs::Standard().AskText;
    ModalScript script;
    QString caption;
    QStringList labels;
    int maxLength = 0;
    // Runs while the click below waits in the dialog. It copies out what it sees, so that the
    // comparisons can be made in the test itself once the dialog is gone.
    script.Then("GetString", [&](QDialog *dialog) {
        caption = dialog->windowTitle();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        auto *edit = FindControl<QLineEdit>(dialog, 102);
        maxLength = edit->maxLength();
        QTest::keyClicks(edit, "Mallory");
        dialog->findChild<QPushButton *>("okButton")->click();
    });
    home.Control<QPushButton>(Page::kFilters, 105)->click();
    QVERIFY(script.Done());
    QCOMPARE(caption, QStringLiteral("Add Skip From"));
    QCOMPARE(labels, QStringList{"Name"});
    QCOMPARE(maxLength, 255);
    QCOMPARE(Lines(home.Control<QListWidget>(Page::kFilters, 102)), QStringList{"Mallory"});
    QVERIFY(home.PressOk());
    QCOMPARE(ReadExisting(home.Dir.filePath("SkipFrom.Rvl")), QByteArray("Mallory\r\n"));
}

// A skip list that cannot be written brings one message, closes the notebook all the same and
// leaves the old file whole.
void TestConfigNotebook::skipListWriteFailureIsReported() {
    Home home;
    // A link to a file whose name leaves no room for the writer's temporary name: the write fails
    // whoever runs the test.
    const QString target = home.Dir.filePath(QString(250, QLatin1Char('t')));
    QVERIFY(WriteAll(target, "Old\r\n"));
    const QString skip = home.Dir.filePath("SkipFrom.Rvl");
    QVERIFY(QFile::link(target, skip));
    home.Open();
    QCOMPARE(home.Control<QListWidget>(Page::kFilters, 102)->count(), 1);
    home.NextText = QStringLiteral("New");
    home.Control<QPushButton>(Page::kFilters, 105)->click();
    QVERIFY(home.PressOk());
    QCOMPARE(home.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(home.Prompter.Boxes().front().caption, QStringLiteral("Error"));
    // The message may name the link or the file it leads to; either tells the user which list is
    // meant.
    QVERIFY2(home.Prompter.Boxes().front().text.contains(QLatin1String("tttt")) ||
                 home.Prompter.Boxes().front().text.contains(skip),
             qPrintable(home.Prompter.Boxes().front().text));
    QCOMPARE(ReadExisting(target), QByteArray("Old\r\n"));
}

// A skip file that is there but cannot be read must not be taken for an empty list, since writing
// that back would lose its contents.
void TestConfigNotebook::unreadableSkipFileIsGreyedAndKept() {
    Home home;
    const QString skip = home.Dir.filePath("SkipTo.Rvl");
    // A directory under the file's name cannot be read as a list. The folder inside keeps it from
    // being empty, so a plain attempt to delete it would fail too.
    QVERIFY(QDir().mkpath(skip + "/inside"));
    home.Open();
    QCOMPARE(home.Prompter.Boxes().size(), size_t(1));
    QVERIFY(home.Prompter.Boxes().front().text.contains(skip));
    // Only this list and its own two buttons are switched off; the button of the Skip From list
    // still works.
    QVERIFY(!home.Control<QListWidget>(Page::kFilters, 101)->isEnabled());
    QVERIFY(!home.Control<QPushButton>(Page::kFilters, 104)->isEnabled());
    QVERIFY(!home.Control<QPushButton>(Page::kFilters, 107)->isEnabled());
    QVERIFY(home.Control<QPushButton>(Page::kFilters, 105)->isEnabled());
    QVERIFY(home.PressOk());
    // Still the one box from opening: OK passes over the unreadable list and does not try to write
    // it.
    QCOMPARE(home.Prompter.Boxes().size(), size_t(1));
    QVERIFY(QFileInfo(skip + "/inside").isDir());
}

void TestConfigNotebook::soundsPageListsWaveFilesAndFolders() {
    Home home;
    MakeSoundFolder(home);
    home.Open();
    home.Book->Tabs()->setCurrentIndex(Page::kSounds);
    auto *events = home.Control<QListWidget>(Page::kSounds, TSoundsPage::kEventsId);
    auto *files = home.Control<QListWidget>(Page::kSounds, TSoundsPage::kFilesId);
    QCOMPARE(events->count(), kSoundEventCount);
    QCOMPARE(events->item(0)->text(), QStringLiteral("Personal message"));
    QCOMPARE(events->item(kSoundEventCount - 1)->text(), QStringLiteral("Quick Exit Ravlen"));
    QCOMPARE(events->currentRow(), 0);
    // The entry for no sound comes first, then the parent folder, the sub folders and the wave
    // files. The extension counts in either case, and c.txt is left out.
    QCOMPARE(Lines(files), QStringList({"<none>", "[..]", "[sub]", "a.wav", "b.WAV"}));
    QCOMPARE(files->currentRow(), 0);
    QCOMPARE(home.Control<QLabel>(Page::kSounds, TSoundsPage::kFolderId)->text(), home.Dir.path());
}

// Moving through the events selects files in the second list by program. Only a click by the user
// may assign a sound; otherwise just looking at an event would change its stored path.
void TestConfigNotebook::soundsPageAssignsOnlyWhatTheUserChose() {
    Home home;
    MakeSoundFolder(home);
    // Three stored paths that the list cannot show exactly: one in a folder that does not exist,
    // one naming a missing file in an existing folder, and one that differs from a.wav only in
    // case.
    const QString gone = home.Dir.filePath("gone/x.wav");
    const QString missing = home.Dir.filePath("y.wav");
    const QString upper = home.Dir.filePath("A.WAV");
    // Written straight to the file that Home has created, and saved before Open(), since the page
    // takes the assignments from there.
    IniFile ini(home.State.Run.IniFile);
    ini.setValue("Sounds", "Sound100", gone);
    ini.setValue("Sounds", "Sound110", missing);
    ini.setValue("Sounds", "Sound380", upper);
    ini.setValue("Sounds", "Sound130", home.Dir.filePath("a.wav"));
    ini.setValue("Sounds", "Other", "kept");
    QVERIFY(ini.save());
    home.Open();
    home.Book->Tabs()->setCurrentIndex(Page::kSounds);
    auto *events = home.Control<QListWidget>(Page::kSounds, TSoundsPage::kEventsId);
    auto *files = home.Control<QListWidget>(Page::kSounds, TSoundsPage::kFilesId);

    QCOMPARE(CurrentText(files), QStringLiteral("<none>"));
    events->setCurrentRow(EventRow(110));
    QCOMPARE(CurrentText(files), QStringLiteral("<none>"));
    // The path in capitals selects a.wav, because the match ignores case. The stored spelling must
    // still be "A.WAV" at the end, as nobody clicked.
    events->setCurrentRow(EventRow(380));
    QCOMPARE(CurrentText(files), QStringLiteral("a.wav"));
    events->setCurrentRow(EventRow(130));
    QCOMPARE(CurrentText(files), QStringLiteral("a.wav"));
    // A choice like any other: it takes the sound away from event 130, which is then written
    // empty.
    Click(files, "<none>");
    events->setCurrentRow(EventRow(120));
    Click(files, "b.WAV");
    events->setCurrentRow(EventRow(300));
    // A single click on a folder is neither a choice of sound nor a step into it, so event 300
    // stays without one.
    Click(files, "[sub]");
    QVERIFY(home.PressOk());
    QCOMPARE(home.BoxTexts(), QStringList());

    QCOMPARE(home.IniValue("Sounds", "Sound100"), gone);
    QCOMPARE(home.IniValue("Sounds", "Sound110"), missing);
    QCOMPARE(home.IniValue("Sounds", "Sound380"), upper);
    QCOMPARE(home.IniValue("Sounds", "Sound130"), QString());
    QCOMPARE(home.IniValue("Sounds", "Sound120"), home.Dir.filePath("b.WAV"));
    QCOMPARE(home.IniValue("Sounds", "Sound300"), QString());
    QCOMPARE(home.IniValue("Sounds", "Other"), QStringLiteral("kept"));
    // Every event gets its key, with an empty value where there is no sound. This would fail with
    // "<missing>" for one that was skipped.
    for (const SoundEvent &event : SoundEvents())
        QVERIFY2(home.IniValue("Sounds", SoundKey(event.number)) != QStringLiteral("<missing>"), event.name);
}

// Browsing must keep the folder inside the page. Changing the current directory of the process
// would affect every relative path elsewhere in the program.
void TestConfigNotebook::soundsPagePlaysAndBrowsesWithoutMovingTheProcess() {
    Home home;
    MakeSoundFolder(home);
    QVERIFY(
        IniFile::WriteString(home.State.Run.IniFile, "Sounds", "Sound100", home.Dir.filePath("sub/d.wav")));
    // Double clicks on this page play the sound even while sounds are switched off in the
    // settings.
    home.State.Cfg.UseSound = false;
    const QString current = QDir::currentPath();
    home.Open();
    home.Book->Tabs()->setCurrentIndex(Page::kSounds);
    QApplication::processEvents();
    auto *events = home.Control<QListWidget>(Page::kSounds, TSoundsPage::kEventsId);
    auto *files = home.Control<QListWidget>(Page::kSounds, TSoundsPage::kFilesId);
    auto *folder = home.Control<QLabel>(Page::kSounds, TSoundsPage::kFolderId);
    // The first event's file is in the sub folder, so the page shows it there.
    QCOMPARE(folder->text(), home.Dir.filePath("sub"));
    QCOMPARE(CurrentText(files), QStringLiteral("d.wav"));
    DoubleClick(events, "Personal message");
    // The flags ask for play in the background and for silence if the file cannot be played.
    QCOMPARE(home.Player.Played.value(0),
             std::make_pair(home.Dir.filePath("sub/d.wav"), kSndAsync | kSndNoDefault));

    DoubleClick(files, "[..]");
    QCOMPARE(folder->text(), home.Dir.path());
    QCOMPARE(Lines(files), QStringList({"<none>", "[..]", "[sub]", "a.wav", "b.WAV"}));
    // Back into the event's folder: its file is selected again.
    DoubleClick(files, "[sub]");
    QCOMPARE(folder->text(), home.Dir.filePath("sub"));
    QCOMPARE(CurrentText(files), QStringLiteral("d.wav"));
    DoubleClick(files, "[..]");
    // Moves to another event first, so that the click on a.wav does not replace the file of the
    // first one.
    events->setCurrentRow(1);
    DoubleClick(files, "a.wav");
    // Only the double clicks on the event and on the file have played anything; those on folders
    // have not.
    QCOMPARE(home.Player.Played.size(), 2);
    QCOMPARE(home.Player.Played.value(1),
             std::make_pair(home.Dir.filePath("a.wav"), kSndAsync | kSndNoDefault));
    QCOMPARE(QDir::currentPath(), current);
    QCOMPARE(static_cast<TSoundsPage *>(home.Book->Page(Page::kSounds))->Folder(), home.Dir.path());
    QCOMPARE(home.BoxTexts(), QStringList());
}

void TestConfigNotebook::soundsPageRefusesAPathTheSettingsCannotHold() {
    Home home;
    QString deep = home.Dir.path();
    // Each name is well within the limit for one file name, but three levels of 90 letters with
    // their slashes add 273 characters, more than the 255 a sound path may have.
    const QStringList levels = {QString(90, QLatin1Char('p')), QString(90, QLatin1Char('q')),
                                QString(90, QLatin1Char('r'))};
    for (const QString &level : levels)
        deep += QLatin1Char('/') + level;
    QVERIFY(WriteAll(deep + "/long.wav", "RIFF"));
    QVERIFY(WriteAll(home.Dir.filePath(QString::fromUtf8("ж.wav")), "RIFF"));
    home.Open();
    home.Book->Tabs()->setCurrentIndex(Page::kSounds);
    QApplication::processEvents();
    auto *files = home.Control<QListWidget>(Page::kSounds, TSoundsPage::kFilesId);
    // Refused as soon as it is clicked, because the letter lies outside Latin-1.
    Click(files, QString::fromUtf8("ж.wav"));
    QCOMPARE(home.BoxTexts(),
             QStringList{"Error: The path of the sound file holds characters the settings file "
                         "cannot store."});
    home.Prompter.Clear();
    // Walks down one level at a time, as the page can be moved only by entering the folders it
    // lists.
    for (const QString &level : levels)
        DoubleClick(files, QLatin1Char('[') + level + QLatin1Char(']'));
    Click(files, "long.wav");
    QCOMPARE(home.BoxTexts(),
             QStringList{"Error: The path of the sound file is longer than 255 characters: " + deep +
                         "/long.wav"});
    home.Prompter.Clear();
    QVERIFY(home.PressOk());
    // Both refused files were clicked for the first event, and neither may be left behind as its
    // sound.
    QCOMPARE(home.IniValue("Sounds", "Sound100"), QString());
}

// Guards against cut-off text: each page is shown in turn, its buttons and labels are measured,
// and a picture is saved for looking at. The pictures go to the directory named by
// RAVLEN_SCREENSHOT_DIR, or to the temporary one.
void TestConfigNotebook::pagesFitTheirText() {
    Home home;
    TConfigNotebook &book = home.Open();
    const QString dir = qEnvironmentVariable("RAVLEN_SCREENSHOT_DIR", QDir::tempPath());
    QApplication::processEvents();
    QTabBar *bar = book.Tabs()->tabBar();
    // With too many tabs for its width the bar would scroll, and the rectangle of a hidden tab
    // would reach outside the bar.
    for (int i = 0; i < book.Tabs()->count(); ++i)
        QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(book.Tabs()->tabText(i)));
    for (int i = 0; i < book.Tabs()->count(); ++i) {
        book.Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget *page = book.Tabs()->currentWidget();
        // Every label, box and button shows its whole text.
        for (QWidget *w : page->findChildren<QWidget *>()) {
            // Hidden controls have no layout to judge, and other widgets, such as lists and edits,
            // may scroll their contents, so only visible buttons and labels are measured.
            if (!w->isVisibleTo(page) || !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)))
                continue;
            const QString what = book.Tabs()->tabText(i) + QLatin1Char(' ') + w->objectName();
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(what));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(what));
            // The position is converted to page coordinates because a control may sit inside a
            // group box, where its own position counts from that box.
            QVERIFY2(page->rect().contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())), qPrintable(what));
        }
        const QImage shot = book.grab().toImage();
        QVERIFY(!shot.isNull());
        shot.save(dir + QStringLiteral("/ravlen-notebook-%1.png").arg(book.Tabs()->tabText(i)));
    }
}

// Creates the QApplication and runs the slots. The moc output is included below because the class
// with Q_OBJECT is defined in this source file and has no header of its own.
QTEST_MAIN(TestConfigNotebook)
#include "tst_config_notebook.moc"
