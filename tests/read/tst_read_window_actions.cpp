// The reader's export, export and print, forward and jump commands, and the quick list's export,
// on real packets with real dialogs offscreen.
#include "app/main_frame.h"
#include "app/settings.h"
#include "output/export_dialog.h"
#include "output/print_job.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "platform/private_message.h"
#include "platform/start_program.h"
#include "platform/file_lookup.h"
#include "read/find_list_model.h"
#include "read/message_list.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_window.h"
#include "read/skip_lists.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "support/fake_frame_services.h"
#include "support/frame_fixture.h"
#include "support/modal_script.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/editor_control.h"
#include "write/forward_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

// These are conference numbers as the packet stores them. The readers and the frame take table
// indexes instead, so the tests pass the numbers through IndexOf first.
constexpr quint16 kGeneral = 1;
constexpr quint16 kOther = 2;

// Builds the path for a grabbed image: the directory named by RAVLEN_SCREENSHOTS when that
// variable is set, the system's temporary directory otherwise.
QString Shot(const QString &name) {
    const QString dir = qEnvironmentVariable("RAVLEN_SCREENSHOTS", QDir::tempPath());
    return dir + QLatin1Char('/') + name;
}

// A packet opened by a real session, and a frame for the readers made on it.
class ActionEnv : public WindowEnv {
public:
    // The settings are pinned here so that expected boxes and bytes don't depend on defaults. A
    // test that needs another value sets it after constructing the environment, before the open if
    // the packet or its readers must see it.
    ActionEnv() {
        Config &c = Env.App.Cfg;
        c.UseWindowPos = false;
        c.AllMaximized = false;
        c.DoTextConversions = false;
        c.RawQuote = false;
        c.ListMsgsOnOpen = false;
        c.ConfirmationMessages = true;
        c.MsgWindowFollowsQML = false;
        c.IncludeHeaderOnExport = false;
        c.AppendExport = false;
        c.WrapText = false;
        c.SwitchToFrom = true;
        ExportDir = Env.Temp.filePath(QStringLiteral("exports"));
        // The directory has to exist: the export dialog falls back to the program directory when
        // the configured one is missing.
        QDir().mkpath(ExportDir);
        c.ExportToDir = ExportDir;
    }
    // A destructor's body runs before the members and the base are destroyed, so the frame goes
    // while the session and packet its readers refer to still exist.
    ~ActionEnv() { Frame.reset(); }

    bool Open(PacketFixture &fixture) { return OpenPacket(fixture, QStringLiteral("ACTIONS.QWK")); }
    PacketState &Packet() { return Env.Session->State(); }
    int IndexOf(quint16 number) { return Packet().Table.IndexOf(number); }
    // Takes a table index, not a conference number, and a position counted from 1. The reader is
    // built first and then handed its frame child through SetUp; tests send commands only after
    // that.
    TReadWindow *Reader(int confIndex, qint32 position = 1) {
        auto *reader = new TReadWindow(*Frame, Packet(), confIndex, position);
        reader->SetUp(Frame->AddChild(reader));
        return reader;
    }
    // Opens the quick list the way a user does, by command, and returns the list linked to this
    // reader. Null means that the reader did not handle the command, so callers check the result
    // before using it.
    TMsgListWindow *ListOf(TReadWindow *reader) {
        if (!reader->HandleCommand(cm_MessageIndex))
            return nullptr;
        DeliverPendingEvents();
        return reader->LinkedList();
    }
    QString Export(const QString &name) const { return ExportDir + QLatin1Char('/') + name; }

    QString ExportDir;
};

// Answers "CEXPORT" with the file and, when given, the two boxes.
void ChooseFile(ModalScript &script, const QString &path, int append = -1, int include = -1) {
    // The lambda runs later, inside the command that opens the dialog, when this function has
    // already returned; it therefore captures path and both flags by value.
    script.Then(QStringLiteral("CEXPORT"), [=](QDialog *d) {
        auto *dialog = static_cast<TExportFileDialog *>(d);
        // With -1 the box stays as the dialog's settings started it; 0 clears it and 1 ticks it.
        // This must come before accept(), which fixes the choice.
        if (append >= 0)
            dialog->AppendBox()->setChecked(append == 1);
        if (include >= 0)
            dialog->IncludeBox()->setChecked(include == 1);
        // The directory is set before the bare file name is typed, so that the name resolves
        // inside it and not in whatever directory the dialog opened on.
        dialog->setDirectory(QFileInfo(path).absolutePath());
        FindControl<QLineEdit>(dialog, TExportFileDialog::kNameEditId)->setText(QFileInfo(path).fileName());
        dialog->accept();
        // A name the dialog would not take fails the test instead of leaving it waiting.
        if (dialog->isVisible()) {
            QTest::qFail(qPrintable(QStringLiteral("CEXPORT did not take ") + path + " (" +
                                    dialog->selectedFiles().join(',') + ")"),
                         __FILE__, __LINE__);
            dialog->reject();
        }
    });
}

// Recipient, date and time are fixed, which lets the tests compare exported header lines with
// literals.
PacketMessage Message(qint64 number, const QByteArray &from, const QByteArray &subject,
                      const QByteArray &text) {
    return PacketMessage{.Conference = kGeneral,
                         .Number = number,
                         .To = "ALL",
                         .From = from,
                         .Subject = subject,
                         .Date = "01-02-26",
                         .Time = "10:20",
                         .Text = text};
}

// Message i gets number 10 + i, so position 2 in General is number 12 with the text "Body 2". A
// non-empty extra has to end with a line feed, or it would run into "last line".
PacketFixture Messages(int count, const QByteArray &extra = {}) {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(kGeneral, "General").AddConference(kOther, "Other");
    for (int i = 1; i <= count; ++i)
        f.AddMessage(Message(10 + i, "CAROL", "Subject " + QByteArray::number(i),
                             "Body " + QByteArray::number(i) + "\n" + extra + "last line"));
    return f;
}

// The line of 72 dashes that an exported header begins with.
QByteArray Rule() {
    return QByteArray(72, '-');
}

// Splits at line feeds after dropping one final CR LF, so every line but the last keeps its
// carriage return: "a\r\nb\r\n" gives "a\r" and "b". Without the chop there would be an extra
// empty line at the end.
QList<QByteArray> FileLines(const QString &path) {
    QByteArray all = ReadAll(path);
    if (all.endsWith("\r\n"))
        all.chop(2);
    return all.split('\n');
}

// Rows count from 0. The old selection is cleared and each row is then added to it, in the order
// given, so a test can select out of list order and check that the export sorts it out.
void SelectRows(TMsgListWindow *list, const QList<int> &rows) {
    QItemSelectionModel *selection = list->Lines()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(list->Lines()->Model()->index(row), QItemSelectionModel::Select);
    DeliverPendingEvents();
}

