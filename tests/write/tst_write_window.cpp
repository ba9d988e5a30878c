// The reply editor on real packets and real widgets: its openings from a reader, the conference
// list and a stored reply, its header dialog, status line, commands and the external editor.
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/status_line.h"
#include "packet/conf_list_window.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "platform/code_page.h"
#include "platform/private_message.h"
#include "platform/wave_player.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/fake_frame_services.h"
#include "support/frame_fixture.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/address_dialog.h"
#include "write/editor_control.h"
#include "write/header_dialog.h"
#include "write/text_files.h"
#include "write/write_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr quint16 kGeneral = 1;
// Gets no message in the packet, so the conference list hides it until the mail-only filter is
// switched off.
constexpr quint16 kEmpty = 2;

// Acts on the next modal dialog once its own event loop shows it.
void OnNextDialog(const std::function<void(QDialog *)> &act) {
    // The function returns at once and the test then runs the command that blocks in exec(). The
    // dialog's loop serves the timer, which looks again at intervals of 5 ms until a visible modal
    // dialog is there.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopping comes first because act may itself open a dialog, whose loop would otherwise
        // run act again on the wrong window.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

void Click(QDialog *dialog, int id) {
    QPushButton *button = FindControl<QPushButton>(dialog, id);
    // In a helper QVERIFY notes the failure and leaves just the helper; the test method goes on.
    QVERIFY(button);
    button->click();
}

PacketFixture Packet() {
    PacketFixture f;
    f.SetBbs("Test BBS", "TESTBBS").SetUser("TEST USER");
    // The empty conference comes first, so a choice that falls back to the first row shows.
    f.AddConference(kEmpty, "Quiet").AddConference(kGeneral, "General");
    // The first line is longer than the editor's margin of 72, so quoting has to either cut or
    // re-wrap it.
    f.AddMessage(
        {.Conference = kGeneral,
         .Number = 11,
         .To = "TEST USER",
         .From = "JANE DOE",
         .Subject = "Lunch",
         .Date = "03-04-25",
         .Time = "12:34",
         .Text = "Shall we meet at noon at the usual place by the river, or would you rather try the new "
                 "cafe on Main Street?\nThe usual place.\n"});
    return f;
}

// A packet opened by a real session, and a fake frame for the windows made on it.
class WriterEnv : public WindowEnv {
public:
    // Fixes the settings that the expected texts and prompts depend on, so the tests do not lean
    // on the defaults; a test changes single ones afterwards where its case needs it.
    WriterEnv() {
        Config &cfg = Env.App.Cfg;
        cfg.UserName = QStringLiteral("TEST USER");
        cfg.UseWindowPos = false;
        cfg.AllMaximized = false;
        cfg.DoTextConversions = false;
        cfg.QuoteRep = true;
        cfg.WordWrap = false;
        // For JANE DOE this gives "JD>": %f and %l stand for the initials here, while %f in the
        // quote header below gives the whole first name, as in "JANE wrote:".
        cfg.QuotePrefix = QStringLiteral("%f%l>");
        cfg.SecondaryQuotePrefix = QStringLiteral("%f%l>");
        cfg.EditorRightMargin = 72;
        cfg.ManualWrapMargin = 72;
        cfg.AutoInternet = false;
        cfg.UseExternalEditor = false;
        Env.App.Data.QuoteHeader = QStringLiteral("%f wrote:");
    }
    bool Open(PacketFixture fixture = Packet()) { return OpenPacket(fixture, QStringLiteral("WRITER.QWK")); }
    PacketState &State() { return Env.Session->State(); }
    // Windows and drafts take the index of a conference in the table, not its number; both are
    // small here and easily mixed up.
    int IndexOf(quint16 number) { return State().Table.IndexOf(number); }
    TReadWindow *Reader(int confIndex) {
        auto *reader = new TReadWindow(*Frame, State(), confIndex, 1);
        // AddChild puts the reader into the frame and SetUp finishes it with what this returns, so
        // the order of the two is fixed.
        reader->SetUp(Frame->AddChild(reader));
        return reader;
    }
    // The frame keeps readers, lists and editors together; the cast picks the editors, in the
    // frame's order.
    QList<TWriteWindow *> Editors() const {
        QList<TWriteWindow *> editors;
        for (TMdiChild *child : Frame->Children())
            if (auto *editor = qobject_cast<TWriteWindow *>(child))
                editors.append(editor);
        return editors;
    }
    TWriteWindow *Draft(const ReplyDraft &draft) { return OpenDraftEditor(*Frame, draft); }
    // Needs an open packet, since the conference index is looked up in its table.
    ReplyDraft NewDraft() {
        ReplyDraft draft;
        draft.From = "TEST USER";
        draft.To = "JANE DOE";
        draft.Subject = "Plans";
        draft.ConfIndex = IndexOf(kGeneral);
        return draft;
    }

    // Appends a stored reply to the reply file and lists it in the replies conference.
    bool AddReply(quint16 conference, const QByteArray &text) {
        // The reply file has to be open before State().Replies is used further down.
        if (!OpenReplyFile(Env.App, State()).Ok)
            return false;
        // The last argument numbers the reply one above the count so far, so it has to be worked
        // out before the counter goes up.
        QwkHeader header = MakeReplyHeader(conference, false, quint16(Env.App.Run.ReplyCount + 1));
        header.To = "JANE DOE";
        header.From = "TEST USER";
        header.Subject = "Re: Lunch";
        header.Date = "03-04-25";
        header.Time = "12:40";
        header.RefNumber = "11";
        QFile &file = *State().Replies;
        // Appending at the end keeps the earlier blocks where they are. The flush matters because
        // the tests read the file by name and would miss bytes still buffered in this object.
        file.seek(file.size());
        file.write(EncodeMessage(header, EncodeMessageText(text)));
        file.flush();
        ++Env.App.Run.ReplyCount;
        // The index is built from the file, so it comes after the write; a result above zero means
        // that the replies conference lists something.
        return RebuildOpenReplyIndex(Env.App, State()) > 0;
    }
};

// Panels used by these tests: 1 line, 2 column, 3 typing mode, 4 public or private, 6 attachment.
QString Panel(TWriteWindow *editor, int index) {
    return editor->StatusBar()->GetPanel(index).Text;
}

} // namespace

// Registers itself as the program's wave player for as long as it lives and notes the files it is
// asked to play. The destructor has to put back null, or the program would keep a pointer to a
// dead object. There is one registration, so two of these must not live at the same time.
class RecordingPlayer : public WavePlayer {
public:
    RecordingPlayer() { SetWavePlayer(this); }
    ~RecordingPlayer() override { SetWavePlayer(nullptr); }
    void Play(const QString &file, int flags) override {
        Q_UNUSED(flags);
        Played.append(file);
    }
    QStringList Played;
};

class TestWriteWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, since dialogs and tool bars are built from these resources.
    void initTestCase() {
        InitResources();
        InitToolbarResources();
    }

    void replyFromReaderShowsQuoteHeaderLinesAndCaption_data();
    void replyFromReaderShowsQuoteHeaderLinesAndCaption();
    void cancelledReplyDialogOpensNoEditor();
    void quickListReplyAnswersItsSelectedMessage();
    void draftEditorQuotesOnlyWhenGivenLines_data();
    void draftEditorQuotesOnlyWhenGivenLines();
    void statusLineFollowsCaretTypingModeAndPrivate();
    void editorFromConferenceListEnablesUndoRedoAndRot13();
    void cancelAsksBeforeClosing_data();
    void cancelAsksBeforeClosing();
    void packetCloseAsksOnlyAboutStoring();
    void headerDialogRefusalsKeepItOpen_data();
    void headerDialogRefusalsKeepItOpen();
    void headerDialogSplitsNameAndAddress_data();
    void headerDialogSplitsNameAndAddress();
    void addressDialogSplitsJoinsAndRefusesBlank();
    void editingStoredReplyAndCancellingLeavesReplyFile_data();
    void editingStoredReplyAndCancellingLeavesReplyFile();
    void storedReplyAttachmentIsCopiedUnderTheUserName_data();
    void storedReplyAttachmentIsCopiedUnderTheUserName();
    void pickListButtonsAppendToTheirFiles();
    void externalEditorResult_data();
    void externalEditorResult();
    void importArrivesWholeAtTheCaret();
    void markerDoorGetsAttachLineAndCopy();
    void importOfUnreadableOrLargeFileIsReported();
    void rot13TurnsEveryLineWholeAndBack();
    void editingCommandsPlayTheirSounds_data();
    void editingCommandsPlayTheirSounds();
    void wrapParagraphLeavesClipboardAndNeedsSelection();
    void characterMapThatCannotStartIsReported();
    void screenshotOfQuote();
};

void TestWriteWindow::replyFromReaderShowsQuoteHeaderLinesAndCaption_data() {
    QTest::addColumn<bool>("personal");
    QTest::addColumn<bool>("quoteRep");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("text");
    // The plain way cuts a line at the margin less the prefix; the re-wrapped one carries the rest over.
    const QString plain = "JANE wrote:\r\n\r\nJD>Shall we meet at noon at the usual place by the river, or "
                          "would you r\r\nJD>The usual place.\r\n";
    QTest::newRow("plain") << false << true << false << plain;
    // Read among the personal messages, it is answered in its own conference.
    QTest::newRow("from the personal conference") << true << true << false << plain;
    // Words move as a whole here: the first quoted line is 70 wide up to "would you", and "
    // rather" would make it 77. The rest is joined with the next line of the message.
    QTest::newRow("re-wrapped")
        << false << true << true
        << "JANE wrote:\r\n\r\nJD>Shall we meet at noon at the usual place by the river, "
           "or would you\r\nJD>rather try the new cafe on Main Street? The usual place.\r\n";
    // An older quote file must not be taken for this reply's.
    QTest::newRow("no quoting") << false << false << false << "";
}

void TestWriteWindow::replyFromReaderShowsQuoteHeaderLinesAndCaption() {
    QFETCH(bool, personal);
    QFETCH(bool, quoteRep);
    QFETCH(bool, wordWrap);
    QFETCH(QString, text);
    WriterEnv w;
    w.Env.App.Cfg.QuoteRep = quoteRep;
    w.Env.App.Cfg.WordWrap = wordWrap;
    // The quote goes through this file. With quoting off the editor has to start empty even though
    // the file still holds text.
    QVERIFY(WriteAll(w.Env.ProgramDir() + "/RvlTemp.Tmp", "an older quote\r\n"));
    QVERIFY(w.Open());
    TReadWindow *reader = w.Reader(personal ? w.State().PersonalIndex : w.IndexOf(kGeneral));
    QVERIFY(!reader->IsEmpty());

    QString dialogTitle;
    // Armed before cm_Reply, because that command does not return until the dialog is closed.
    OnNextDialog([&](QDialog *dialog) {
        dialogTitle = dialog->windowTitle();
        Click(dialog, THeaderDialog::kOkId);
    });
    QVERIFY(reader->HandleCommand(cm_Reply));
    QCOMPARE(dialogTitle, QString("Reply"));
    QCOMPARE(w.Editors().size(), 1);
    TWriteWindow *editor = w.Editors().first();
    QCOMPARE(editor->Editor()->Text(), text);
    QCOMPARE(editor->HeaderLines(),
             QStringList({"From: TEST USER", "  To: JANE DOE", "Subj: Lunch", "Conf: (1) General"}));
    QCOMPARE(editor->windowTitle(), QString("General - New Message"));
    QCOMPARE(editor->Draft().RefNumber.trimmed(), QByteArray("11"));
    // Lines and columns count from 1; a reply starts with the caret before the quote and with
    // wrapping on at the configured margin.
    QCOMPARE(editor->Editor()->CaretPosition(), (EditorPosition{1, 1}));
    QCOMPARE(editor->Editor()->RightMargin(), 72);
    QVERIFY(editor->Editor()->Wrapping());
    QVERIFY(w.Frame->MessageNumbers().contains(pm_EditorContext));
    // Counts boxes that came up without a queued answer; zero means that the reply asked nothing.
    QCOMPARE(w.Env.Prompter.Unexpected(), 0);
}

