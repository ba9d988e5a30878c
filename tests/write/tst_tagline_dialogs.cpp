/*
 * Drives the tagline dialogs, the taglines page and the header dialog's tagline list with clicks
 * and keys on a temporary program directory. A modal dialog blocks the test, so a ModalScript is
 * given its steps before the call that opens the dialog; a step names the dialog it expects, and
 * Done tells whether the steps have run. Message boxes go to a ScriptedPrompter, which records
 * them and gives the queued answers. Catalogue and tagline files are real, so they must be
 * prepared before the dialog that reads them is built, and tests can check the disk as well as the
 * widgets.
 */
#include "app/settings.h"
#include "platform/wave_player.h"
#include "res/resource_ui.h"
#include "support/modal_script.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "write/get_string_dialog.h"
#include "write/header_dialog.h"
#include "write/tagline_catalogue.h"
#include "write/tagline_dialogs.h"
#include "write/taglines_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <deque>

namespace {

// Takes the place of the program's sound player while it lives and just notes the file names. Make
// it before the dialog whose sound is wanted, and one at a time: the destructor sets the player to
// null and does not restore an earlier one.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    void Play(const QString &file, int) override { Played.append(file); }
    QStringList Played;
};

TaglineFileRecord Record(const QString &description, const QString &fileName, bool isDefault = false) {
    TaglineFileRecord record;
    record.Description = description;
    record.FileName = fileName;
    record.IsDefault = isDefault;
    return record;
}

