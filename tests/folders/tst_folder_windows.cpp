// The folder manager and its dialogs on real widgets, the reader's and the quick list's additions.
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/stored_reply.h"
#include "config/sounds.h"
#include "folder_test_data.h"
#include "folders/folder_database.h"
#include "folders/folder_dialogs.h"
#include "folders/folder_view_dialog.h"
#include "output/print_job.h"
#include "platform/help.h"
#include "platform/private_message.h"
#include "platform/start_program.h"
#include "platform/wave_player.h"
#include "read/find_list_model.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "support/archive_maker.h"
#include "support/fake_frame_services.h"
#include "support/frame_fixture.h"
#include "support/modal_script.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "support/zip_layout.h"
#include "write/write_window.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace FolderTestData;

namespace {

// Registers itself through SetStarter for its own lifetime, so launches asked for by the code
// under test end up in Started and run no program. Create it before the click that launches and
// keep it alive past that click; the destructor sets the starter back to null.
class RecordingStarter : public ProgramStarter {
public:
    RecordingStarter() { SetStarter(this); }
    ~RecordingStarter() override { SetStarter(nullptr); }
    // Keeps each launch as one flat list, program first: a call with "myview" and {"--file", path}
    // is stored as {"myview", "--file", path}. The call is recorded before Fail is looked at, so a
    // refused launch shows up in Started too.
    bool Start(const QString &program, const QStringList &arguments, QString *error) override {
        Started.append(QStringList{program} + arguments);
        // The caller may pass no error pointer, so the text is written only when there is one.
        if (Fail && error)
            *error = QStringLiteral("no such program");
        return !Fail;
    }
    // The word "desktop" takes the program's place in the list, which lets a test tell this route
    // from Start. Fail has no effect here.
    bool OpenWithDesktop(const QString &path, QString *) override {
        Started.append(QStringList{"desktop", path});
        return true;
    }
    QList<QStringList> Started;
    // Set by a test to make Start answer false with the text "no such program".
    bool Fail = false;
};

// Collects the context numbers of help requests in the order they come, and holds the help slot
// from construction to destruction like the starter above.
class RecordingHelp : public HelpViewer {
public:
    RecordingHelp() { SetHelp(this); }
    ~RecordingHelp() override { SetHelp(nullptr); }
    void ShowContext(int context) override { Contexts.append(context); }
    QList<int> Contexts;
};

// Catches sounds by holding the wave player slot for its lifetime. The files named in the tests'
// settings need not exist, since nothing is opened.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    // Keeps the bare name, so "/snd/190.wav" becomes "190" and a test compares sound numbers
    // without paths.
    void Play(const QString &file, int) override { Played.append(QFileInfo(file).baseName()); }
    QStringList Played;
};

// A program directory with two folders: "Mail" with three messages, "Empty" with none.
struct ManagerEnv {
    // Members are destroyed in reverse order: the frame goes before the App it was built on, and
    // the directory is removed last.
    QTemporaryDir Dir;
    AppState App;
    ScriptedPrompter Prompter;
    std::unique_ptr<FakeFrameServices> Frame;

    // Writes the folders and messages before a test builds its manager, which therefore finds them
    // when it first fills its lists. Folder ids count from 1 while rows count from 0: "Mail" is id
    // 1 at row 0, "Empty" is id 2 at row 1, so SelectFolder(1) shows the folder that
    // AppendFolderMessage fills with id 2.
    ManagerEnv() {
        App.ProgramDir = Dir.path();
        App.Run.WorkPath = Dir.filePath("work");
        // Deleting asks first with this on; the delete test switches it off halfway to cover the
        // silent way.
        App.Cfg.ConfirmationMessages = true;
        FolderDatabase db(Dir.path());
        QString error;
        db.NewFolder("Mail", &error);
        db.NewFolder("Empty", &error);
        // The last argument of Header is the length of the text in 128-byte blocks; these short
        // texts take one.
        for (const QByteArray &subject : {QByteArray("First"), QByteArray("Second"), QByteArray("Third")})
            db.AppendFolderMessage(1, Header("ALL", "SENDER", subject, 1), Text({"Text of " + subject}),
                                   "MYBBS");
        Frame = std::make_unique<FakeFrameServices>(App);
    }
};

// Reads the names in the order the widget shows them, which can differ from the order in the
// database after a rename.
QStringList Items(QListWidget *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Asks the model for the display text of each row, so the comparison covers the whole line with
// its column padding.
QStringList Lines(TFolderViewDialog &manager) {
    QStringList lines;
    for (int i = 0; i < manager.Model()->rowCount(); ++i)
        lines << manager.Model()->data(manager.Model()->index(i), Qt::DisplayRole).toString();
    return lines;
}

// Builds the expected list line: three columns of 25 characters, 75 in all. "ALL" is followed by
// 22 blanks, so the second column starts at character 25. leftJustified pads but does not cut, so
// the arguments must stay within 25 characters.
QString Line(const QByteArray &a, const QByteArray &b, const QByteArray &c) {
    return QString::fromLatin1(a.leftJustified(25) + b.leftJustified(25) + c.leftJustified(25));
}

// Presses a button by its control id; in these dialogs 1 is OK and 2 is Cancel. A QVERIFY that
// fails here marks the test as failed but returns from this helper alone, and the caller goes on.
void Click(QDialog *dialog, int id) {
    auto *button = FindControl<QPushButton>(dialog, id);
    QVERIFY(button);
    button->click();
}

// Answers the name dialog with text and OK.
void AnswerName(ModalScript &script, const QString &text) {
    // The step has to be queued before the click that opens the dialog, because that click does
    // not return until the dialog is closed. The text is captured by value since the step runs
    // after this function has returned.
    script.Then("AddFolder", [text](QDialog *d) {
        FindControl<QLineEdit>(d, TFolderNameDialog::kNameId)->setText(text);
        Click(d, 1);
    });
}

} // namespace

// Each test builds its own environment in a fresh temporary directory, so none depends on what
// another left behind. The fakes go into shared slots (starter, help, player, printer catalog), so
// a test must release them before it ends; most do it through destructors.
class TestFolderWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the resources are ready before the first
    // dialog is built.
    void initTestCase() { InitResources(); }
    void managerListsFoldersAndMessages_data();
    void managerListsFoldersAndMessages();
    void newRenameAndDeleteFolder();
    void commandsWithoutSelectionSayWhy();
    void deletingAMessageMovesThePreview();
    void moveMessageToAnotherFolder();
    void replySendsTheWholeLines();
    void readerAddsTheShownMessage();
    void listAddsEachSelectedLineOnce();
    void managerScreenshot();
    void readingAStoredMessage();
    void copyTakesTheWholePreviewAndHelpOpens();
    void printRangeEndsAtTheLastLine();
    void replyOnTheSameBbsOpensTheEditor();
    void frameCommandsAndReplyWithoutPacket();
    void packsAtExitWhenAsked_data();
    void packsAtExitWhenAsked();
    void backupAndRestoreRoundTrip();
    void failedBackupKeepsTheOldOne();
    void restoreTakesOnlyTheDatabase_data();
    void restoreTakesOnlyTheDatabase();
};

