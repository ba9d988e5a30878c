// The list editors on real files and real widgets: the subject list, the address book and its entry
// dialog, and the frame commands that open them without a packet.
#include "app/main_frame.h"
#include "app/settings.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/modal_script.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "write/address_dialog.h"
#include "write/get_string_dialog.h"
#include "write/pick_list_dialog.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The texts in row order, so that a comparison checks the order as well as the content.
QStringList Items(const QListWidget *list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

// The row the user sees selected, -1 for none.
int SelectedRow(const QListWidget *list) {
    // Asks for the selection and not the current row, because a Qt list can have a current row
    // with nothing selected.
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Sends a real mouse click, so a disabled button does not react. In these dialogs id 1 is OK and
// id 2 is Cancel. A missing button fails the test, but the check returns from this helper alone,
// not from the step that called it.
void Press(QDialog *dialog, int id) {
    auto *button = FindControl<QPushButton>(dialog, id);
    QVERIFY2(button, qPrintable(QString::number(id)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// An item view takes its mouse events on the viewport, and visualItemRect is in the viewport's
// coordinates.
void ClickRow(QListWidget *list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Answers "GetString" with text in place of what it shows; shown, when given, is checked first.
ModalScript::Step TypeString(const QString &text, const QString &shown = QString()) {
    // Captures by value, because the step runs long after TypeString has returned and its
    // arguments are gone.
    return [=](QDialog *d) {
        auto *edit = FindControl<QLineEdit>(d, TGetStringDialog::kEditId);
        QVERIFY(edit);
        // A null string means "do not check", while an empty one means "the field must be empty";
        // TypeString("apple", "") relies on the difference.
        if (!shown.isNull())
            QCOMPARE(edit->text(), shown);
        edit->setText(text);
        Press(d, 1);
    };
}

// The surroundings of one dialog: a temporary folder that serves as the program folder, and a
// prompter that answers and records message boxes. The folder is declared first, so it is removed
// last, after the state that points into it.
struct Home {
    QTemporaryDir dir;
    AppState state;
    ScriptedPrompter prompts;

    Home() { state.ProgramDir = dir.path(); }
    QString File(const QString &name) const { return dir.filePath(name); }
};

} // namespace

// Each test puts a list file in a temporary folder, queues steps in a ModalScript and then runs
// the dialog. Exec blocks in its own event loop, so the steps have to be queued beforehand; each
// one names the dialog it expects and runs while that dialog is up. Afterwards the test compares
// Exec's result, the recorded message boxes and the bytes on disk.
class TestPickLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        InitResources();
        InitToolbarResources();
    }
    void deleteSelectsTheItemThatTakesItsPlace_data();
    void deleteSelectsTheItemThatTakesItsPlace();
    void deleteAndEditNeedASelection_data();
    void deleteAndEditNeedASelection();
    void addAndEditKeepOrderAndWholeLines();
    void editFileWritesTheListAndOpensItsOwnFile();
    void editorThatCannotStartIsReported();
    void failedOkKeepsTheDialogAndTheFile();
    void unreadableFileIsReportedAndKept();
    void listOverSixteenMegabytesIsShownButNeverWritten();
    void addressDialogSplitsJoinsAndRefuses_data();
    void addressDialogSplitsJoinsAndRefuses();
    void addressBookEditsEntriesAsNameAndAddress();
    void frameOpensTheListsWithoutAPacket_data();
    void frameOpensTheListsWithoutAPacket();
};

// Deleting row 1 of a, b, c moves c into row 1, which stays selected. Deleting row 2 leaves no row
// 2, so the selection falls back to row 1. Deleting the single row leaves nothing to select, shown
// as -1.
void TestPickLists::deleteSelectsTheItemThatTakesItsPlace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selected");
    QTest::newRow("middle") << QByteArray("a\r\nb\r\nc\r\n") << 1 << QStringList{"a", "c"} << 1;
    QTest::newRow("last selects the new last")
        << QByteArray("a\r\nb\r\nc\r\n") << 2 << QStringList{"a", "b"} << 1;
    QTest::newRow("only leaves none") << QByteArray("a\r\n") << 0 << QStringList{} << -1;
}

void TestPickLists::deleteSelectsTheItemThatTakesItsPlace() {
    QFETCH(QByteArray, file);
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, selected);
    Home home;
    const QString path = home.File("Subject.Rvl");
    QVERIFY(WriteAll(path, file));
    TPickListDialog dialog(home.state, "Subject Picklist", path);
    ModalScript script;
    script.Then("EditPick", [&](QDialog *d) {
        QCOMPARE(d->windowTitle(), QString("Subject Picklist"));
        ClickRow(dialog.List(), row);
        Press(d, TPickListDialog::kDeleteId);
        QCOMPARE(Items(dialog.List()), left);
        QCOMPARE(SelectedRow(dialog.List()), selected);
        Press(d, 2);
    });
    // Exec is false after Cancel, and the deletion was made in the dialog's list alone.
    QVERIFY(!dialog.Exec());
    QVERIFY(script.Done());
    // Cancel leaves the file as it was.
    QCOMPARE(ReadAll(path), file);
    QVERIFY(home.prompts.Boxes().empty());
}

void TestPickLists::deleteAndEditNeedASelection_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("delete") << TPickListDialog::kDeleteId << "There is nothing selected to delete...";
    QTest::newRow("edit") << TPickListDialog::kEditId << "There is nothing selected to edit...";
}