// Starts nothing and remembers what would have started.
class RecordingStarter : public ProgramStarter {
public:
    // Installing in the constructor and removing in the destructor ties the replacement to the
    // object's scope. A failing check that returns early from a test still puts the default
    // starter back.
    RecordingStarter() { SetStarter(this); }
    ~RecordingStarter() override { SetStarter(nullptr); }
    // Program and arguments are stored as one flat list with the program first, so a single
    // comparison covers both. It reports success each time, which leaves the error string
    // untouched.
    bool Start(const QString &program, const QStringList &arguments, QString *) override {
        Started << (QStringList{program} + arguments);
        return true;
    }
    bool OpenWithDesktop(const QString &path, QString *) override {
        // The marker in the program's place keeps a desktop open distinguishable from a program
        // that was started with the path.
        Started << QStringList{QStringLiteral("<desktop>"), path};
        return true;
    }
    QList<QStringList> Started;
};

// Needs the pdftotext tool. The last argument sends the text to standard output, and -layout keeps
// lines together as they stand on the page.
QString PdfText(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The wait has no time limit. A tool that is not installed also ends here, because
    // waitForFinished returns false when the process did not start; the marker text then shows up
    // in the failure message of the caller's check.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Appends a reply answering refField to the reply file and lists it in the replies conference;
// its 0-based header block, or -1.
qint32 AddReply(ActionEnv &e, quint16 conference, const QByteArray &refField, const QByteArray &text) {
    // The reply file has to be open before Replies is used below; opening it is harmless to
    // repeat, as tests add more than one reply.
    if (!OpenReplyFile(e.Env.App, e.Packet()).Ok)
        return -1;
    // The new reply is numbered one past the current count, and the count itself is raised only
    // after the message is written.
    QwkHeader header = MakeReplyHeader(conference, false, quint16(e.Env.App.Run.ReplyCount + 1));
    header.To = "CAROL";
    header.From = "TEST USER";
    header.Subject = "Re: Thread";
    header.Date = "03-04-26";
    header.Time = "12:34";
    header.RefNumber = refField;
    QFile &file = *e.Packet().Replies;
    // Taken before the write, since this is where the header will start. The file is made of
    // 128-byte blocks: a size of 128 puts the new header at block 1, the value returned below.
    const qint64 at = file.size();
    file.seek(at);
    file.write(EncodeMessage(header, EncodeMessageText(text)));
    // Pushes the buffered bytes out before the index is rebuilt, so that the rebuild can find the
    // new reply however it reads the file.
    file.flush();
    ++e.Env.App.Run.ReplyCount;
    // A rebuild that yields nothing counts as failure too. A real reply's header is never at block
    // 0, so callers can test for a result above 0.
    return RebuildOpenReplyIndex(e.Env.App, e.Packet()) > 0 ? qint32(at / 128) : -1;
}

// A thread of four messages in General, SMITH's hidden by the skip lists, sorted by thread so
// that list positions and index positions differ.
PacketFixture Thread() {
    // Numbers 21 and 23 share the subject Zebras, 22 and 24 share Apples, so grouping by subject
    // breaks up the packet order. Number 22 is hidden only in tests that write a skip file naming
    // its sender; the others see all four.
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(kGeneral, "General").AddConference(kOther, "Other");
    f.AddMessage(Message(21, "CAROL", "Zebras", "Zebra text"));
    f.AddMessage(Message(22, "SMITH", "Apples", "Hidden text"));
    f.AddMessage(Message(23, "DAVE", "Re: Zebras", "Dave's answer"));
    f.AddMessage(Message(24, "ERIN", "Apples", "Erin on apples"));
    return f;
}

} // namespace

// A real frame on a packet, its readers made by the reader factories.
class FrameEnv {
public:
    // Goes the whole way a user's start takes: a home directory with settings, the application
    // state, a zipped packet, then the frame and its open command. Any step that fails returns
    // false, and the destructor copes with whatever was not made yet.
    bool Open(PacketFixture &f) {
        const QByteArray home = Home.path().toUtf8();
        // All the directories the settings name are the temporary home, so nothing is read from or
        // written to the user's own. With the welcome and the confirmations off, opening the
        // packet needs no answers.
        if (!PrepareFrameHome(
                Home.path(), "1.42", true,
                "ShowBBSWelcome=No\r\nConfirmationMessages=No\r\nListMsgsOnOpen=No\r\nQwkPath=" + home +
                    "\r\nRepPath=" + home + "\r\nWorkDir=" + home + "\r\n"))
            return false;
        // Set before the state and the frame are constructed, so that a lookup of the home
        // directory during construction already finds the temporary one.
        qputenv("RAVLEN_HOME", home);
        State = std::make_unique<AppState>();
        // The fixture's files go into a directory of their own and the archive is written beside
        // it, which keeps the archive out of the list of files to pack.
        const QString dir = Home.filePath(QStringLiteral("made"));
        if (!f.Write(dir))
            return false;
        QStringList files;
        for (const QString &file : QDir(dir).entryList(QDir::Files))
            files << dir + QLatin1Char('/') + file;
        const QString packet = Home.filePath(QStringLiteral("FIXTURE.QWK"));
        if (!ZipFiles(packet, files))
            return false;
        Frame = std::make_unique<TMainFrame>(*State, QStringList{});
        // The factories have to be in place before the open command, because they are what the
        // frame makes its readers with.
        Frame->CreateReader = CreateReadWindow;
        Frame->CreateReaderAt = CreateReadWindowAt;
        // Stands in for the file dialog. The path is captured by value because the frame keeps the
        // function after Open has returned.
        Frame->PacketChooser = [packet](const QString &) { return packet; };
        Frame->show();
        Frame->RunCommand(cm_OpenPacket);
        DeliverPendingEvents();
        return Frame->PacketIsOpen();
    }
    // Picks the readers out of the frame's children by type and leaves out other windows. The
    // order is that of Children(), which lets a test take the last one as the newest.
    QList<TReadWindow *> Readers() const {
        QList<TReadWindow *> found;
        for (TMdiChild *child : Frame->Children())
            if (auto *w = qobject_cast<TReadWindow *>(child))
                found.append(w);
        return found;
    }
    // The frame holds a reference to the state, so it must go first. Both are destroyed here by
    // hand so that the variable naming the home is still set while they shut down.
    ~FrameEnv() {
        Frame.reset();
        State.reset();
        qunsetenv("RAVLEN_HOME");
    }

    // Members are destroyed in reverse order, so the directory and the prompter declared first
    // outlive the state and the frame that may still use them.
    QTemporaryDir Home;
    ScriptedPrompter Prompter;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

// The tests drive the windows by command, as a menu would. A command that opens a modal dialog
// returns only when the dialog is closed, so the answers are queued beforehand: ModalScript acts
// on the named dialog, ScriptedPrompter answers and records message boxes, and script.Done()
// afterwards proves that the dialog really came up. Checks on the files, the boxes and the reader
// follow the command.
class TestReadWindowActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots, since the dialogs and windows take their texts from these
    // resources.
    void initTestCase() { InitResources(); }