// Both column orders are run, because the setting changes the heading as well as the lines.
void TestFolderWindows::managerListsFoldersAndMessages_data() {
    QTest::addColumn<bool>("subjectFirst");
    QTest::newRow("to first") << false;
    QTest::newRow("subject first") << true;
}

void TestFolderWindows::managerListsFoldersAndMessages() {
    QFETCH(bool, subjectFirst);
    ManagerEnv env;
    // Set before the manager is built, since the constructor already fills the message list.
    env.App.Cfg.DisplaySubjectFirstOnQML = subjectFirst;
    TFolderViewDialog manager(*env.Frame);
    QVERIFY(manager.Dialog());
    QCOMPARE(manager.Dialog()->objectName(), QStringLiteral("Folder_View"));
    QCOMPARE(Items(manager.Folders()), (QStringList{"Mail", "Empty"}));
    // The first folder is selected on opening without any click, and with it the first message
    // further down.
    QCOMPARE(manager.Folders()->currentRow(), 0);
    const QStringList expected =
        subjectFirst ? QStringList{Line("First", "ALL", "SENDER"), Line("Second", "ALL", "SENDER"),
                                   Line("Third", "ALL", "SENDER")}
                     : QStringList{Line("ALL", "SENDER", "First"), Line("ALL", "SENDER", "Second"),
                                   Line("ALL", "SENDER", "Third")};
    QCOMPARE(Lines(manager), expected);
    auto *heading = FindControl<QLabel>(manager.Dialog(), TFolderViewDialog::kHeadingId);
    // Compares two truth values, so the test fails both when the heading is missing with the
    // setting on and when it appears with the setting off.
    QCOMPARE(heading->text() == TFolderViewDialog::kSubjectFirstHeading, subjectFirst);
    QCOMPARE(manager.Messages()->currentIndex().row(), 0);
    // Compares just the start, because the rendered text may go on with blank padding after the
    // line end.
    QVERIFY(manager.Preview()->toPlainText().startsWith("Text of First\n"));
    QVERIFY(manager.Preview()->font().fixedPitch());
    manager.SelectMessage(2);
    QVERIFY(manager.Preview()->toPlainText().startsWith("Text of Third\n"));
    // Changing to a folder without messages has to clear the list and the preview; otherwise the
    // text of "Third" would stay on show.
    manager.SelectFolder(1);
    QCOMPARE(manager.Model()->rowCount(), 0);
    QVERIFY(manager.Preview()->toPlainText().isEmpty());
}

// Follows one manager through adding, renaming and deleting, and checks the widget and the
// database files side by side after each step.
void TestFolderWindows::newRenameAndDeleteFolder() {
    ManagerEnv env;
    TFolderViewDialog manager(*env.Frame);
    ModalScript script;
    AnswerName(script, "Archive");
    Click(manager.Dialog(), TFolderViewDialog::kNewFolderId);
    QCOMPARE(Items(manager.Folders()), (QStringList{"Mail", "Empty", "Archive"}));
    QCOMPARE(manager.Folders()->currentRow(), 0); // the new folder is not selected
    FolderDatabase db(env.Dir.path());
    // The lookup ignores case: "archive" finds "Archive". Its id is 3, after "Mail" with 1 and
    // "Empty" with 2.
    QCOMPARE(db.FindFolderId("archive"), 3);

    manager.SelectFolder(0);
    // Renaming uses the same dialog as adding, but opens it with the current name filled in.
    script.Then("AddFolder", [](QDialog *d) {
        QCOMPARE(FindControl<QLineEdit>(d, TFolderNameDialog::kNameId)->text(), QStringLiteral("Mail"));
        FindControl<QLineEdit>(d, TFolderNameDialog::kNameId)->setText("Letters");
        Click(d, 1);
    });
    Click(manager.Dialog(), TFolderViewDialog::kRenameFolderId);
    // The renamed folder moves to the end of the widget and stays selected, while the database
    // keeps it in its old first place, as the comparison with FolderNames below shows. A row
    // number in the widget is therefore no index into the database list.
    QCOMPARE(Items(manager.Folders()), (QStringList{"Empty", "Archive", "Letters"}));
    QCOMPARE(manager.Folders()->currentItem()->text(), QStringLiteral("Letters"));
    // The three messages belong to the folder's id and not to its name, so they are still there
    // after the rename.
    QCOMPARE(manager.Model()->rowCount(), 3);
    QCOMPARE(db.FolderNames(), (QList<QByteArray>{"Letters", "Empty", "Archive"}));

    // Answers are queued before the click, because the question is asked and answered inside it.
    env.Prompter.Queue(PromptAnswer::No);
    Click(manager.Dialog(), TFolderViewDialog::kDeleteFolderId);
    QCOMPARE(env.Prompter.Boxes().back().caption, QStringLiteral("Delete Folder"));
    QCOMPARE(env.Prompter.Boxes().back().text, QStringLiteral("Letters"));
    QCOMPARE(env.Prompter.Boxes().back().icon, PromptIcon::Exclamation);
    QCOMPARE(env.Prompter.Boxes().back().buttons, PromptButtons::YesNo);
    // After No, all three folders are still in the database.
    QCOMPARE(db.FolderNames().size(), 3);
    env.Prompter.Queue(PromptAnswer::Yes);
    Click(manager.Dialog(), TFolderViewDialog::kDeleteFolderId);
    QCOMPARE(Items(manager.Folders()), (QStringList{"Empty", "Archive"}));
    // Deleting the selected folder selects the first one left, "Empty", which is why the message
    // list has no rows.
    QCOMPARE(manager.Folders()->currentRow(), 0);
    QCOMPARE(manager.Model()->rowCount(), 0);
    QCOMPARE(db.FolderNames(), (QList<QByteArray>{"Empty", "Archive"}));
    // Done confirms that the scripted dialogs really appeared. Without it, a dialog that never
    // opened would leave its checks unrun and the test still green.
    QVERIFY(script.Done());
    QCOMPARE(env.Prompter.Unexpected(), 0);
}

