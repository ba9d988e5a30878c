// The user text windows on real files and real widgets, and the reply editor inserting one.
#include "app/settings.h"
#include "packet/conf_table.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "platform/wave_player.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/fake_frame_services.h"
#include "support/modal_script.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "write/editor_control.h"
#include "write/pick_list_dialog.h"
#include "write/user_text_dialogs.h"
#include "write/write_window.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kRecord = UserTextRecord::kSize;

// Builds a stored record by hand: the Active byte, then name and text at their offsets, with NUL
// behind them. The texts must fit their fields, 49 and 2,499 bytes with room for a NUL, or they
// run into what follows.
QByteArray RecordBytes(quint8 active, const QByteArray &name, const QByteArray &text) {
    QByteArray bytes(kRecord, '\0');
    bytes[0] = char(active);
    bytes.replace(UserTextRecord::kNameOffset, name.size(), name);
    bytes.replace(UserTextRecord::kTextOffset, text.size(), text);
    return bytes;
}

QStringList Items(const QListWidget *list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

// Asks for the selected items and not the current row, because a list can keep a current row after
// its selection is cleared. Gives -1 when nothing is selected.
int SelectedRow(const QListWidget *list) {
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Clicks a button by its id; in these dialogs 1 is OK and 2 makes Exec return false. A missing
// button fails the test, but QVERIFY2 returns only from this helper, so the step that called it
// runs on.
void Press(QDialog *dialog, int id) {
    auto *button = FindControl<QPushButton>(dialog, id);
    QVERIFY2(button, qPrintable(QString::number(id)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// visualItemRect answers in viewport coordinates, so the clicks go to the viewport; sent to the
// list itself they would be off by its frame.
QPoint RowCentre(QListWidget *list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

void ClickRow(QListWidget *list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

void DoubleClickRow(QListWidget *list, int row) {
    ClickRow(list, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

// Fills "EDITUSERTEXT" and presses OK.
ModalScript::Step EnterText(const QString &name, const QString &text) {
    // Captures by value, because the step runs when the dialog opens, after EnterText has returned
    // and its arguments may be gone. OK comes last since it can close the dialog.
    return [=](QDialog *d) {
        FindControl<QLineEdit>(d, TEditUserTextDialog::kNameId)->setText(name);
        FindControl<QPlainTextEdit>(d, TEditUserTextDialog::kTextId)->setPlainText(text);
        Press(d, 1);
    };
}

// Installs itself as the help viewer for as long as it lives and takes itself out again, so no
// pointer to a dead object is left. It must exist before the dialogs run and outlive them.
class RecordingHelp : public HelpViewer {
public:
    RecordingHelp() { SetHelp(this); }
    ~RecordingHelp() override { SetHelp(nullptr); }
    QList<int> Contexts;
    void ShowContext(int context) override { Contexts << context; }
};

// Stands in for the sound output in the same way and notes the file names it is asked to play,
// ignoring the second argument.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    void Play(const QString &file, int) override { Played.append(file); }
    QStringList Played;
};

// A program directory for one test: ProgramDir points at the temporary directory, so the dialogs
// find their files there. The boxes they put up are collected in prompts.
struct Home {
    QTemporaryDir dir;
    AppState state;
    ScriptedPrompter prompts;

    Home() { state.ProgramDir = dir.path(); }
    QString File(const QString &name) const { return dir.filePath(name); }
    QString Stamps() const { return File("Stamps.Rvl"); }
};

void ExpectOneBox(const ScriptedPrompter &prompts, const QString &caption, const QString &text,
                  PromptIcon icon) {
    // Checked first because QCOMPARE leaves the function on a mismatch, which keeps Boxes()[0]
    // from being read on an empty list.
    QCOMPARE(int(prompts.Boxes().size()), 1);
    QCOMPARE(prompts.Boxes()[0].caption, caption);
    QCOMPARE(prompts.Boxes()[0].text, text);
    QCOMPARE(prompts.Boxes()[0].icon, icon);
}

} // namespace

class TestUserTextDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so the resources are set up before any dialog
    // is built.
    void initTestCase() {
        InitResources();
        InitToolbarResources();
    }
    void managerAddsEditsAndDeletesWholeRecords();
    void doubleClickEditsThatRecordAndLeavesNoSelection();
    void editAndDeleteNeedASelection_data();
    void editAndDeleteNeedASelection();
    void addAfterATornTailGoesAtWholeRecords();
    void unreadableFileIsReportedAndKept();
    void fileOverSixteenMegabytesRefusesChanges();
    void importReplacesTheText_data();
    void importReplacesTheText();
    void importThatCannotBeReadLeavesTheText();
    void overLongNameOrTextIsRefused_data();
    void overLongNameOrTextIsRefused();
    void helpOpensTheMacroPage();
    void selectRefusesNothingAndExpandsOnDoubleClick();
    void editorReplacesSelectionAsOneUndoStep();
    void screenshotsForReview();
};

// The modal dialogs are driven by steps queued beforehand, each naming the dialog it answers. Add
// opens the editor from inside the manager, so the manager needs a further step once the editor
// has closed.
void TestUserTextDialogs::managerAddsEditsAndDeletesWholeRecords() {
    Home home;
    const QByteArray one = RecordBytes(1, "One", "first\r\ntext");
    const QByteArray gone = RecordBytes(0, "Gone", "deleted before");
    // An Active byte of FF lists the record just as 1 does, and it stays FF in the file
    // afterwards.
    const QByteArray two = RecordBytes(0xFF, "Two", "second");
    // The deleted record in the middle makes rows and records differ: Two is row 1 but record 2,
    // so code that used the row as a record number would touch the wrong one.
    QVERIFY(WriteAll(home.Stamps(), one + gone + two));
    TUserTextDialog manager(home.state);
    ModalScript script;
    script.Then("USERTEXT", [&](QDialog *d) {
        QCOMPARE(Items(manager.List()), (QStringList{"One", "Two"}));
        QCOMPARE(SelectedRow(manager.List()), 0);
        Press(d, TUserTextDialog::kAddId);
    });
    script.Then("EDITUSERTEXT", EnterText("Three", "line one\nline two"));
    script.Then("USERTEXT", [&](QDialog *d) {
        QCOMPARE(Items(manager.List()), (QStringList{"One", "Two", "Three"}));
        ClickRow(manager.List(), 0);
        Press(d, TUserTextDialog::kDeleteId);
        QCOMPARE(Items(manager.List()), (QStringList{"Two", "Three"}));
        // The selection moves to the row that takes the deleted one's place.
        QCOMPARE(SelectedRow(manager.List()), 0);
        Press(d, 1);
    });
    QVERIFY(manager.Exec());
    QVERIFY(script.Done());
    const QByteArray bytes = ReadAll(home.Stamps());
    // Three old records and the new one: deletion does not shorten the file, and Add appends
    // without reusing the free slot in the middle.
    QCOMPARE(bytes.size(), 4 * kRecord);
    // The deleted record stays where it was, only its Active byte cleared.
    QCOMPARE(bytes.left(kRecord), QByteArray(1, '\0') + one.mid(1));
    QCOMPARE(bytes.mid(kRecord, 2 * kRecord), gone + two);
    // The text box holds a plain line feed; the file gets CR LF.
    QCOMPARE(bytes.mid(3 * kRecord), RecordBytes(1, "Three", "line one\r\nline two"));
    QVERIFY(home.prompts.Boxes().empty());
}

void TestUserTextDialogs::doubleClickEditsThatRecordAndLeavesNoSelection() {
    Home home;
    QVERIFY(WriteAll(home.Stamps(),
                     RecordBytes(1, "A", "a") + RecordBytes(1, "B", "b") + RecordBytes(1, "C", "c")));
    TUserTextDialog manager(home.state);
    ModalScript script;
    script.Then("USERTEXT", [&](QDialog *) { DoubleClickRow(manager.List(), 1); });
    script.Then("EDITUSERTEXT", [](QDialog *d) {
        QCOMPARE(FindControl<QLineEdit>(d, TEditUserTextDialog::kNameId)->text(), QString("B"));
        QCOMPARE(FindControl<QPlainTextEdit>(d, TEditUserTextDialog::kTextId)->toPlainText(), QString("b"));
        FindControl<QLineEdit>(d, TEditUserTextDialog::kNameId)->setText("Bee");
        Press(d, 1);
    });
    script.Then("USERTEXT", [&](QDialog *d) {
        QCOMPARE(Items(manager.List()), (QStringList{"A", "Bee", "C"}));
        // After an edit by double click nothing is selected, so the row has to be clicked again
        // before Delete has a record to work on.
        QCOMPARE(SelectedRow(manager.List()), -1);
        ClickRow(manager.List(), 1);
        Press(d, TUserTextDialog::kDeleteId);
        Press(d, 1);
    });
    QVERIFY(manager.Exec());
    QVERIFY(script.Done());
    const QByteArray bytes = ReadAll(home.Stamps());
    // B's record was rewritten in place with its new name, and then its Active byte was cleared;
    // the neighbours are untouched.
    QCOMPARE(bytes, RecordBytes(1, "A", "a") + RecordBytes(0, "Bee", "b") + RecordBytes(1, "C", "c"));
}

void TestUserTextDialogs::editAndDeleteNeedASelection_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("edit") << TUserTextDialog::kEditId << "There is nothing marked to edit.";
    QTest::newRow("delete") << TUserTextDialog::kDeleteId << "There is nothing marked to delete.";
}

void TestUserTextDialogs::editAndDeleteNeedASelection() {
    QFETCH(int, button);
    QFETCH(QString, text);
    Home home;
    const QByteArray before = RecordBytes(1, "A", "a");
    QVERIFY(WriteAll(home.Stamps(), before));
    TUserTextDialog manager(home.state);
    ModalScript script;
    script.Then("USERTEXT", [&](QDialog *d) {
        // The manager opens with the first row selected, so the selection has to be cleared to
        // reach the refusal.
        manager.List()->clearSelection();
        Press(d, button);
        QCOMPARE(Items(manager.List()), QStringList{"A"});
        Press(d, 1);
    });
    QVERIFY(manager.Exec());
    ExpectOneBox(home.prompts, "Error", text, PromptIcon::Stop);
    QCOMPARE(ReadAll(home.Stamps()), before);
}

void TestUserTextDialogs::addAfterATornTailGoesAtWholeRecords() {
    Home home;
    const QByteArray whole = RecordBytes(1, "A", "a") + RecordBytes(0, "B", "b");
    // The new record has to start at 2 * kRecord and cover the 100 stray bytes. Appended at the
    // file's end it would be 100 bytes out of step with the record size, and so would later ones.
    QVERIFY(WriteAll(home.Stamps(), whole + QByteArray(100, 'x')));
    TUserTextDialog manager(home.state);
    ModalScript script;
    script.Then("USERTEXT", [&](QDialog *d) {
        // The torn record is listed nowhere.
        QCOMPARE(Items(manager.List()), QStringList{"A"});
        Press(d, TUserTextDialog::kAddId);
    });
    script.Then("EDITUSERTEXT", EnterText("New", "n"));
    script.Then("USERTEXT", [](QDialog *d) { Press(d, 1); });
    QVERIFY(manager.Exec());
    QCOMPARE(ReadAll(home.Stamps()), whole + RecordBytes(1, "New", "n"));
}

void TestUserTextDialogs::unreadableFileIsReportedAndKept() {
    Home home;
    // A directory under the file's name exists but cannot be read. No script is set up, since
    // neither dialog should get as far as opening.
    QVERIFY(QDir(home.dir.path()).mkdir("Stamps.Rvl"));
    TUserTextDialog manager(home.state);
    QVERIFY(!manager.Exec());
    QString result = "unchanged";
    TSelectUserTextDialog select(home.state, ReplyDraft{}, ConfEntry{}, result);
    QVERIFY(!select.Exec());
    QCOMPARE(result, QString("unchanged"));
    QCOMPARE(int(home.prompts.Boxes().size()), 2);
    for (const ScriptedPrompter::Box &box : home.prompts.Boxes()) {
        QCOMPARE(box.caption, QString("Error"));
        QCOMPARE(box.icon, PromptIcon::Stop);
        QVERIFY2(box.text.startsWith("Unable to read ") && box.text.contains("Stamps.Rvl"),
                 qPrintable(box.text));
    }
    QVERIFY(QFileInfo(home.Stamps()).isDir());
}

void TestUserTextDialogs::fileOverSixteenMegabytesRefusesChanges() {
    Home home;
    const QByteArray record = RecordBytes(1, "Same", "text");
    QByteArray bytes;
    // Stops at the first whole record past 16 MB, or 16,777,216 bytes, so the file is over the
    // limit by at most one record.
    while (bytes.size() <= 16 * 1024 * 1024)
        bytes += record;
    QVERIFY(WriteAll(home.Stamps(), bytes));
    TUserTextDialog manager(home.state);
    ModalScript script;
    script.Then("USERTEXT", [&](QDialog *d) {
        // The division counts the whole records that lie within the first 16 MB; one that crosses
        // the limit is not listed.
        QCOMPARE(manager.List()->count(), 16 * 1024 * 1024 / kRecord);
        ClickRow(manager.List(), 0);
        Press(d, TUserTextDialog::kDeleteId);
        QCOMPARE(manager.List()->count(), 16 * 1024 * 1024 / kRecord);
        // Add and edit are refused before their editor opens (no step answers it): nothing typed
        // would be kept.
        Press(d, TUserTextDialog::kAddId);
        Press(d, TUserTextDialog::kEditId);
        Press(d, 1);
    });
    QVERIFY(manager.Exec());
    // One box for opening the file and one for each of the three refused presses.
    QCOMPARE(int(home.prompts.Boxes().size()), 4);
    for (const ScriptedPrompter::Box &box : home.prompts.Boxes()) {
        QCOMPARE(box.caption, QString("Error"));
        QCOMPARE(box.text, QDir::toNativeSeparators(home.Stamps()) +
                               " is larger than 16 MB: only its start is shown and it will not be changed.");
        QCOMPARE(box.icon, PromptIcon::Exclamation);
    }
    QVERIFY(ReadAll(home.Stamps()) == bytes);
}

void TestUserTextDialogs::importReplacesTheText_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("cut");
    QTest::newRow("ten bytes") << QByteArray("0123456789") << QByteArray("0123456789") << false;
    // The length of 12 is given because without it the array itself would end at the NUL and the
    // row would test nothing.
    QTest::newRow("up to the first NUL") << QByteArray("kept\0dropped", 12) << QByteArray("kept") << false;
    QTest::newRow("LF lines stored with CR LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n") << false;
    // 1,500 two-byte letters: the cut falls inside one and takes the whole letters before it.
    QByteArray accents;
    for (int i = 0; i < 1500; ++i)
        accents += "\xC3\xA9";
    // 3,000 bytes meet a limit of 2,499, which falls inside the 1,250th letter. The 1,249 whole
    // letters before it make 2,498 bytes.
    QTest::newRow("cut at a whole character") << accents << accents.left(2498) << true;
}

void TestUserTextDialogs::importReplacesTheText() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, stored);
    QFETCH(bool, cut);
    Home home;
    QVERIFY(QDir(home.dir.path()).mkdir("imports"));
    home.state.Cfg.ImportFromDir = home.File("imports");
    const QString path = home.File("imports/text.txt");
    QVERIFY(WriteAll(path, file));
    const QString before = QDir::currentPath();
    UserTextRecord record;
    record.Name = "Long";
    // Text already in the record, so that an import that appended instead of replacing would show.
    record.Text = QByteArray(2000, 'o');
    // The editor works on the caller's record and changes it on OK; when cancelled it leaves the
    // record as it was.
    TEditUserTextDialog editor(home.state, record);
    QString startedIn, filter;
    // ChooseFile takes the place of the file dialog, so no further modal window opens. It notes
    // where the choice would start and which filters it offers, and hands back a fixed path.
    editor.ChooseFile = [&](QWidget *, const QString &, const QString &dir, const QString &filters) {
        startedIn = dir;
        filter = filters;
        return path;
    };
    ModalScript script;
    script.Then("EDITUSERTEXT", [](QDialog *d) {
        Press(d, TEditUserTextDialog::kImportId);
        Press(d, 1);
    });
    QVERIFY(editor.Exec());
    QCOMPARE(record.Text, stored);
    QCOMPARE(record.Name, QByteArray("Long"));
    QCOMPARE(startedIn, home.File("imports"));
    QVERIFY(filter.startsWith("All Files (*);;Txt Files (*.txt"));
    // The import must leave the process's working directory alone, since any relative path depends
    // on it.
    QCOMPARE(QDir::currentPath(), before);
    if (cut)
        ExpectOneBox(home.prompts, "Import",
                     "Only the start of the file was imported: a user text holds at most 2,499 bytes.",
                     PromptIcon::Information);
    else
        QVERIFY(home.prompts.Boxes().empty());
}

void TestUserTextDialogs::importThatCannotBeReadLeavesTheText() {
    Home home;
    QVERIFY(QDir(home.dir.path()).mkdir("folder.txt"));
    UserTextRecord record;
    record.Name = "N";
    record.Text = "kept";
    TEditUserTextDialog editor(home.state, record);
    editor.ChooseFile = [&](QWidget *, const QString &, const QString &, const QString &) {
        return home.File("folder.txt");
    };
    ModalScript script;
    script.Then("EDITUSERTEXT", [](QDialog *d) {
        Press(d, TEditUserTextDialog::kImportId);
        // Looked at before cancelling: the record stays unchanged after a cancel anyway, so by
        // itself it would not show whether the import had emptied the box.
        QCOMPARE(FindControl<QPlainTextEdit>(d, TEditUserTextDialog::kTextId)->toPlainText(),
                 QString("kept"));
        Press(d, 2);
    });
    QVERIFY(!editor.Exec());
    QCOMPARE(int(home.prompts.Boxes().size()), 1);
    QVERIFY2(home.prompts.Boxes()[0].text.startsWith("Unable to read " + home.File("folder.txt")),
             qPrintable(home.prompts.Boxes()[0].text));
    QCOMPARE(record.Text, QByteArray("kept"));
}

void TestUserTextDialogs::overLongNameOrTextIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    // These are 25 characters but 50 bytes in UTF-8: the limit is on stored bytes, not letters.
    QTest::newRow("25 two-byte letters as a name") << QString(25, QChar(0xE9)) << "t"
                                                   << "The name can hold at most 49 bytes.";
    QTest::newRow("2,500 bytes of text")
        << "n" << QString(2500, 'x') << "The text can hold at most 2,499 bytes.";
    // Two lines of 1,249 letters take 2,500 bytes with the CR LF between them: one too many.
    QTest::newRow("line break counted as stored")
        << "n" << QString(1249, 'x') + "\n" + QString(1249, 'x') << "The text can hold at most 2,499 bytes.";
}

void TestUserTextDialogs::overLongNameOrTextIsRefused() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    Home home;
    home.state.Data.TextFont = QFontToLogFont(QFont("DejaVu Sans Mono", 14));
    UserTextRecord record;
    TEditUserTextDialog editor(home.state, record);
    bool stayed = false;
    ModalScript script;
    script.Then("EDITUSERTEXT", [&](QDialog *d) {
        auto *box = FindControl<QPlainTextEdit>(d, TEditUserTextDialog::kTextId);
        QCOMPARE(box->font(), LogFontToQFont(home.state.Data.TextFont));
        FindControl<QLineEdit>(d, TEditUserTextDialog::kNameId)->setText(name);
        box->setPlainText(text);
        Press(d, 1);
        // Noted here, before the cancel below closes the dialog, and checked after Exec.
        stayed = d->isVisible();
        // Nothing was cut: the boxes still hold what was typed.
        QCOMPARE(FindControl<QLineEdit>(d, TEditUserTextDialog::kNameId)->text(), name);
        QCOMPARE(box->toPlainText(), text);
        Press(d, 2);
    });
    QVERIFY(!editor.Exec());
    QVERIFY(stayed);
    ExpectOneBox(home.prompts, "Error", refusal, PromptIcon::Exclamation);
    QVERIFY(record.Name.isEmpty() && record.Text.isEmpty());
}

