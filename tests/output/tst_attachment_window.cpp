// The File Attachments window on a real frame and packet: its lines, minimising instead of
// closing, the copy dialog, opening by the Extensions settings, and reply attachments that go out
// in the reply packet.
#include "app/main_frame.h"
#include "app/settings.h"
#include "output/attachment_window.h"
#include "packet/conf_table.h"
#include "packet/directory_picker.h"
#include "packet/packet_session.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/start_program.h"
#include "read/color_read_wnd.h"
#include "read/read_window.h"
#include "read/reader_core.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/modal_script.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "write/store_message.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Notes each program the window would have started, and answers as told.
class RecordingStarter : public ProgramStarter {
public:
    // Installs itself as the starter for as long as the object lives, so no real program runs
    // during a test. It has to exist before the window opens anything.
    RecordingStarter() { SetStarter(this); }
    ~RecordingStarter() override { SetStarter(nullptr); }
    // The call is noted as one list, program first, even when it is to fail; a test can thus see
    // what was tried. The error text is set only on failure and only when the caller passed a
    // place for it.
    bool Start(const QString &program, const QStringList &arguments, QString *error) override {
        Started.append(QStringList{program} + arguments);
        if (error && Fail)
            *error = QStringLiteral("no such program");
        return !Fail;
    }
    // Kept apart from Started, so a test can tell a file handed to the desktop from one opened by
    // an associated program.
    bool OpenWithDesktop(const QString &path, QString *) override {
        Desktop.append(path);
        return !Fail;
    }
    QList<QStringList> Started;
    QStringList Desktop;
    // Makes both ways of opening fail.
    bool Fail = false;
};

// These are the headers of messages 11 and 12 as Open() builds them. Message 10 has no attached
// file in the standard list and so has no line in the window.
const QString kFirstLine0 = QStringLiteral("From: SYSOP   Subj: Two files   Msg # 11   Conf: (0) Main Board");
const QString kFirstLine1 = QStringLiteral("From: BOB   Subj: A picture   Msg # 12   Conf: (7) Seven");

} // namespace

// Most of the work is in Open(), which writes the settings, builds and zips a packet, and opens it
// through a real frame. Modal dialogs block the command that raises them, so a test registers
// their handlers in a ModalScript before running the command, and queues answers for message boxes
// before the step that raises them.
class TestAttachmentWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listsItemsAndOnlyMinimises();
    void withoutListCommandSaysSo();
    void copyCommandCopiesOut();
    void copyDialogBrowsesKeepsAndOpens();
    void associatesChosenProgram();
    void opensByExtension_data();
    void opensByExtension();
    void replyAttachmentsGoOut_data();
    void replyAttachmentsGoOut();
    void readerTakesMarkedFiles_data();
    void readerTakesMarkedFiles();
    void readerCopiesItsMessagesFile_data();
    void readerCopiesItsMessagesFile();
    void savesScreenshot();

private:
    // Opens a packet with two attached files (and the given extra files) through the frame.
    void Open(bool minimized, bool withList = true, const QByteArray &doorId = {},
              const QList<QPair<QString, QByteArray>> &extra = {}, const QByteArray &extensions = {});
    // Searches the frame anew at each call, so the result is null when no window is open and a
    // pointer kept from before can be checked against it.
    TAttachmentWindow *Window() const { return FindAttachmentWindow(*Frame); }
    QString Ini() const { return ResolveIniName(State->Run.IniFile); }

    // The text of the message in conference 9.
    QByteArray NineText = "z";
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    // Declared after State, because the frame works on *State and members are destroyed in reverse
    // order.
    std::unique_ptr<TMainFrame> Frame;
};

void TestAttachmentWindow::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestAttachmentWindow::init() {
    Home = std::make_unique<QTemporaryDir>();
    // Set before a frame exists, so that the program finds its settings in the temporary home and
    // not in the user's own.
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
}

void TestAttachmentWindow::cleanup() {
    // The frame refers to *State and has to go first. The test object lives through the whole run,
    // so NineText is put back as well, or the next packet would carry this test's text.
    Frame.reset();
    State.reset();
    NineText = "z";
}