void TestFolderWindows::commandsWithoutSelectionSayWhy() {
    ManagerEnv env;
    TFolderViewDialog manager(*env.Frame);
    // "Empty" is selected, so there is a folder but no message.
    manager.SelectFolder(1);
    struct Case {
        int id;
        QString text;
    };
    const QList<Case> cases = {
        {TFolderViewDialog::kReadId, "There is no message selected to read..."},
        {TFolderViewDialog::kDeleteMessageId, "There is no message selected to delete..."}};
    for (const Case &c : cases) {
        Click(manager.Dialog(), c.id);
        QCOMPARE(env.Prompter.Boxes().back().text, c.text);
        QCOMPARE(env.Prompter.Boxes().back().caption, QStringLiteral("Error"));
        QCOMPARE(env.Prompter.Boxes().back().icon, PromptIcon::Stop);
    }
    // Move, Print and Reply stay silent without a message: the number of boxes must not grow, and
    // no private message may reach the frame.
    const size_t boxes = env.Prompter.Boxes().size();
    for (int id : {TFolderViewDialog::kMoveId, TFolderViewDialog::kPrintId, TFolderViewDialog::kReplyId})
        Click(manager.Dialog(), id);
    QCOMPARE(env.Prompter.Boxes().size(), boxes);
    QVERIFY(env.Frame->Messages.isEmpty());
    {
        // The signals are blocked so that clearing the list does not run the handlers for a
        // changed folder. Both the selection and the current item are cleared, so the commands
        // find no folder whichever of the two they ask.
        const QSignalBlocker quiet(manager.Folders());
        manager.Folders()->clearSelection();
        manager.Folders()->setCurrentItem(nullptr);
    }
    Click(manager.Dialog(), TFolderViewDialog::kRenameFolderId);
    QCOMPARE(env.Prompter.Boxes().back().text, QStringLiteral("There is no folder selected to edit!"));
    Click(manager.Dialog(), TFolderViewDialog::kDeleteFolderId);
    QCOMPARE(env.Prompter.Boxes().back().text, QStringLiteral("There is no folder selected to delete..."));
}

// Deletes from the middle, then from the end, then the last message. From First, Second, Third,
// removing row 1 leaves Third at row 1; removing that falls back to row 0, First; removing First
// empties the list.
void TestFolderWindows::deletingAMessageMovesThePreview() {
    ManagerEnv env;
    TFolderViewDialog manager(*env.Frame);
    manager.SelectMessage(1);
    env.Prompter.Queue(PromptAnswer::Yes);
    Click(manager.Dialog(), TFolderViewDialog::kDeleteMessageId);
    QCOMPARE(env.Prompter.Boxes().back().caption, QStringLiteral("Delete"));
    QCOMPARE(env.Prompter.Boxes().back().text, QStringLiteral("Are you sure?"));
    QCOMPARE(Lines(manager), (QStringList{Line("ALL", "SENDER", "First"), Line("ALL", "SENDER", "Third")}));
    // The selection keeps its row number, so the message that moved up into the gap is the one
    // shown.
    QCOMPARE(manager.Messages()->currentIndex().row(), 1);
    QVERIFY(manager.Preview()->toPlainText().startsWith("Text of Third\n"));
    // Without confirmations no question comes; the last line removed selects the new last.
    env.App.Cfg.ConfirmationMessages = false;
    Click(manager.Dialog(), TFolderViewDialog::kDeleteMessageId);
    QCOMPARE(manager.Messages()->currentIndex().row(), 0);
    QVERIFY(manager.Preview()->toPlainText().startsWith("Text of First\n"));
    Click(manager.Dialog(), TFolderViewDialog::kDeleteMessageId);
    QCOMPARE(manager.Model()->rowCount(), 0);
    // After the last message is deleted the preview holds four blanks. This differs from choosing
    // a folder that is empty already, where the preview has no text at all.
    QCOMPARE(manager.Preview()->toPlainText(), QStringLiteral("    "));
    // One box in total: the question for the first deletion. The two later ones asked nothing.
    QCOMPARE(env.Prompter.Boxes().size(), size_t(1));
    // A newly made database object reads the folder, which shows that the deletions reached the
    // files and not just the list.
    QVERIFY(FolderDatabase(env.Dir.path()).ListMessages(1).isEmpty());
}

void TestFolderWindows::moveMessageToAnotherFolder() {
    ManagerEnv env;
    TFolderViewDialog manager(*env.Frame);
    manager.SelectMessage(1);
    ModalScript script;
    // The dialog names the message and its present folder and starts with that folder chosen.
    // Index 1 picks "Empty", and OK then takes the message out of the open list.
    script.Then("Folder_CopyMove", [](QDialog *d) {
        QCOMPARE(FindControl<QLabel>(d, 202)->text(), QStringLiteral("Second"));
        QCOMPARE(FindControl<QLabel>(d, 203)->text(), QStringLiteral("Mail"));
        auto *choice = FindControl<QComboBox>(d, TMoveMessageDialog::kFolderId);
        QCOMPARE(choice->currentText(), QStringLiteral("Mail"));
        choice->setCurrentIndex(1);
        Click(d, 1);
    });
    Click(manager.Dialog(), TFolderViewDialog::kMoveId);
    QVERIFY(script.Done());
    QCOMPARE(Lines(manager), (QStringList{Line("ALL", "SENDER", "First"), Line("ALL", "SENDER", "Third")}));
    manager.SelectFolder(1);
    QCOMPARE(Lines(manager), QStringList{Line("ALL", "SENDER", "Second")});
}

// Checks that the reply request carries the stored lines whole. The line of 150 characters must
// arrive in one piece.
void TestFolderWindows::replySendsTheWholeLines() {
    ManagerEnv env;
    FolderDatabase db(env.Dir.path());
    const QByteArray longLine(150, 'L');
    QVERIFY(
        db.AppendFolderMessage(2, Header("ME", "YOU", "Long", 2), Text({"Short", longLine}), "MYBBS").Ok());
    TFolderViewDialog manager(*env.Frame);
    manager.SelectFolder(1);
    StoredReplyRequest seen;
    // Stands in for the frame receiving the private message. The third argument carries the
    // address of a StoredReplyRequest; answering 1 counts as accepted, and 0 is given for other
    // messages.
    env.Frame->Answer = [&seen](int number, qintptr, qintptr l) -> qintptr {
        if (number != pm_ReplyToHeader)
            return 0;
        // Copied at once, because the request belongs to the sender and may be gone when the click
        // returns.
        seen = *reinterpret_cast<const StoredReplyRequest *>(l);
        return 1;
    };
    manager.Dialog()->show();
    Click(manager.Dialog(), TFolderViewDialog::kReplyId);
    QCOMPARE(env.Frame->Messages.size(), 1);
    QCOMPARE(env.Frame->Messages[0].Number, pm_ReplyToHeader);
    QCOMPARE(env.Frame->Messages[0].W, qintptr(2));
    QCOMPARE(seen.lines, (QStringList{"Short", QString::fromLatin1(longLine)}));
    // Bytes 96 to 107 of the stored header hold the name of the BBS padded to 12: "MYBBS" and
    // seven blanks.
    QCOMPARE(seen.header.mid(96, 12), QByteArray("MYBBS       "));
    // The answer 1 closes the manager as accepted.
    QCOMPARE(manager.Dialog()->result(), int(QDialog::Accepted));
}