// The list opens with nothing selected even though it has entries. Pressing the button then must
// show one message, leave the dialog open and change nothing, so the OK that follows writes the
// same two lines.
void TestPickLists::deleteAndEditNeedASelection() {
    QFETCH(int, button);
    QFETCH(QString, text);
    Home home;
    const QString path = home.File("Subject.Rvl");
    QVERIFY(WriteAll(path, "one\r\ntwo\r\n"));
    TPickListDialog dialog(home.state, "Subject Picklist", path);
    ModalScript script;
    script.Then("EditPick", [&](QDialog *d) {
        QCOMPARE(SelectedRow(dialog.List()), -1);
        Press(d, button);
        QVERIFY(d->isVisible());
        QCOMPARE(Items(dialog.List()), (QStringList{"one", "two"}));
        Press(d, 1);
    });
    QVERIFY(dialog.Exec());
    QCOMPARE(int(home.prompts.Boxes().size()), 1);
    QCOMPARE(home.prompts.Boxes()[0].caption, QString("Error"));
    QCOMPARE(home.prompts.Boxes()[0].text, text);
    QCOMPARE(home.prompts.Boxes()[0].icon, PromptIcon::Stop);
    QCOMPARE(ReadAll(path), QByteArray("one\r\ntwo\r\n"));
}

void TestPickLists::addAndEditKeepOrderAndWholeLines() {
    Home home;
    // An unusual height, so that the font comparison below cannot succeed with a default font.
    home.state.Run.ListFont.lfHeight = -17;
    const QString path = home.File("Subject.Rvl");
    const QByteArray untouched(10000, 'u');
    const QString longLine(300, 'x');
    // Unsorted, with an empty line and a CP437 byte: all of it is the user's.
    QVERIFY(WriteAll(path, "zebra\r\n" + longLine.toLatin1() + "\r\n\r\n" + untouched + "\r\nK\x81hn\r\n"));
    TPickListDialog dialog(home.state, "Subject Picklist", path);
    ModalScript script;
    script.Then("EditPick", [&](QDialog *d) {
        QCOMPARE(dialog.List()->font(), LogFontToQFont(home.state.Run.ListFont));
        // The file's 0x81 is shown as u umlaut, the 10,000-character line is not shortened, and
        // the empty line has a row of its own.
        QCOMPARE(Items(dialog.List()),
                 (QStringList{"zebra", longLine, "", QString(untouched), QString::fromUtf8("K\xC3\xBChn")}));
        ClickRow(dialog.List(), 1);
        Press(d, TPickListDialog::kEditId);
    });
    // The string dialog opens on top of the list from within the button press, and must show the
    // full 300 characters, or an edit would lose the end of the line.
    script.Then("GetString", TypeString(longLine + "!", longLine));
    // The list dialog is the same one as before; it is named again because it comes back to the
    // front once the string dialog has closed.
    script.Then("EditPick", [&](QDialog *d) {
        QCOMPARE(dialog.List()->item(1)->text(), longLine + "!");
        QCOMPARE(SelectedRow(dialog.List()), 1);
        Press(d, TPickListDialog::kAddId);
    });
    script.Then("GetString", TypeString("apple", ""));
    script.Then("EditPick", [&](QDialog *d) {
        // Five rows plus the new one: "apple" goes to the end as row 5 and is selected, not sorted
        // in before "zebra".
        QCOMPARE(dialog.List()->count(), 6);
        QCOMPARE(dialog.List()->item(5)->text(), QString("apple"));
        QCOMPARE(SelectedRow(dialog.List()), 5);
        Press(d, 1);
    });
    QVERIFY(dialog.Exec());
    QVERIFY(script.Done());
    // Only the edited line and the appended one differ. The umlaut is back to its single byte
    // 0x81, so the file has kept its encoding.
    QCOMPARE(ReadAll(path),
             "zebra\r\n" + longLine.toLatin1() + "!\r\n\r\n" + untouched + "\r\nK\x81hn\r\napple\r\n");
    QVERIFY(home.prompts.Boxes().empty());
}

