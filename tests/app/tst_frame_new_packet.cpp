// Packets made without a packet file, in the real frame: a new packet over an open one, a reply
// packet brought back, a packer that fails, a folder message of another BBS answered, and the
// pointer-file copy.
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/stored_reply.h"
#include "packet/bbs_list_dialogs.h"
#include "packet/conf_list_window.h"
#include "packet/conf_table.h"
#include "packet/packet_list.h"
#include "packet/packet_session.h"
#include "packet/qwk_header.h"
#include "platform/help.h"
#include "read/find_list_model.h"
#include "read/owner_draw_list.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/modal_script.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "write/editor_control.h"
#include "write/write_window.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// This text and the next differ in one verb, open or create, so comparing the whole text tells
// which kind of request asked.
const QString kReopenQuestion =
    QStringLiteral("Are you sure you want to close the current packet and open another?");
const QString kCreateQuestion =
    QStringLiteral("Are you sure you want to close the current packet and create another?");

// Notes the help contexts asked for. It does not register itself: the test passes it to SetHelp()
// and must take it back before the object leaves the stack.
class RecordingHelp : public HelpViewer {
public:
    QList<int> Contexts;
    void ShowContext(int context) override { Contexts << context; }
};

// A failed QVERIFY returns only from this helper, so the test is marked failed but its caller goes
// on. In these dialogs the tests use id 1 to confirm and id 2 to leave.
void Click(QDialog *dialog, int id) {
    QPushButton *button = FindControl<QPushButton>(dialog, id);
    QVERIFY(button);
    button->click();
}

// The row is checked against the count first, so a list that is too short fails here and not later
// as a dialog with nothing selected.
void SelectRow(QDialog *dialog, int row) {
    auto *list = FindControl<QListWidget>(dialog, TBbsListDialog::kListId);
    QVERIFY(list);
    QVERIFY(row < list->count());
    list->setCurrentRow(row);
}

// Gives an empty list when the dialog has no such control, so the caller's comparison fails
// instead of a null pointer being followed.
QStringList ListTexts(QDialog *dialog) {
    QStringList texts;
    if (auto *list = FindControl<QListWidget>(dialog, TBbsListDialog::kListId))
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    return texts;
}

// A CONTROL.DAT as the BBS sent it: conferences 0 and 12 and the user the BBS knows.
QByteArray SavedControl() {
    // The fixture yields a whole packet as named files in memory, of which only this one is taken.
    // Empty bytes come back if it is not among them.
    PacketFixture f;
    f.SetBbs("My Real BBS", "MYBBS").SetUser("NEW USER").AddConference(0, "Main").AddConference(12, "Chat");
    for (const PacketFile &file : f.Files())
        if (file.Name.compare("CONTROL.DAT", Qt::CaseInsensitive) == 0)
            return file.Data;
    return {};
}

// Every file under dir with its bytes.
QStringList Snapshot(const QString &dir) {
    // Each entry is path=hex, so comparing two snapshots shows a file added, removed, renamed or
    // changed. It relies on FileTree() giving the names in the same order both times.
    QStringList out;
    for (const QString &name : FileTree(dir))
        out << name + "=" + QString::fromLatin1(ReadAll(dir + "/" + name).toHex());
    return out;
}

} // namespace

// init() only prepares the directory. The frame is built in Start(), because each test chooses
// whether confirmation questions are on, and each creates its prompter before that call.
class TestFrameNewPacket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newPacketOverOpenPacketThenReopenedReplies();
    void failingPackerStopsEveryPreparation_data();
    void failingPackerStopsEveryPreparation();
    void answersFolderMessageOfAnotherBbs();
    void declinedQuestionKeepsThePacketOpen();
    void blankBbsIdAsksForNewPacket_data();
    void blankBbsIdAsksForNewPacket();
    void newPacketDialogDeletesHelpsAndRefuses();
    void copiesPointerFile_data();
    void copiesPointerFile();

private:
    void Start(bool confirm);
    // Reads the path from State, so it can be used only after Start().
    QString Work() const { return State->Run.WorkPath; }
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestFrameNewPacket::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestFrameNewPacket::init() {
    Home = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
}

// Home is kept until the next init() replaces it, so the directory outlives the frame that works
// in it.
void TestFrameNewPacket::cleanup() {
    Frame.reset();
    State.reset();
}