namespace {

// The order matters to the tests: Cats is at position 1, one step forward gives Dogs, and row 2 of
// the message list is Apes.
PacketFixture ThreeInGeneral() {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(1, "General");
    for (const QByteArray &subject : {QByteArray("Cats"), QByteArray("Dogs"), QByteArray("Apes")})
        f.AddMessage(
            {.Conference = 1, .To = "ALL", .From = "CAROL", .Subject = subject, .Text = subject + " text"});
    return f;
}

// A real frame with an open packet beside a folder database that has the one folder "Saved". Its
// id is 1, the id StoredSubjects reads.
struct ReaderEnv : WindowEnv {
    RecordingPlayer Player;
    ReaderEnv() {
        Env.App.Cfg.UseWindowPos = false;
        Env.App.Cfg.AllMaximized = false;
        Env.App.Cfg.UseSound = true;
        Env.App.Cfg.StopSystemForSounds = false;
        Env.App.Run.IniFile = Env.Temp.filePath(QStringLiteral("sounds.ini"));
        // Names a file for sound 190, which the tests expect once for each message added to a
        // folder; the player reduces it to "190".
        WriteAll(Env.App.Run.IniFile, "[Sounds]\r\nSound190=/snd/190.wav\r\n");
        FolderDatabase db(Env.ProgramDir());
        QString error;
        db.NewFolder("Saved", &error);
    }
    // The frame sits in the base class and would otherwise be destroyed after Player, a member of
    // the derived class. Resetting it here takes the windows down while the player is still
    // registered.
    ~ReaderEnv() { Frame.reset(); }
    // Opens a reading window on conference 1 at its first message. IndexOf turns the conference
    // number into its place in the table, which is what the window expects.
    TReadWindow *Reader() {
        auto *reader =
            new TReadWindow(*Frame, Env.Session->State(), Env.Session->State().Table.IndexOf(1), 1);
        reader->SetUp(Frame->AddChild(reader));
        return reader;
    }
    QStringList StoredSubjects() {
        QStringList subjects;
        // The subject is the 25 bytes from offset 71 of the stored header, ending where the BBS
        // name starts at 96. sliced needs the header to be at least 96 bytes long. The database is
        // opened anew on each call, so the list reflects the files.
        for (const FolderMessage &m : FolderDatabase(Env.ProgramDir()).ListMessages(1))
            subjects << QString::fromLatin1(TrimField(QByteArrayView(m.header).sliced(71, 25)));
        return subjects;
    }
};

// Queues one answer for the folder dialog. A test that adds several messages with a single queued
// answer also shows that the folder is asked for once.
void PickFirstFolder(ModalScript &script) {
    script.Then("AddFolderMessage", [](QDialog *d) {
        auto *list = FindControl<QListWidget>(d, TPickFolderDialog::kListId);
        QCOMPARE(list->count(), 1);
        list->setCurrentRow(0);
        Click(d, 1);
    });
}

} // namespace

void TestFolderWindows::readerAddsTheShownMessage() {
    ReaderEnv r;
    PacketFixture f = ThreeInGeneral();
    QVERIFY(r.OpenPacket(f, "FOLD.QWK"));
    TReadWindow *reader = r.Reader();
    QVERIFY(reader->HandleCommand(cm_NextMessage));
    // Opening the packet and moving on may have played sounds; clearing them leaves those of the
    // add command.
    r.Player.Played.clear();
    // OK with nothing chosen keeps the dialog open with its box.
    ModalScript script;
    // The first OK has no folder chosen: it brings up a box and must leave the dialog open, so the
    // same step can choose the folder and press OK again.
    script.Then("AddFolderMessage", [](QDialog *d) {
        Click(d, 1);
        QVERIFY(d->isVisible());
        FindControl<QListWidget>(d, TPickFolderDialog::kListId)->setCurrentRow(0);
        Click(d, 1);
    });
    QVERIFY(reader->HandleCommand(cm_AddToFolder));
    QVERIFY(script.Done());
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(r.Env.Prompter.Boxes()[0].text, QStringLiteral("Please select a folder before selecting Ok..."));
    QCOMPARE(r.Player.Played, QStringList{"190"});
    QCOMPARE(r.StoredSubjects(), QStringList{"Dogs"});
    const FolderMessage stored = FolderDatabase(r.Env.ProgramDir()).ListMessages(1)[0];
    // The BBS name comes from the open packet: "FIXTURE" and five blanks make 12 bytes.
    QCOMPARE(stored.header.mid(96, 12), QByteArray("FIXTURE     "));
    // The stored block number leads to the text, which must be that of Dogs as well; a right
    // header with the text of another message would fail here.
    QVERIFY(
        FolderDatabase(r.Env.ProgramDir()).RenderFolderMessage(stored.block, false).startsWith("Dogs text"));
    // Cancel adds nothing.
    script.Then("AddFolderMessage", [](QDialog *d) { Click(d, 2); });
    QVERIFY(reader->HandleCommand(cm_AddToFolder));
    QCOMPARE(r.StoredSubjects(), QStringList{"Dogs"});
}

// Adds three selected lines, then one, then cancels. The count of stored messages goes 3, 4, 4.
void TestFolderWindows::listAddsEachSelectedLineOnce() {
    ReaderEnv r;
    r.Env.App.Cfg.MsgWindowFollowsQML = false;
    PacketFixture f = ThreeInGeneral();
    QVERIFY(r.OpenPacket(f, "FOLD.QWK"));
    TReadWindow *reader = r.Reader();
    QVERIFY(reader->HandleCommand(cm_MessageIndex));
    // Pending events are worked off before the reader is asked for its list window.
    DeliverPendingEvents();
    TMsgListWindow *list = reader->LinkedList();
    QVERIFY(list);
    // Select adds a row to the selection without dropping the others, so all three lines are
    // marked at the end of the loop.
    for (int row : {0, 1, 2})
        list->Lines()->selectionModel()->select(list->Lines()->Model()->index(row),
                                                QItemSelectionModel::Select);
    r.Player.Played.clear();
    ModalScript script;
    PickFirstFolder(script);
    // One folder dialog serves all three lines; the messages are stored in list order, and the
    // sound is played once for each.
    QVERIFY(list->HandleCommand(cm_AddToFolder));
    QVERIFY(script.Done());
    QCOMPARE(r.StoredSubjects(), (QStringList{"Cats", "Dogs", "Apes"}));
    QCOMPARE(r.Player.Played, (QStringList{"190", "190", "190"}));
    QCOMPARE(reader->Position(), 1); // nothing was shown
    // One line: its own message, not the reader's.
    list->Lines()->selectionModel()->clearSelection();
    // Row 2 is Apes while the reader still stands on Cats, so storing the reader's message by
    // mistake would show up as a second Cats.
    list->Lines()->selectionModel()->select(list->Lines()->Model()->index(2), QItemSelectionModel::Select);
    PickFirstFolder(script);
    QVERIFY(list->HandleCommand(cm_AddToFolder));
    QCOMPARE(r.StoredSubjects(), (QStringList{"Cats", "Dogs", "Apes", "Apes"}));
    // Cancel in the dialog stops the run.
    for (int row : {0, 1})
        list->Lines()->selectionModel()->select(list->Lines()->Model()->index(row),
                                                QItemSelectionModel::Select);
    script.Then("AddFolderMessage", [](QDialog *d) { Click(d, 2); });
    QVERIFY(list->HandleCommand(cm_AddToFolder));
    QCOMPARE(r.StoredSubjects().size(), 4);
}