void TestUserTextDialogs::helpOpensTheMacroPage() {
    Home home;
    RecordingHelp help;
    QVERIFY(WriteAll(home.Stamps(), RecordBytes(1, "A", "a")));
    TUserTextDialog manager(home.state);
    QString result;
    TSelectUserTextDialog select(home.state, ReplyDraft{}, ConfEntry{}, result);
    ModalScript script;
    script.Then("USERTEXT", [](QDialog *d) {
        Press(d, TUserTextDialog::kHelpId);
        Press(d, 1);
    });
    script.Then("SELECTUSERTEXT", [](QDialog *d) {
        Press(d, TSelectUserTextDialog::kHelpId);
        Press(d, 2);
    });
    QVERIFY(manager.Exec());
    QVERIFY(!select.Exec());
    QVERIFY(script.Done());
    QCOMPARE(help.Contexts, (QList<int>{1067, 1067}));
    // The page the help opens lists the macros.
    const QByteArray page = ReadAll(HelpViewer::HelpFile());
    // The search for each macro starts at this anchor, so one listed only earlier in the file does
    // not count. indexOf gives -1 when nothing is found, which the comparison with at also
    // rejects.
    const qsizetype at = page.indexOf("id=\"1067\"");
    QVERIFY(at >= 0);
    for (const char *macro :
         {"%%", "%a", "%c", "%f", "%l", "%i", "%b", "%q", "%s", "%d", "%o", "%t", "%n", "%p"})
        QVERIFY2(page.indexOf(QByteArray("<td>") + macro + "</td>", at) > at, macro);
}