// The order is fixed: settings, packet, state, frame, then the command that opens the packet. A
// QVERIFY that fails in here leaves only this function and not the test, so tests that use the
// window check Window() themselves.
void TestAttachmentWindow::Open(bool minimized, bool withList, const QByteArray &doorId,
                                const QList<QPair<QString, QByteArray>> &extra,
                                const QByteArray &extensions) {
    const QByteArray home = Home->path().toUtf8();
    QVERIFY(PrepareFrameHome(Home->path(), "1.42", true,
                             "ShowBBSWelcome=No\r\nConfirmationMessages=No\r\nListMsgsOnOpen=No\r\n"
                             "MinimizeAttachmentWindow=" +
                                 QByteArray(minimized ? "Yes" : "No") + "\r\nQwkPath=" + home +
                                 "\r\nRepPath=" + home + "/rep\r\nWorkDir=" + home + "/work\r\n"));
    QVERIFY(QDir().mkpath(Home->filePath("rep")));
    QVERIFY(QDir().mkpath(Home->filePath("work")));
    // Appended after PrepareFrameHome() has written the file and before the frame is made, so the
    // associations are there when the window first picks its icons.
    if (!extensions.isEmpty()) {
        QByteArray ini = ReadAll(Home->filePath("RAVLEN.INI"));
        QVERIFY(!ini.isEmpty());
        QVERIFY(WriteAll(Home->filePath("RAVLEN.INI"), ini + "\r\n[Extensions]\r\n" + extensions + "\r\n"));
    }
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(0, "Main Board").AddConference(7, "Seven").AddConference(9, "Nine");
    f.AddMessage(
        {.Conference = 9, .Number = 10, .To = "ALL", .From = "ANN", .Subject = "No file", .Text = NineText});
    f.AddMessage(
        {.Conference = 0, .Number = 11, .To = "ALL", .From = "SYSOP", .Subject = "Two files", .Text = "x"});
    f.AddMessage(
        {.Conference = 7, .Number = 12, .To = "ALL", .From = "BOB", .Subject = "A picture", .Text = "y"});
    // Tests that bring their own ATTACHED.LST in "extra" pass false here; otherwise the packet
    // would get two files of that name.
    if (withList) {
        f.AddFile("ATTACHED.LST", "0,11,F0000001.ZIP,notes.zip\r\n7,12,F0000002.JPG,sunset.jpg\r\n");
        f.AddFile("F0000001.ZIP", "PK zip bytes");
        // The length is given because these are raw bytes: 4 for the escapes and 10 for " a
        // picture" make 14, the size the window shows.
        f.AddFile("F0000002.JPG", QByteArray("\xff\xd8\xff\xe0 a picture", 14));
    }
    if (!doorId.isEmpty())
        f.SetDoorId(doorId);
    for (const auto &[name, data] : extra)
        f.AddFile(name, data);
    const QString dir = Home->filePath("made");
    QVERIFY(f.Write(dir));
    QStringList files;
    for (const QString &file : QDir(dir).entryList(QDir::Files))
        files << dir + "/" + file;
    QVERIFY(ZipFiles(Home->filePath("FIXTURE.QWK"), files));
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    // Replaces the dialog that asks for a packet, so the open command runs through without a user.
    Frame->PacketChooser = [this](const QString &) { return Home->filePath("FIXTURE.QWK"); };
    Frame->show();
    Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    // Lets work queued by the opening finish before a test looks at the windows.
    DeliverPendingEvents();
}