// Checks that the manager can be drawn. The picture is saved only when RAVLEN_SCREENSHOT_DIR is
// set; otherwise the test leaves no file.
void TestFolderWindows::managerScreenshot() {
    ManagerEnv env;
    TFolderViewDialog manager(*env.Frame);
    manager.Dialog()->show();
    QVERIFY(QTest::qWaitForWindowExposed(manager.Dialog()));
    manager.SelectMessage(1);
    const QString out = qEnvironmentVariable("RAVLEN_SCREENSHOT_DIR");
    const QImage image = manager.Dialog()->grab().toImage();
    QVERIFY(!image.isNull());
    if (!out.isEmpty())
        QVERIFY(image.save(out + "/folder_manager.png"));
}

void TestFolderWindows::copyTakesTheWholePreviewAndHelpOpens() {
    ManagerEnv env;
    TFolderViewDialog manager(*env.Frame);
    // Emptied first, so text left from earlier cannot pass for a copy.
    QApplication::clipboard()->clear();
    Click(manager.Dialog(), TFolderViewDialog::kCopyId);
    QCOMPARE(QApplication::clipboard()->text(), manager.Preview()->toPlainText());
    QVERIFY(QApplication::clipboard()->text().startsWith("Text of First\n"));
    // Moving the cursor to 4 with the anchor kept at 0 marks the first four characters, "Text".
    // With a selection, Copy takes that part and no longer the whole preview.
    QTextCursor cursor = manager.Preview()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    manager.Preview()->setTextCursor(cursor);
    Click(manager.Dialog(), TFolderViewDialog::kCopyId);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Text"));
    RecordingHelp help;
    Click(manager.Dialog(), TFolderViewDialog::kHelpId);
    QCOMPARE(help.Contexts, QList<int>{1057});
}

// Prints a stored message to PDF and reads the text back with pdftotext, which must be installed
// for this test to pass. The first page and the last line are what prove the range.
void TestFolderWindows::printRangeEndsAtTheLastLine() {
    ManagerEnv env;
    FolderDatabase db(env.Dir.path());
    // Empty lines and a line crossing from one block into the next: the range must still reach the end.
    QByteArray text;
    for (int i = 1; i <= 12; ++i)
        text +=
            (i % 3 == 0 ? QByteArray() : "Printed line " + QByteArray::number(i) + QByteArray(i * 9, 'x')) +
            char(0xE3);
    text += "The very last line" + QByteArray(1, char(0xE3));
    text.append((128 - text.size() % 128) % 128, ' ');
    QVERIFY(
        db.AppendFolderMessage(2, Header("ALL", "ME", "Print me", text.size() / 128), text, "MYBBS").Ok());
    TFolderViewDialog manager(*env.Frame);
    manager.SelectFolder(1);
    env.App.Run.IniFile = env.Dir.filePath("RAVLEN.INI");
    // A catalog without printers and a chooser with a fixed path send the job into a PDF file,
    // whatever printers the machine has.
    PrinterCatalog catalog;
    catalog.Printers = [] { return QList<PrinterEntry>{}; };
    catalog.DefaultPrinter = [] { return QString(); };
    SetPrinterCatalog(&catalog);
    const QString pdf = env.Dir.filePath("folder.pdf");
    SetPdfFileChooser([pdf](QWidget *, const QString &) { return pdf; });
    ModalScript script;
    QString last;
    // Control 107 holds the end of the page range. It is read before OK, as the dialog is gone
    // once the click returns.
    script.Then("PrintGo", [&last](QDialog *d) {
        last = FindControl<QLineEdit>(d, 107)->text();
        Click(d, 1);
    });
    Click(manager.Dialog(), TFolderViewDialog::kPrintId);
    // Undone before the first check that could leave the test, because the catalog is a local
    // object and the shared pointer to it must not outlast this function.
    SetPdfFileChooser({});
    SetPrinterCatalog(nullptr);
    ForgetPrinterSetups();
    QVERIFY(script.Done());
    QCOMPARE(last, QStringLiteral("1")); // pages
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(-1));
    const QString printed = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(printed.contains("The very last line"), qPrintable(printed));
    QVERIFY(printed.contains("Subj: Print me"));
    // Printing leaves a numbered work file, named in the same way as those made for an outside
    // viewer.
    QVERIFY(QFile::exists(env.App.Run.WorkPath + "/Folder$$.1"));
}

// Reads one stored message through three routes: the built-in dialog, an outside program, and the
// desktop's handler. The text has bytes above 127 so that the conversion is tested: in code page
// 437, 0x82 is é and 0x8F is Å.
void TestFolderWindows::readingAStoredMessage() {
    ManagerEnv env;
    FolderDatabase db(env.Dir.path());
    QVERIFY(
        db.AppendFolderMessage(2, Header("JOHN", "JANE", "Caf\x82", 1), Text({"Na\x8fve"}), "MYBBS").Ok());
    TFolderViewDialog manager(*env.Frame);
    manager.SelectFolder(1);
    // The message dialog: its fields, and Copy with nothing marked.
    ModalScript script;
    script.Then("ViewMsgFolder", [&env](QDialog *d) {
        QCOMPARE(FindControl<QLabel>(d, 150)->text(), QStringLiteral("JOHN"));
        QCOMPARE(FindControl<QLabel>(d, 152)->text(), QString::fromUtf8("Caf\u00e9"));
        QCOMPARE(FindControl<QLabel>(d, 153)->text(), QStringLiteral("05-17-97 @ 12:34"));
        QVERIFY(
            FindControl<QPlainTextEdit>(d, 102)->toPlainText().startsWith(QString::fromUtf8("Na\u00c5ve")));
        // Copy in this dialog refuses when nothing is marked, unlike Copy in the manager, which
        // then takes the whole preview.
        Click(d, TFolderMessageDialog::kCopyId);
        QCOMPARE(env.Prompter.Boxes().back().text, QStringLiteral("Nothing marked to copy."));
        QCOMPARE(env.Prompter.Boxes().back().icon, PromptIcon::Information);
        Click(d, 2);
    });
    Click(manager.Dialog(), TFolderViewDialog::kReadId);
    QVERIFY(script.Done());

    // The outside viewer gets the heading file, UTF-8 with CR LF, one more file each time.
    RecordingStarter starter;
    env.App.Cfg.UseExternalFolderViewer = true;
    // The setting is a command line: it is split at the blank, and the path of the file is added
    // as the last argument.
    env.App.Cfg.ExternalFolderViewer = QStringLiteral("myview --file");
    Click(manager.Dialog(), TFolderViewDialog::kReadId);
    Click(manager.Dialog(), TFolderViewDialog::kReadId);
    const QString first = env.App.Run.WorkPath + "/Folder$$.1";
    // The number in the file name rises with each reading, so the second viewer does not overwrite
    // the file the first may still have open.
    QCOMPARE(starter.Started,
             (QList<QStringList>{{"myview", "--file", first},
                                 {"myview", "--file", env.App.Run.WorkPath + "/Folder$$.2"}}));
    const QByteArray file = ReadAll(first);
    QVERIFY(file.startsWith(QByteArray(72, '-') + "\r\nDate: 05-17-97"));
    // The é that was one byte, 0x82, in the folder is the two bytes C3 A9 in the file; Å becomes
    // C3 85.
    QVERIFY(file.contains("Subj: Caf\xc3\xa9"));
    QVERIFY(file.contains("Na\xc3\x85ve\r\n"));
    // The viewer that came with the program is the desktop's handler for the file.
    env.App.Cfg.ExternalFolderViewer = QStringLiteral("RVLVIEW.EXE");
    Click(manager.Dialog(), TFolderViewDialog::kReadId);
    QCOMPARE(starter.Started.last(), (QStringList{"desktop", env.App.Run.WorkPath + "/Folder$$.3"}));
    env.App.Cfg.ExternalFolderViewer = QStringLiteral("myview --file");
    // Counted just before the failing launch, so exactly one new box can be expected. It has to
    // carry the starter's own error text.
    const size_t boxes = env.Prompter.Boxes().size();
    starter.Fail = true;
    Click(manager.Dialog(), TFolderViewDialog::kReadId);
    QCOMPARE(env.Prompter.Boxes().size(), boxes + 1);
    QVERIFY(env.Prompter.Boxes().back().text.contains("no such program"));
}