void TestWriteWindow::cancelledReplyDialogOpensNoEditor() {
    WriterEnv w;
    QVERIFY(w.Open());
    TReadWindow *reader = w.Reader(w.IndexOf(kGeneral));
    // Escape rejects the dialog, and the command must then leave no editor window behind.
    OnNextDialog([](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    reader->HandleCommand(cm_Reply);
    QVERIFY(w.Editors().isEmpty());
}

void TestWriteWindow::quickListReplyAnswersItsSelectedMessage() {
    PacketFixture f = Packet();
    f.AddMessage({.Conference = kGeneral,
                  .Number = 12,
                  .To = "ALL",
                  .From = "BOB SMITH",
                  .Subject = "Picnic",
                  .Date = "03-05-25",
                  .Time = "09:00",
                  .Text = "Bring a blanket.\n"});
    WriterEnv w;
    // With this off, choosing a row in the list does not move the reader, so the two stand on
    // different messages when the reply starts.
    w.Env.App.Cfg.MsgWindowFollowsQML = false;
    QVERIFY(w.Open(std::move(f)));
    TReadWindow *reader = w.Reader(w.IndexOf(kGeneral));
    QVERIFY(reader->HandleCommand(cm_MessageIndex));
    TMsgListWindow *list = reader->LinkedList();
    QVERIFY(list);
    // Rows count from 0 and positions from 1: row 1 is the second message, while the reader stays
    // at position 1.
    list->Lines()->SelectRow(1);
    QCOMPARE(reader->Position(), 1);
    OnNextDialog([](QDialog *dialog) { Click(dialog, THeaderDialog::kOkId); });
    QVERIFY(list->HandleCommand(cm_Reply));
    // The editor may appear after the command has returned, so events are served until it does. By
    // then the reader has moved to the message that is answered.
    ServeEventsUntil([&] { return !w.Editors().isEmpty(); });
    QCOMPARE(reader->Position(), 2);
    QCOMPARE(w.Editors().first()->HeaderLines().mid(1, 2), QStringList({"  To: BOB SMITH", "Subj: Picnic"}));
}

void TestWriteWindow::draftEditorQuotesOnlyWhenGivenLines_data() {
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<QString>("text");
    QTest::newRow("with lines") << true << "JANE wrote:\r\n\r\nJD>From the folder.\r\n";
    QTest::newRow("without lines") << false << "";
}

void TestWriteWindow::draftEditorQuotesOnlyWhenGivenLines() {
    QFETCH(bool, withLines);
    QFETCH(QString, text);
    WriterEnv w;
    QVERIFY(w.Open());
    QVERIFY(WriteAll(w.Env.ProgramDir() + "/RvlTemp.Tmp", "an older quote\r\n"));
    // No value means "do not quote", whatever the older file holds. A value with the sender's name
    // and the lines gives the quote header, a blank line and the prefixed text.
    std::optional<QuotedMessage> quote;
    if (withLines) {
        quote.emplace();
        quote->Fields.From = "JANE DOE";
        quote->Lines = {"From the folder."};
    }
    TWriteWindow *editor = OpenDraftEditor(*w.Frame, w.NewDraft(), quote);
    QVERIFY(editor);
    QCOMPARE(editor->Editor()->Text(), text);
    QVERIFY(!editor->EditingStored());
    QCOMPARE(editor->HeaderLines().at(1), QString("  To: JANE DOE"));
}

void TestWriteWindow::statusLineFollowsCaretTypingModeAndPrivate() {
    WriterEnv w;
    QVERIFY(w.Open());
    TWriteWindow *editor = w.Draft(w.NewDraft());
    QVERIFY(editor);
    TEditorControl *text = editor->Editor();
    text->ReplaceSelection("first line\r\nsecond");
    // Column 4 of "second" lies between c and o. Typing xy there gives "secxyond" and column 6; Z
    // in overtype mode then replaces the o.
    text->MoveCaret(2, 4);
    QCOMPARE(Panel(editor, 1), QString("Line: 2"));
    QCOMPARE(Panel(editor, 2), QString("Col: 4"));
    QTest::keyClicks(text, "xy");
    QCOMPARE(Panel(editor, 2), QString("Col: 6"));
    QCOMPARE(Panel(editor, 3), QString("Insert"));
    QCOMPARE(Panel(editor, 4), QString("Stat: Public"));
    QCOMPARE(Panel(editor, 6), QString("Attachment: <none>"));

    // The frame's typing-mode toggle flips the mode, then tells the editor.
    w.Env.App.Run.InsertMode = 0;
    QVERIFY(editor->HandleCommand(cm_InsertModeChanged));
    QVERIFY(!text->InsertMode());
    QCOMPARE(Panel(editor, 3), QString("Overtype"));
    QTest::keyClicks(text, "Z");
    QCOMPARE(*text->Line(2), QString("secxyZnd"));

    // Private, ticked in the header dialog, shows at once.
    OnNextDialog([](QDialog *dialog) {
        QCheckBox *box = FindControl<QCheckBox>(dialog, THeaderDialog::kPrivateId);
        QVERIFY(box);
        box->setChecked(true);
        Click(dialog, THeaderDialog::kOkId);
    });
    // The command blocks in the dialog, so the draft and the panel already carry the new value
    // when it returns.
    editor->HandleCommand(cm_EditHeader);
    QCOMPARE(editor->Draft().Private, 1);
    QCOMPARE(Panel(editor, 4), QString("Stat: Private"));
}

void TestWriteWindow::editorFromConferenceListEnablesUndoRedoAndRot13() {
    QTemporaryDir home;
    // RAVLEN_HOME sends the program to this directory, so the settings files below are written
    // before AppState and the frame are made.
    qputenv("RAVLEN_HOME", home.path().toUtf8());
    ScriptedPrompter prompter;
    const QByteArray h = home.path().toUtf8();
    QVERIFY(WriteAll(home.path() + "/RAVLEN.INI",
                     "[Ravlen]\r\nVersion=1.42\r\nFileOpenOnLoad=No\r\nUseSound=No\r\nShowBBSWelcome=No\r\n"
                     "ConfirmationMessages=No\r\nWorkDir=" +
                         h + "\r\nQwkPath=" + h + "/qwk\r\nRepPath=" + h + "/rep\r\nRvlDir=" + h + "\r\n"));
    QVERIFY(WriteAll(home.path() + "/RAVLEN.CFG", CfgData::Defaults(20).ToBytes()));
    QVERIFY(WriteAll(home.path() + "/RvlExit.Rvl", "Exit Ok\r\n"));
    AppState state;
    TMainFrame frame(state, QStringList{});
    // This hook is how the frame gets from a request for a new message to an editor window.
    frame.EnterMessage = [](FrameServices &f) { EnterNewMessage(f); };
    frame.resize(900, 700);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QCoreApplication::processEvents();
    // The QWK file below holds just the word "packet" and cannot be unpacked. The packet's files
    // are written straight into Work, and SaveInfo.RVL names the QWK file they belong to, so the
    // open takes them from there.
    QVERIFY(Packet().Write(home.path() + "/Work"));
    QVERIFY(WriteAll(home.path() + "/qwk/FIXTURE.QWK", "packet"));
    QVERIFY(WriteAll(home.path() + "/Work/SaveInfo.RVL",
                     QFile::encodeName(home.path() + "/qwk/FIXTURE.QWK") + "\r\n"));
    frame.RunCommand(cm_OpenPacket);
    QCoreApplication::processEvents();
    TConfListWindow *list = FindConferenceList(frame);
    QVERIFY(list);

    // The empty conference is shown, chosen, and its offer of a new message taken.
    QCheckBox *mailOnly = FindControl<QCheckBox>(list, TConfListWindow::kMailOnlyId);
    QVERIFY(mailOnly);
    // One click turns the filter off, so that the conference without mail gets a row.
    mailOnly->click();
    // The row is not the table index: LineIndexes maps rows to indexes, so it is searched for the
    // index wanted, and -1 would mean that the row is hidden.
    const int quiet = list->SharedPacket().Table.IndexOf(kEmpty);
    const int row = int(list->LineIndexes().indexOf(quiet));
    QVERIFY(row >= 0);
    list->List()->SelectRow(row);
    // Queued and armed before the key press, which runs through both the question and the header
    // dialog before it returns.
    prompter.Queue(PromptAnswer::Yes);
    QString chosen;
    OnNextDialog([&](QDialog *dialog) {
        QComboBox *conf = FindControl<QComboBox>(dialog, THeaderDialog::kConfId);
        QVERIFY(conf);
        chosen = conf->currentText();
        Click(dialog, THeaderDialog::kOkId);
    });
    QTest::keyClick(list->List(), Qt::Key_Return);
    // The number is set right in five columns. Quiet and not General has to be preselected,
    // because the message was started from that row.
    QCOMPARE(chosen, QString("    2 Quiet"));
    TWriteWindow *editor = nullptr;
    for (TMdiChild *child : frame.Children())
        if (auto *e = qobject_cast<TWriteWindow *>(child))
            editor = e;
    QVERIFY(editor);
    QCOMPARE(editor->HeaderLines().last(), QString("Conf: (2) Quiet"));
    QCOMPARE(frame.CurrentAcceleratorTable(), QString("ACCWrite"));
    for (int id : {cm_Undo, cm_Redo, cm_Rot13, cm_WrapWithQuotes, cm_EditClearAll})
        QVERIFY2(frame.Action(id)->isEnabled(), qPrintable(QString::number(id)));

    // Opening the menu then shows what the text can undo and redo.
    QTest::keyClicks(editor->Editor(), "hello");
    // InitMenu does the work of a menu being opened. It replaces the first enabled state by what
    // the text can do: after typing there is something to undo and nothing to redo.
    frame.InitMenu();
    QVERIFY(frame.Action(cm_Undo)->isEnabled());
    QVERIFY(!frame.Action(cm_Redo)->isEnabled());
    frame.RunCommand(cm_Undo);
    QCOMPARE(editor->Editor()->Text(), QString());
    frame.InitMenu();
    QVERIFY(frame.Action(cm_Redo)->isEnabled());
    // On an empty text the command must change nothing, not even the redo step, which the next
    // line still needs.
    frame.RunCommand(cm_Rot13);
    QCOMPARE(editor->Editor()->Text(), QString());
    frame.RunCommand(cm_Redo);
    frame.RunCommand(cm_Rot13);
    // Redo brings back "hello", and 13 places on in the alphabet h, e, l, l, o become u, r, y, y,
    // b.
    QCOMPARE(editor->Editor()->Text(), QString("uryyb"));
    // The frame's typing-mode key reaches the editor and its status line.
    const bool insert = editor->Editor()->InsertMode();
    frame.RunCommand(cm_ToggleInsert);
    DeliverPendingEvents();
    QCOMPARE(editor->Editor()->InsertMode(), !insert);
    QCOMPARE(editor->StatusBar()->GetPanel(3).Text, insert ? QString("Overtype") : QString("Insert"));
    QCOMPARE(prompter.Unexpected(), 0);
    frame.RunCommand(cm_ClosePacket);
    QVERIFY(frame.Children().isEmpty());
}

void TestWriteWindow::cancelAsksBeforeClosing_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("asked, yes") << true << int(PromptAnswer::Yes) << true;
    QTest::newRow("asked, no") << true << int(PromptAnswer::No) << false;
    // -1 stands for no answer at all: with confirmation off nothing is queued and no box may come
    // up.
    QTest::newRow("not asked") << false << -1 << true;
}

void TestWriteWindow::cancelAsksBeforeClosing() {
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    WriterEnv w;
    QVERIFY(w.Open());
    w.Env.App.Cfg.ConfirmationMessages = confirm;
    QPointer<TWriteWindow> editor = w.Draft(w.NewDraft());
    QVERIFY(editor);
    if (answer >= 0)
        w.Env.Prompter.Queue(PromptAnswer(answer));
    editor->Button(cm_CancelMessage)->click();
    // The window is deleted through a deferred event, which is sent by hand because the test
    // method does not return to an event loop here. QPointer then tells whether the window went.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(editor.isNull(), closes);
    QCOMPARE(w.Env.Prompter.Unexpected(), 0);
    if (confirm) {
        QCOMPARE(int(w.Env.Prompter.Boxes().size()), 1);
        const ScriptedPrompter::Box &box = w.Env.Prompter.Boxes()[0];
        QCOMPARE(box.caption, QString("Cancel"));
        QCOMPARE(box.text, QString("Are you sure you want to cancel this reply?"));
        QCOMPARE(box.buttons, PromptButtons::YesNo);
        QCOMPARE(box.icon, PromptIcon::Question);
    } else {
        QVERIFY(w.Env.Prompter.Boxes().empty());
    }
}

void TestWriteWindow::packetCloseAsksOnlyAboutStoring() {
    WriterEnv w;
    QVERIFY(w.Open());
    w.Env.App.Cfg.ConfirmationMessages = true;
    QPointer<TWriteWindow> editor = w.Draft(w.NewDraft());
    QVERIFY(editor);
    // The editor tells a packet close from a cancel by this flag. The confirmation setting is on
    // as well, so the cancel question would appear if it were not held back.
    w.Env.App.Run.Closing = true;
    w.Env.Prompter.Queue(PromptAnswer::No);
    // No means "do not store", which still lets the window close.
    QVERIFY(editor->CanClose());
    // Not the cancel question: a packet close only offers to store the reply.
    QCOMPARE(int(w.Env.Prompter.Boxes().size()), 1);
    QCOMPARE(w.Env.Prompter.Boxes()[0].text,
             QString("You have an unsaved reply, would you like to save it?"));
}

void TestWriteWindow::headerDialogRefusalsKeepItOpen_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    // 26 letters, one more than the To field holds.
    const QString longTo = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QTest::newRow("missing attachment") << "JANE DOE"
                                        << "nothere.zip"
                                        << "Error"
                                        << "File attachment not found!" << int(PromptIcon::Stop);
    QTest::newRow("attachment name with a comma")
        << "JANE DOE"
        << "a,b.zip"
        << "Error"
        << "The name of the file to attach, \"a,b.zip\", holds a comma, a control character or a character "
           "outside plain ASCII, which a reply packet cannot carry. Copy the file under another name and "
           "attach that."
        << int(PromptIcon::Stop);
    QTest::newRow("long To refused") << longTo << ""
                                     << "Message"
                                     << "The To field is longer then 25 characters, continue?"
                                     << int(PromptIcon::Question);
}