// Follows one window through its life: it starts minimised, is restored by the command, goes back
// to minimised by Escape and by the close button, and really closes only with the packet or the
// frame.
void TestAttachmentWindow::listsItemsAndOnlyMinimises() {
    ScriptedPrompter prompter;
    Open(true);
    TAttachmentWindow *window = Window();
    QVERIFY(window);
    QCOMPARE(window->ClassName(), QStringLiteral("ListAttachments"));
    QCOMPARE(window->List()->property("id").toInt(), 100);
    QMdiSubWindow *sub = window->SubWindow();
    QVERIFY(sub->isMinimized());
    QCOMPARE(window->List()->count(), 2);
    const QString work = State->Run.WorkPath;
    // Each item is one text of two lines. The size is that of the file's content: "PK zip bytes"
    // has 12 characters.
    QCOMPARE(window->ItemText(0), kFirstLine0 + "\nFile: notes.zip   12 bytes");
    QCOMPARE(window->ItemText(1), kFirstLine1 + "\nFile: sunset.jpg   14 bytes");
    QCOMPARE(window->List()->visualItemRect(window->List()->item(0)).height(), 35);
    // Filling the window already moved the files: each now has its user name in "Attach", and the
    // stored name is gone from the work directory.
    QCOMPARE(window->Items()[0].Path, work + "/Attach/notes.zip");
    QVERIFY(!QFileInfo::exists(work + "/F0000001.ZIP"));

    // 511 restores it, and it takes the attachment window's keys.
    Frame->RunCommand(cm_ShowAttachments);
    DeliverPendingEvents();
    QVERIFY(!sub->isMinimized());
    QCOMPARE(Frame->CurrentAcceleratorTable(), QStringLiteral("AccListAttachments"));
    // Escape minimises it, its place remembered.
    State->Cfg.UseWindowPos = true;
    State->Cfg.RememberWindowPositions = true;
    sub->setGeometry(20, 30, 500, 200);
    // The key press goes to the list, as it would for a user; the window has to catch Escape from
    // there.
    window->List()->setFocus();
    QTest::keyClick(window->List(), Qt::Key_Escape);
    QVERIFY(sub->isMinimized());
    // The rectangle holds the position and then the size, so the numbers equal those given to
    // setGeometry() above.
    QCOMPARE(State->Data.AttachRect, (Rect16{20, 30, 500, 200}));
    // So does the close button.
    Frame->RunCommand(cm_ShowAttachments);
    QVERIFY(!sub->isMinimized());
    // close() returns false because the window turned the request down and minimised itself
    // instead.
    QVERIFY(!sub->close());
    DeliverPendingEvents();
    QCOMPARE(Window(), window);
    QVERIFY(sub->isMinimized());
    QVERIFY(prompter.Boxes().empty());

    // Closing the packet closes it.
    QPointer<TAttachmentWindow> gone = window;
    Frame->RunCommand(cm_ClosePacket);
    DeliverPendingEvents();
    // Objects passed to deleteLater() are freed by this kind of event, which ordinary event
    // processing may leave waiting. Sending it here makes the check below certain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!Frame->PacketIsOpen());
    QVERIFY(gone.isNull());

    // Nor does it keep the program from ending.
    Frame->RunCommand(cm_OpenPacket);
    DeliverPendingEvents();
    QVERIFY(Window());
    // The window refuses to close by itself, yet it must not refuse on behalf of the frame:
    // close() has to return true with the window still open.
    QVERIFY(Frame->close());
}

void TestAttachmentWindow::withoutListCommandSaysSo() {
    ScriptedPrompter prompter;
    Open(false, false);
    // Without a list the packet opens with no attachment window and no message; only the command
    // asks for an explanation.
    QVERIFY(!Window());
    QVERIFY(!Frame->PacketFlags().Attachments);
    prompter.Queue(PromptAnswer::Ok);
    Frame->RunCommand(cm_ShowAttachments);
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
    QCOMPARE(prompter.Boxes()[0].text, QStringLiteral("There are no file attachments in this packet."));
    QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Stop);
    QVERIFY(!Window());
}

void TestAttachmentWindow::copyCommandCopiesOut() {
    ScriptedPrompter prompter;
    Open(false);
    const QString out = Home->filePath("downloads");
    QVERIFY(QDir().mkpath(out));
    // The dialog proposes this folder joined with the item's name, which is checked through
    // "shown" below.
    State->Cfg.LastAttachCopyPath = out;
    TAttachmentWindow *window = Window();
    QVERIFY(window);
    // The command works on the current row; row 1 is sunset.jpg.
    window->List()->setCurrentRow(1);
    QString shown;
    QString label;
    ModalScript script;
    // The handler runs while RunCommand() waits inside the dialog. Texts are copied out of the
    // controls, because the dialog is finished by the time they are compared.
    script.Then("CopyAttachment", [&](QDialog *dialog) {
        shown = FindControl<QLineEdit>(dialog, 101)->text();
        label = FindControl<QLabel>(dialog, 120)->text();
        // Queued before the click, as the click does the copying and raises the outcome box before
        // it returns.
        prompter.Queue(PromptAnswer::Ok);
        FindControl<QPushButton>(dialog, 1)->click();
    });
    // The copy command is meant for the active child, so the attachment window has to be active
    // first.
    Frame->ActivateChild(window);
    Frame->RunCommand(cm_AttachmentCopy);
    QVERIFY(script.Done());
    QCOMPARE(label, QStringLiteral("Attachment: sunset.jpg"));
    QCOMPARE(shown, out + "/sunset.jpg");
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Attachment Copy"));
    QCOMPARE(prompter.Boxes()[0].text, QStringLiteral("Copy successfull!"));
    QCOMPARE(ReadAll(out + "/sunset.jpg"), ReadAll(window->Items()[1].Path));
}