void TestPickLists::editFileWritesTheListAndOpensItsOwnFile() {
    Home home;
    TPickListDialog dialog(home.state, "Subject Picklist", SubjectListPath(home.state));
    QList<QUrl> opened;
    QByteArray whenOpened;
    // Takes the place of the system's editor. It reads the file at the moment of the call, which
    // proves that the list was written before the editor was asked to open it.
    dialog.OpenUrl = [&](const QUrl &url) {
        opened << url;
        whenOpened = ReadAll(url.toLocalFile());
        return true;
    };
    ModalScript script;
    script.Then("EditPick", [](QDialog *d) { Press(d, TPickListDialog::kAddId); });
    script.Then("GetString", TypeString("Meeting notes"));
    script.Then("EditPick", [](QDialog *d) { Press(d, TPickListDialog::kEditFileId); });
    // Editing the file closes the dialog, but Exec reports false even though the list was saved.
    QVERIFY(!dialog.Exec());
    QVERIFY(script.Done());
    // The path has to be that of this dialog's own list; the check on TAGLINES.RVL below makes
    // sure no other list was created on the way.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(home.File("Subject.Rvl"))});
    QCOMPARE(whenOpened, QByteArray("Meeting notes\r\n"));
    QVERIFY(!QFileInfo::exists(home.File("TAGLINES.RVL")));
}

void TestPickLists::editorThatCannotStartIsReported() {
    Home home;
    const QString path = home.File("Subject.Rvl");
    QVERIFY(WriteAll(path, "one\r\n"));
    TPickListDialog dialog(home.state, "Subject Picklist", path);
    dialog.OpenUrl = [](const QUrl &) { return false; };
    bool stayed = false;
    ModalScript script;
    script.Then("EditPick", [&](QDialog *d) {
        Press(d, TPickListDialog::kEditFileId);
        // Noted before Cancel is pressed, since the dialog is hidden afterwards either way.
        stayed = d->isVisible();
        Press(d, 2);
    });
    QVERIFY(!dialog.Exec());
    QVERIFY(stayed);
    QCOMPARE(int(home.prompts.Boxes().size()), 1);
    QCOMPARE(home.prompts.Boxes()[0].caption, QString("Error"));
    QCOMPARE(home.prompts.Boxes()[0].text, "The editor could not be started: " + path);
}

void TestPickLists::failedOkKeepsTheDialogAndTheFile() {
    Home home;
    // A file where the list's folder would be: the list reads as missing and cannot be written.
    QVERIFY(WriteAll(home.File("blocked"), "not a folder"));
    const QString path = home.File("blocked/Subject.Rvl");
    TPickListDialog dialog(home.state, "Subject Picklist", path);
    bool stayed = false;
    ModalScript script;
    script.Then("EditPick", [](QDialog *d) { Press(d, TPickListDialog::kAddId); });
    script.Then("GetString", TypeString("kept in the list"));
    script.Then("EditPick", [&](QDialog *d) {
        // This OK fails to write, so the dialog must stay open with the new entry still listed;
        // otherwise the user's text would be lost. Cancel then ends the test.
        Press(d, 1);
        stayed = d->isVisible();
        QCOMPARE(Items(dialog.List()), QStringList{"kept in the list"});
        Press(d, 2);
    });
    QVERIFY(!dialog.Exec());
    QVERIFY(stayed);
    QCOMPARE(int(home.prompts.Boxes().size()), 1);
    QCOMPARE(home.prompts.Boxes()[0].caption, QString("Error"));
    QVERIFY2(home.prompts.Boxes()[0].text.contains(path), qPrintable(home.prompts.Boxes()[0].text));
    // The file standing in the folder's place must come through the failed write unchanged.
    QCOMPARE(ReadAll(home.File("blocked")), QByteArray("not a folder"));
}