void TestWriteWindow::headerDialogRefusalsKeepItOpen() {
    QFETCH(QString, to);
    QFETCH(QString, attachment);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, icon);
    WriterEnv w;
    QVERIFY(w.Open());
    QTemporaryDir dir;
    // The file with the comma has to exist, or the refusal could come from the missing-file check
    // instead. For nothere.zip no file is made.
    if (attachment.contains(','))
        QVERIFY(WriteAll(dir.filePath(attachment), "zip"));
    ReplyDraft draft = w.NewDraft();
    const ReplyDraft before = draft;
    THeaderDialog dialog(nullptr, w.Env.App, &w.State(), draft, THeaderDialog::Template::Reply);
    QVERIFY(dialog.Window());
    FindControl<QComboBox>(dialog.Window(), THeaderDialog::kToId)->setCurrentText(to);
    FindControl<QLineEdit>(dialog.Window(), THeaderDialog::kAttachmentId)
        ->setText(attachment.isEmpty() ? QString() : dir.filePath(attachment));
    // The long name brings a question, which No turns down; the two attachment cases show an error
    // that can just be acknowledged.
    w.Env.Prompter.Queue(icon == int(PromptIcon::Question) ? PromptAnswer::No : PromptAnswer::Ok);
    dialog.Window()->show();
    Click(dialog.Window(), THeaderDialog::kOkId);
    QVERIFY(dialog.Window()->isVisible());
    // Rejected is also the result of a dialog that nobody has closed yet, so it counts together
    // with the window still being visible.
    QCOMPARE(dialog.Window()->result(), int(QDialog::Rejected));
    // The dialog works on the caller's draft and must write to it only after the checks have
    // passed.
    QCOMPARE(draft.To, before.To);
    QCOMPARE(draft.Attachment, before.Attachment);
    QCOMPARE(int(w.Env.Prompter.Boxes().size()), 1);
    QCOMPARE(w.Env.Prompter.Boxes()[0].caption, caption);
    QCOMPARE(w.Env.Prompter.Boxes()[0].text, text);
    QCOMPARE(int(w.Env.Prompter.Boxes()[0].icon), icon);
    QCOMPARE(w.Env.Prompter.Unexpected(), 0);
}