void TestUserTextDialogs::selectRefusesNothingAndExpandsOnDoubleClick() {
    Home home;
    {
        // Without a file: the box, then an empty list.
        QString result;
        TSelectUserTextDialog select(home.state, ReplyDraft{}, ConfEntry{}, result);
        ModalScript script;
        script.Then("SELECTUSERTEXT", [&](QDialog *d) {
            QCOMPARE(select.List()->count(), 0);
            // OK on the empty list is refused with a box and the dialog stays open, so Exec
            // returns only after the cancel.
            Press(d, 1);
            QVERIFY(d->isVisible());
            Press(d, 2);
        });
        QVERIFY(!select.Exec());
        QCOMPARE(int(home.prompts.Boxes().size()), 2);
        QCOMPARE(home.prompts.Boxes()[0].text, QString("There are no rubber stamp records defined."));
        QCOMPARE(home.prompts.Boxes()[1].text, QString("There is nothing marked to use."));
        QCOMPARE(home.prompts.Boxes()[1].icon, PromptIcon::Stop);
        // Looking for the file must not create it.
        QVERIFY(!QFileInfo::exists(home.Stamps()));
    }
    home.prompts.Clear();
    QVERIFY(WriteAll(home.Stamps(), RecordBytes(1, "Greeting", "Hi %i") + RecordBytes(1, "Conf", "%a %c")));
    ReplyDraft draft;
    draft.To = "JOHN q PUBLIC";
    ConfEntry conference;
    conference.Number = 7;
    conference.Name = "Local Chat";
    QString result;
    TSelectUserTextDialog select(home.state, draft, conference, result);
    ModalScript script;
    script.Then("SELECTUSERTEXT", [&](QDialog *) {
        QCOMPARE(Items(select.List()), (QStringList{"Greeting", "Conf"}));
        QCOMPARE(SelectedRow(select.List()), 0);
        // The double click both chooses the row and accepts, so no OK follows.
        DoubleClickRow(select.List(), 1);
    });
    QVERIFY(select.Exec());
    // %a gives the conference number and %c its name, both from the conference handed to the
    // dialog.
    QCOMPARE(result, QString("7 Local Chat"));
    QVERIFY(home.prompts.Boxes().empty());
}