void TestPickLists::unreadableFileIsReportedAndKept() {
    Home home;
    // A folder by the list's name exists but cannot be read as a list: it must not be replaced.
    QVERIFY(QDir(home.dir.path()).mkdir("WhoTo.Rvl"));
    TAddressBookDialog dialog(home.state);
    // No step is queued, because Exec has to give up after the message without showing the list.
    QVERIFY(!dialog.Exec());
    QCOMPARE(int(home.prompts.Boxes().size()), 1);
    QCOMPARE(home.prompts.Boxes()[0].caption, QString("Error"));
    QCOMPARE(home.prompts.Boxes()[0].icon, PromptIcon::Stop);
    QVERIFY2(home.prompts.Boxes()[0].text.startsWith("Unable to read "),
             qPrintable(home.prompts.Boxes()[0].text));
    QVERIFY(QFileInfo(home.File("WhoTo.Rvl")).isDir());
}

void TestPickLists::listOverSixteenMegabytesIsShownButNeverWritten() {
    Home home;
    const QString path = home.File("Subject.Rvl");
    QByteArray bytes;
    const QByteArray line = QByteArray(1022, 's') + "\r\n";
    // Adds 1024-byte lines until the total exceeds the limit, so the file is too large by no more
    // than one line.
    while (bytes.size() <= kMaxListFileBytes)
        bytes += line;
    QVERIFY(WriteAll(path, bytes));
    TPickListDialog dialog(home.state, "Subject Picklist", path);
    bool stayed = false;
    QString editPath;
    dialog.OpenUrl = [&](const QUrl &url) {
        editPath = url.toLocalFile();
        return true;
    };
    ModalScript script;
    script.Then("EditPick", [&](QDialog *d) {
        // The rows shown are the whole lines that fit within the limit; the file itself has more.
        QCOMPARE(qint64(dialog.List()->count()), kMaxListFileBytes / line.size());
        ClickRow(dialog.List(), 0);
        // Changing the list is still possible and brings up no message. It is the OK and Edit File
        // after it that are refused, and neither closes the dialog.
        Press(d, TPickListDialog::kDeleteId);
        Press(d, 1);
        Press(d, TPickListDialog::kEditFileId);
        stayed = d->isVisible();
        Press(d, 2);
    });
    QVERIFY(!dialog.Exec());
    QVERIFY(stayed);
    // The editor was not called at all: the refusal comes before the file is handed over.
    QVERIFY(editPath.isEmpty());
    // Once on opening, then for OK and for Edit File.
    QCOMPARE(int(home.prompts.Boxes().size()), 3);
    for (const ScriptedPrompter::Box &box : home.prompts.Boxes()) {
        QCOMPARE(box.caption, QString("Error"));
        // The message shows the path with the platform's own separators, so the expected text has
        // to convert it too.
        QCOMPARE(box.text, QDir::toNativeSeparators(path) +
                               " is larger than 16 MB: only its start is shown and it will not be changed.");
        QCOMPARE(box.icon, PromptIcon::Exclamation);
    }
    QVERIFY(ReadAll(path) == bytes);
}