void TestWriteWindow::headerDialogSplitsNameAndAddress_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QByteArray>("draftTo");
    QTest::addColumn<QByteArray>("netLink");
    QTest::addColumn<bool>("routed");
    // The address moves out of the name into NetLink, behind the FIDOStyle prefix, and switches
    // routing on.
    QTest::newRow("FidoNet address") << "Jane Doe [1:234/567]" << QByteArray("Jane Doe")
                                     << QByteArray("FIDO 1:234/567") << true;
    // Here the address itself becomes the To text, the name is dropped and there is no routing.
    QTest::newRow("Internet address")
        << "Jane Doe [jd@x.org]" << QByteArray("jd@x.org") << QByteArray() << false;
    // Exactly 25 letters fill the field, so the question about its length must not come.
    QTest::newRow("25 characters, no question")
        << "ABCDEFGHIJKLMNOPQRSTUVWXY" << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXY") << QByteArray() << false;
}

void TestWriteWindow::headerDialogSplitsNameAndAddress() {
    QFETCH(QString, to);
    QFETCH(QByteArray, draftTo);
    QFETCH(QByteArray, netLink);
    QFETCH(bool, routed);
    WriterEnv w;
    QVERIFY(w.Open());
    w.Env.App.Cfg.FIDOStyle = "FIDO ";
    ReplyDraft draft = w.NewDraft();
    THeaderDialog dialog(nullptr, w.Env.App, &w.State(), draft, THeaderDialog::Template::Reply);
    QVERIFY(dialog.Window());
    FindControl<QComboBox>(dialog.Window(), THeaderDialog::kToId)->setCurrentText(to);
    // Called directly, so the dialog need not be shown; the draft is filled when it returns true.
    QVERIFY(dialog.TryAccept());
    QCOMPARE(dialog.Window()->result(), int(QDialog::Accepted));
    QCOMPARE(draft.To, draftTo);
    QCOMPARE(draft.NetLink, netLink);
    QCOMPARE(draft.NetLinkOn, routed);
    QCOMPARE(FindControl<QCheckBox>(dialog.Window(), THeaderDialog::kRoutingId)->isChecked(), routed);
    QCOMPARE(draft.From, QByteArray("TEST USER"));
    QVERIFY(w.Env.Prompter.Boxes().empty());
}

void TestWriteWindow::addressDialogSplitsJoinsAndRefusesBlank() {
    ScriptedPrompter prompter;
    // The entry has three blanks between the name and the bracket; the dialog has to split it
    // without leaving them on the name.
    QString entry = "Jane Doe   [1:234/5]";
    QString name, address;
    bool stayedOpen = false;
    OnNextDialog([&](QDialog *dialog) {
        QLineEdit *n = FindControl<QLineEdit>(dialog, TAddressDialog::kNameId);
        QLineEdit *a = FindControl<QLineEdit>(dialog, TAddressDialog::kAddressId);
        QVERIFY(n && a);
        name = n->text();
        address = a->text();
        n->clear();
        a->clear();
        // 1 is the id of OK. With both fields empty it is refused and the dialog stays up, so the
        // same callback can fill in a name and press it again.
        Click(dialog, 1);
        stayedOpen = dialog->isVisible();
        n->setText("Jane Doe");
        Click(dialog, 1);
    });
    QVERIFY(TAddressDialog(nullptr, entry).Execute());
    QCOMPARE(name, QString("Jane Doe"));
    QCOMPARE(address, QString("1:234/5"));
    QVERIFY(stayedOpen);
    // Without an address the joined entry is the bare name, with no blanks or brackets after it.
    QCOMPARE(entry, QString("Jane Doe"));
    QCOMPARE(int(prompter.Boxes().size()), 1);
    QCOMPARE(prompter.Boxes()[0].text, QString("You can not save a blank address book entry!"));
    QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Exclamation);
}

void TestWriteWindow::editingStoredReplyAndCancellingLeavesReplyFile_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("edit reply") << int(cm_EditReply);
    // In the replies conference, replying means editing.
    QTest::newRow("reply") << int(cm_Reply);
}

void TestWriteWindow::editingStoredReplyAndCancellingLeavesReplyFile() {
    QFETCH(int, command);
    WriterEnv w;
    QVERIFY(w.Open());
    // The second line is longer than 72 characters and starts with "TO:". Both have to come back
    // unchanged: stored text is neither wrapped again nor read as a header.
    QVERIFY(w.AddReply(kGeneral,
                       "Noon suits me.\r\nTO: someone@example.org with a line longer than the margin "
                       "of seventy-two columns, kept whole\r\n"));
    const QString replyPath = w.State().Replies->fileName();
    const QByteArray before = ReadExisting(replyPath);
    QVERIFY(!before.isEmpty());
    w.Env.App.Cfg.ConfirmationMessages = true;
    TReadWindow *reader = w.Reader(w.State().RepliesIndex);
    QVERIFY(reader->IsReplyConf());
    // Answers the "Edit Reply" box that comes up on the way to the editor.
    w.Env.Prompter.Queue(PromptAnswer::Ok);
    QVERIFY(reader->HandleCommand(command));
    QCOMPARE(w.Editors().size(), 1);
    TWriteWindow *editor = w.Editors().first();
    QVERIFY(editor->EditingStored());
    // A stored reply shows "Reply" in the caption, a new one "New Message".
    QCOMPARE(editor->windowTitle(), QString("General - Reply"));
    QCOMPARE(editor->HeaderLines().mid(0, 2), QStringList({"From: TEST USER", "  To: JANE DOE"}));
    QCOMPARE(editor->Editor()->Text(),
             QString("Noon suits me.\r\nTO: someone@example.org with a line longer than the margin of "
                     "seventy-two columns, kept whole\r\n"));
    // Opening a stored reply only reads it; the old version may be marked when the new one is
    // stored, not before.
    QCOMPARE(ReadExisting(replyPath), before);
    w.Env.Prompter.Queue(PromptAnswer::Yes);
    editor->HandleCommand(cm_CancelMessage);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.Editors().isEmpty());
    QCOMPARE(ReadExisting(replyPath), before);
    QCOMPARE(w.Env.Prompter.Boxes()[0].caption, QString("Edit Reply"));
    QCOMPARE(w.Env.Prompter.Unexpected(), 0);
}