void TestUserTextDialogs::editorReplacesSelectionAsOneUndoStep() {
    SessionEnv env;
    PacketFixture fixture;
    fixture.SetBbs("Test BBS", "TESTBBS").SetUser("TEST USER");
    fixture.AddConference(1, "General").AddConference(2, "Other");
    fixture.AddMessage({.Conference = 1,
                        .Number = 1,
                        .To = "TEST USER",
                        .From = "JANE DOE",
                        .Subject = "Hi",
                        .Date = "03-04-25",
                        .Time = "12:34",
                        .Text = "Hello\n"});
    env.Ui.Packets << env.MakePacket(fixture, "WRITER.QWK");
    QVERIFY(env.Session->OpenPacket());
    PacketState &packet = env.Session->State();
    // Another window shows another conference; the draft's own is the one that counts.
    QVERIFY(packet.Table.Select(packet.Table.IndexOf(2)));
    env.App.Cfg.UseWindowPos = false;
    env.App.Cfg.UseExternalEditor = false;
    env.App.Cfg.UseSound = true;
    env.App.Run.IniFile = env.Temp.filePath("sounds.ini");
    // Gives the sound a file name; the player further down expects to be handed that name as
    // written here.
    QVERIFY(WriteAll(env.App.Run.IniFile, "[Sounds]\r\nSound200=stamp.wav\r\n"));
    QVERIFY(WriteAll(env.ProgramDir() + "/Stamps.Rvl", RecordBytes(1, "Sign-off", "Dear %i,\r\nsee %c.")));
    FakeFrameServices frame(env.App, &packet);
    frame.Window->show();
    ReplyDraft draft;
    draft.From = "TEST USER";
    draft.To = "JANE DOE";
    draft.Subject = "Plans";
    // ConfIndex is a position in the table, not a conference number, so number 1 has to be looked
    // up.
    draft.ConfIndex = packet.Table.IndexOf(1);
    TWriteWindow *editor = OpenDraftEditor(frame, draft);
    QVERIFY(editor);
    editor->Editor()->LoadText("Hello world!");
    // Columns count from 1 and the end is exclusive: 7 to 12 covers world and leaves the
    // exclamation mark.
    editor->Editor()->SelectRange({1, 7, 1, 12});
    QApplication::setActiveWindow(frame.Window.get());
    // QApplication::focusWidget gives null while no window of the program is active, so the focus
    // check below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(frame.Window.get()));
    // The focus is elsewhere when the command comes: it must come back to the text.
    auto *elsewhere = new QLineEdit(frame.Window.get());
    elsewhere->show();
    elsewhere->setFocus();
    QCOMPARE(QApplication::focusWidget(), elsewhere);
    RecordingPlayer player;
    ModalScript script;
    script.Then("SELECTUSERTEXT", [](QDialog *d) { Press(d, 1); });
    QVERIFY(editor->HandleCommand(cm_InsertUserText));
    QVERIFY(script.Done());
    QCOMPARE(player.Played, QStringList{"stamp.wav"});
    // %i is the first name of the addressee, with JANE turned into Jane; %c is General from the
    // draft's ConfIndex, although Other is selected in the table.
    QCOMPARE(editor->Editor()->Text(), QString("Hello Dear Jane,\r\nsee General.!"));
    // The window's focus child, which takes the keys once the frame is active again.
    QCOMPARE(frame.Window->focusWidget(), editor->Editor());
    // One undo has to bring back world as well as remove the inserted text; as two steps it would
    // stop halfway.
    editor->Editor()->Undo();
    QCOMPARE(editor->Editor()->Text(), QString("Hello world!"));
    QVERIFY(env.Prompter.Boxes().empty());
}