// Two dialogs are nested here. The click on 103 opens the browse dialog and returns only when that
// one is done, so the second handler runs in the middle of the first. The next line then reads the
// name the browse dialog left in the edit field.
void TestAttachmentWindow::copyDialogBrowsesKeepsAndOpens() {
    ScriptedPrompter prompter;
    RecordingStarter starter;
    Open(false);
    const QString out = Home->filePath("downloads");
    QVERIFY(QDir().mkpath(out));
    State->Cfg.LastAttachCopyPath = out;
    TAttachmentWindow *window = Window();
    QVERIFY(window);
    const QString cwd = QDir::currentPath();
    QString browseDir, afterBrowse;
    QStringList filters;
    QString suffix = "unset";
    ModalScript script;
    script.Then("CopyAttachment", [&](QDialog *dialog) {
        FindControl<QPushButton>(dialog, 103)->click();
        afterBrowse = FindControl<QLineEdit>(dialog, 101)->text();
        // The work directory is refused and the dialog stays for another folder.
        FindControl<QLineEdit>(dialog, 101)->setText(State->Run.WorkPath + "/copy.zip");
        prompter.Queue(PromptAnswer::Ok);
        FindControl<QPushButton>(dialog, 1)->click();
        // A refused target must not end the dialog: the user gets the box and can pick another
        // folder.
        QVERIFY(dialog->isVisible());
        FindControl<QPushButton>(dialog, 102)->click();
    });
    script.Then("CopyAttachmentBrowse", [&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        browseDir = files->directory().absolutePath();
        filters = files->nameFilters();
        suffix = files->defaultSuffix();
        // Typed into the dialog's name field, as a user would.
        auto *name = files->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText("renamed.zip");
        QTest::keyClick(name, Qt::Key_Return);
    });
    window->CopyItem(0);
    QVERIFY(script.Done());
    QCOMPARE(browseDir, out);
    // The first filter comes from the extension of the item, here notes.zip.
    QCOMPARE(filters, (QStringList{"ZIP Files (*.zip)", "All Files (*)"}));
    // The variable starts as "unset", so an empty string proves that the handler read it. With no
    // default suffix a typed name is taken as it is.
    QCOMPARE(suffix, QString());
    QCOMPARE(afterBrowse, out + "/renamed.zip");
    // Browsing to another folder must not change the current directory of the program.
    QCOMPARE(QDir::currentPath(), cwd);
    QCOMPARE(prompter.Unexpected(), 0);
    // One box in total, the refusal. Browsing and opening raise none.
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].text,
             State->Run.WorkPath +
                 "/copy.zip is in the work directory of the open packet; choose another folder.");
    QVERIFY(!QFileInfo::exists(State->Run.WorkPath + "/copy.zip"));
    // "Open" opens the file as a double click would.
    QCOMPARE(starter.Desktop, QStringList{window->Items()[0].Path});
}