    // The dialog's own rules on a confirmed name, with the dialog running by itself.
    void exportDialogConfirmation_data() {
        // The columns append and confirm become settings, answer is the queued reply to the
        // overwrite question, and chosen is the file name the dialog must report once it is
        // accepted.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("append takes an existing file unasked")
            << "old.txt" << true << true << -1 << true << "old.txt";
        QTest::newRow("no confirmations: replaced unasked")
            << "old.txt" << false << false << -1 << true << "old.txt";
        QTest::newRow("Yes replaces")
            << "old.txt" << false << true << int(PromptAnswer::Yes) << true << "old.txt";
        QTest::newRow("No keeps the dialog open")
            << "old.txt" << false << true << int(PromptAnswer::No) << false << "";
        // The added extension counts for the overwrite check as well: fresh.txt does not exist, so
        // nothing is asked.
        QTest::newRow("no extension: .txt added") << "fresh" << false << true << -1 << true << "fresh.txt";
        QTest::newRow("an unreadable file is asked about too")
            << "locked.txt" << false << true << int(PromptAnswer::No) << false << "";
    }
    void exportDialogConfirmation() {
        QFETCH(QString, typed);
        QFETCH(bool, append);
        QFETCH(bool, confirm);
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("old.txt")), "old\r\n"));
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("locked.txt")), "secret\r\n"));
        // With all permission bits gone the file still exists, and existence alone has to be
        // enough to bring up the question.
        QFile::setPermissions(dir.filePath(QStringLiteral("locked.txt")), QFileDevice::Permissions());
        ScriptedPrompter prompter;
        // An answer is queued only where a question is expected. The box count further down then
        // shows that the question came exactly when it should.
        if (answer >= 0)
            prompter.Queue(PromptAnswer(answer));
        AppState state;
        state.ProgramDir = dir.filePath(QStringLiteral("home"));
        state.Cfg.ExportToDir = dir.path();
        state.Cfg.ConfirmationMessages = confirm;
        state.Cfg.AppendExport = append;
        TExportFileDialog dialog(state, nullptr, QStringLiteral("Message Export"));
        dialog.show();
        // Compared as QDir objects, so that two spellings of the same directory still count as
        // equal.
        QCOMPARE(QDir(dialog.directory().absolutePath()), QDir(dir.path()));
        dialog.selectFile(typed);
        // The dialog is shown without exec(), so accept() returns here at once and the dialog's
        // state can be checked directly.
        dialog.accept();
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        // A refused name must leave the dialog open; a result that is not Accepted would not prove
        // that by itself.
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(int(prompter.Boxes().size()), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Message Export"));
            // The text carries the name as typed. That works because the rows that expect a
            // question already type the full name with its extension.
            QCOMPARE(prompter.Boxes()[0].text,
                     QStringLiteral("The file:\r\n\r\n") + dir.filePath(typed) +
                         QStringLiteral("\r\n\r\nexists, would you like to overwrite it?"));
            QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Question);
        }
        if (accepted) {
            QCOMPARE(dialog.Choice().Path, dir.filePath(chosen));
            QCOMPARE(dialog.Choice().Append, append);
        } else {
            // Still in the same directory for another choice, which then closes it.
            QCOMPARE(QDir(dialog.directory().absolutePath()), QDir(dir.path()));
            // The name other.txt does not exist, so this second choice goes through without
            // another answer in the queue.
            dialog.selectFile(QStringLiteral("other.txt"));
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.Choice().Path, dir.filePath(QStringLiteral("other.txt")));
        }
    }

    void exportDialogRefusesTargets_data() {
        // The kind picks the target that the test prepares, and the reason is the tail of the
        // message that must refuse it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << "fifo"
                              << "it is a pipe, which would wait for a reader";
        QTest::newRow("work directory") << "work"
                                        << "the work directory is emptied when the packet closes";
        QTest::newRow("append to a file with NUL bytes") << "nul"
                                                         << "it holds NUL bytes, so it is no text file";
        QTest::newRow("the INI file") << "ini"
                                      << "it is one of the program's own files";
    }
    void exportDialogRefusesTargets() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        AppState state;
        state.ProgramDir = dir.filePath(QStringLiteral("home"));
        // The work directory and the INI file are given paths because the dialog compares the
        // target with them; only the work directory has to be created for all rows.
        state.Run.WorkPath = dir.filePath(QStringLiteral("work"));
        state.Run.IniFile = dir.filePath(QStringLiteral("my.ini"));
        QVERIFY(QDir().mkpath(state.Run.WorkPath));
        state.Cfg.ExportToDir = dir.path();
        state.Cfg.ConfirmationMessages = true;
        QString path;
        if (kind == "fifo") {
            path = dir.filePath(QStringLiteral("pipe.txt"));
            // A named pipe is a real one here, since opening it for writing without a reader would
            // block the whole test if the dialog let it through.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "work") {
            // This file need not exist: the place alone is reason enough to refuse it.
            path = state.Run.WorkPath + QStringLiteral("/saved.txt");
        } else if (kind == "nul") {
            path = dir.filePath(QStringLiteral("binary.txt"));
            // The length is given because the literal contains a NUL; built from the pointer
            // alone, the array would stop after "a".
            QVERIFY(WriteAll(path, QByteArray("a\0b", 3)));
            // This row is about appending, so the Append box has to start ticked, which it does
            // from this setting.
            state.Cfg.AppendExport = true;
        } else {
            path = state.Run.IniFile;
            QVERIFY(WriteAll(path, "[Ravlen]\r\n"));
        }
        TExportFileDialog dialog(state, nullptr, QStringLiteral("Message Export"));
        dialog.show();
        dialog.selectFile(path);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        // One box, although confirmations are on and the INI file exists: the refusal takes the
        // place of the overwrite question and does not follow it.
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Message Export"));
        QCOMPARE(prompter.Boxes()[0].text,
                 QStringLiteral("Messages cannot be exported to ") + path + ": " + reason);
    }

    void exportDialogControlsAndFilters() {
        QTemporaryDir dir;
        // Two names match *.txt, one of them in capitals, and two do not, one of them without any
        // extension. The filter must ignore case, and "All files" must also list a name that has
        // no dot.
        for (const char *name : {"NOTE.TXT", "plain.txt", "README", "data.bin"})
            QVERIFY(WriteAll(dir.filePath(QString::fromLatin1(name)), "x"));
        AppState state;
        state.ProgramDir = dir.path();
        // Never created, so that the fallback to the program directory can be seen below.
        state.Cfg.ExportToDir = dir.filePath(QStringLiteral("missing"));
        state.Cfg.AppendExport = true;
        state.Cfg.IncludeHeaderOnExport = true;
        TExportFileDialog dialog(state, nullptr, QStringLiteral("Message Export"));
        dialog.show();
        // A directory that is not there gives the program directory.
        QCOMPARE(QDir(dialog.directory().absolutePath()), QDir(dir.path()));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Message Export"));
        QCOMPARE(dialog.nameFilters(), (QStringList{"Text files (*.txt)", "All files (*.*)"}));
        QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Text files (*.txt)"));
        QCOMPARE(FindControl<QLabel>(&dialog, TExportFileDialog::kNameLabelId)->text(),
                 QStringLiteral("File &Name:"));
        QCOMPARE(FindControl<QLabel>(&dialog, TExportFileDialog::kTypeLabelId)->text(),
                 QStringLiteral("List Files of &Type:"));
        QVERIFY(FindControl<QLineEdit>(&dialog, TExportFileDialog::kNameEditId));
        QVERIFY(FindControl<QListView>(&dialog, TExportFileDialog::kFileListId));
        QVERIFY(FindControl<QComboBox>(&dialog, TExportFileDialog::kTypeComboId));
        QCOMPARE(FindControl<QPushButton>(&dialog, 2)->text(), QStringLiteral("Close"));
        QCOMPARE(dialog.AppendBox()->text(), QStringLiteral("Append"));
        QVERIFY(dialog.AppendBox()->isChecked());
        QCOMPARE(dialog.IncludeBox()->text(), QStringLiteral("Include"));
        QVERIFY(dialog.IncludeBox()->isChecked());

        // Reads the names the user would see: the rows below the view's root index, since the
        // model itself covers more than this directory. The sort is by character code, so capitals
        // come first and README stands before data.bin in the expected list.
        auto listed = [&dialog] {
            QListView *view = FindControl<QListView>(&dialog, TExportFileDialog::kFileListId);
            QStringList names;
            QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                names << model->index(row, 0, view->rootIndex()).data().toString();
            names.sort();
            return names;
        };
        // Qt's file model fills in the background, so the listing is polled until it matches.
        QTRY_COMPARE(listed(), (QStringList{"NOTE.TXT", "plain.txt"}));
        auto *types = FindControl<QComboBox>(&dialog, TExportFileDialog::kTypeComboId);
        // Setting the index in code does not emit the combo box's activated signals, which Qt
        // reserves for the user's choices, so they are emitted by hand afterwards.
        types->setCurrentIndex(1);
        // As a choice of the user's: the index first, then its text.
        Q_EMIT types->activated(1);
        Q_EMIT types->textActivated(types->itemText(1));
        QTRY_COMPARE(listed(), (QStringList{"NOTE.TXT", "README", "data.bin", "plain.txt"}));
        dialog.grab().save(Shot(QStringLiteral("cexport.png")));
    }

    // "Include" is remembered at confirmation; "Append" only starts the dialog.
    void includeCarriesOverAppendDoesNot() {
        // Both settings start on and both boxes are cleared in the first dialog. Writing either
        // box back would therefore change its setting, and only Include may do so.
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        AppState state;
        state.ProgramDir = dir.path();
        state.Cfg.ExportToDir = dir.path();
        state.Cfg.AppendExport = true;
        state.Cfg.IncludeHeaderOnExport = true;
        {
            TExportFileDialog dialog(state, nullptr, QStringLiteral("Message Export"));
            dialog.show();
            dialog.AppendBox()->setChecked(false);
            dialog.IncludeBox()->setChecked(false);
            // A name that does not exist yet, so confirming it raises no question for the prompter
            // to answer.
            dialog.selectFile(QStringLiteral("a.txt"));
            dialog.accept();
            QVERIFY(!dialog.Choice().Append);
            QVERIFY(!dialog.Choice().IncludeHeader);
        }
        QVERIFY(!state.Cfg.IncludeHeaderOnExport);
        QVERIFY(state.Cfg.AppendExport);
        // A second dialog on the same state shows what the user would meet next: Include as last
        // confirmed, Append back at its setting.
        TExportFileDialog next(state, nullptr, QStringLiteral("Message Export"));
        QVERIFY(!next.IncludeBox()->isChecked());
        QVERIFY(next.AppendBox()->isChecked());
    }

    // One message with its header, then appended; the plain view's lines (its Rot13 too) go out.
    void exportsShownMessage() {
        // Position 2 is message 12. Rot13 is switched on before the export to show that the lines
        // on display go out and not the stored text.
        ActionEnv e;
        PacketFixture f = Messages(2);
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 2);
        QVERIFY(!reader->IsEmpty());
        reader->HandleCommand(cm_Rot13);
        ScriptedPrompter prompter;
        const QString path = e.Export(QStringLiteral("one.txt"));
        {
            ModalScript script;
            ChooseFile(script, path, 0, 1);
            reader->HandleCommand(cm_ExportMessage);
            QVERIFY(script.Done());
        }
        const QList<QByteArray> lines = FileLines(path);
        // A rule, four header lines, one more line before the body and two lines of body make
        // eight.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], Rule() + '\r');
        QCOMPARE(lines[1], "Date: 01-02-26                         Msg # 12     \r");
        QCOMPARE(lines[2], "  To: ALL                              Conf: (1) General\r");
        QCOMPARE(lines[3], "From: CAROL                            Stat: Public\r");
        QCOMPARE(lines[4], "Subj: Subject 2                        Read: Yes\r");
        // The message counts as read because the reader has already displayed it.
        QCOMPARE(lines[6], "Obql 2\r");
        // "last line" under Rot13, without a carriage return because FileLines dropped the file's
        // final line end.
        QCOMPARE(lines[7], QByteArray("ynfg yvar"));
        // The file was new, so there is no overwrite question and the one box is the confirmation
        // that ConfirmationMessages asks for.
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Export Status"));
        QCOMPARE(prompter.Boxes()[0].text, QStringLiteral("Message successfully copied to ") + path);

        const QByteArray first = ReadAll(path);
        {
            ModalScript script;
            ChooseFile(script, path, 1, 0);
            reader->HandleCommand(cm_ExportMessage);
            QVERIFY(script.Done());
        }
        // Appending leaves the earlier bytes alone and puts an empty line between the two
        // messages. The header is missing the second time because the Include box was cleared.
        QCOMPARE(ReadAll(path), first + "\r\nObql 2\r\nynfg yvar\r\n");
        QCOMPARE(prompter.Boxes().back().text, QStringLiteral("Message successfully appended to ") + path);
        // The reader still shows its message.
        QCOMPARE(reader->Position(), 2);
    }

    // The selected lines are exported in list order, whatever the reader shows, into one file.
    void quickListExportsSelectedLines_data() {
        // Rows count from 0 and {3, 0, 4} is deliberately out of order, since the order of
        // selecting must not reach the file.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("one line, the reader not following") << 5 << QList<int>{3};
        QTest::newRow("three lines, the reader not following") << 5 << QList<int>{3, 0, 4};
        // A selection of every line in a long list, to show that none is dropped or written twice.
        QList<int> all;
        for (int i = 0; i < 600; ++i)
            all << i;
        QTest::newRow("600 lines give 600 messages") << 600 << all;
    }
    void quickListExportsSelectedLines() {
        QFETCH(int, count);
        QFETCH(QList<int>, rows);
        ActionEnv e;
        PacketFixture f = Messages(count);
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 2);
        TMsgListWindow *list = e.ListOf(reader);
        QVERIFY(list);
        // Noted after the list has opened, so that anything the opening itself displayed is not
        // put down to the export.
        const int displays = reader->Displays();
        SelectRows(list, rows);
        ScriptedPrompter prompter;
        const QString path = e.Export(QStringLiteral("many.txt"));
        ModalScript script;
        ChooseFile(script, path, 0, 0);
        list->HandleCommand(cm_ExportMessage);
        QVERIFY(script.Done());
        // A single message is confirmed as one; a selection is not.
        QCOMPARE(int(prompter.Boxes().size()), rows.size() == 1 ? 1 : 0);
        QList<QByteArray> bodies;
        // With the header left out, each message gives exactly one line that begins with "Body ",
        // which makes these lines the list of exported messages.
        for (const QByteArray &line : FileLines(path))
            if (line.startsWith("Body "))
                bodies << line.trimmed();
        QList<QByteArray> wanted;
        QList<int> inOrder = rows;
        // Row r holds the message with the text "Body r+1", so rows {3, 0, 4} must come out as
        // Body 1, Body 4 and Body 5.
        std::sort(inOrder.begin(), inOrder.end());
        for (int row : inOrder)
            wanted << "Body " + QByteArray::number(row + 1);
        QCOMPARE(bodies, wanted);
        // The counter catches a reader that showed each message for the export and then went back;
        // the position alone would look the same.
        QCOMPARE(reader->Displays(), displays);
        QCOMPARE(reader->Position(), 2);
    }

    // The loop writes the very bytes that exporting each message by itself, appended, writes.
    void loopEqualsSingleExports_data() {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("WrapText No") << false;
        QTest::newRow("WrapText Yes") << true;
    }
    void loopEqualsSingleExports() {
        QFETCH(bool, wrap);
        ActionEnv e;
        // Wrapping and its margin are set before the reader exists, so both ways of exporting work
        // from the same settings.
        e.Env.App.Cfg.WrapText = wrap;
        e.Env.App.Cfg.EditorRightMargin = 30;
        e.Env.App.Cfg.IncludeHeaderOnExport = true;
        // The added line is longer than the margin of 30 and ends with a line feed, so that "last
        // line" stays a line of its own.
        PacketFixture f = Messages(3, "a line long enough to be wrapped by a margin of thirty columns\n");
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        TMsgListWindow *list = e.ListOf(reader);
        QVERIFY(list);
        ScriptedPrompter prompter;
        // Each message shown and exported by itself first, so that both runs see the same read marks.
        const QString singles = e.Export(QStringLiteral("singles.txt"));
        for (int row = 0; row < 3; ++row) {
            reader->HandleCommand(row == 0 ? cm_FirstMessage : cm_NextMessage);
            ModalScript script;
            // Each single export ends in a confirmation box and this is its answer. The export of
            // the selection below needs none.
            prompter.Queue(PromptAnswer::Ok);
            // The first export starts the file and the next two append, which must build up the
            // same file that the selection writes in one go.
            ChooseFile(script, singles, row == 0 ? 0 : 1, 1);
            reader->HandleCommand(cm_ExportMessage);
            QVERIFY(script.Done());
        }
        const QString loop = e.Export(QStringLiteral("loop.txt"));
        {
            SelectRows(list, {0, 1, 2});
            ModalScript script;
            ChooseFile(script, loop, 0, 1);
            list->HandleCommand(cm_ExportMessage);
            QVERIFY(script.Done());
        }
        QCOMPARE(reader->Position(), 3);
        const QByteArray whole = "a line long enough to be wrapped by a margin of thirty columns";
        // The long line survives whole only with wrapping off. This keeps the comparison below
        // from passing merely because neither run wrapped.
        QCOMPARE(ReadAll(loop).contains(whole), !wrap);
        // The comparison covers the separators between messages as well as headers and text.
        QCOMPARE(ReadAll(loop), ReadAll(singles));
    }

    // Too large for Notepad is refused on the setting's text; Notepad itself prints through the
    // print job; any other program is started with the file as one argument.
    void exportAndPrint_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("textChars");
        QTest::addColumn<QString>("outcome");
        // The limit is 64000 - 500 = 63500 characters: 63501 is one too many, and the next row at
        // 63500 still prints.
        QTest::newRow("notepad over 64000 - 500") << "notepad.exe /p" << 63501 << "refused";
        QTest::newRow("NOTEPAD at the limit prints") << "NOTEPAD /P" << 63500 << "printed";
        // The size check goes by the word notepad in the setting, in any case, so NotePad2 falls
        // under it as well; below the limit it is started like any other program.
        QTest::newRow("NotePad2 large is refused too") << "NotePad2.exe" << 70000 << "refused";
        QTest::newRow("NotePad2 small is started") << "NotePad2.exe" << 10 << "started";
        QTest::newRow("another program at any size") << "lpr -P office" << 70000 << "started";
    }
    void exportAndPrint() {
        QFETCH(QString, program);
        QFETCH(int, textChars);
        QFETCH(QString, outcome);
        ActionEnv e;
        e.Env.App.Cfg.ExternalPrintProgram = program;
        PacketFixture f;
        f.SetBbs("Print BBS", "FIXTURE").SetUser("TEST USER").AddConference(kGeneral, "General");
        // For 63501 this gives 635 full lines and a last one of a single character. The line feeds
        // between them do not count towards the total.
        QByteArray text;
        // Lines of 100 characters and a rest, so that their lengths add up to textChars.
        for (int left = textChars; left > 0; left -= 100)
            text += QByteArray(qMin(100, left), 'x') + (left > 100 ? "\n" : "");
        f.AddMessage(Message(5, "CAROL", "Big", text));
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        ScriptedPrompter prompter;
        RecordingStarter starter;
        // A catalog without printers makes the outcome independent of the machine, and the print
        // job then writes to the PDF file chosen below.
        PrinterCatalog none{[] { return QList<PrinterEntry>{}; }, [] { return QString(); }};
        SetPrinterCatalog(&none);
        const QString pdf = e.Export(QStringLiteral("print.pdf"));
        SetPdfFileChooser([&](QWidget *, const QString &) { return pdf; });
        ModalScript script;
        // Only this outcome opens the print dialog, so only here is there a step to wait for.
        if (outcome == "printed")
            script.Then(QStringLiteral("PrintGo"), [](QDialog *d) {
                if (auto *ok = FindControl<QPushButton>(d, 1))
                    ok->click();
            });
        reader->HandleCommand(cm_ExportAndPrint);
        // Both hooks point at locals of this function, so they are taken out straight after the
        // command, before any check that could return early and leave them dangling.
        SetPdfFileChooser({});
        SetPrinterCatalog(nullptr);
        const QStringList temps = QDir(e.Env.Work()).entryList({QStringLiteral("TEMP*.TMP")}, QDir::Files);
        if (outcome == "refused") {
            QCOMPARE(int(prompter.Boxes().size()), 1);
            QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Printing Error"));
            QVERIFY(starter.Started.isEmpty());
            // The refusal comes before a file is written, so the work directory holds no leftover.
            QVERIFY(temps.isEmpty());
            return;
        }
        QVERIFY(prompter.Boxes().empty());
        QCOMPARE(temps, QStringList{QStringLiteral("TEMP0.TMP")});
        const QString temp = e.Env.WorkFile(QStringLiteral("TEMP0.TMP"));
        // The header is there although IncludeHeaderOnExport is off: printing does not ask about
        // it.
        QVERIFY(ReadAll(temp).startsWith(Rule() + "\r\nDate: 01-02-26"));
        if (outcome == "printed") {
            QVERIFY(script.Done());
            QVERIFY(starter.Started.isEmpty());
            const QString printed = PdfText(pdf);
            QVERIFY2(printed.contains(QStringLiteral("Subj: Big")), qPrintable(printed.left(400)));
            // Looks for 40 characters rather than 100, because the printed page may break the long
            // lines.
            QVERIFY(printed.contains(QString(40, 'x')));
            return;
        }
        // The setting is split into program and arguments and the file comes last: "lpr -P office"
        // becomes lpr, -P, office and the path.
        QStringList args = QProcess::splitCommand(program);
        args << temp;
        QCOMPARE(starter.Started, QList<QStringList>{args});
        // A second run takes a name of its own: the first program may still be reading its file.
        reader->HandleCommand(cm_ExportAndPrint);
        QCOMPARE(starter.Started.size(), 2);
        QCOMPARE(starter.Started[1].last(), e.Env.WorkFile(QStringLiteral("TEMP1.TMP")));
    }

    // The real starter runs a script that writes down its arguments: the path is one of them,
    // blanks and "$(x)" and all.
    void printProgramGetsThePathAsOneArgument() {
        ActionEnv e;
        // Split or expanded by a shell, this name would arrive as several arguments or with "$(x)"
        // replaced; passed directly it arrives unchanged.
        const QString work = e.Env.Temp.filePath(QStringLiteral("wd/Work $(x) dir"));
        QVERIFY(QDir().mkpath(work));
        // Set before the packet is opened, and checked again after the open, because the temporary
        // file must end up in this very directory.
        e.Env.App.Run.WorkPath = work;
        const QString record = e.Env.Temp.filePath(QStringLiteral("args.txt"));
        const QString script = e.Env.Temp.filePath(QStringLiteral("print.sh"));
        // Writes each argument on a line of its own to a file named after the script, so the
        // number of lines shows how many arguments arrived.
        QVERIFY(
            WriteAll(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n"));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        e.Env.App.Cfg.ExternalPrintProgram = script + QStringLiteral(" --flag");
        PacketFixture f = Messages(1);
        QVERIFY(e.Open(f));
        QCOMPARE(e.Env.App.Run.WorkPath, work);
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        ScriptedPrompter prompter;
        reader->HandleCommand(cm_ExportAndPrint);
        QVERIFY(prompter.Boxes().empty());
        // The program runs on its own after the command returns. The file appears before anything
        // is in it, so the wait also asks for a final line feed.
        QTRY_VERIFY(QFile::exists(script + ".out") && ReadAll(script + ".out").endsWith('\n'));
        // Two lines for two arguments: the flag from the setting, then the whole path with its
        // blanks.
        QCOMPARE(ReadAll(script + ".out"), "--flag\n" + QFile::encodeName(work) + "/TEMP0.TMP\n");
        Q_UNUSED(record);
    }

    // No recording starter here: the real one has to fail. The box quotes the setting as it
    // stands, without the temporary file's path.
    void printProgramThatCannotStart() {
        ActionEnv e;
        e.Env.App.Cfg.ExternalPrintProgram = QStringLiteral("/nonexistent/printer-tool -x");
        PacketFixture f = Messages(1);
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        ScriptedPrompter prompter;
        reader->HandleCommand(cm_ExportAndPrint);
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(prompter.Boxes()[0].text,
                 QStringLiteral("The print program could not be started: /nonexistent/printer-tool -x"));
    }

    // Export and edit always writes the header and starts the viewer on the file.
    void exportAndEditStartsTheViewer() {
        ActionEnv e;
        e.Env.App.Cfg.ExternalFolderViewer = QStringLiteral("myviewer --read");
        PacketFixture f = Messages(1);
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        ScriptedPrompter prompter;
        RecordingStarter starter;
        const QString path = e.Export(QStringLiteral("edit.txt"));
        // An existing file, so that the overwrite question comes up and takes the queued Yes.
        QVERIFY(WriteAll(path, "old\r\n"));
        prompter.Queue(PromptAnswer::Yes);
        ModalScript script;
        // The dialog goes by another name than the plain export's, so ChooseFile, which waits for
        // "CEXPORT", cannot serve here.
        script.Then(QStringLiteral("ExportAndEdit"), [path](QDialog *d) {
            auto *dialog = static_cast<TExportFileDialog *>(d);
            dialog->setDirectory(QFileInfo(path).absolutePath());
            FindControl<QLineEdit>(dialog, TExportFileDialog::kNameEditId)
                ->setText(QFileInfo(path).fileName());
            dialog->accept();
        });
        reader->HandleCommand(cm_ExportAndEdit);
        QVERIFY(script.Done());
        // The question is the only box: unlike the plain export, this command does not confirm
        // success, even with confirmations on.
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QVERIFY(prompter.Boxes()[0].text.endsWith(QStringLiteral("exists, would you like to overwrite it?")));
        // The rule proves the header was written although the setting is off and no box was
        // touched.
        QVERIFY(ReadAll(path).startsWith(Rule() + "\r\n"));
        QVERIFY(ReadAll(path).endsWith("Body 1\r\nlast line\r\n"));
        QCOMPARE(starter.Started, (QList<QStringList>{{"myviewer", "--read", path}}));
    }

    void exportAndEditViewerThatCannotStart() {
        ActionEnv e;
        e.Env.App.Cfg.ExternalFolderViewer = QStringLiteral("/nonexistent/viewer");
        PacketFixture f = Messages(1);
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        ScriptedPrompter prompter;
        const QString path = e.Export(QStringLiteral("view.txt"));
        ModalScript script;
        script.Then(QStringLiteral("ExportAndEdit"), [path](QDialog *d) {
            auto *dialog = static_cast<TExportFileDialog *>(d);
            dialog->setDirectory(QFileInfo(path).absolutePath());
            FindControl<QLineEdit>(dialog, TExportFileDialog::kNameEditId)
                ->setText(QFileInfo(path).fileName());
            dialog->accept();
        });
        reader->HandleCommand(cm_ExportAndEdit);
        QVERIFY(script.Done());
        // The export is finished before the viewer is started, so the file stays even when the
        // start fails.
        QVERIFY(QFile::exists(path));
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(prompter.Boxes()[0].text,
                 QStringLiteral("The viewer could not be started: /nonexistent/viewer ") + path);
    }

    // The forward adds one reply; the reader's text, in overtype mode too, stays as it was.
    void forwardAddsOneReplyAndLeavesTheReader() {
        // Follows one forward from the dialog's first state to the bytes in the reply file, and
        // checks that the reader was not used as a scratch area on the way.
        ActionEnv e;
        e.Env.App.Cfg.AutoInternet = false;
        PacketFixture f = Messages(2);
        QVERIFY(e.Open(f));
        // The packet's user name came with the open; the note names the one set now.
        e.Env.App.Cfg.UserName = QStringLiteral("Ann");
        // Two known recipients, the second with an address in brackets. The forward has to split
        // that address off the name and turn it into a routing line.
        QVERIFY(WriteAll(e.Env.ProgramDir() + QStringLiteral("/WhoTo.Rvl"),
                         "Bob Smith\r\nJohn Doe [1:234/567]\r\n"));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 2);
        // Everything selected, overtype on and the caret moved: text inserted into the reader by
        // mistake would now replace something and show up in the comparison.
        reader->HandleCommand(cm_SelectAll);
        reader->PlainView()->SetInsertMode(false);
        reader->PlainView()->MoveCaret(1, 1);
        const QString before = reader->PlainView()->Text();
        ScriptedPrompter prompter;
        ModalScript script;
        script.Then(QStringLiteral("FORWARD"), [](QDialog *d) {
            auto *conf = FindControl<QComboBox>(d, TForwardDialog::kConfId);
            QCOMPARE(conf->count(), 2);
            // The number is padded to five columns, hence four blanks before the 1.
            QCOMPARE(conf->currentText(), QStringLiteral("    1 General"));
            auto *to = FindControl<QComboBox>(d, TForwardDialog::kToId);
            QCOMPARE(to->count(), 2);
            QCOMPARE(to->currentText(), QString());
            QVERIFY(FindControl<QLineEdit>(d, TForwardDialog::kUnusedId)->text().isEmpty());
            const QString note = FindControl<QPlainTextEdit>(d, TForwardDialog::kNoteId)->toPlainText();
            QVERIFY2(note.contains(QStringLiteral("* * * This message was from CAROL to ALL * * *")),
                     qPrintable(note));
            QVERIFY2(note.split(QLatin1Char('\n')).at(1).startsWith(QString(12, ' ') + "* * * and"),
                     qPrintable(note));
            // Entry 1 is John Doe, the one with the address.
            to->setCurrentIndex(1);
            d->grab().save(Shot(QStringLiteral("forward.png")));
            FindControl<QPushButton>(d, TForwardDialog::kOkId)->click();
        });
        reader->HandleCommand(cm_ForwardMessage);
        QVERIFY(script.Done());
        QVERIFY2(prompter.Boxes().empty(),
                 prompter.Boxes().empty() ? "" : qPrintable(prompter.Boxes()[0].text));
        QCOMPARE(e.Env.App.Run.ReplyCount, 1);
        QCOMPARE(reader->PlainView()->Text(), before);
        QVERIFY(e.Frame->MessageNumbers().contains(pm_RepliesChanged));
        QFile &replies = *e.Packet().Replies;
        // The first 128-byte block of the file is not a message, so the first reply's header
        // begins at byte 128 and its text at byte 256.
        replies.seek(128);
        const QByteArray header = replies.read(128);
        // The recipient field is 25 bytes from offset 21. Only the name is in it; the bracketed
        // address has moved into the text.
        QCOMPARE(header.mid(21, 25).trimmed(), QByteArray("John Doe"));
        // The eight-byte reference field holds the number of the forwarded message.
        QCOMPARE(header.mid(108, 8).trimmed(), QByteArray("12"));
        const QByteArray text = replies.read(128 * 4);
        // In a QWK text the byte E3 ends a line, so this is the routing line followed by an empty
        // one.
        QVERIFY(text.startsWith("@1:234/567\xE3\xE3"));
        QVERIFY(text.contains("Body 2\xE3last line\xE3\xE3"));
    }

    // The list forwards its selected line, not the message the reader shows.
    void quickListForwardsSelectedLine() {
        ActionEnv e;
        PacketFixture f = Thread();
        QVERIFY(e.Open(f));
        // The fixture counts blocks from 1 and the reader from 0, hence the subtraction. Entry 2
        // is the third message, DAVE's.
        const qint32 dave = qint32(f.HeaderBlocks()[2] - 1);
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        TMsgListWindow *list = e.ListOf(reader);
        QVERIFY(list);
        const qint32 shown = reader->CurBlock();
        QVERIFY(shown != dave);
        // The row is looked up by block, so the test holds whatever order the list is sorted in.
        SelectRows(list, {int(reader->List()->IndexOfBlock(dave))});
        ScriptedPrompter prompter;
        ModalScript script;
        script.Then(QStringLiteral("FORWARD"), [](QDialog *d) {
            const QString note = FindControl<QPlainTextEdit>(d, TForwardDialog::kNoteId)->toPlainText();
            QVERIFY2(note.contains(QStringLiteral("from DAVE to ALL")), qPrintable(note));
            FindControl<QComboBox>(d, TForwardDialog::kToId)->setEditText(QStringLiteral("Bob"));
            FindControl<QPushButton>(d, TForwardDialog::kOkId)->click();
        });
        list->HandleCommand(cm_ForwardMessage);
        QVERIFY(script.Done());
        QCOMPARE(e.Env.App.Run.ReplyCount, 1);
        QCOMPARE(reader->CurBlock(), shown);
        QFile &replies = *e.Packet().Replies;
        // The text of the only reply starts here, after the file's first block and the reply's
        // header.
        replies.seek(256);
        QVERIFY(replies.read(128 * 3).contains("Dave's answer"));
    }
    // A line forwarded from the list takes its own message's file along.
    void quickListForwardKeepsTheAttachment() {
        ActionEnv e;
        PacketFixture f = Thread();
        // The listing ties the file to conference 1, message 23, which is DAVE's message.
        f.AddFile("ATTACHED.LST", "1,23,DAVE.ZIP,DAVE.ZIP\r\n").AddFile("DAVE.ZIP", "dave's zip");
        QVERIFY(e.Open(f));
        const qint32 dave = qint32(f.HeaderBlocks()[2] - 1);
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        TMsgListWindow *list = e.ListOf(reader);
        QVERIFY(list);
        // The reader must be on another message, or an attachment taken from the shown one could
        // pass for the right one.
        QVERIFY(reader->CurBlock() != dave);
        SelectRows(list, {int(reader->List()->IndexOfBlock(dave))});
        ScriptedPrompter prompter;
        ModalScript script;
        script.Then(QStringLiteral("FORWARD"), [](QDialog *d) {
            FindControl<QComboBox>(d, TForwardDialog::kToId)->setEditText(QStringLiteral("Bob"));
            FindControl<QPushButton>(d, TForwardDialog::kOkId)->click();
        });
        list->HandleCommand(cm_ForwardMessage);
        QVERIFY(script.Done());
        QCOMPARE(e.Env.App.Run.ReplyCount, 1);
        const QString work = e.Env.App.Run.WorkPath;
        // The name is looked up without regard to case, since the file may be spelt differently on
        // disk.
        const QByteArray record = ReadAll(FindFileNoCase(work, QStringLiteral("Attach.Rvl")));
        QVERIFY2(record.contains("DAVE.ZIP"), record.constData());
    }


    void forwardRefusals() {
        ActionEnv e;
        PacketFixture f = Messages(1);
        QVERIFY(e.Open(f));
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        ScriptedPrompter prompter;
        // "[]" gives no routing line: the dialog says so and stays, Cancel then stores nothing.
        ModalScript script;
        script.Then(QStringLiteral("FORWARD"), [&prompter](QDialog *d) {
            FindControl<QComboBox>(d, TForwardDialog::kToId)->setEditText(QStringLiteral("Bob []"));
            FindControl<QPushButton>(d, TForwardDialog::kOkId)->click();
            // These checks run while the dialog is still up, which is the only time its staying
            // open can be seen.
            QVERIFY(d->isVisible());
            QCOMPARE(int(prompter.Boxes().size()), 1);
            FindControl<QPushButton>(d, TForwardDialog::kCancelId)->click();
        });
        reader->HandleCommand(cm_ForwardMessage);
        QVERIFY(script.Done());
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(e.Env.App.Run.ReplyCount, 0);

        // No conference to forward to: no dialog at all.
        for (const ConfEntry &c : e.Packet().Table.All()) {
            // Conferences from this number up are the program's own, not places to forward to, so
            // they keep their names.
            if (c.Number >= kFirstPseudoConference)
                continue;
            // The table is changed through its current entry: copy the conference in, blank its
            // name, store it back under the same index.
            e.Packet().Table.CurEntry = c;
            e.Packet().Table.CurEntry.Name = "   ";
            e.Packet().Table.Store(c.Index);
        }
        // Forgets the box from the first half, so that the count below belongs to this command
        // alone.
        prompter.Clear();
        reader->HandleCommand(cm_ForwardMessage);
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].text, QStringLiteral("There is no conference to forward to."));
    }
    // Both ways by Block: the sorted, skip-filtered list puts the messages elsewhere than the index.
    void jumpsBetweenReplyAndOriginal() {
        ActionEnv e;
        // Set before the reader builds its list, as is the skip file below. The lower-case name
        // there still hides SMITH.
        e.Env.App.Cfg.SortOrder = kSortByThread;
        PacketFixture f = Thread();
        QVERIFY(e.Open(f));
        QVERIFY(WriteAll(e.Env.ProgramDir() + QLatin1Char('/') + kSkipFromFile, "smith\r\n"));
        const QList<qint64> blocks = f.HeaderBlocks();
        const qint32 erin = qint32(blocks[3] - 1);
        // A decoy with the same reference number, added first: a search by number alone would find
        // it before the right reply.
        QVERIFY(AddReply(e, kOther, "24", "same number, other conference") > 0);
        const qint32 reply = AddReply(e, kGeneral, "24", "my answer to Erin");
        QVERIFY(reply > 0);
        ScriptedPrompter prompter;

        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        QCOMPARE(reader->List()->Count(), 3);
        const qsizetype erinRow = reader->List()->IndexOfBlock(erin);
        QVERIFY(erinRow >= 0);
        reader->HandleCommand(cm_LastMessage);
        // Steps back from the end until Erin's message is shown; the test on the position ends the
        // loop at the first message if it never turns up.
        while (reader->CurBlock() != erin && reader->Position() > 1)
            reader->HandleCommand(cm_PreviousMessage);
        QCOMPARE(reader->CurNumber(), 24);
        reader->HandleCommand(cm_JumpReplyOriginal);
        QVERIFY(prompter.Boxes().empty());
        // This frame only records the conference index and the block it was asked to open, so the
        // test makes the target window itself from the same pair.
        QCOMPARE(e.Frame->OpenedAt, (QList<QPair<int, qint32>>{{e.Packet().RepliesIndex, reply}}));

        auto *replies =
            static_cast<TReadWindow *>(CreateReadWindowAt(*e.Frame, e.Packet().RepliesIndex, reply));
        replies->SetUp(e.Frame->AddChild(replies));
        QCOMPARE(replies->CurBlock(), reply);
        replies->HandleCommand(cm_JumpReplyOriginal);
        QVERIFY(prompter.Boxes().empty());
        QCOMPARE(e.Frame->OpenedAt.last(), qMakePair(e.IndexOf(kGeneral), erin));
        auto *back = static_cast<TReadWindow *>(CreateReadWindowAt(*e.Frame, e.IndexOf(kGeneral), erin));
        back->SetUp(e.Frame->AddChild(back));
        QCOMPARE(back->CurNumber(), 24);
        // The row counts from 0 and the position from 1. The block has been turned back into the
        // place in the sorted, filtered list.
        QCOMPARE(back->Position(), qint32(erinRow + 1));
    }

    void jumpToHiddenOrMissingMessage_data() {
        QTest::addColumn<QByteArray>("ref");
        QTest::addColumn<QString>("box");
        // Number 22 does exist, so this case must give a message of its own and not the one for a
        // reference that leads nowhere.
        QTest::newRow("hidden by the skip lists")
            << QByteArray("22") << "The message is hidden by the skip lists.";
        QTest::newRow("not a number") << QByteArray("abc") << "There is no message attached to this reply!";
        QTest::newRow("negative") << QByteArray("-5") << "There is no message attached to this reply!";
        QTest::newRow("zero") << QByteArray("0") << "There is no message attached to this reply!";
        QTest::newRow("overflowing") << QByteArray("99999999")
                                     << "There is no message attached to this reply!";
        QTest::newRow("no such message") << QByteArray("77") << "There is no message attached to this reply!";
    }
    void jumpToHiddenOrMissingMessage() {
        QFETCH(QByteArray, ref);
        QFETCH(QString, box);
        ActionEnv e;
        PacketFixture f = Thread();
        QVERIFY(e.Open(f));
        QVERIFY(WriteAll(e.Env.ProgramDir() + QLatin1Char('/') + kSkipFromFile, "smith\r\n"));
        const qint32 reply = AddReply(e, kGeneral, ref, "answer");
        QVERIFY(reply > 0);
        ScriptedPrompter prompter;
        TReadWindow *replies = e.Reader(e.Packet().RepliesIndex, 1);
        replies->HandleCommand(cm_JumpReplyOriginal);
        // A jump that got as far as asking for a window is carried on here, and the window made
        // for a hidden message must come up empty. Either way there is to be exactly one box in
        // the end.
        if (!e.Frame->OpenedAt.isEmpty()) {
            const auto [conf, block] = e.Frame->OpenedAt.first();
            auto *target = static_cast<TReadWindow *>(CreateReadWindowAt(*e.Frame, conf, block));
            QVERIFY(target->IsEmpty());
            target->SetUp(e.Frame->AddChild(target));
        }
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(prompter.Boxes()[0].text, box);
    }

    // The frame makes the conference current and opens a reader at the message itself.
    void frameOpensReaderAtBlock() {
        FrameEnv env;
        PacketFixture f = Thread();
        QVERIFY(env.Open(f));
        const qint32 erin = qint32(f.HeaderBlocks()[3] - 1);
        PacketState &packet = env.Frame->Session()->State();
        const int general = packet.Table.IndexOf(kGeneral);
        // Opening the packet may already have made readers, so the test counts the difference and
        // not the total.
        const int before = int(env.Readers().size());
        env.Frame->OpenReaderAt(general, erin);
        DeliverPendingEvents();
        QCOMPARE(int(env.Readers().size()), before + 1);
        TReadWindow *reader = env.Readers().last();
        QCOMPARE(reader->CurBlock(), erin);
        QCOMPARE(reader->CurNumber(), 24);
        // The application state and the conference table each keep a current conference, and the
        // two must agree after the jump.
        QCOMPARE(env.State->Run.CurConf, general);
        QCOMPARE(packet.Table.Current(), general);
        // An index the table does not hold opens nothing.
        env.Frame->OpenReaderAt(999, erin);
        DeliverPendingEvents();
        QCOMPARE(int(env.Readers().size()), before + 1);
    }

    void jumpFromMessageWithoutReply() {
        ActionEnv e;
        PacketFixture f = Thread();
        QVERIFY(e.Open(f));
        // A reply with the number but stored for another conference is no reply to this message.
        QVERIFY(AddReply(e, kOther, "21", "elsewhere") > 0);
        ScriptedPrompter prompter;
        TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 1);
        // Makes sure the reader is on message 21, the number the stored reply refers to, so that
        // only the conference sets them apart.
        QCOMPARE(reader->CurNumber(), 21);
        reader->HandleCommand(cm_JumpReplyOriginal);
        QVERIFY(e.Frame->OpenedAt.isEmpty());
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].text, QStringLiteral("There is no reply attached to this message"));
        QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Exclamation);
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// after it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestReadWindowActions)
#include "tst_read_window_actions.moc"