// Each row gives the stored line, how it is split into the two fields, what is typed, and either
// the joined result or the refusal.
void TestPickLists::addressDialogSplitsJoinsAndRefuses_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownAddress");
    QTest::addColumn<QString>("name"); // null: keep what is shown
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    // A default-constructed QString is null, which the test takes as "leave the field alone". An
    // empty string in its place clears the field.
    const QString keep;
    QTest::newRow("name and address") << "Jane Doe   [1:234/5]"
                                      << "Jane Doe"
                                      << "1:234/5" << keep << keep << "Jane Doe   [1:234/5]"
                                      << "";
    // With the address cleared, the result is the bare name, without blanks or brackets.
    QTest::newRow("name alone") << "Jane Doe   [1:234/5]"
                                << "Jane Doe"
                                << "1:234/5" << keep << ""
                                << "Jane Doe"
                                << "";
    QTest::newRow("address alone") << "Jane Doe   [1:234/5]"
                                   << "Jane Doe"
                                   << "1:234/5"
                                   << "" << keep << "1:234/5"
                                   << "";
    // With nothing before the bracket the name is empty, and on saving the address is stored
    // without its brackets.
    QTest::newRow("bracketed address") << "[1:234/5]"
                                       << ""
                                       << "1:234/5" << keep << keep << "1:234/5"
                                       << "";
    // The address runs from the first opening bracket to the last closing one, so the inner "] ["
    // belongs to it. Joining puts three blanks before the bracket where the line had one.
    QTest::newRow("brackets in the address") << "A [b] [c]"
                                             << "A"
                                             << "b] [c" << keep << keep << "A   [b] [c]"
                                             << "";
    QTest::newRow("both trimmed") << ""
                                  << ""
                                  << ""
                                  << "  Jane  "
                                  << " 1:2/3 "
                                  << "Jane   [1:2/3]"
                                  << "";
    // Both fields are trimmed first, so blanks count as empty, and an entry needs at least one of
    // the two.
    QTest::newRow("blanks") << ""
                            << ""
                            << ""
                            << "   "
                            << "  "
                            << ""
                            << "You can not save a blank address book entry!";
    QTest::newRow("300 characters") << ""
                                    << ""
                                    << "" << QString(300, 'n') << "1:234/5"
                                    << ""
                                    << "An address book entry can hold at most 255 characters!";
    // Without a bracket the whole line is the name. It is shown in full, but OK refuses it even
    // though nothing was changed.
    QTest::newRow("long line shown whole, then refused")
        << QString(300, 'w') << QString(300, 'w') << "" << keep << keep << ""
        << "An address book entry can hold at most 255 characters!";
    // Exactly at the limit: 243 for the name, 3 blanks, 2 brackets and 7 for the address make 255.
    QTest::newRow("255 characters fit")
        << ""
        << ""
        << "" << QString(243, 'n') << "1:234/5" << QString(243, 'n') + "   [1:234/5]"
        << "";
}

void TestPickLists::addressDialogSplitsJoinsAndRefuses() {
    QFETCH(QString, entry);
    QFETCH(QString, shownName);
    QFETCH(QString, shownAddress);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, result);
    QFETCH(QString, refusal);
    ScriptedPrompter prompts;
    bool stayed = false;
    ModalScript script;
    script.Then("ADDADDRESS", [&](QDialog *d) {
        auto *nameEdit = FindControl<QLineEdit>(d, TAddressDialog::kNameId);
        auto *addressEdit = FindControl<QLineEdit>(d, TAddressDialog::kAddressId);
        QVERIFY(nameEdit && addressEdit);
        QCOMPARE(nameEdit->text(), shownName);
        QCOMPARE(addressEdit->text(), shownAddress);
        if (!name.isNull())
            nameEdit->setText(name);
        if (!address.isNull())
            addressEdit->setText(address);
        Press(d, 1);
        stayed = d->isVisible();
        // An accepted entry has already closed the dialog; Cancel is needed only after a refusal,
        // to let Execute return.
        if (stayed)
            Press(d, 2);
    });
    // The dialog works on this variable: it receives the joined line when OK is accepted and must
    // keep the original after a refusal.
    QString edited = entry;
    const bool ok = TAddressDialog(nullptr, edited).Execute();
    QVERIFY(script.Done());
    if (refusal.isEmpty()) {
        QVERIFY(ok);
        QCOMPARE(edited, result);
        QVERIFY(prompts.Boxes().empty());
        return;
    }
    QVERIFY(!ok);
    QVERIFY(stayed);
    QCOMPARE(edited, entry);
    QCOMPARE(int(prompts.Boxes().size()), 1);
    QCOMPARE(prompts.Boxes()[0].caption, QString("Error"));
    QCOMPARE(prompts.Boxes()[0].text, refusal);
    QCOMPARE(prompts.Boxes()[0].icon, PromptIcon::Exclamation);
}