void TestAttachmentWindow::associatesChosenProgram() {
    ScriptedPrompter prompter;
    RecordingStarter starter;
    // The value "NONE" is a single word, which does not count as an association: the item shows
    // the error icon and opening it asks for a program.
    Open(false, false, {}, {{"ATTACHED.LST", "0,11,F1,notes.txt\r\n"}, {"F1", "some notes"}}, "txt=NONE");
    // The blank in the folder name is deliberate: it forces the stored command to be quoted, and a
    // start that split the path at the blank would show in starter.Started.
    const QString program = Home->filePath("my tools/view");
    QVERIFY(WriteAll(program, "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    TAttachmentWindow *window = Window();
    QVERIFY(window);
    QCOMPARE(window->IconName(0), QStringLiteral("AttachError"));
    QString filter;
    ModalScript script;
    script.Then("AssociateProgram", [&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        filter = files->nameFilters().join('|');
        // The dialog is moved to the program's folder first, so the bare name "view" typed below
        // is enough.
        files->setDirectory(QFileInfo(program).absolutePath());
        auto *name = files->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText("view");
        QTest::keyClick(name, Qt::Key_Return);
    });
    prompter.Queue(PromptAnswer::Yes);
    window->OpenItem(0);
    QVERIFY(script.Done());
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(filter, QStringLiteral("Programs (*)"));
    // The path is stored in quotes, followed by "^.txt", the place where the opened file goes. The
    // key is found as "TXT" although the settings had "txt".
    QCOMPARE(IniFile::ReadString(Ini(), "Extensions", "TXT", QString()), "\"" + program + "\" ^.txt");
    const QString path = window->Items()[0].Path;
    // The quotes are gone and the file's path replaced "^.txt" as one argument of its own.
    QCOMPARE(starter.Started, (QList<QStringList>{{program, path}}));
    QVERIFY(window->IconName(0) != QStringLiteral("AttachError"));
    // The next time the association is there.
    window->OpenItem(0);
    QCOMPARE(starter.Started.size(), 2);
    // Still one box after two openings: the second start used the stored association without
    // asking.
    QCOMPARE(int(prompter.Boxes().size()), 1);
}

// "<home>" and "<path>" stand for the temporary home and the file in "Attach". Both are known only
// while a test runs, so the test function fills them in.
void TestAttachmentWindow::opensByExtension_data() {
    QTest::addColumn<QString>("file"); // as the packet sends it
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("entry"); // the Extensions value; empty: none
    QTest::addColumn<bool>("fail");     // the start fails
    QTest::addColumn<QString>("icon");  // "" when a theme icon may be shown
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<QString>("box"); // the first box, with <path>; empty: none

    QTest::newRow("a program path with a blank")
        << "notes.txt" << QByteArray("some notes") << "\"<home>/my tools/view\" ^.txt" << false << ""
        << QStringList{"<home>/my tools/view", "<path>"} << "";
    QTest::newRow("a one-word value asks, No starts nothing")
        << "notes.txt" << QByteArray("some notes") << "NONE" << false << "AttachError" << QStringList{}
        << "The extension \"txt\" isn't associated with an application.  Would you like to do so at this "
           "time?";
    // The attempt is noted although it fails, so "started" is filled here too. The box repeats the
    // program and its argument.
    QTest::newRow("a program that does not start")
        << "notes.txt" << QByteArray("some notes") << "/nowhere/view ^.txt" << true << ""
        << QStringList{"/nowhere/view", "<path>"} << "The program could not be started: /nowhere/view <path>";
    // There is no association, but the file is not passed to the desktop: a program is refused
    // before any way of opening is tried.
    QTest::newRow("an executable is refused")
        << "tool.sh" << QByteArray("#!/bin/sh\necho hi\n") << "" << false << "AttachError" << QStringList{}
        << "tool.sh is a program; copy it out to use it.";
    // Without an extension there is no association to look up, so the desktop is asked. It fails
    // here, which gives the box, and Started stays empty because that attempt goes into the other
    // list.
    QTest::newRow("no extension, no handler") << "README" << QByteArray("read me") << "" << true << ""
                                              << QStringList{} << "No program opens README.";
}

void TestAttachmentWindow::opensByExtension() {
    QFETCH(QString, file);
    QFETCH(QByteArray, data);
    QFETCH(QString, entry);
    QFETCH(bool, fail);
    QFETCH(QString, icon);
    QFETCH(QStringList, started);
    QFETCH(QString, box);

    ScriptedPrompter prompter;
    RecordingStarter starter;
    starter.Fail = fail;
    const QString extension = QFileInfo(file).suffix();
    // For the first row this gives the settings line txt="<home>/my tools/view" ^.txt with the
    // real folder filled in. Rows without an entry leave the section out.
    const QByteArray line = entry.isEmpty()
                                ? QByteArray()
                                : (extension + "=" + QString(entry).replace("<home>", Home->path())).toUtf8();
    Open(false, false, {}, {{"ATTACHED.LST", "0,11,F1," + file.toUtf8() + "\r\n"}, {"F1", data}}, line);
    TAttachmentWindow *window = Window();
    QVERIFY(window);
    QCOMPARE(window->List()->count(), 1);
    // Rows with an empty icon are not compared, because a theme icon depends on the desktop the
    // test runs on.
    if (!icon.isEmpty())
        QCOMPARE(window->IconName(0), icon);
    const QString path = State->Run.WorkPath + "/Attach/" + file;
    QCOMPARE(window->Items()[0].Path, path);
    QVERIFY(!(QFile(path).permissions() & (QFile::ExeOwner | QFile::ExeUser)));

    // The question about associating a program is answered No, so that nothing is started; the
    // other boxes only have Ok.
    if (!box.isEmpty())
        prompter.Queue(box.startsWith("The extension") ? PromptAnswer::No : PromptAnswer::Ok);
    QListWidget *list = window->List();
    const QRect rect = list->visualItemRect(list->item(0));
    // An item view takes a double click only on the item its press went to.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    DeliverPendingEvents();

    QCOMPARE(prompter.Unexpected(), 0);
    // QFETCH made a copy of the row's list, so replacing the words in place does not alter the
    // table.
    for (QString &word : started)
        word.replace("<home>", Home->path()).replace("<path>", path);
    if (entry.isEmpty() && box.isEmpty())
        QCOMPARE(starter.Desktop, QStringList{path});
    // Comparing the whole list also shows that a double click starts the program once, not twice.
    QCOMPARE(starter.Started, started.isEmpty() ? QList<QStringList>{} : QList<QStringList>{started});
    if (box.isEmpty()) {
        QVERIFY(prompter.Boxes().empty());
    } else {
        QVERIFY(!prompter.Boxes().empty());
        QCOMPARE(prompter.Boxes()[0].text, QString(box).replace("<path>", path));
        if (box.startsWith("The extension")) {
            QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("File Association"));
            QCOMPARE(prompter.Boxes()[0].buttons, PromptButtons::YesNo);
        }
    }
}

// The door decides how a reply's file is stored: under a drawn number with ".ATT", or for PCBOARD
// under the name the user's file already has.
void TestAttachmentWindow::replyAttachmentsGoOut_data() {
    QTest::addColumn<QByteArray>("doorId");
    QTest::addColumn<bool>("ownNames");
    QTest::newRow("another door: numbered names") << QByteArray("DOOR = QMAIL\r\n") << false;
    QTest::newRow("a PCBoard door: the files' own names") << QByteArray("DOOR = PCBOARD\r\n") << true;
}

void TestAttachmentWindow::replyAttachmentsGoOut() {
    QFETCH(QByteArray, doorId);
    QFETCH(bool, ownNames);
    ScriptedPrompter prompter;
    Open(true, true, doorId);
    PacketState &packet = Frame->Session()->State();
    const QString mine = Home->filePath("mine");
    QVERIFY(QDir().mkpath(mine));
    QVERIFY(WriteAll(mine + "/first.txt", "first file"));
    QVERIFY(WriteAll(mine + "/second.txt", "second file"));
    QList<qint32> headers;
    // A counter stands in for the random numbers, so the stored names can be foretold: the first
    // reply draws 100 and gets 100.ATT, the second draws 101 and gets 101.ATT.
    quint32 draw = 100;
    for (const char *name : {"first.txt", "second.txt"}) {
        StoreRequest request;
        request.Draft.From = "TEST USER";
        request.Draft.To = "SYSOP";
        request.Draft.Subject = "With a file";
        request.Draft.ConfIndex = 0;
        request.Draft.NoTagline = 1;
        request.WithSignature = false;
        request.Draft.Attachment = mine + "/" + name;
        request.Random = [&draw] { return draw++; };
        const StoreMessageResult stored =
            StoreMessage(*State, packet, request, StoreLineList({"Here it is."}));
        QVERIFY2(stored.Ok, qPrintable(stored.Error));
        headers << stored.HeaderBlocks;
    }
    const QString secondStored = ownNames ? QStringLiteral("second.txt") : QStringLiteral("101.ATT");
    const QString firstStored = ownNames ? QStringLiteral("first.txt") : QStringLiteral("100.ATT");
    QCOMPARE(packet.Attachments.FindAttachment(1, 65000)->StoredName, firstStored);
    QCOMPARE(packet.Attachments.FindAttachment(2, 65000)->StoredName, secondStored);
    // HeaderBlocks is one more than the position SetReplyDeleted() expects, hence the minus one.
    // Deleting the first reply leaves the second one to move up.
    QVERIFY(SetReplyDeleted(*packet.Replies, headers[0] - 1, true).Ok);

    Frame->RunCommand(cm_SaveReplies);
    DeliverPendingEvents();
    QCOMPARE(prompter.Unexpected(), 0);
    const QString rep = Home->filePath("rep/FIXTURE.REP");
    QVERIFY(QFileInfo::exists(rep));
    QProcess unzip;
    // Uses the unzip program of the system; "-Z1" prints one bare file name per line.
    unzip.start("unzip", {"-Z1", rep});
    QVERIFY(unzip.waitForFinished());
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.sort(Qt::CaseInsensitive);
    // The file of the deleted reply must not go out. Both lists are sorted the same way, so the
    // order inside the archive does not matter.
    QStringList wanted{"AttXRef.Dat", "FIXTURE.MSG", secondStored};
    wanted.sort(Qt::CaseInsensitive);
    QCOMPARE(names, wanted);
    const QString out = Home->filePath("unpacked");
    QVERIFY(UnzipTo(rep, out));
    // The cross reference has one line, for example "101.ATT,second.txt", which ties the stored
    // name to the user's name.
    QCOMPARE(ReadAll(out + "/AttXRef.Dat"), (secondStored + ",second.txt\r\n").toUtf8());
    QCOMPARE(ReadAll(out + "/" + secondStored), QByteArray("second file"));
    // The remaining reply is number 1 now, and so is its attachment.
    QCOMPARE(packet.Attachments.FindAttachment(1, 65000)->StoredName, secondStored);
    QVERIFY(!packet.Attachments.FindAttachment(2, 65000));
}

// Opening a message in the reader scans its text for markers. Rows with an empty "taken" must
// leave both the table and the reader's attachment field empty.
void TestAttachmentWindow::readerTakesMarkedFiles_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("taken"); // the file now in "Attach"; empty: none
    QTest::newRow("at rule") << QByteArray("Here it is.\n@ATTACH  NOTE.TXT\nBye") << "NOTE.TXT";
    // "NOTE.TXT" and six blanks are 14 characters, so the closing "N" lies behind the 12 that are
    // read as the name.
    QTest::newRow("colon rule, padded") << QByteArray("\xff@ATTACH :NOTE.TXT      N\nBye") << "NOTE.TXT";
    QTest::newRow("past the tenth line")
        << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n@ATTACH  NOTE.TXT") << "";
    QTest::newRow("a packet file") << QByteArray("@ATTACH  MESSAGES.DAT") << "";
    QTest::newRow("a missing file") << QByteArray("@ATTACH  GONE.TXT") << "";
}