void TestWriteWindow::storedReplyAttachmentIsCopiedUnderTheUserName_data() {
    QTest::addColumn<QByteArray>("door");
    QTest::addColumn<QByteArray>("stored");
    // 0xFF, the nine characters of the mark and the name filled to 60 come to 70, followed by N
    // and the line break.
    const QByteArray marker = "\xFF@ATTACH :" + QByteArray("notes.zip").leftJustified(60, ' ') + "N\r\n";
    QTest::newRow("other door") << QByteArray("QMAIL") << QByteArray("See the file.\r\n");
    // The line the door reads is already in the text: no second one.
    QTest::newRow("marker door") << QByteArray("PCBOARD") << QByteArray(marker + "See the file.\r\n");
}

void TestWriteWindow::storedReplyAttachmentIsCopiedUnderTheUserName() {
    QFETCH(QByteArray, door);
    QFETCH(QByteArray, stored);
    WriterEnv w;
    QVERIFY(w.Open());
    w.Env.App.Run.DoorName = QString::fromLatin1(door);
    QVERIFY(w.AddReply(kGeneral, stored));
    QVERIFY(WriteAll(w.Env.WorkFile("12345.ATT"), "zip bytes"));
    const QByteArray before = ReadExisting(w.State().Replies->fileName());
    // The first block holds the BBS name; the header of the one stored reply is the second.
    QVERIFY(w.State().Replies->seek(kBlockSize));
    const QwkHeader header = QwkHeader::FromBytes(w.State().Replies->read(kBlockSize));
    // The pair gives the name in the work directory first and the user's name second. The copy in
    // Attach carries the user's name, and the stored file stays as it was.
    TWriteWindow *editor = EditStoredReply(*w.Frame, header, 1, AttachmentNames{"12345.ATT", "notes.zip"});
    QVERIFY(editor);
    const QString copy = w.Env.WorkFile("Attach/notes.zip");
    QCOMPARE(editor->Draft().Attachment, copy);
    QCOMPARE(ReadExisting(copy), QByteArray("zip bytes"));
    QCOMPARE(ReadExisting(w.Env.WorkFile("12345.ATT")), QByteArray("zip bytes"));
    QCOMPARE(editor->Editor()->Text(), OemToUnicode(stored, false));
    QCOMPARE(ReadExisting(w.State().Replies->fileName()), before);
}

void TestWriteWindow::pickListButtonsAppendToTheirFiles() {
    WriterEnv w;
    QVERIFY(w.Open());
    QVERIFY(WriteAll(w.Env.ProgramDir() + "/WhoTo.Rvl", "Sysop\r\n"));
    ReplyDraft draft = w.NewDraft();
    draft.OrigTo = "TEST USER";
    THeaderDialog dialog(nullptr, w.Env.App, &w.State(), draft, THeaderDialog::Template::Reply);
    QVERIFY(dialog.Window());
    QComboBox *to = FindControl<QComboBox>(dialog.Window(), THeaderDialog::kToId);
    QStringList offered;
    for (int i = 0; i < to->count(); ++i)
        offered << to->itemText(i);
    // The draft's recipient comes first, then the original addressee, then the names from
    // WhoTo.Rvl.
    QCOMPARE(offered, QStringList({"JANE DOE", "TEST USER", "Sysop"}));
    QCOMPARE(to->currentText(), QString("JANE DOE"));

    QComboBox *subject = FindControl<QComboBox>(dialog.Window(), THeaderDialog::kSubjectId);
    // Blanks around the text are cut before the line is written and before it joins the box.
    subject->setCurrentText("  Weekend plans ");
    Click(dialog.Window(), THeaderDialog::kAddSubjectId);
    QCOMPARE(ReadExisting(w.Env.ProgramDir() + "/Subject.Rvl"), QByteArray("Weekend plans\r\n"));
    QCOMPARE(subject->itemText(subject->count() - 1), QString("Weekend plans"));

    to->setCurrentText("Jane Doe [jd@x.org]");
    // The header dialog is not shown here, so the address dialog is the modal one that the timer
    // finds. It opens with the entry already split up.
    OnNextDialog([](QDialog *address) {
        QCOMPARE(FindControl<QLineEdit>(address, TAddressDialog::kAddressId)->text(), QString("jd@x.org"));
        Click(address, 1);
    });
    Click(dialog.Window(), THeaderDialog::kAddAddressId);
    // One blank before the bracket went in and three came out, since the address dialog joins the
    // parts in its own form. The new entry follows Sysop.
    QCOMPARE(ReadExisting(w.Env.ProgramDir() + "/WhoTo.Rvl"),
             QByteArray("Sysop\r\nJane Doe   [jd@x.org]\r\n"));
    QVERIFY(w.Env.Prompter.Boxes().empty());
}

void TestWriteWindow::externalEditorResult_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reported");
    // What the editor's file holds when it must stay for the user; empty when it is gone.
    QTest::addColumn<QByteArray>("kept");
    // $1 is the editor's file. The last line break that the script writes does not reach the text.
    QTest::newRow("rewrites its file") << QByteArray("printf 'Rewritten\\r\\nby the editor\\r\\n' > \"$1\"\n")
                                       << "Rewritten\r\nby the editor" << false << QByteArray();
    QTest::newRow("deletes its file") << QByteArray("rm -f \"$1\"\n") << "Kept text\r\n"
                                      << true << QByteArray();
    // 377 and 376 in octal are bytes that do not occur in UTF-8. They are not taken as the PC set,
    // as DecodeTextBytes would do; the result is refused and the file kept.
    QTest::newRow("writes invalid UTF-8")
        << QByteArray("printf 'bad \\377\\376' > \"$1\"\n") << "Kept text\r\n"
        << true << QByteArray("bad \377\376");
    // One byte over the import limit, turned into letters by tr, since /dev/zero gives NUL bytes.
    QTest::newRow("writes too much") << QByteArray("head -c " + QByteArray::number(kMaxImportBytes + 1) +
                                                   " /dev/zero | tr '\\0' a > \"$1\"\n")
                                     << "Kept text\r\n"
                                     << true << QByteArray(kMaxImportBytes + 1, 'a');
    // An empty script stands for a program that does not exist; its file is removed, as it holds
    // nothing new.
    QTest::newRow("cannot start") << QByteArray() << "Kept text\r\n" << true << QByteArray();
}