// Keeps the order of the rows, so a comparison checks that as well as the texts.
QStringList Items(const QListWidget *list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

// A double click as a user makes it: the first click selects, the second opens.
void DoubleClickRow(QListWidget *list, int row) {
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Clicks the button with this id; 1 is OK in these dialogs. A missing button fails the test, but
// QVERIFY2 returns from Press alone, so the caller runs on.
void Press(QDialog *dialog, int id) {
    auto *button = FindControl<QPushButton>(dialog, id);
    QVERIFY2(button, qPrintable(QString::number(id)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// A program directory with two tagline files; the second is the default.
struct Home {
    // Declared first and so destroyed last, after the members that may refer to its files.
    QTemporaryDir dir;
    AppState state;
    ScriptedPrompter prompts;

    Home() {
        state.ProgramDir = dir.path();
        state.Run.IniFile = dir.filePath("RAVLEN.INI");
        WriteAll(File("first.txt"), "Alpha one\r\nalpha two\r\n");
        // Two of the three lines hold "often", in different case, and the first does not; the
        // search tests build on that.
        WriteAll(File("second.txt"), "Save early\r\npack OFTEN\r\noften saved\r\n");
        WriteCatalogue(
            {Record("First file", File("first.txt")), Record("Second file", File("second.txt"), true)});
    }
    QString File(const QString &name) const { return dir.filePath(name); }
    void WriteCatalogue(const QList<TaglineFileRecord> &records) {
        QVERIFY(WriteTaglineCatalogue(File("TAGDAT.RVL"), records).Ok);
    }
    // Reads the file anew, so it shows what is stored and not what a page holds in memory.
    QList<TaglineFileRecord> Catalogue() const { return ReadTaglineCatalogue(File("TAGDAT.RVL")).Records; }
};

// Types text into the search dialog and presses Enter (or Escape when text is null).
ModalScript::Step SearchFor(const QString &text) {
    // The text is captured by value because the step runs long after SearchFor has returned.
    return [text](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Tagline Search"));
        auto *input = qobject_cast<QInputDialog *>(dialog);
        QVERIFY(input);
        QCOMPARE(input->labelText(), QStringLiteral("Enter text to search for"));
        auto *edit = dialog->findChild<QLineEdit *>();
        QCOMPARE(edit->maxLength(), 30);
        QTest::keyClicks(edit, text);
        // Null and empty differ here: QString() gives Escape, while QString("") gives Enter on an
        // empty field.
        QTest::keyClick(edit, text.isNull() ? Qt::Key_Escape : Qt::Key_Return);
    };
}

} // namespace

// Qt Test feeds a slot from the one of the same name with _data at its end. A test makes its own
// directory, so files changed by one are not seen by the next.
class TestTaglineDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the resources are there when a dialog is
    // built.
    void initTestCase() { InitResources(); }
    void selectShowsDefaultFileAndChoosesLine();
    void selectRefusesOkWithoutTagline();
    void searchKeepsMatchesUnderFoundLine();
    void searchWithNoMatchLeavesOnlyFoundLine();
    void selectFileDialogPlaysSoundAndGivesFileName();
    void selectFileRefusesOkWithoutSelection();
    void escapeCancelsEveryDialog();
    void formatDialogEditsFormatInPcSet();
    void formatDialogReportsMissingCharMap();
    void addDialogCreatesNamedFile();
    void addDialogOffersBlankFileForEmptyName();
    void addDialogRefusesLongFileNameAndTellsWhenNamesRunOut();
    void addDialogBrowseFillsNameAndLastDir();
    void getStringEditsTextInPlace_data();
    void getStringEditsTextInPlace();
    void thiefAppendsStolenTagline();
    void thiefRefusesWhatItCannotSteal_data();
    void thiefRefusesWhatItCannotSteal();
    void pageMakesMissingCatalogueAndShowsSample();
    void pageButtonsNeedASelection_data();
    void pageButtonsNeedASelection();
    void pageEditsCatalogueAndStoresInListOrder();
    void pageSortsAndOpensFiles();
    void pageLeavesUnreadableCatalogueAlone();
    void headerDialogOffersDefaultTaglinesOneAtRandom();
    void headerDialogKeepsDraftTaglineAndHasNoneWithoutDefault();
    void headerDialogPicksTaglineThroughSelectDialog();
};

void TestTaglineDialogs::selectShowsDefaultFileAndChoosesLine() {
    Home home;
    TSelectTaglineDialog select(home.state, nullptr);
    QDialog *dialog = select.Dialog();
    auto *files = FindControl<QListWidget>(dialog, TSelectTaglineDialog::kFilesId);
    auto *lines = FindControl<QListWidget>(dialog, TSelectTaglineDialog::kTaglinesId);
    QCOMPARE(Items(files), (QStringList{"First file", "Second file"}));
    // The default file is selected at the start although it is the second, and its first line is
    // current, so OK would work without a further click.
    QCOMPARE(files->currentRow(), 1);
    QCOMPARE(Items(lines), (QStringList{"Save early", "pack OFTEN", "often saved"}));
    QCOMPARE(lines->currentRow(), 0);
    QVERIFY(lines->font().fixedPitch());

    // Changing the file refills the other list and makes its first line current again.
    files->setCurrentRow(0);
    QCOMPARE(Items(lines), (QStringList{"Alpha one", "alpha two"}));
    QCOMPARE(lines->currentRow(), 0);

    ModalScript script;
    // Exec runs the dialog that was changed above, so the first file is still selected and row 1
    // is "alpha two".
    script.Then("SELECTTAGLINE", [](QDialog *d) {
        auto *list = FindControl<QListWidget>(d, TSelectTaglineDialog::kTaglinesId);
        DoubleClickRow(list, 1);
    });
    QVERIFY(select.Exec());
    QCOMPARE(select.Result(), QStringLiteral("alpha two"));
    QCOMPARE(home.prompts.Boxes().size(), size_t(0));
}

void TestTaglineDialogs::selectRefusesOkWithoutTagline() {
    Home home;
    // Has to happen before the dialog is built. An empty default file leaves no line that could be
    // current.
    WriteAll(home.File("second.txt"), "");
    TSelectTaglineDialog select(home.state, nullptr);
    ModalScript script;
    script.Then("SELECTTAGLINE", [&](QDialog *d) {
        Press(d, 1);
        QVERIFY(d->isVisible());
        QCOMPARE(home.prompts.Boxes().size(), size_t(1));
        QCOMPARE(home.prompts.Boxes()[0].text, QStringLiteral("There is no tagline marked to use!"));
        QCOMPARE(home.prompts.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(home.prompts.Boxes()[0].icon, PromptIcon::Exclamation);
        // Another file's line can then be chosen with OK.
        FindControl<QListWidget>(d, TSelectTaglineDialog::kFilesId)->setCurrentRow(0);
        // Choosing the file was enough: its first line became current, and OK takes that one.
        Press(d, 1);
    });
    QVERIFY(select.Exec());
    QCOMPARE(select.Result(), QStringLiteral("Alpha one"));
}

void TestTaglineDialogs::searchKeepsMatchesUnderFoundLine() {
    Home home;
    TSelectTaglineDialog select(home.state, nullptr);
    QDialog *dialog = select.Dialog();
    auto *lines = FindControl<QListWidget>(dialog, TSelectTaglineDialog::kTaglinesId);
    // This dialog is not run with Exec, so the test shows it itself. Just the search dialog it
    // opens is modal and needs a script.
    dialog->show();
    {
        ModalScript script;
        script.Then("TaglineSearch", SearchFor("often"));
        Press(dialog, TSelectTaglineDialog::kSearchId);
        QVERIFY(script.Done());
    }
    // Case is ignored, so "pack OFTEN" counts. The matches keep their order below the line with
    // the count.
    QCOMPARE(Items(lines), (QStringList{"----------------------- 2 items found -----------------------",
                                        "pack OFTEN", "often saved"}));
    // The found line is not searched again.
    {
        ModalScript script;
        script.Then("TaglineSearch", SearchFor("found"));
        Press(dialog, TSelectTaglineDialog::kSearchId);
        QVERIFY(script.Done());
    }
    QCOMPARE(Items(lines), (QStringList{"----------------------- 0 items found -----------------------"}));
    // Escape and an empty text leave the list alone.
    for (const QString &text : {QString(), QString("")}) {
        ModalScript script;
        script.Then("TaglineSearch", SearchFor(text));
        Press(dialog, TSelectTaglineDialog::kSearchId);
        QVERIFY(script.Done());
        // That one row is the count line of the search before. A cancelled or empty search does
        // not bring the file's lines back.
        QCOMPARE(lines->count(), 1);
    }
}

void TestTaglineDialogs::searchWithNoMatchLeavesOnlyFoundLine() {
    Home home;
    TSelectTaglineDialog select(home.state, nullptr);
    auto *lines = FindControl<QListWidget>(select.Dialog(), TSelectTaglineDialog::kTaglinesId);
    ModalScript script;
    // The click on Search does not return until the search dialog has closed. The second step
    // therefore runs while the first still waits, and the third finds the outer dialog in front
    // again.
    script.Then("SELECTTAGLINE", [](QDialog *d) { Press(d, TSelectTaglineDialog::kSearchId); });
    script.Then("TaglineSearch", SearchFor("zebra"));
    script.Then("SELECTTAGLINE", [&](QDialog *d) {
        QCOMPARE(Items(lines),
                 (QStringList{"----------------------- 0 items found -----------------------"}));
        // The found line cannot be chosen, by a click or by making it current.
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                          lines->visualItemRect(lines->item(0)).center());
        lines->setCurrentRow(0);
        // Row 0 was just made current, yet OK must answer with the box. Otherwise the count line
        // would be returned as a tagline.
        Press(d, 1);
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!select.Exec());
    QVERIFY(script.Done());
    QCOMPARE(home.prompts.Boxes().size(), size_t(1));
    QCOMPARE(home.prompts.Boxes()[0].text, QStringLiteral("There is no tagline marked to use!"));
}

void TestTaglineDialogs::selectFileDialogPlaysSoundAndGivesFileName() {
    Home home;
    RecordingPlayer player;
    home.state.Cfg.UseSound = true;
    // Written before the dialog is built. With UseSound on, entry 210 of this section is the sound
    // the dialog plays, and it has been played once by the time the step runs.
    WriteAll(home.state.Run.IniFile, "[Sounds]\r\nSound210=/snd/steal.wav\r\n");
    TSelectTaglineFileDialog files(home.state, nullptr);
    ModalScript script;
    script.Then("SelectTaglineFile", [&](QDialog *d) {
        QCOMPARE(player.Played, QStringList{"/snd/steal.wav"});
        auto *list = FindControl<QListWidget>(d, TSelectTaglineFileDialog::kFilesId);
        QCOMPARE(Items(list), (QStringList{"First file", "Second file"}));
        // This dialog starts on the first row, although the second file is the default;
        // TSelectTaglineDialog starts on the default.
        QCOMPARE(list->currentRow(), 0);
        DoubleClickRow(list, 1);
    });
    QVERIFY(files.Exec());
    // The result is the record's file name with its path, while the list shows descriptions.
    QCOMPARE(files.Result(), home.File("second.txt"));
}

void TestTaglineDialogs::selectFileRefusesOkWithoutSelection() {
    Home home;
    // Leaves a catalogue of 0 bytes, since the file has nothing besides its records. That is not
    // the same as a missing one, and with no row to select OK has to be refused.
    home.WriteCatalogue({});
    TSelectTaglineFileDialog files(home.state, nullptr);
    ModalScript script;
    script.Then("SelectTaglineFile", [&](QDialog *d) {
        Press(d, 1);
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!files.Exec());
    QCOMPARE(home.prompts.Boxes().size(), size_t(1));
    QCOMPARE(home.prompts.Boxes()[0].text, QStringLiteral("There is noting selected!"));
    QCOMPARE(home.prompts.Boxes()[0].caption, QStringLiteral("Error"));
    // An empty catalogue is read as it is, not made again.
    QCOMPARE(QFileInfo(home.File("TAGDAT.RVL")).size(), 0);
}

void TestTaglineDialogs::escapeCancelsEveryDialog() {
    Home home;
    const QString formatBefore = home.state.Data.TaglineFormat;
    TaglineFileRecord record = Record("kept", home.File("first.txt"));
    // The add dialog holds record by reference, so this copy shows whether typed text got through
    // in spite of Escape.
    const TaglineFileRecord recordBefore = record;
    TSelectTaglineDialog select(home.state, nullptr);
    TSelectTaglineFileDialog files(home.state, nullptr);
    TTaglineConfigDialog format(home.state, nullptr);
    TAddTaglineDialog add(home.state, record, nullptr);
    const QList<std::pair<QString, std::function<bool()>>> dialogs{
        {"SELECTTAGLINE", [&] { return select.Exec(); }},
        {"SelectTaglineFile", [&] { return files.Exec(); }},
        {"TaglineConfig", [&] { return format.Exec(); }},
        {"OPT_ADDTAGLINE", [&] { return add.Exec(); }},
        {"GetString",
         [&] {
             QString text = "unchanged";
             const bool ok = TGetStringDialog::Run(nullptr, text);
             // True for a changed text as well as for OK, so the single false expected below
             // covers both.
             return ok || text != "unchanged";
         }},
    };
    for (const auto &[name, exec] : dialogs) {
        ModalScript script;
        script.Then(name, [](QDialog *d) {
            // Types something first, so that there is a change for Escape to throw away.
            if (auto *edit = d->findChild<QLineEdit *>())
                QTest::keyClicks(edit, "typed");
            if (auto *plain = d->findChild<QPlainTextEdit *>())
                QTest::keyClicks(plain, "typed");
            // The key goes to the widget with the focus, as from a keyboard, so a field that kept
            // Escape for itself would show up here.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
        });
        QVERIFY2(!exec(), qPrintable(name));
        QVERIFY2(script.Done(), qPrintable(name));
    }
    QCOMPARE(home.state.Data.TaglineFormat, formatBefore);
    QCOMPARE(record, recordBefore);
    QCOMPARE(home.prompts.Boxes().size(), size_t(0));
}

void TestTaglineDialogs::formatDialogEditsFormatInPcSet() {
    Home home;
    // The format is kept as PC set codes, one in a character. 0xFE is the code shown as ■ in the
    // dialog, not the letter with that Unicode value.
    home.state.Data.TaglineFormat =
        QChar(0xFE) + QStringLiteral(" Ravlen %v ") + QChar(0xFE) + QStringLiteral("%t");
    TTaglineConfigDialog format(home.state, nullptr);
    ModalScript script;
    script.Then("TaglineConfig", [](QDialog *d) {
        auto *edit = FindControl<QPlainTextEdit>(d, TTaglineConfigDialog::kFormatId);
        QCOMPARE(edit->toPlainText(), QStringLiteral("■ Ravlen %v ■%t"));
        QVERIFY(edit->font().fixedPitch());
        edit->setPlainText(QStringLiteral("-- é ■\n%t"));
        Press(d, 1);
    });
    QVERIFY(format.Exec());
    // The way back into the PC set: é becomes 0x82, ■ becomes 0xFE, and the editor's single line
    // feed becomes CR LF.
    QCOMPARE(home.state.Data.TaglineFormat, QString::fromLatin1("-- \x82 \xFE\r\n%t"));

    // A format longer than its field is refused and the dialog stays.
    TTaglineConfigDialog tooLong(home.state, nullptr);
    ModalScript again;
    again.Then("TaglineConfig", [&](QDialog *d) {
        // 256 characters do not fit. The dialog then ends by Escape, so the format stored by the
        // first dialog must still be there.
        FindControl<QPlainTextEdit>(d, TTaglineConfigDialog::kFormatId)->setPlainText(QString(256, 'x'));
        Press(d, 1);
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!tooLong.Exec());
    QCOMPARE(home.state.Data.TaglineFormat, QString::fromLatin1("-- \x82 \xFE\r\n%t"));
    QCOMPARE(home.prompts.Boxes().size(), size_t(1));
}

void TestTaglineDialogs::formatDialogReportsMissingCharMap() {
    Home home;
    TTaglineConfigDialog format(home.state, nullptr);
    // Nothing of this name is in the fresh directory, so the start fails and no real character map
    // opens.
    format.CharMapProgram = home.File("no such program");
    format.Dialog()->show();
    Press(format.Dialog(), TTaglineConfigDialog::kCharMapId);
    QCOMPARE(home.prompts.Boxes().size(), size_t(1));
    QCOMPARE(home.prompts.Boxes()[0].caption, QStringLiteral("Error"));
    QVERIFY(home.prompts.Boxes()[0].text.startsWith("There was an error running CHARMAP.EXE."));
    QCOMPARE(home.prompts.Boxes()[0].icon, PromptIcon::Information);
}

void TestTaglineDialogs::addDialogCreatesNamedFile() {
    Home home;
    TaglineFileRecord record;
    // The dialog edits description and file name; these bytes have to come through OK unchanged,
    // or storing the record would lose them.
    record.Reserved = QByteArray("reserved", 8);
    TAddTaglineDialog add(home.state, record, nullptr);
    ModalScript script;
    script.Then("OPT_ADDTAGLINE", [&](QDialog *d) {
        QTest::keyClicks(FindControl<QLineEdit>(d, TAddTaglineDialog::kDescriptionId), "New sayings");
        QTest::keyClicks(FindControl<QLineEdit>(d, TAddTaglineDialog::kFileNameId), home.File("new.txt"));
        Press(d, 1);
    });
    QVERIFY(add.Exec());
    QCOMPARE(record.Description, QStringLiteral("New sayings"));
    QCOMPARE(record.FileName, home.File("new.txt"));
    QCOMPARE(record.Reserved, QByteArray("reserved", 8));
    // OK created the file because it was not there yet, and left it empty.
    QVERIFY(QFileInfo(home.File("new.txt")).isFile());
    QCOMPARE(QFileInfo(home.File("new.txt")).size(), 0);
}

void TestTaglineDialogs::addDialogOffersBlankFileForEmptyName() {
    Home home;
    TaglineFileRecord record;
    TAddTaglineDialog add(home.state, record, nullptr);
    // Answers are used in the order queued: No for the first OK, Yes for the second.
    home.prompts.Queue(PromptAnswer::No);
    home.prompts.Queue(PromptAnswer::Yes);
    ModalScript script;
    script.Then("OPT_ADDTAGLINE", [&](QDialog *d) {
        QTest::keyClicks(FindControl<QLineEdit>(d, TAddTaglineDialog::kDescriptionId), "Blank");
        Press(d, 1); // No: the dialog stays
        QVERIFY(d->isVisible());
        Press(d, 1);
    });
    QVERIFY(add.Exec());
    QCOMPARE(home.prompts.Boxes().size(), size_t(2));
    QCOMPARE(home.prompts.Boxes()[0].text,
             QStringLiteral(
                 "You have not specified a tagline file, would you like me to create a blank one for you?"));
    QCOMPARE(home.prompts.Boxes()[0].caption, QStringLiteral("Error"));
    QCOMPARE(home.prompts.Boxes()[0].buttons, PromptButtons::YesNo);
    QCOMPARE(home.prompts.Boxes()[0].icon, PromptIcon::Exclamation);
    // The blank file goes into the program directory as TAGn.RVL, n having one to four digits, and
    // the record gets its full path.
    QCOMPARE(QFileInfo(record.FileName).absolutePath(), home.dir.path());
    QVERIFY(
        QRegularExpression("^TAG[0-9]{1,4}\\.RVL$").match(QFileInfo(record.FileName).fileName()).hasMatch());
    QVERIFY(QFileInfo(record.FileName).isFile());
}

void TestTaglineDialogs::addDialogRefusesLongFileNameAndTellsWhenNamesRunOut() {
    Home home;
    // Takes all 10,000 names from TAG0.RVL to TAG9999.RVL, so the dialog finds none free for a
    // blank file.
    for (int n = 0; n < 10000; ++n) {
        QFile file(home.File(QStringLiteral("TAG%1.RVL").arg(n)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TaglineFileRecord record;
    const TaglineFileRecord before = record;
    TAddTaglineDialog add(home.state, record, nullptr);
    home.prompts.Queue(PromptAnswer::Yes);
    // 5 + 250 = 255 characters, but é takes two bytes in UTF-8, which makes 505. The limit is on
    // bytes, so a count of characters would let this name pass.
    const QString longName = QStringLiteral("/tmp/") + QString(250, QChar(u'é'));
    ModalScript script;
    script.Then("OPT_ADDTAGLINE", [&](QDialog *d) {
        auto *name = FindControl<QLineEdit>(d, TAddTaglineDialog::kFileNameId);
        Press(d, 1); // empty name, Yes: but every name is taken
        QVERIFY(d->isVisible());
        name->setText(longName);
        Press(d, 1);
        QVERIFY(d->isVisible());
        // The refused name stays in the field, where the user can correct it.
        QCOMPARE(name->text(), longName);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!add.Exec());
    QCOMPARE(record, before);
    // In order: the offer of a blank file, the message that no name is free and the refusal of the
    // long name.
    QCOMPARE(home.prompts.Boxes().size(), size_t(3));
    QVERIFY(home.prompts.Boxes()[1].text.contains("TAG9999.RVL"));
    QVERIFY(home.prompts.Boxes()[2].text.contains("255 bytes"));
    QVERIFY(!QFileInfo::exists(longName));
}

void TestTaglineDialogs::addDialogBrowseFillsNameAndLastDir() {
    Home home;
    home.state.Cfg.LastDir = home.dir.path();
    TaglineFileRecord record = Record("First file", home.File("first.txt"));
    TAddTaglineDialog add(home.state, record, nullptr);
    QString startedIn;
    QDir(home.dir.path()).mkdir("sub");
    WriteAll(home.File("sub/picked.txt"), "x\r\n");
    // Replaces the file choice, so no file dialog opens. It is handed the folder to start in,
    // which must be Cfg.LastDir.
    add.ChooseFile = [&](QWidget *, const QString &start) {
        startedIn = start;
        return home.File("sub/picked.txt");
    };
    ModalScript script;
    script.Then("OPT_ADDTAGLINE", [&](QDialog *d) {
        QCOMPARE(FindControl<QLineEdit>(d, TAddTaglineDialog::kDescriptionId)->text(),
                 QStringLiteral("First file"));
        Press(d, TAddTaglineDialog::kBrowseId);
        QCOMPARE(FindControl<QLineEdit>(d, TAddTaglineDialog::kFileNameId)->text(),
                 home.File("sub/picked.txt"));
        Press(d, 1);
    });
    QVERIFY(add.Exec());
    QCOMPARE(startedIn, home.dir.path());
    // Choosing a file moves LastDir to that file's folder, written with the platform's separators.
    QCOMPARE(home.state.Cfg.LastDir, QDir::toNativeSeparators(home.File("sub")));
    QCOMPARE(record.FileName, home.File("sub/picked.txt"));
    // OK creates a missing file but must leave the contents of an existing one alone.
    QCOMPARE(ReadAll(home.File("sub/picked.txt")), QByteArray("x\r\n"));
}

void TestTaglineDialogs::getStringEditsTextInPlace_data() {
    QTest::addColumn<int>("limit"); // -1: none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // The limit is 253, so of 300 characters the first 253 stay.
    QTest::newRow("thief's limit cuts")
        << TGetStringDialog::kTextMax << QString(300, 'y') << QString(253, 'y');
    QTest::newRow("no limit keeps a long line") << -1 << QString(300, 'y') << QString(300, 'y');
    // CR LF counts as one break and gives one blank, as do a single LF and a single CR.
    QTest::newRow("line breaks become blanks") << -1 << QString("a\r\nb\nc\rd") << QString("a b c d");
}

void TestTaglineDialogs::getStringEditsTextInPlace() {
    QFETCH(int, limit);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    ModalScript script;
    script.Then("GetString", [&](QDialog *d) {
        auto *edit = FindControl<QLineEdit>(d, TGetStringDialog::kEditId);
        QCOMPARE(edit->text(), QStringLiteral("start"));
        if (limit >= 0)
            QCOMPARE(edit->maxLength(), limit);
        else
            QVERIFY(edit->maxLength() > 300);
        // The text is set and not typed, because line breaks could not be entered by key clicks:
        // Return would close the dialog.
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString text = "start";
    // -1 becomes an empty optional, which leaves the field a maximum length above 300.
    QVERIFY(TGetStringDialog::Run(nullptr, text, limit >= 0 ? std::optional<int>(limit) : std::nullopt));
    QCOMPARE(text, expected);
}

void TestTaglineDialogs::thiefAppendsStolenTagline() {
    Home home;
    TaglineThiefSource source;
    // What follows the second ■ is offered for editing, without the blanks at its end but with the
    // one at its start.
    source.Lines = {"Hello", "---", QStringLiteral("■ Ravlen 1.42 ■ Borrowed wisdom  "), ""};
    ModalScript script;
    script.Then("GetString", [](QDialog *d) {
        auto *edit = FindControl<QLineEdit>(d, TGetStringDialog::kEditId);
        QCOMPARE(edit->text(), QStringLiteral(" Borrowed wisdom"));
        // Moves the cursor behind the text and drops a selection, so the insert adds to the text
        // and does not replace it.
        edit->end(false);
        edit->insert(" é ");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    script.Then("SelectTaglineFile", [](QDialog *d) {
        FindControl<QListWidget>(d, TSelectTaglineFileDialog::kFilesId)->setCurrentRow(1);
        Press(d, 1);
    });
    QVERIFY(StealTaglineInteractively(home.state, nullptr, source));
    // The blanks at both ends are cut before the line is appended. The é goes into the file as
    // UTF-8, C3 A9, not in the PC set that the tagline format uses.
    QCOMPARE(ReadAll(home.File("second.txt")),
             QByteArray("Save early\r\npack OFTEN\r\noften saved\r\nBorrowed wisdom \xC3\xA9\r\n"));

    // A selection within one line is stolen as it is; cancelling the file choice adds nothing.
    TaglineThiefSource selected;
    selected.HasSelection = true;
    selected.SelectedText = "picked text";
    ModalScript cancel;
    cancel.Then("GetString", [](QDialog *d) {
        QCOMPARE(FindControl<QLineEdit>(d, TGetStringDialog::kEditId)->text(), QStringLiteral("picked text"));
        Press(d, 1);
    });
    cancel.Then("SelectTaglineFile", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    QVERIFY(!StealTaglineInteractively(home.state, nullptr, selected));
    QVERIFY(cancel.Done());
    // The file choice starts on the first row, so this is the file that would have got the line.
    QCOMPARE(ReadAll(home.File("first.txt")), QByteArray("Alpha one\r\nalpha two\r\n"));
    QCOMPARE(home.prompts.Boxes().size(), size_t(0));
}

void TestTaglineDialogs::thiefRefusesWhatItCannotSteal_data() {
    QTest::addColumn<bool>("hasSelection");
    QTest::addColumn<bool>("spans");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    // The selection decides: the error is about its two lines, although the message also holds a
    // line with two star marks.
    QTest::newRow("selection over two lines")
        << true << true << QStringList{"---", "* a * b"} << "Error"
        << "Text to steal can't span multiple lines" << int(PromptIcon::Exclamation);
    QTest::newRow("no tagline line")
        << false << false << QStringList{"Just text", "---", "signed"} << "Tagline Thief"
        << "I can't steal this tagline - highlight the text you want to steal, and "
           "try again"
        << int(PromptIcon::Information);
}

void TestTaglineDialogs::thiefRefusesWhatItCannotSteal() {
    QFETCH(bool, hasSelection);
    QFETCH(bool, spans);
    QFETCH(QStringList, lines);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, icon);
    Home home;
    const QByteArray before = ReadAll(home.File("first.txt")) + ReadAll(home.File("second.txt"));
    // Both rows get "x" as selected text. In the second there is no selection, so it must be
    // ignored and the lines searched.
    TaglineThiefSource source{hasSelection, spans, "x", lines};
    // No script is set up, because the refusal has to come before the edit dialog opens.
    QVERIFY(!StealTaglineInteractively(home.state, nullptr, source));
    QCOMPARE(home.prompts.Boxes().size(), size_t(1));
    QCOMPARE(home.prompts.Boxes()[0].caption, caption);
    QCOMPARE(home.prompts.Boxes()[0].text, text);
    QCOMPARE(int(home.prompts.Boxes()[0].icon), icon);
    QCOMPARE(ReadAll(home.File("first.txt")) + ReadAll(home.File("second.txt")), before);
}

void TestTaglineDialogs::pageMakesMissingCatalogueAndShowsSample() {
    // Home is not used here: it writes a catalogue, and this test needs a directory without one.
    QTemporaryDir dir;
    AppState state;
    state.ProgramDir = dir.path();
    state.Data.TaglineFormat = QStringLiteral("--\r\n") + QChar(0xFE) + QStringLiteral(" Ravlen %v ") +
                               QChar(0xFE) + QStringLiteral("%t");
    // Made before the page, which can show a box while it is being built, as it does for a
    // catalogue it cannot read.
    ScriptedPrompter prompts;
    TTaglinesPage page(state);
    auto *files = FindControl<QListWidget>(page.Template(), TTaglinesPage::kFilesId);
    QCOMPARE(Items(files), QStringList{"Ravlen default tagline file"});
    QCOMPARE(FindControl<QLabel>(page.Template(), TTaglinesPage::kDefaultId)->text(),
             QStringLiteral("Ravlen default tagline file"));
    auto *sample = FindControl<QLabel>(page.Template(), TTaglinesPage::kSampleId);
    // The sample fills the format with a fixed tagline. CR LF is shown as one line feed, 0xFE as ■
    // and %v as 1.42.
    QCOMPARE(sample->text(), QStringLiteral("--\n■ Ravlen 1.42 ■Ravlen - the premier Windows QWK reader."));
    QVERIFY(sample->font().fixedPitch());
    // Escape is the notebook's; the page stays filled.
    page.show();
    // The page's template is a dialog, and Escape would normally close it and leave the notebook
    // page blank.
    QTest::keyClick(files, Qt::Key_Escape);
    QVERIFY(page.Template()->isVisible());
    // Building the page wrote the catalogue and the tagline file; Store has not been called.
    QCOMPARE(
        ReadTaglineCatalogue(dir.filePath("TAGDAT.RVL")).Records,
        QList<TaglineFileRecord>{Record("Ravlen default tagline file", dir.filePath("TAGLINES.RVL"), true)});
    QVERIFY(QFileInfo(dir.filePath("TAGLINES.RVL")).size() > 0);
    QCOMPARE(prompts.Boxes().size(), size_t(0));
}

void TestTaglineDialogs::pageButtonsNeedASelection_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    // The page starts without a selected row, unlike the dialog for choosing a file, so these
    // buttons have nothing to work on and must say so.
    QTest::newRow("edit") << TTaglinesPage::kEditId << "There is nothing marked to edit!";
    QTest::newRow("delete") << TTaglinesPage::kDeleteId << "There is nothing marked to delete!";
    QTest::newRow("make default") << TTaglinesPage::kMakeDefaultId << "There is nothing marked!";
    QTest::newRow("edit the file") << TTaglinesPage::kEditFileId << "There is nothing marked to edit!";
    QTest::newRow("sort") << TTaglinesPage::kSortId << "There is nothing marked to sort!";
}

void TestTaglineDialogs::pageButtonsNeedASelection() {
    QFETCH(int, id);
    QFETCH(QString, text);
    Home home;
    const QByteArray before = ReadAll(home.File("TAGDAT.RVL"));
    TTaglinesPage page(home.state);
    QList<QUrl> opened;
    // Notes the address instead of starting a program, and reports success.
    page.OpenUrl = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    page.show();
    Press(qobject_cast<QDialog *>(page.Template()), id);
    QCOMPARE(home.prompts.Boxes().size(), size_t(1));
    QCOMPARE(home.prompts.Boxes()[0].text, text);
    QCOMPARE(home.prompts.Boxes()[0].caption, QStringLiteral("Error"));
    QCOMPARE(home.prompts.Boxes()[0].icon, PromptIcon::Exclamation);
    QVERIFY(opened.isEmpty());
    // Compares the page's list in memory with the stored one; the next check covers the bytes of
    // the file.
    QCOMPARE(page.Records(), home.Catalogue());
    QCOMPARE(ReadAll(home.File("TAGDAT.RVL")), before);
}

void TestTaglineDialogs::pageEditsCatalogueAndStoresInListOrder() {
    Home home;
    WriteAll(home.File("third.txt"), "");
    TTaglinesPage page(home.state);
    // Press and FindControl work on the dialog that holds the page's controls, not on the page.
    auto *template_ = qobject_cast<QDialog *>(page.Template());
    auto *files = FindControl<QListWidget>(template_, TTaglinesPage::kFilesId);
    auto *defaultLabel = FindControl<QLabel>(template_, TTaglinesPage::kDefaultId);
    page.show();
    QCOMPARE(defaultLabel->text(), QStringLiteral("Second file"));

    // Add, through the real entry dialog.
    {
        ModalScript script;
        script.Then("OPT_ADDTAGLINE", [&](QDialog *d) {
            QVERIFY(FindControl<QLineEdit>(d, TAddTaglineDialog::kDescriptionId)->text().isEmpty());
            QTest::keyClicks(FindControl<QLineEdit>(d, TAddTaglineDialog::kDescriptionId), "Third file");
            QTest::keyClicks(FindControl<QLineEdit>(d, TAddTaglineDialog::kFileNameId),
                             home.File("third.txt"));
            Press(d, 1);
        });
        Press(template_, TTaglinesPage::kAddId);
        QVERIFY(script.Done());
    }
    // A new record goes to the end of the list.
    QCOMPARE(Items(files), (QStringList{"First file", "Second file", "Third file"}));

    // Edit the default: its item and label follow.
    files->setCurrentRow(1);
    {
        ModalScript script;
        script.Then("OPT_ADDTAGLINE", [&](QDialog *d) {
            auto *description = FindControl<QLineEdit>(d, TAddTaglineDialog::kDescriptionId);
            QCOMPARE(description->text(), QStringLiteral("Second file"));
            description->setText("Renamed");
            Press(d, 1);
        });
        Press(template_, TTaglinesPage::kEditId);
        QVERIFY(script.Done());
    }
    QCOMPARE(Items(files), (QStringList{"First file", "Renamed", "Third file"}));
    QCOMPARE(files->currentRow(), 1);
    QCOMPARE(defaultLabel->text(), QStringLiteral("Renamed"));

    // Make the third the default.
    files->setCurrentRow(2);
    Press(template_, TTaglinesPage::kMakeDefaultId);
    QCOMPARE(defaultLabel->text(), QStringLiteral("Third file"));

    // Delete the first: No keeps it, Yes removes it.
    files->setCurrentRow(0);
    // Queued before the click, because the question is asked and answered inside it.
    home.prompts.Queue(PromptAnswer::No);
    Press(template_, TTaglinesPage::kDeleteId);
    QCOMPARE(files->count(), 3);
    home.prompts.Queue(PromptAnswer::Yes);
    Press(template_, TTaglinesPage::kDeleteId);
    QCOMPARE(Items(files), (QStringList{"Renamed", "Third file"}));
    QCOMPARE(home.prompts.Boxes()[0].caption, QStringLiteral("Remove"));
    QCOMPARE(home.prompts.Boxes()[0].text,
             QStringLiteral("Are you sure you want to delete the following description? \r\n\r\nFirst file"));
    QCOMPARE(home.prompts.Boxes()[0].buttons, PromptButtons::YesNo);
    QCOMPARE(home.prompts.Boxes()[0].icon, PromptIcon::Question);

    // Nothing is written before the notebook is accepted.
    QCOMPARE(home.Catalogue().size(), 2);
    QVERIFY(page.Store().Ok);
    // The default mark has moved: "Renamed" was the default at the start and lost it when the
    // third file got it.
    const QList<TaglineFileRecord> expected{Record("Renamed", home.File("second.txt")),
                                            Record("Third file", home.File("third.txt"), true)};
    QCOMPARE(home.Catalogue(), expected);
    // Both boxes are the delete questions, so neither the other changes nor Store brought up a
    // message.
    QCOMPARE(home.prompts.Boxes().size(), size_t(2));
}

void TestTaglineDialogs::pageSortsAndOpensFiles() {
    Home home;
    WriteAll(home.File("second.txt"), "b\r\nA\r\na\r\nc\r\n");
    // Adds a record whose file does not exist, for the sort that has to fail below.
    home.WriteCatalogue(home.Catalogue() << Record("Gone", home.File("gone.txt")));
    TTaglinesPage page(home.state);
    auto *template_ = qobject_cast<QDialog *>(page.Template());
    auto *files = FindControl<QListWidget>(template_, TTaglinesPage::kFilesId);
    QList<QUrl> opened;
    page.OpenUrl = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    page.show();
    files->setCurrentRow(1);
    Press(template_, TTaglinesPage::kSortId);
    // Case is ignored both in the order and in finding repeats: "a" is dropped as a repeat of "A",
    // which came first. The file is rewritten at once, without waiting for Store.
    QCOMPARE(ReadAll(home.File("second.txt")), QByteArray("A\r\nb\r\nc\r\n"));
    Press(template_, TTaglinesPage::kEditFileId);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(home.File("second.txt"))});
    QCOMPARE(home.prompts.Boxes().size(), size_t(0));

    files->setCurrentRow(2);
    Press(template_, TTaglinesPage::kSortId);
    QCOMPARE(home.prompts.Boxes().size(), size_t(1));
    QCOMPARE(home.prompts.Boxes()[0].text, QStringLiteral("Error opening tagline file!"));
    // A failed sort must not leave a new empty file under the missing name.
    QVERIFY(!QFileInfo::exists(home.File("gone.txt")));

    // The format dialog's change shows in the sample at once.
    auto *sample = FindControl<QLabel>(template_, TTaglinesPage::kSampleId);
    ModalScript script;
    script.Then("TaglineConfig", [](QDialog *d) {
        FindControl<QPlainTextEdit>(d, TTaglineConfigDialog::kFormatId)->setPlainText("<%t> %v");
        Press(d, 1);
    });
    Press(template_, TTaglinesPage::kFormatId);
    QVERIFY(script.Done());
    // %t comes before %v in this format, so the macros are filled by name and not by a fixed
    // order.
    QCOMPARE(sample->text(), QStringLiteral("<Ravlen - the premier Windows QWK reader.> 1.42"));
}

void TestTaglineDialogs::pageLeavesUnreadableCatalogueAlone() {
    QTemporaryDir dir;
    AppState state;
    state.ProgramDir = dir.path();
    // A directory in the catalogue's place is there but cannot be read as a file. The page must
    // tell this from a missing catalogue, for which it would make a new one.
    QVERIFY(QDir(dir.path()).mkdir("TAGDAT.RVL"));
    ScriptedPrompter prompts;
    TTaglinesPage page(state);
    QCOMPARE(prompts.Boxes().size(), size_t(1));
    QVERIFY(prompts.Boxes()[0].text.contains("TAGDAT.RVL"));
    QCOMPARE(prompts.Boxes()[0].caption, QStringLiteral("Error"));
    QVERIFY(FindControl<QListWidget>(page.Template(), TTaglinesPage::kFilesId)->count() == 0);
    // The page's list is empty just because reading failed. Store has to refuse, since writing
    // that list would replace records the page has not seen.
    const TaglineWriteResult stored = page.Store();
    QVERIFY(!stored.Ok);
    QVERIFY(stored.Error.contains("TAGDAT.RVL"));
    QVERIFY(QFileInfo(dir.filePath("TAGDAT.RVL")).isDir());
}

void TestTaglineDialogs::headerDialogOffersDefaultTaglinesOneAtRandom() {
    Home home;
    QSet<QString> picked;
    for (int i = 0; i < 30; ++i) {
        // The line is picked while the dialog is being built, so a round needs a new dialog. The
        // draft is new too, because a tagline already in it would be kept.
        ReplyDraft draft;
        THeaderDialog header(nullptr, home.state, nullptr, draft, THeaderDialog::Template::Reply);
        auto *taglines = FindControl<QComboBox>(header.Window(), THeaderDialog::kTaglineId);
        QVERIFY(taglines);
        QCOMPARE(taglines->count(), 3);
        QCOMPARE(taglines->itemText(0), QStringLiteral("Save early"));
        QCOMPARE(taglines->itemText(2), QStringLiteral("often saved"));
        QVERIFY(taglines->currentIndex() >= 0);
        picked.insert(taglines->currentText());
    }
    // Thirty draws from three lines that always gave the same one would not be random.
    QVERIFY(picked.size() > 1);
    // subtract changes picked itself, which is why the size is checked first.
    QVERIFY(picked.subtract({"Save early", "pack OFTEN", "often saved"}).isEmpty());
}

void TestTaglineDialogs::headerDialogKeepsDraftTaglineAndHasNoneWithoutDefault() {
    Home home;
    ReplyDraft draft;
    // The draft keeps its tagline in the PC set, so 0x82 shows as é. The text is not among the
    // default file's three lines and makes the fourth entry.
    draft.Tagline = "Mine \x82";
    {
        THeaderDialog header(nullptr, home.state, nullptr, draft, THeaderDialog::Template::Reply);
        auto *taglines = FindControl<QComboBox>(header.Window(), THeaderDialog::kTaglineId);
        QCOMPARE(taglines->currentText(), QStringLiteral("Mine é"));
        QCOMPARE(taglines->count(), 4);
    }
    // No record is the default now, so there is no file to offer lines from: the list and the text
    // stay empty.
    home.WriteCatalogue(
        {Record("First file", home.File("first.txt")), Record("Second file", home.File("second.txt"))});
    ReplyDraft fresh;
    THeaderDialog header(nullptr, home.state, nullptr, fresh, THeaderDialog::Template::Reply);
    auto *taglines = FindControl<QComboBox>(header.Window(), THeaderDialog::kTaglineId);
    QCOMPARE(taglines->count(), 0);
    QVERIFY(taglines->currentText().isEmpty());
}

void TestTaglineDialogs::headerDialogPicksTaglineThroughSelectDialog() {
    Home home;
    ReplyDraft draft;
    THeaderDialog header(nullptr, home.state, nullptr, draft, THeaderDialog::Template::Reply);
    auto *taglines = FindControl<QComboBox>(header.Window(), THeaderDialog::kTaglineId);
    header.Window()->show();
    ModalScript script;
    script.Then("SELECTTAGLINE", [](QDialog *d) {
        FindControl<QListWidget>(d, TSelectTaglineDialog::kFilesId)->setCurrentRow(0);
        FindControl<QListWidget>(d, TSelectTaglineDialog::kTaglinesId)->setCurrentRow(1);
        Press(d, 1);
    });
    Press(header.Window(), THeaderDialog::kSelectTaglineId);
    QVERIFY(script.Done());
    // This line is from the first file, not the default one, so the dialog has to show a tagline
    // that was not among the three it offered.
    QCOMPARE(taglines->currentText(), QStringLiteral("alpha two"));
    // Cancelling the choice leaves the tagline as it is.
    ModalScript cancel;
    cancel.Then("SELECTTAGLINE", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    Press(header.Window(), THeaderDialog::kSelectTaglineId);
    QVERIFY(cancel.Done());
    QCOMPARE(taglines->currentText(), QStringLiteral("alpha two"));
    QCOMPARE(home.prompts.Boxes().size(), size_t(0));
}

// Makes a QApplication, which the widgets need. The .moc include must follow the class, because
// Q_OBJECT is used in a source file.
QTEST_MAIN(TestTaglineDialogs)
#include "tst_tagline_dialogs.moc"