void TestAttachmentWindow::readerTakesMarkedFiles() {
    QFETCH(QByteArray, text);
    QFETCH(QString, taken);
    ScriptedPrompter prompter;
    // Must come before Open(), which builds the packet with this text.
    NineText = text;
    Open(true, true, {}, {{"NOTE.TXT", "a note"}});
    PacketState &packet = Frame->Session()->State();
    const QByteArray messages = ReadAll(State->Run.WorkPath + "/MESSAGES.DAT");
    // The reader takes a position in the conference table, not a conference number, so 9 is
    // translated first.
    auto *reader = static_cast<TReadWindow *>(CreateReadWindow(*Frame, packet.Table.IndexOf(9), 0, {}));
    reader->SetUp(Frame->AddChild(reader));
    DeliverPendingEvents();
    const QString inAttach = State->Run.WorkPath + "/Attach/" + taken;
    QCOMPARE(reader->Static(510)->text(), taken.isEmpty() ? QString() : "Att: " + taken);
    QCOMPARE(State->Run.CurrentMessage.Attachment, taken.isEmpty() ? QString() : inAttach);
    if (!taken.isEmpty()) {
        QCOMPARE(ReadAll(inAttach), QByteArray("a note"));
        // The marked file was moved into "Attach", just like a file from the door's list.
        QVERIFY(!QFileInfo::exists(State->Run.WorkPath + "/NOTE.TXT"));
        QCOMPARE(packet.Attachments.FindAttachment(10, 9)->FileName, taken);
    } else {
        QVERIFY(!packet.Attachments.FindAttachment(10, 9));
    }
    // Protects the "a packet file" row above all: naming MESSAGES.DAT in a message must not move
    // or change it.
    QCOMPARE(ReadAll(State->Run.WorkPath + "/MESSAGES.DAT"), messages);
}