void TestWriteWindow::externalEditorResult() {
    QFETCH(QByteArray, script);
    QFETCH(QString, text);
    QFETCH(bool, reported);
    QFETCH(QByteArray, kept);
    WriterEnv w;
    QVERIFY(w.Open());
    // A packet file of the name the editor's file once had stays untouched.
    QVERIFY(WriteAll(w.Env.WorkFile("message.txt"), "packet file"));
    const QString scriptPath = w.Env.Temp.filePath("editor.sh");
    QVERIFY(WriteAll(scriptPath, script));
    w.Env.App.Cfg.UseExternalEditor = true;
    // The quotes keep a script path with blanks in one piece. The editor's file is passed after
    // it, so the shell sees it as $1.
    w.Env.App.Cfg.ExternalEditor = script.isEmpty() ? QStringLiteral("/no/such/editor --wait")
                                                    : QStringLiteral("/bin/sh \"%1\"").arg(scriptPath);
    // The window starts from this text and falls back to it when the result of the external editor
    // cannot be used.
    QVERIFY(WriteAll(w.Env.ProgramDir() + "/RvlTemp.Tmp", "Kept text\r\n"));
    auto *editor = new TWriteWindow(*w.Frame, w.NewDraft(), true, true);
    editor->SetUp(w.Frame->AddChild(editor));
    QCOMPARE(editor->Editor()->Text(), text);
    QCOMPARE(!w.Env.Prompter.Boxes().empty(), reported);
    QVERIFY(w.Frame->Window->isVisible());
    QCOMPARE(ReadExisting(w.Env.WorkFile("message.txt")), QByteArray("packet file"));
    QCOMPARE(QDir(w.Env.Work()).entryList({"message*.txt"}, QDir::Files), QStringList{"message.txt"});
    // The editor's file lives in the program directory, so a kept one outlives the packet's close.
    const QStringList left = QDir(w.Env.ProgramDir()).entryList({"message*.txt"}, QDir::Files);
    // Nothing to keep: the file was read back, was deleted by the editor or was not changed at
    // all, so no message file may remain.
    if (kept.isEmpty()) {
        QCOMPARE(left, QStringList());
        return;
    }
    // A file the text cannot come back from is the user's edit: it stays, and the box says where.
    QCOMPARE(left.size(), 1);
    const QString path = w.Env.ProgramDir() + "/" + left.first();
    QCOMPARE(ReadExisting(path), kept);
    QVERIFY2(w.Env.Prompter.Boxes()[0].text.contains(QDir::toNativeSeparators(path)),
             qPrintable(w.Env.Prompter.Boxes()[0].text));
}

void TestWriteWindow::importArrivesWholeAtTheCaret() {
    WriterEnv w;
    QVERIFY(w.Open());
    QByteArray bytes;
    // 27 bytes a line and 3704 lines, then cut to 100000; the numbers would show a missing piece.
    for (int i = 0; bytes.size() < 100000; ++i)
        bytes += QByteArray::number(i).rightJustified(6, '0') + " line of the import\r\n";
    bytes.truncate(100000);
    const QString path = w.Env.Temp.filePath("import.txt");
    QVERIFY(WriteAll(path, bytes));
    TWriteWindow *editor = w.Draft(w.NewDraft());
    editor->Editor()->ReplaceSelection("AB");
    // The caret stands between A and B, so a whole import has to end up with one letter on either
    // side.
    editor->Editor()->MoveCaret(1, 2);
    editor->ChooseFile = [&](QWidget *, const QString &caption, const QString &dir, const QString &filter) {
        Q_UNUSED(caption);
        Q_UNUSED(dir);
        return filter == "Text Files (*.txt)" ? path : QString();
    };
    QVERIFY(editor->HandleCommand(cm_ImportText));
    QCOMPARE(editor->Editor()->Text(), "A" + QString::fromLatin1(bytes) + "B");
    QVERIFY(w.Env.Prompter.Boxes().empty());
}

void TestWriteWindow::markerDoorGetsAttachLineAndCopy() {
    WriterEnv w;
    QVERIFY(w.Open());
    w.Env.App.Run.DoorName = "PCBOARD";
    const QString source = w.Env.Temp.filePath("files/notes.zip");
    QVERIFY(WriteAll(source, "zip bytes"));
    ReplyDraft draft = w.NewDraft();
    draft.Attachment = source;
    TWriteWindow *editor = w.Draft(draft);
    const QString copy = w.Env.WorkFile("Attach/notes.zip");
    QCOMPARE(ReadExisting(copy), QByteArray("zip bytes"));
    // The draft points to the copy from here on, while the file the user chose stays where it was.
    QCOMPARE(editor->Draft().Attachment, copy);
    QVERIFY(QFile::exists(source));
    // 0xFF, "@ATTACH :", the name, blanks to 70 characters, "N".
    const QString marker = QChar(0x00A0) + QString("@ATTACH :notes.zip").leftJustified(69, ' ') + "N";
    QCOMPARE(*editor->Editor()->Line(1), marker);
    QCOMPARE(editor->StatusBar()->GetPanel(6).Text, QString("Attachment: notes.zip"));
}