void TestPickLists::addressBookEditsEntriesAsNameAndAddress() {
    Home home;
    home.state.Run.ListFont.lfHeight = -23;
    // "Zed" has no line end; it gains one when the list is written.
    QVERIFY(WriteAll(home.File("WhoTo.Rvl"), "A [b] [c]\r\nZed"));
    TAddressBookDialog dialog(home.state);
    ModalScript script;
    script.Then("LargePick", [&](QDialog *d) {
        QCOMPARE(d->windowTitle(), QString("Ravlen Address Book"));
        // The address book keeps its template's font.
        QVERIFY(dialog.List()->font() != LogFontToQFont(home.state.Run.ListFont));
        QCOMPARE(Items(dialog.List()), (QStringList{"A [b] [c]", "Zed"}));
        ClickRow(dialog.List(), 0);
        Press(d, TPickListDialog::kEditId);
    });
    // OK without a change still splits and joins the entry, which is why the next list shows "A"
    // followed by three blanks.
    script.Then("ADDADDRESS", [](QDialog *d) {
        QCOMPARE(FindControl<QLineEdit>(d, TAddressDialog::kAddressId)->text(), QString("b] [c"));
        Press(d, 1);
    });
    script.Then("LargePick", [](QDialog *d) { Press(d, TPickListDialog::kAddId); });
    script.Then("ADDADDRESS", [](QDialog *d) {
        FindControl<QLineEdit>(d, TAddressDialog::kNameId)->setText("Jane Doe");
        FindControl<QLineEdit>(d, TAddressDialog::kAddressId)->setText("1:234/5");
        Press(d, 1);
    });
    // The edited entry keeps its row, and the new one goes to the end and is selected.
    script.Then("LargePick", [&](QDialog *d) {
        QCOMPARE(Items(dialog.List()), (QStringList{"A   [b] [c]", "Zed", "Jane Doe   [1:234/5]"}));
        QCOMPARE(SelectedRow(dialog.List()), 2);
        Press(d, 1);
    });
    QVERIFY(dialog.Exec());
    QVERIFY(script.Done());
    QCOMPARE(ReadAll(home.File("WhoTo.Rvl")), QByteArray("A   [b] [c]\r\nZed\r\nJane Doe   [1:234/5]\r\n"));
}

// Each command is paired with the name of the dialog it must open and that dialog's caption. The
// two list editors use different dialogs, "LargePick" and "EditPick".
void TestPickLists::frameOpensTheListsWithoutAPacket_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::newRow("address book") << cm_EditAddressBook << "LargePick"
                                  << "Ravlen Address Book";
    QTest::newRow("subject list") << cm_EditSubjectList << "EditPick"
                                  << "Subject Picklist";
    QTest::newRow("user texts") << cm_UserTexts << "USERTEXT"
                                << "User Texts";
}

void TestPickLists::frameOpensTheListsWithoutAPacket() {
    QFETCH(int, command);
    QFETCH(QString, dialog);
    QFETCH(QString, caption);
    QTemporaryDir home;
    // The variable is set before the state and the frame are built, so both start with the
    // temporary home in place.
    qputenv("RAVLEN_HOME", home.path().toUtf8());
    QVERIFY(PrepareFrameHome(home.path()));
    AppState state;
    ScriptedPrompter prompts;
    // Declared after the state and the prompter, so it is destroyed before them.
    TMainFrame frame(state, QStringList{});
    // The precondition of the test: these commands have to work with no packet open.
    QVERIFY(!frame.PacketIsOpen());
    bool modal = false;
    ModalScript script;
    script.Then(dialog, [&](QDialog *d) {
        QCOMPARE(d->windowTitle(), caption);
        modal = d->isModal();
        Press(d, 1);
    });
    // Returns once the scripted step has closed the dialog, so the results can be checked directly
    // afterwards.
    frame.RunCommand(command);
    QVERIFY(script.Done());
    QVERIFY(modal);
    QVERIFY(prompts.Boxes().empty());
}

// These tests use real widgets, so they need the full application object and not just the core
// one.
QTEST_MAIN(TestPickLists)
#include "tst_pick_lists.moc"