void TestAttachmentWindow::readerCopiesItsMessagesFile_data() {
    QTest::addColumn<bool>("existing"); // the target is there already
    QTest::addColumn<QString>("box");
    QTest::newRow("a new file") << false << "Copy successfull!";
    QTest::newRow("one already there, kept") << true << "<t> already exists.  Replace it?";
}

void TestAttachmentWindow::readerCopiesItsMessagesFile() {
    QFETCH(bool, existing);
    QFETCH(QString, box);
    ScriptedPrompter prompter;
    Open(true);
    const QString out = Home->filePath("downloads");
    QVERIFY(QDir().mkpath(out));
    const QString target = out + "/notes.zip";
    if (existing)
        QVERIFY(WriteAll(target, "mine"));
    // The folder picker starts from the same remembered folder as the copy dialog of the
    // attachment window.
    State->Cfg.LastAttachCopyPath = out;
    PacketState &packet = Frame->Session()->State();
    QAction *copy = Frame->Action(cm_CopyAttachment);
    QVERIFY(copy);
    // With the attachment window minimised and no reader open there is no current message with a
    // file, so the command starts out greyed.
    QVERIFY(!copy->isEnabled());

    // Conference 9's message has no file: 654 stays greyed there.
    TMdiChild *plain = CreateReadWindow(*Frame, packet.Table.IndexOf(9), 0, {});
    // The first reader comes from a message without a file: the command must depend on the message
    // and not just on a reader being active.
    plain->SetUp(Frame->AddChild(plain));
    Frame->ActivateChild(plain);
    DeliverPendingEvents();
    QCOMPARE(Frame->CurrentContext(), CommandContext::Reader);
    QVERIFY(!copy->isEnabled());
    QVERIFY(State->Run.CurrentMessage.Attachment.isEmpty());
    TMdiChild *reader = CreateReadWindow(*Frame, packet.Table.IndexOf(0), 0, {});
    reader->SetUp(Frame->AddChild(reader));
    Frame->ActivateChild(reader);
    DeliverPendingEvents();
    QCOMPARE(State->Run.CurrentMessage.Attachment, State->Run.WorkPath + "/Attach/notes.zip");
    QVERIFY(copy->isEnabled());

    QString caption;
    QString shownDir;
    ModalScript script;
    script.Then("DIRECTORYPICKER", [&](QDialog *dialog) {
        caption = dialog->windowTitle();
        shownDir = FindControl<QLabel>(dialog, kDirectoryTextId)->text();
        // The answer fits the one box each row expects: No to the replace question, or Ok for the
        // finished copy.
        prompter.Queue(existing ? PromptAnswer::No : PromptAnswer::Ok);
        FindControl<QPushButton>(dialog, 1)->click();
    });
    Frame->RunCommand(cm_CopyAttachment);
    QVERIFY(script.Done());
    QCOMPARE(caption, QStringLiteral("Copy attachment to:"));
    QCOMPARE(shownDir, QDir::toNativeSeparators(out));
    QCOMPARE(prompter.Unexpected(), 0);
    // After No there is no second box, so the count is 1 in both rows.
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Attachment Copy"));
    QCOMPARE(prompter.Boxes()[0].text, QString(box).replace("<t>", target));
    // The picker gives only a folder; the file name comes from the attachment, which is why the
    // result is found at notes.zip.
    QCOMPARE(ReadAll(target), existing ? QByteArray("mine") : QByteArray("PK zip bytes"));

    // Back on the message without a file, 654 is greyed again.
    Frame->activateWindow();
    DeliverPendingEvents();
    Frame->ActivateChild(plain);
    // Putting the focus into the text makes this reader the current one again, as a click would,
    // and the command has to follow it.
    static_cast<TReadWindow *>(plain)->ColourView()->setFocus();
    DeliverPendingEvents();
    QVERIFY(!copy->isEnabled());
}

// Compares no pixels; it fails only when the window is missing or the picture cannot be written.
// The fixed size keeps pictures from different runs comparable.
void TestAttachmentWindow::savesScreenshot() {
    ScriptedPrompter prompter;
    Open(false);
    TAttachmentWindow *window = Window();
    QVERIFY(window);
    window->SubWindow()->resize(760, 160);
    DeliverPendingEvents();
    // The folder lies beside the one named by RAVLEN_BIN_DIR, outside the temporary home, so the
    // picture remains after the test.
    const QString shot = QDir(QStringLiteral(RAVLEN_BIN_DIR)).filePath("../screenshots/attachments.png");
    QVERIFY(QDir().mkpath(QFileInfo(shot).absolutePath()));
    QVERIFY(window->SubWindow()->grab().save(shot));
}

// Widgets need a full QApplication, so this test cannot use the guiless main.
QTEST_MAIN(TestAttachmentWindow)
#include "tst_attachment_window.moc"