void TestWriteWindow::importOfUnreadableOrLargeFileIsReported() {
    WriterEnv w;
    QVERIFY(w.Open());
    TWriteWindow *editor = w.Draft(w.NewDraft());
    editor->Editor()->ReplaceSelection("keep");
    QFile big(w.Env.Temp.filePath("big.txt"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // resize() sets the length without writing any data; 4 MB and one byte is just over the import
    // limit.
    QVERIFY(big.resize(4 * 1024 * 1024 + 1));
    big.close();
    QVERIFY(!editor->InsertTextFile(w.Env.Temp.filePath("missing.txt")));
    QVERIFY(!editor->InsertTextFile(big.fileName()));
    // Both failures give false and one box each, and the text already typed stays.
    QCOMPARE(editor->Editor()->Text(), QString("keep"));
    QCOMPARE(int(w.Env.Prompter.Boxes().size()), 2);
    for (const ScriptedPrompter::Box &box : w.Env.Prompter.Boxes())
        QCOMPARE(box.caption, QString("Error"));
}

void TestWriteWindow::rot13TurnsEveryLineWholeAndBack() {
    WriterEnv w;
    QVERIFY(w.Open());
    TWriteWindow *editor = w.Draft(w.NewDraft());
    QString paragraph;
    // 12 characters at a time give exactly 1500, a line far beyond the margin, so the editor shows
    // it wrapped. The breaks on screen must not get into the text, which the equal sizes confirm.
    while (paragraph.size() < 1500)
        paragraph += "Hello World ";
    const QString original = paragraph + "\r\nsecond Line";
    editor->Editor()->ReplaceSelection(original);
    editor->HandleCommand(cm_Rot13);
    const QString turned = editor->Editor()->Text();
    QCOMPARE(turned.size(), original.size());
    QVERIFY(turned.startsWith("Uryyb Jbeyq "));
    QVERIFY(turned.endsWith("\r\nfrpbaq Yvar"));
    QVERIFY(editor->Editor()->Wrapping());
    QCOMPARE(editor->Editor()->CaretPosition(), (EditorPosition{1, 1}));
    // Twice 13 is 26, the whole alphabet, so the second turn restores the text.
    editor->HandleCommand(cm_Rot13);
    QCOMPARE(editor->Editor()->Text(), original);
}

void TestWriteWindow::editingCommandsPlayTheirSounds_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("button");
    QTest::addColumn<QString>("sound");
    QTest::newRow("copy") << int(cm_EditCopy) << false << "240.wav";
    QTest::newRow("copy button") << int(cm_CopyButton) << true << "240.wav";
    QTest::newRow("cut") << int(cm_EditCut) << false << "220.wav";
    QTest::newRow("cut button") << int(cm_CutButton) << true << "220.wav";
    QTest::newRow("paste") << int(cm_EditPaste) << false << "230.wav";
    QTest::newRow("paste button") << int(cm_PasteButton) << true << "230.wav";
    QTest::newRow("select all") << int(cm_SelectAll) << false << "250.wav";
    QTest::newRow("remove all") << int(cm_EditClearAll) << false << "260.wav";
    QTest::newRow("wrap paragraph") << int(cm_WrapParagraph) << false << "270.wav";
    QTest::newRow("wrap with quotes") << int(cm_WrapWithQuotes) << false << "270.wav";
}

void TestWriteWindow::editingCommandsPlayTheirSounds() {
    QFETCH(int, command);
    QFETCH(bool, button);
    QFETCH(QString, sound);
    WriterEnv w;
    QVERIFY(w.Open());
    RecordingPlayer player;
    QByteArray ini = "[Sounds]\r\n";
    // Each event gets a file named after it, so the name that is played tells which event was
    // raised.
    for (int event : {220, 230, 240, 250, 260, 270, 280})
        ini += "Sound" + QByteArray::number(event) + "=" + QByteArray::number(event) + ".wav\r\n";
    w.Env.App.Run.IniFile = w.Env.Temp.filePath("sounds.ini");
    QVERIFY(WriteAll(w.Env.App.Run.IniFile, ini));
    w.Env.App.Cfg.UseSound = true;
    TWriteWindow *editor = w.Draft(w.NewDraft());
    editor->Editor()->ReplaceSelection("some text");
    // The selection covers the first word, so that cutting, copying and wrapping have something to
    // work on.
    editor->Editor()->SelectRange({1, 1, 1, 5});
    // Buttons have command ids of their own and are clicked, while the other commands go in
    // directly; for copy, cut and paste both ways must give the same sound.
    if (button)
        editor->Button(command)->click();
    else
        QVERIFY(editor->HandleCommand(command));
    // The whole list is compared, so a command that works through other editing steps must not add
    // the sounds of those steps.
    QCOMPARE(player.Played, QStringList{sound});
}

void TestWriteWindow::wrapParagraphLeavesClipboardAndNeedsSelection() {
    WriterEnv w;
    QVERIFY(w.Open());
    w.Env.App.Cfg.ManualWrapMargin = 20;
    TWriteWindow *editor = w.Draft(w.NewDraft());
    QApplication::clipboard()->setText("clipboard stays");
    editor->Editor()->ReplaceSelection("one two three four five six seven");
    // Nothing is selected, so the command must leave the text alone.
    editor->HandleCommand(cm_WrapParagraph);
    QCOMPARE(editor->Editor()->Text(), QString("one two three four five six seven"));
    editor->HandleCommand(cm_SelectAll);
    // With "JD>" in front, "one two three" is 16 wide and " four" would make 21, past the margin
    // of 20. The initials are those of JANE DOE, the draft's recipient.
    editor->HandleCommand(cm_WrapWithQuotes);
    QCOMPARE(editor->Editor()->Text(), QString("JD>one two three\r\nJD>four five six\r\nJD>seven\r\n"));
    // Wrapping replaces the selection, yet must not go through the clipboard, where the user's own
    // content would be lost.
    QCOMPARE(QApplication::clipboard()->text(), QString("clipboard stays"));
}

void TestWriteWindow::characterMapThatCannotStartIsReported() {
    WriterEnv w;
    QVERIFY(w.Open());
    TWriteWindow *editor = w.Draft(w.NewDraft());
    // A path that does not exist makes the start fail on whatever platform runs the test; the
    // command still counts as handled.
    editor->CharMapProgram = w.Env.Temp.filePath("no-such-charmap");
    QVERIFY(editor->HandleCommand(cm_CharacterMap));
    QCOMPARE(int(w.Env.Prompter.Boxes().size()), 1);
    QCOMPARE(w.Env.Prompter.Boxes()[0].caption, QString("Error"));
    QCOMPARE(
        w.Env.Prompter.Boxes()[0].text,
        QString(
            "There was an error running CHARMAP.EXE.  Please be sure that it is in your Windows directory "
            "or in your path"));
    QCOMPARE(w.Env.Prompter.Boxes()[0].icon, PromptIcon::Information);
}

void TestWriteWindow::screenshotOfQuote() {
    WriterEnv w;
    w.Env.App.Cfg.WordWrap = true;
    QVERIFY(w.Open());
    TReadWindow *reader = w.Reader(w.IndexOf(kGeneral));
    bool dialogSaved = false;
    OnNextDialog([&](QDialog *dialog) {
        // Taken inside the callback, as the dialog is up just while the command runs.
        // RAVLEN_BIN_DIR has to be a string literal, because it is joined with the rest of the
        // path at compile time.
        dialogSaved = dialog->grab().save(QStringLiteral(RAVLEN_BIN_DIR "/../reply_dialog.png"));
        Click(dialog, THeaderDialog::kOkId);
    });
    reader->HandleCommand(cm_Reply);
    QVERIFY(dialogSaved);
    QCOMPARE(w.Editors().size(), 1);
    TWriteWindow *editor = w.Editors().first();
    // The editor sits inside an MDI sub-window, which decides its size, so that one is resized for
    // the picture.
    auto *sub = qobject_cast<QMdiSubWindow *>(editor->parentWidget());
    QVERIFY(sub);
    sub->resize(720, 420);
    QVERIFY(editor->grab().save(QStringLiteral(RAVLEN_BIN_DIR "/../write_window_quote.png")));
}

QTEST_MAIN(TestWriteWindow)
#include "tst_write_window.moc"