// Saves a picture of each dialog in the parent of the binary directory, outside the temporary
// directory, so the files outlast the test.
void TestUserTextDialogs::screenshotsForReview() {
    Home home;
    QVERIFY(WriteAll(home.File("WhoTo.Rvl"), "Jane Doe   [1:234/5]\r\nSysop\r\nbob@example.org\r\n"));
    const QString book = QStringLiteral(RAVLEN_BIN_DIR "/../address_book.png");
    const QString text = QStringLiteral(RAVLEN_BIN_DIR "/../edit_user_text.png");
    TAddressBookDialog addresses(home.state);
    UserTextRecord record =
        UserTextRecord::FromBytes(RecordBytes(1, "Greeting", "Hi %i,\r\n\r\nThanks for %s."));
    TEditUserTextDialog editor(home.state, record);
    // The steps are queued in the order the dialogs run: addresses opens LargePick before editor
    // opens its own window.
    ModalScript script;
    script.Then("LargePick", [&](QDialog *d) {
        QCOMPARE(addresses.List()->count(), 3);
        QVERIFY(d->grab().save(book));
        Press(d, 2);
    });
    script.Then("EDITUSERTEXT", [&](QDialog *d) {
        QVERIFY(d->grab().save(text));
        Press(d, 2);
    });
    QVERIFY(!addresses.Exec());
    QVERIFY(!editor.Exec());
    QVERIFY(script.Done());
    QVERIFY(QFileInfo(book).size() > 0 && QFileInfo(text).size() > 0);
}

// Real widgets need the application object that QTEST_MAIN creates; the guiless form would not do
// here.
QTEST_MAIN(TestUserTextDialogs)
#include "tst_user_text_dialogs.moc"