void TestFrameNewPacket::Start(bool confirm) {
    const QByteArray home = Home->path().toUtf8();
    // Replies and work files get directories of their own under the home, so a snapshot of the
    // work directory is not mixed with the reply files. ImportRep is off, so replies have to come
    // back through the re-open command.
    QVERIFY(PrepareFrameHome(
        Home->path(), "1.42", true,
        "ShowBBSWelcome=No\r\nImportRep=No\r\nConfirmationMessages=" + QByteArray(confirm ? "Yes" : "No") +
            "\r\nQwkPath=" + home + "\r\nRepPath=" + home + "/rep\r\nWorkDir=" + home + "/work\r\n"));
    // The file is called DEMO while the id checked at the end is RAVLEN, so the id cannot have
    // come from the file name.
    QVERIFY(QFile::copy(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK"), Home->filePath("DEMO.QWK")));
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    // Answers in place of the file dialog, so opening a packet needs no user.
    Frame->PacketChooser = [this](const QString &) { return Home->filePath("DEMO.QWK"); };
    Frame->show();
    DeliverPendingEvents();
    // The packet may already be open once the start-up events have run. The command is run only if
    // it is not, so the packet is not opened twice.
    if (!Frame->PacketIsOpen())
        Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    QCOMPARE(State->Run.BbsId, QString("RAVLEN"));
}

void TestFrameNewPacket::newPacketOverOpenPacketThenReopenedReplies() {
    ScriptedPrompter prompter;
    Start(true);
    // Drops whatever was recorded during start-up, so that Boxes()[0] belongs to the command under
    // test.
    prompter.Clear();
    // Answers are queued before the command runs, because the question is asked and answered
    // inside RunCommand().
    prompter.Queue(PromptAnswer::Yes);
    ModalScript script;
    // The step runs while RunCommand() is still inside the dialog, so it has to be set up
    // beforehand. Done() is checked afterwards because a dialog that never appeared would skip the
    // checks in the lambda without a failure.
    script.Then("NewPacket", [](QDialog *dialog) {
        auto *edit = FindControl<QLineEdit>(dialog, TNewPacketDialog::kEditId);
        QVERIFY(edit);
        // Typed with its extension, while the id expected below is plain MYBBS: the command has to
        // take .QWK off.
        edit->setText("MYBBS.QWK");
        // Saves a picture of the dialog only when the variable names a directory; the checks do
        // not depend on it.
        const QString shots = qEnvironmentVariable("RAVLEN_SHOT_DIR");
        if (!shots.isEmpty())
            dialog->grab().save(shots + "/NewPacket.png");
        Click(dialog, 1);
    });
    Frame->RunCommand(cm_NewPacket);
    QVERIFY(script.Done());
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(prompter.Boxes().size(), size_t(1));
    QCOMPARE(prompter.Boxes()[0].caption, QString("Create New Packet"));
    QCOMPARE(prompter.Boxes()[0].text, kCreateQuestion);
    QVERIFY(Frame->PacketIsOpen());
    QCOMPARE(State->Run.BbsId, QString("MYBBS"));
    QCOMPARE(Frame->windowTitle(), QString("Ravlen Reader - [MYBBS]"));
    // Set for a packet made from nothing. The end of this test expects it cleared after the
    // replies are re-opened, so the flag tells the two routes apart.
    QVERIFY(State->Run.ShowAllConfs);
    TConfListWindow *list = nullptr;
    for (TMdiChild *child : Frame->Children())
        if (auto *conf = dynamic_cast<TConfListWindow *>(child))
            list = conf;
    QVERIFY(list);
    const FindListModel *model = list->List()->Model();
    QStringList lines;
    // The row text is laid out in columns, so the line looked for below has to match to the blank.
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->data(model->index(row)).toString();
    QVERIFY2(lines.contains("    0 Main Board        0 Msgs"), qPrintable(lines.join('|')));

    // A reply written there goes out in MYBBS.REP.
    PacketState *packet = Frame->OpenPacket();
    QVERIFY(packet);
    ReplyDraft draft;
    draft.From = "JANE USER";
    draft.To = "SYSOP";
    draft.Subject = "First words";
    // A draft holds the position in the conference table and not the conference number, so number
    // 0 is looked up first.
    draft.ConfIndex = packet->Table.IndexOf(0);
    QPointer<TWriteWindow> editor = OpenDraftEditor(*Frame, draft);
    QVERIFY(editor);
    editor->Editor()->setPlainText("Hello from an empty packet");
    QVERIFY(editor->HandleCommand(cm_SaveMessage));
    // Lets events left by the save run before the reply is counted.
    DeliverPendingEvents();
    QCOMPARE(State->Run.ReplyCount, 1);
    prompter.Clear();
    // Start(true) turned the questions on, so closing asks once and needs its own answer.
    prompter.Queue(PromptAnswer::Yes);
    Frame->RunCommand(cm_ClosePacket);
    QVERIFY(!Frame->PacketIsOpen());
    QVERIFY(QFile::exists(State->Run.RepDir + "/MYBBS.REP"));
    QCOMPARE(prompter.Unexpected(), 0);

    // Re-opened with ImportRep off, the reply comes back.
    QVERIFY(!State->Cfg.ImportRep);
    ModalScript reopen;
    reopen.Then("ReOpenReplies", [](QDialog *dialog) {
        // The id is padded to eight characters and a blank follows, which puts four blanks after
        // MYBBS. The packet was made from a typed id alone, and the list shows Unknown BBS where a
        // name would stand.
        QCOMPARE(ListTexts(dialog), QStringList{"MYBBS    Unknown BBS"});
        SelectRow(dialog, 0);
        Click(dialog, 1);
    });
    // No answer is queued: the packet is already closed, so there is nothing to ask about, and a
    // question would be counted by Unexpected().
    prompter.Clear();
    Frame->RunCommand(cm_ReopenReplies);
    QVERIFY(reopen.Done());
    QCOMPARE(prompter.Unexpected(), 0);
    QVERIFY(Frame->PacketIsOpen());
    QCOMPARE(State->Run.BbsId, QString("MYBBS"));
    QCOMPARE(State->Run.ReplyCount, 1);
    QVERIFY(!State->Run.ShowAllConfs);
}

// Each row is another route to preparing a packet, and each has to stop while the earlier one
// cannot be packed.
void TestFrameNewPacket::failingPackerStopsEveryPreparation_data() {
    QTest::addColumn<int>("command"); // 0: a folder message of BBS MYBBS
    QTest::newRow("new packet") << int(cm_NewPacket);
    QTest::newRow("re-open reply file") << int(cm_ReopenReplies);
    QTest::newRow("folder message of another BBS") << 0;
}

// A reply is saved and the packing on close fails, so the closed packet stays waiting in the work
// directory. Each route then needs that directory, meets the same failing packer, and must give up
// with every file there as it was.
void TestFrameNewPacket::failingPackerStopsEveryPreparation() {
    QFETCH(int, command);
    ScriptedPrompter prompter;
    Start(false);
    PacketState *packet = Frame->OpenPacket();
    QVERIFY(packet);
    ReplyDraft draft;
    draft.From = "JANE USER";
    draft.To = "SYSOP";
    draft.Subject = "Must not be lost";
    draft.ConfIndex = packet->Table.IndexOf(0);
    QPointer<TWriteWindow> editor = OpenDraftEditor(*Frame, draft);
    QVERIFY(editor);
    editor->Editor()->setPlainText("Kept reply");
    QVERIFY(editor->HandleCommand(cm_SaveMessage));
    DeliverPendingEvents();
    State->Data.ArchiverOption = 6;
    State->Data.UnpackCommand = "Internal";
    // Only packing is made to fail: unpacking stays internal, while the Unix command false ignores
    // its arguments and reports failure. It is set after the packet is open and the reply saved,
    // so those steps are not affected.
    State->Data.PackCommand = "false %1 %2";
    Frame->RunCommand(cm_ClosePacket);
    QVERIFY(!Frame->PacketIsOpen());
    // The rest rests on this: with no packet waiting, the three routes would have no cause to
    // stop.
    QVERIFY(Frame->Session()->KeptPacketWaiting());
    // The record and the reply file written next give the re-open dialog a line to select, so that
    // route gets as far as the packer.
    QVERIFY(RecordPacket(State->ProgramDir, "MYBBS", "MYBBS", "My BBS", "JANE USER"));
    QVERIFY(WriteAll(State->Run.RepDir + "/MYBBS.REP", "waiting"));
    // Taken after the failed close, so it holds the state that the next command must not touch.
    const QStringList before = Snapshot(Work());
    prompter.Clear();

    ModalScript script;
    // The folder message opens no dialog on its way to the failure, so the script stays empty for
    // it and Done() is asked only for the two commands.
    if (command == cm_NewPacket)
        script.Then("NewPacket", [](QDialog *dialog) {
            FindControl<QLineEdit>(dialog, TNewPacketDialog::kEditId)->setText("MYBBS");
            Click(dialog, 1);
        });
    else if (command == cm_ReopenReplies)
        script.Then("ReOpenReplies", [](QDialog *dialog) {
            SelectRow(dialog, 0);
            Click(dialog, 1);
        });
    if (command != 0) {
        Frame->RunCommand(command);
        QVERIFY(script.Done());
    } else {
        // In a folder message the Password field carries the BBS id, which here names a BBS other
        // than the waiting packet's.
        QwkHeader header;
        header.Password = "MYBBS";
        header.From = "SYSOP";
        header.Subject = "Hello";
        // The result is 0 when no reply was started and 1 when one was, as the next test shows.
        QCOMPARE(Frame->ReplyToStoredMessage({header.ToBytes(), {"Hello"}}), qintptr(0));
    }
    QVERIFY(!Frame->PacketIsOpen());
    QCOMPARE(Snapshot(Work()), before);
    // The boxes were cleared after the failed close, so this error comes from the new attempt. It
    // has to name RAVLEN.REP, the replies that could not be packed, and not the MYBBS packet asked
    // for.
    QVERIFY(!prompter.Boxes().empty());
    QCOMPARE(prompter.Boxes().back().caption, QString("Error"));
    QVERIFY2(prompter.Boxes().back().text.contains("RAVLEN.REP"), qPrintable(prompter.Boxes().back().text));
}

void TestFrameNewPacket::answersFolderMessageOfAnotherBbs() {
    ScriptedPrompter prompter;
    Start(true);
    // No packet of MYBBS has been opened in this home. The saved control file is what supplies its
    // conferences and user name.
    QVERIFY(WriteAll(State->ProgramDir + "/Control.Sav/MYBBS", SavedControl()));
    prompter.Clear();
    prompter.Queue(PromptAnswer::Yes);
    QwkHeader header;
    // Lower case on purpose: the message says mybbs, and the id in use afterwards has to be MYBBS.
    header.Password = "mybbs";
    header.Conference = 12;
    header.From = "SYSOP";
    header.Subject = "Welcome";
    header.Number = "42";
    ModalScript script;
    script.Then("ReplyDialog", [](QDialog *dialog) { Click(dialog, 1); });
    QCOMPARE(Frame->ReplyToStoredMessage({header.ToBytes(), {"Welcome aboard"}}), qintptr(1));
    QVERIFY(script.Done());
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(prompter.Boxes().size(), size_t(1));
    QCOMPARE(prompter.Boxes()[0].caption, QString("Re-open Reply File"));
    QCOMPARE(prompter.Boxes()[0].text, kReopenQuestion);
    QCOMPARE(State->Run.BbsId, QString("MYBBS"));
    // This name stands in the saved control file, so it shows that the file was read and the
    // values of the RAVLEN packet were replaced.
    QCOMPARE(State->Run.PacketUserName, QString("NEW USER"));
    QVERIFY(!State->Run.ShowAllConfs);
    TWriteWindow *editor = nullptr;
    for (TMdiChild *child : Frame->Children())
        if (auto *write = dynamic_cast<TWriteWindow *>(child))
            editor = write;
    QVERIFY(editor);
    PacketState *packet = Frame->OpenPacket();
    QVERIFY(packet);
    QCOMPARE(editor->Draft().From, QByteArray("NEW USER"));
    QCOMPARE(editor->Draft().To, QByteArray("SYSOP"));
    // The draft's ConfIndex is a table position. The entry it leads to has to carry number 12, the
    // conference named in the message header.
    const ConfEntry *conf = packet->Table.Find(editor->Draft().ConfIndex);
    QVERIFY(conf);
    QCOMPARE(conf->Number, quint16(12));
}

void TestFrameNewPacket::declinedQuestionKeepsThePacketOpen() {
    ScriptedPrompter prompter;
    Start(true);
    prompter.Clear();
    prompter.Queue(PromptAnswer::No);
    QwkHeader header;
    header.Password = "MYBBS";
    header.From = "SYSOP";
    // Answering No gives 0 and must stop before anything is closed, so the RAVLEN packet is still
    // the open one below.
    QCOMPARE(Frame->ReplyToStoredMessage({header.ToBytes(), {}}), qintptr(0));
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(prompter.Boxes().size(), size_t(1));
    QCOMPARE(prompter.Boxes()[0].text, kReopenQuestion);
    QVERIFY(Frame->PacketIsOpen());
    QCOMPARE(State->Run.BbsId, QString("RAVLEN"));
}

// Three fields that give no id to work with: nothing but blanks, a blank in front of a name, and a
// slash inside one.
void TestFrameNewPacket::blankBbsIdAsksForNewPacket_data() {
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("blank") << QByteArray("            ");
    QTest::newRow("starts with a blank") << QByteArray(" MYBBS");
    QTest::newRow("not a usable id") << QByteArray("MY/BBS");
}

void TestFrameNewPacket::blankBbsIdAsksForNewPacket() {
    QFETCH(QByteArray, password);
    ScriptedPrompter prompter;
    Start(false);
    prompter.Clear();
    QwkHeader header;
    header.Password = password;
    header.From = "SYSOP";
    header.Subject = "Anyone";
    ModalScript script;
    // With no id to go by, the frame asks for one with the New Packet dialog, and button 2 leaves
    // it. The open packet has been closed by then all the same, without a question because
    // confirmation is off.
    script.Then("NewPacket", [](QDialog *dialog) { Click(dialog, 2); });
    QCOMPARE(Frame->ReplyToStoredMessage({header.ToBytes(), {}}), qintptr(0));
    QVERIFY(script.Done());
    QCOMPARE(prompter.Unexpected(), 0);
    QVERIFY(!Frame->PacketIsOpen());
}

void TestFrameNewPacket::newPacketDialogDeletesHelpsAndRefuses() {
    ScriptedPrompter prompter;
    Start(false);
    // The open packet recorded RAVLEN; two records of MYBBS follow it.
    QVERIFY(RecordPacket(State->ProgramDir, "MYBBS", "MYBBS", "My BBS", "JANE USER"));
    // The same id in lower case under another packet name. The list must show the two records as
    // one line, and deleting that line must remove both.
    QVERIFY(RecordPacket(State->ProgramDir, "MYBBS2", "mybbs", "My BBS again", "JANE USER"));
    QVERIFY(RecordPacket(State->ProgramDir, "OTHER", "OTHER", "Other BBS", "JANE USER"));
    RecordingHelp help;
    SetHelp(&help);
    prompter.Clear();
    // One answer for each refusal below: nothing chosen, then an unusable path.
    prompter.Queue(PromptAnswer::Ok);
    prompter.Queue(PromptAnswer::Ok);
    ModalScript script;
    // Capturing by reference is sound because the step runs inside RunCommand(), while the test's
    // locals are alive.
    script.Then("NewPacket", [&](QDialog *dialog) {
        const QStringList lines = ListTexts(dialog);
        // Four records give three lines: RAVLEN, MYBBS once for its two records, and OTHER.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], QString("MYBBS    My BBS"));
        // Nothing selected, nothing typed.
        Click(dialog, 1);
        QCOMPARE(prompter.Boxes().size(), size_t(1));
        QCOMPARE(prompter.Boxes()[0].text, QString("There is no packet marked to create!"));
        QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Stop);
        // A typed path the id cannot come from.
        FindControl<QLineEdit>(dialog, TNewPacketDialog::kEditId)->setText("C:\\QWK\\..");
        // The last part of the typed path is two dots, which is no id. The dialog reports it and
        // stays open, so the steps below go on in the same dialog.
        Click(dialog, 1);
        QCOMPARE(prompter.Boxes().size(), size_t(2));
        QCOMPARE(prompter.Boxes()[1].caption, QString("Error"));
        QVERIFY(prompter.Boxes()[1].text.startsWith("The BBS id"));
        FindControl<QLineEdit>(dialog, TNewPacketDialog::kEditId)->clear();
        SelectRow(dialog, 1);
        Click(dialog, TNewPacketDialog::kDeleteId);
        // With row 1 deleted, OTHER moves up into its place. The selection stays at index 1 and so
        // falls on OTHER, ready for another deletion.
        QCOMPARE(ListTexts(dialog), (QStringList{lines[0], "OTHER    Other BBS"}));
        auto *list = FindControl<QListWidget>(dialog, TBbsListDialog::kListId);
        QCOMPARE(list->currentRow(), 1);
        QVERIFY(list->currentItem()->isSelected());
        Click(dialog, TNewPacketDialog::kHelpId);
        // Leaves the dialog without creating a packet, which ends RunCommand().
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Frame->RunCommand(cm_NewPacket);
    // help lives on this stack frame, so it is taken out of use before the test can return.
    SetHelp(nullptr);
    QVERIFY(script.Done());
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(help.Contexts, QList<int>{1100});
    // No packet was made, and the packet that was open was closed first.
    QVERIFY(!Frame->PacketIsOpen());
    QVERIFY(!QFile::exists(Work() + "/CONTROL.DAT"));
    // Counted without regard to case, so the record stored as mybbs counts too; zero means that
    // both are gone.
    int mybbs = 0;
    for (const BbsRecord &record : ReadBbsRecords(BbsIdsFile(State->ProgramDir)))
        mybbs += record.BbsId.compare("MYBBS", Qt::CaseInsensitive) == 0 ? 1 : 0;
    QCOMPARE(mybbs, 0);
}

void TestFrameNewPacket::copiesPointerFile_data() {
    QTest::addColumn<QString>("setup"); // "writable", "unwritable", "none selected"
    QTest::newRow("writable directory") << "writable";
    QTest::newRow("unwritable target") << "unwritable";
    QTest::newRow("no line selected") << "none selected";
}

void TestFrameNewPacket::copiesPointerFile() {
    QFETCH(QString, setup);
    ScriptedPrompter prompter;
    Start(false);
    const QString program = State->ProgramDir;
    const QByteArray pointer("\x10pointer\x00bytes", 14);
    QVERIFY(RecordPacket(program, "MYBBS", "MYBBS", "My BBS", "JANE USER"));
    QVERIFY(WriteAll(program + "/Control.Sav/MYBBS.PTR", pointer));
    // A fixed time makes the list text predictable: 2 January 2100 appears as 01\02\00, which is
    // month, day and the last two digits of the year.
    QVERIFY(SetTime(program + "/Control.Sav/MYBBS.PTR", QDateTime(QDate(2100, 1, 2), QTime(9, 0))));
    // A directory in the target's place cannot be replaced by a file.
    if (setup == "unwritable")
        QVERIFY(QDir().mkpath(program + "/MYBBS.PTR"));
    prompter.Clear();
    // Both failing cases show one box. The good copy shows none, so nothing is queued for it.
    if (setup != "writable")
        prompter.Queue(PromptAnswer::Ok);
    ModalScript script;
    script.Then("CopyPtr", [&](QDialog *dialog) {
        QCOMPARE(ListTexts(dialog), QStringList{"MYBBS.PTR    01\\02\\00 My BBS"});
        if (setup != "none selected")
            SelectRow(dialog, 0);
        Click(dialog, 1);
    });
    // Steps are added in the order the dialogs appear: CopyPtr, the directory picker if a line was
    // selected, and CopyPtr again after a failure, where button 2 leaves it.
    if (setup != "none selected")
        script.Then("DIRECTORYPICKER", [](QDialog *dialog) { Click(dialog, 1); });
    if (setup != "writable")
        script.Then("CopyPtr", [](QDialog *dialog) { Click(dialog, 2); });
    Frame->RunCommand(cm_CopyPtr);
    QVERIFY(script.Done());
    QCOMPARE(prompter.Unexpected(), 0);
    if (setup == "writable") {
        QCOMPARE(prompter.Boxes().size(), size_t(0));
        // The picker was accepted as it stood, and the copy is expected in the program directory,
        // equal to the source byte for byte.
        QCOMPARE(ReadExisting(program + "/MYBBS.PTR"), pointer);
        return;
    }
    QCOMPARE(prompter.Boxes().size(), size_t(1));
    const ScriptedPrompter::Box &box = prompter.Boxes()[0];
    QCOMPARE(box.caption, QString("Error"));
    if (setup == "none selected") {
        QCOMPARE(box.text, QString("You have not selected a PTR file to copy!"));
        QCOMPARE(box.icon, PromptIcon::Exclamation);
    } else {
        // Only the part up to the colon is compared; what follows it is left open and printed if
        // the check fails.
        QVERIFY2(box.text.startsWith("The pointer file could not be copied to " + program + "/MYBBS.PTR: "),
                 qPrintable(box.text));
    }
}

QTEST_MAIN(TestFrameNewPacket)
#include "tst_frame_new_packet.moc"