namespace {

// A real frame over a program directory holding a folder database.
struct FrameHome {
    // First member, therefore destroyed last: the frame and the state are gone before their
    // directory is removed.
    QTemporaryDir Home;
    ScriptedPrompter Prompter;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
    // The contents of the three database files and the settings as Open left them; Unchanged
    // compares against these.
    QByteArray Dat, Ndx, Msg, Ini;

    // The home is prepared and RAVLEN_HOME set before the state and the frame are built, so both
    // start from the temporary directory. The snapshots come last, after the folder and its three
    // messages are written.
    bool Open() {
        if (!PrepareFrameHome(Home.path(), "1.42", true, "ShowBBSWelcome=No\r\n"))
            return false;
        qputenv("RAVLEN_HOME", Home.path().toUtf8());
        State = std::make_unique<AppState>();
        Frame = std::make_unique<TMainFrame>(*State, QStringList{});
        FolderDatabase db(State->ProgramDir);
        QString error;
        db.NewFolder("Mail", &error);
        for (int i = 0; i < 3; ++i)
            db.AppendFolderMessage(1, Header("ALL", "ME", "Saved " + QByteArray::number(i), 1),
                                   Text({"Body"}), "BBS");
        Dat = ReadAll(db.DatPath());
        Ndx = ReadAll(db.NdxPath());
        Msg = ReadAll(db.MsgPath());
        Ini = ReadAll(ProgramFile("RAVLEN.INI"));
        return !Dat.isEmpty() && !Msg.isEmpty();
    }
    QString ProgramFile(const QString &name) const { return State->ProgramDir + "/" + name; }
    // Opens a one-conference packet of the BBS "FIXTURE".
    bool OpenFixturePacket() {
        // The BBS name "FIXTURE" is what a stored message must carry to count as coming from the
        // open packet.
        PacketFixture f;
        f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
        f.AddConference(7, "General");
        f.AddMessage({.Conference = 7, .To = "ALL", .From = "CAROL", .Subject = "Cats", .Text = "Hello"});
        const QString dir = Home.filePath("made");
        if (!f.Write(dir))
            return false;
        QStringList files;
        for (const QString &file : QDir(dir).entryList(QDir::Files))
            files << dir + "/" + file;
        const QString packet = Home.filePath("FIXTURE.QWK");
        if (!ZipFiles(packet, files))
            return false;
        // Takes the place of the file dialog. The path is captured by value, because the frame
        // keeps the function after this one has returned.
        Frame->PacketChooser = [packet](const QString &) { return packet; };
        Frame->show();
        Frame->RunCommand(cm_OpenPacket);
        DeliverPendingEvents();
        return Frame->PacketIsOpen();
    }
    // Compares byte by byte. It serves two purposes: after a refused restore it shows that nothing
    // was touched, after a successful one that the old state is back.
    bool Unchanged() const {
        return ReadExisting(ProgramFile("Folders.Dat")) == Dat &&
               ReadExisting(ProgramFile("Folders.Ndx")) == Ndx &&
               ReadExisting(ProgramFile("Folders.Msg")) == Msg &&
               ReadExisting(ProgramFile("RAVLEN.INI")) == Ini;
    }
    // Nothing of a backup or restore run stays behind in the program directory.
    QStringList Leftovers() const {
        // Looks at directories as well as files, by the prefix "Rvl" or the ending ".tmp" in any
        // case. RAVLEN.INI starts with "RAV" and is not caught.
        QStringList left;
        for (const QString &name : QDir(State->ProgramDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (name.startsWith("Rvl", Qt::CaseInsensitive) || name.endsWith(".tmp", Qt::CaseInsensitive))
                left << name;
        return left;
    }
    // The frame works on the state, so it goes first. Both are reset here, and not left to the
    // members' own order, so that RAVLEN_HOME is still set while they shut down.
    ~FrameHome() {
        Frame.reset();
        State.reset();
        qunsetenv("RAVLEN_HOME");
    }
};

} // namespace

// Backs up, changes the database, declines a restore, then accepts one. Two boxes at that point
// means that just the two questions were asked: a successful backup or restore reports nothing.
void TestFolderWindows::backupAndRestoreRoundTrip() {
    FrameHome env;
    QVERIFY(env.Open());
    QTemporaryDir target;
    // The chooser hands the directory back through its reference and answers true for OK.
    env.Frame->BackupDirChooser = [&target](QString &dir) {
        dir = target.path();
        return true;
    };
    env.Frame->RunCommand(cm_BackupFolders);
    const QString archive = target.filePath("folders.zip");
    QVERIFY(QFileInfo(archive).size() > 0);
    QStringList names;
    for (const ZipEntryLayout &entry : ReadZipLayoutFile(archive).entries)
        names << QString::fromLatin1(entry.name);
    // Sorted, because the order of the entries in the archive is of no importance here.
    names.sort();
    QCOMPARE(names, (QStringList{"Folders.Dat", "Folders.Msg", "Folders.Ndx"}));
    QCOMPARE(env.Prompter.Boxes().size(), size_t(0));

    // The database changes; the restore brings back what was backed up.
    FolderDatabase db(env.State->ProgramDir);
    // Removing the folder and adding a message with its old id makes the files differ from the
    // backup, so the later comparison can only hold if the restore really wrote them.
    QVERIFY(db.DeleteFolder(1).Ok());
    QVERIFY(db.AppendFolderMessage(1, Header("A", "B", "Later", 0), {}, "BBS").Ok());
    env.Frame->RestoreFileChooser = [archive] { return archive; };
    env.Prompter.Queue(PromptAnswer::No);
    env.Frame->RunCommand(cm_RestoreFolders);
    QCOMPARE(env.Prompter.Boxes().back().caption, QStringLiteral("Restore Folders"));
    QCOMPARE(env.Prompter.Boxes().back().text,
             "Are you sure you want to restore your folders from: \r\n\r\n" + archive.toUpper() + " to " +
                 env.State->ProgramDir.toUpper() +
                 "\r\n\r\nThis procedure will overwrite any messages you currently\r\nhave saved in your "
                 "folders!");
    QCOMPARE(env.Prompter.Boxes().back().icon, PromptIcon::Exclamation);
    // The folder list is still empty, so answering No left the changed database as it was.
    QVERIFY(db.FolderNames().isEmpty());
    env.Prompter.Queue(PromptAnswer::Yes);
    env.Frame->RunCommand(cm_RestoreFolders);
    QCOMPARE(env.Prompter.Boxes().size(), size_t(2));
    // The snapshots date from before the backup, so this proves the whole round trip down to the
    // byte.
    QVERIFY(env.Unchanged());
    QCOMPARE(db.ListMessages(1).size(), 3);
    QVERIFY(env.Leftovers().isEmpty());

    // A backup that cannot be written says so.
    env.Frame->BackupDirChooser = [](QString &dir) {
        dir = "/nonexistent/dir";
        return true;
    };
    env.Frame->RunCommand(cm_BackupFolders);
    QCOMPARE(env.Prompter.Boxes().size(), size_t(3));
    QVERIFY(env.Prompter.Boxes().back().text.startsWith("The folder database could not be backed up"));
}

// A backup that fails on a full disk leaves the backup already there whole, and nothing else.
void TestFolderWindows::failedBackupKeepsTheOldOne() {
    // A file system of 16 KiB makes the write fail for real. Mounting may not be possible on every
    // machine, in which case the test is skipped.
    const SmallDisk disk("size=16k");
    if (!disk.Mounted())
        QSKIP(qPrintable("a small disk cannot be mounted here: " + disk.Error()));
    FrameHome env;
    QVERIFY(env.Open());
    const QString archive = QDir(disk.Path()).filePath("folders.zip");
    const QByteArray old = "the old backup";
    QVERIFY(WriteAll(archive, old));
    // Text that does not compress, so the new archive cannot fit.
    QByteArray text;
    // A fixed seed gives the same text on each run. Unsigned arithmetic wraps at 32 bits, which
    // the generator relies on. From 7 the next seed is 3429651764; shifted by 16 that is 52332,
    // the remainder by 90 is 42, and '!' + 42 is 'K'. The characters run from '!' to 'z'.
    quint32 seed = 7;
    while (text.size() < 64 * 1024) {
        seed = seed * 1103515245u + 12345u;
        text.append(char('!' + (seed >> 16) % 90));
    }
    FolderDatabase db(env.State->ProgramDir);
    QVERIFY(db.AppendFolderMessage(1, Header("A", "B", "Big", 0), text, "BBS").Ok());
    env.Frame->BackupDirChooser = [&disk](QString &dir) {
        dir = disk.Path();
        return true;
    };
    env.Frame->RunCommand(cm_BackupFolders);
    QVERIFY(!env.Prompter.Boxes().empty());
    QVERIFY(env.Prompter.Boxes().back().text.startsWith("The folder database could not be backed up"));
    // The failed attempt must not have opened the old archive for writing, or its content would be
    // cut short.
    QCOMPARE(ReadAll(archive), old);
    // Hidden files are listed too, so a partly written temporary file on the disk would be
    // noticed.
    QCOMPARE(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"folders.zip"});
}

// Each row names the entries of an archive and says whether it may be restored. Names are matched
// without regard to case, a folder list alone is enough, and messages or an index without their
// companions are refused. The row without names stands for a file that is no archive.
void TestFolderWindows::restoreTakesOnlyTheDatabase_data() {
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<bool>("restored");
    QTest::newRow("parent directory")
        << QList<QByteArray>{"../Folders.Dat", "Folders.Ndx", "Folders.Msg"} << false;
    QTest::newRow("absolute name") << QList<QByteArray>{"/tmp/Folders.Dat", "Folders.Ndx", "Folders.Msg"}
                                   << false;
    QTest::newRow("settings only") << QList<QByteArray>{"RAVLEN.INI"} << false;
    QTest::newRow("settings beside the database")
        << QList<QByteArray>{"RAVLEN.INI", "FOLDERS.DAT", "folders.ndx", "Folders.Msg"} << true;
    QTest::newRow("messages only") << QList<QByteArray>{"Folders.Msg"} << false;
    QTest::newRow("index without messages") << QList<QByteArray>{"Folders.Dat", "Folders.Ndx"} << false;
    QTest::newRow("folder list only") << QList<QByteArray>{"Folders.Dat"} << true;
    QTest::newRow("not an archive") << QList<QByteArray>{} << false;
}

void TestFolderWindows::restoreTakesOnlyTheDatabase() {
    QFETCH(QList<QByteArray>, names);
    QFETCH(bool, restored);
    FrameHome env;
    QVERIFY(env.Open());
    // 134 zero bytes followed by one folder record. The name "Restored" makes it differ from the
    // file already there, so a restore can be told from no change.
    const QByteArray newDat = QByteArray(134, '\0') + FolderRecord("Restored", 1, 1);
    QList<ZipFileEntry> entries;
    for (const QByteArray &name : names) {
        const QByteArray lower = name.toLower();
        // A .dat entry gets the new folder list, an .ini entry gets settings that must not be
        // taken over, and the others are empty.
        entries.append({name, lower.endsWith(".dat")   ? newDat
                              : lower.endsWith(".ini") ? QByteArray("[Ravlen]\r\nRvlDir=/elsewhere\r\n")
                                                       : QByteArray()});
    }
    QTemporaryDir source;
    const QString archive = source.filePath("Folders.zip");
    QVERIFY(WriteAll(archive, names.isEmpty() ? QByteArray("not a zip at all") : MakeZip(entries)));
    env.Frame->RestoreFileChooser = [archive] { return archive; };
    env.Prompter.Queue(PromptAnswer::Yes);
    env.Frame->RunCommand(cm_RestoreFolders);
    QCOMPARE(ReadExisting(env.ProgramFile("RAVLEN.INI")), env.Ini);
    // This is where "../Folders.Dat" would land if the path in the archive were followed.
    QVERIFY(!QFile::exists(QFileInfo(env.State->ProgramDir).dir().filePath("Folders.Dat")));
    QVERIFY(env.Leftovers().isEmpty());
    if (restored) {
        // The one box is the question before the restore.
        QCOMPARE(env.Prompter.Boxes().size(), size_t(1));
        QCOMPARE(ReadAll(env.ProgramFile("Folders.Dat")), newDat);
        // The three messages there before must be gone along with the old folder list; keeping
        // them would pair the new list with foreign messages.
        QCOMPARE(ReadExisting(env.ProgramFile("Folders.Msg")), QByteArray());
        QCOMPARE(ReadExisting(env.ProgramFile("Folders.Ndx")), QByteArray());
    } else {
        QVERIFY(env.Unchanged());
        // The question, and then the refusal that names the reason.
        QCOMPARE(env.Prompter.Boxes().size(), size_t(2));
        QVERIFY2(env.Prompter.Boxes().back().text.startsWith("The folders could not be restored from"),
                 qPrintable(env.Prompter.Boxes().back().text));
    }
}

void TestFolderWindows::frameCommandsAndReplyWithoutPacket() {
    FrameHome env;
    QVERIFY(env.Open());
    RecordingPlayer player;
    env.State->Cfg.UseSound = true;
    env.State->Cfg.StopSystemForSounds = false;
    // The sound entry is added behind the settings already in the file, which from here on differs
    // from the snapshot in env.Ini.
    QVERIFY(WriteAll(env.ProgramFile("RAVLEN.INI"), env.Ini + "[Sounds]\r\nSound180=/snd/180.wav\r\n"));
    ModalScript script;
    QStringList listed;
    script.Then("Folder_View", [&listed](QDialog *d) {
        listed = Items(FindControl<QListWidget>(d, TFolderViewDialog::kFoldersId));
        // The manager runs modally, so the step must close it before RunCommand can return.
        Click(d, 2);
    });
    env.Frame->RunCommand(cm_FolderViewer);
    QVERIFY(script.Done());
    QCOMPARE(listed, QStringList{"Mail"});
    QCOMPARE(player.Played, QStringList{"180"});

    // With no packet open, the answer to a stored message opens an empty packet of the message's
    // BBS and asks for the reply's header; Cancel there answers 0 and starts no editor.
    StoredReplyRequest request;
    request.header = FolderDatabase(env.State->ProgramDir).ListMessages(1)[0].header;
    bool asked = false;
    script.Then("ReplyDialog", [&asked](QDialog *d) {
        asked = true;
        d->reject();
    });
    // The answer comes back from the call itself, so the request may live on the stack as long as
    // it outlasts the call.
    QCOMPARE(SendPrivateMessage(env.Frame.get(), pm_ReplyToHeader, 1, reinterpret_cast<qintptr>(&request)),
             qintptr(0));
    QVERIFY(script.Done());
    QVERIFY(asked);
    QVERIFY(env.Frame->PacketIsOpen());
    // The name is taken from the header of the stored message, which was saved under "BBS".
    QCOMPARE(env.State->Run.BbsId, QStringLiteral("BBS"));

    // Pack: a deleted message leaves the files; an index missing beside the messages refuses.
    FolderDatabase db(env.State->ProgramDir);
    QVERIFY(db.DeleteMessage(db.ListMessages(1)[0].block).Ok());
    env.Frame->RunCommand(cm_PackFolders);
    // An index entry takes 8 bytes, so two remaining messages make 16.
    QCOMPARE(ReadAll(db.NdxPath()).size(), 16);
    const size_t boxes = env.Prompter.Boxes().size();
    // Messages without their index cannot be matched to folders, so packing must stop with an
    // error box instead of writing new files.
    QVERIFY(QFile::remove(db.NdxPath()));
    env.Frame->RunCommand(cm_PackFolders);
    QCOMPARE(env.Prompter.Boxes().size(), boxes + 1);
    QCOMPARE(env.Prompter.Boxes().back().text,
             QStringLiteral("There was an error packing your folder database."));
    QCOMPARE(env.Prompter.Boxes().back().icon, PromptIcon::Stop);
}

// With a packet of the message's own BBS open, the reply goes into that packet: the header dialog
// is filled from the stored message, and accepting it opens an editor.
void TestFolderWindows::replyOnTheSameBbsOpensTheEditor() {
    FrameHome env;
    QVERIFY(env.Open());
    QVERIFY(env.OpenFixturePacket());
    QByteArray header = Header("TEST USER", "CAROL SMITH", "Saved question", 2);
    QVERIFY(FolderDatabase(env.State->ProgramDir)
                .AppendFolderMessage(1, header, Text({"Line one", QByteArray(120, 'w')}), "FIXTURE")
                .Ok());
    StoredReplyRequest request;
    // The message just added is the last one, behind the three that Open saved.
    request.header = FolderDatabase(env.State->ProgramDir).ListMessages(1).last().header;
    request.lines = {"Line one", QString(120, 'w')};
    ModalScript script;
    QString to, subject;
    script.Then("ReplyDialog", [&](QDialog *d) {
        // The controls may be combo boxes or plain edit fields, so the combo box is tried first
        // and the edit field is read when there is none.
        to = FindControl<QComboBox>(d, 104) ? FindControl<QComboBox>(d, 104)->currentText()
                                            : FindControl<QLineEdit>(d, 104)->text();
        subject = FindControl<QComboBox>(d, 107) ? FindControl<QComboBox>(d, 107)->currentText()
                                                 : FindControl<QLineEdit>(d, 107)->text();
        Click(d, 1);
    });
    const qintptr answer =
        SendPrivateMessage(env.Frame.get(), pm_ReplyToHeader, 2, reinterpret_cast<qintptr>(&request));
    QVERIFY(script.Done());
    QCOMPARE(answer, qintptr(1));
    // The reply is addressed to the sender of the stored message, not to its receiver.
    QCOMPARE(to, QStringLiteral("CAROL SMITH"));
    QCOMPARE(subject, QStringLiteral("Saved question"));
    DeliverPendingEvents();
    bool editor = false;
    // The editor is looked for by its type among the frame's children, since the answer 1 does not
    // hand it out.
    for (TMdiChild *child : env.Frame->Children())
        editor = editor || qobject_cast<TWriteWindow *>(child);
    QVERIFY(editor);
}

void TestFolderWindows::packsAtExitWhenAsked_data() {
    QTest::addColumn<bool>("pack");
    QTest::newRow("PackFoldersOnExit=Yes") << true;
    QTest::newRow("PackFoldersOnExit=No") << false;
}

void TestFolderWindows::packsAtExitWhenAsked() {
    QFETCH(bool, pack);
    FrameHome env;
    QVERIFY(env.Open());
    env.State->Cfg.PackFoldersOnExit = pack;
    FolderDatabase db(env.State->ProgramDir);
    // Removes the middle one of three, so packing has to close a gap and not just cut off the end.
    QVERIFY(db.DeleteMessage(db.ListMessages(1)[1].block).Ok());
    env.Frame->show();
    QVERIFY(env.Frame->close());
    // Three index entries of 8 bytes make 24, two make 16. Without packing, the deleted message
    // keeps its entry in the file.
    QCOMPARE(ReadAll(db.NdxPath()).size(), pack ? 16 : 24);
    // Holds in both runs: a deleted message is left out of the list whether or not the files have
    // been packed.
    QCOMPARE(db.ListMessages(1).size(), 2);
}

// Supplies main with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFolderWindows)
#include "tst_folder_windows.moc"
