// Storing replies in the real frame: the store commands' enable states, and closes that stop at
// an editor whose reply could not be stored.
#include "app/main_frame.h"
#include "app/settings.h"
#include "packet/conf_table.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/scripted_prompter.h"
#include "write/editor_control.h"
#include "write/write_window.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real main frame on a copy of a sample packet and checks two things: in which command
// contexts the save commands are enabled, and that closing stops when an open reply cannot be
// stored. OpenSample builds a fresh state and frame for each test row. The prompter must exist
// before the commands run, because its queued answers stand in for the user's clicks. State and
// Frame outlive a single test, so OpenSample tears down the old pair first.
class TestFrameStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exportAndPrintGreyedOutsideEditor();
    void closesStopAtEditorThatKeptItsReply_data();
    void closesStopAtEditorThatKeptItsReply();

private:
    void OpenSample();
    QTemporaryDir Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestFrameStore::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestFrameStore::OpenSample() {
    // The frame was built on *State, so it has to go before the state does.
    Frame.reset();
    State.reset();
    qputenv("RAVLEN_HOME", Home.path().toUtf8());
    const QByteArray home = Home.path().toUtf8();
    QVERIFY(PrepareFrameHome(Home.path(), "1.42", true,
                             "ShowBBSWelcome=No\r\nConfirmationMessages=No\r\nQwkPath=" + home +
                                 "\r\nRepPath=" + home + "\r\nWorkDir=" + home + "/work\r\n"));
    // QFile::copy does not overwrite, so the copy left by the previous row must be removed first.
    QFile::remove(Home.filePath("DEMO.QWK"));
    QVERIFY(QFile::copy(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK"), Home.filePath("DEMO.QWK")));
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    // Supplies the file name without a file dialog, both here and in the row that opens another
    // packet.
    Frame->PacketChooser = [this](const QString &) { return Home.filePath("DEMO.QWK"); };
    // The first paint has its own start-up work; it is over before the test begins.
    Frame->show();
    DeliverPendingEvents();
    // Showing the frame may already have opened the packet; the command is for the case where it
    // did not.
    if (!Frame->PacketIsOpen())
        Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
}

void TestFrameStore::exportAndPrintGreyedOutsideEditor() {
    ScriptedPrompter prompter;
    OpenSample();
    for (const CommandContext context :
         {CommandContext::Frame, CommandContext::ConfList, CommandContext::MessageList}) {
        Frame->SetCommandContext(context);
        QVERIFY(!Frame->Action(cm_SaveNoSignature)->isEnabled());
    }
    // In a reader the same id is the reader's export and print.
    for (const CommandContext context : {CommandContext::Reader, CommandContext::ReaderReplies}) {
        Frame->SetCommandContext(context);
        QVERIFY(Frame->Action(cm_SaveNoSignature)->isEnabled());
    }
    Frame->SetCommandContext(CommandContext::Editor);
    QVERIFY(Frame->Action(cm_SaveNoSignature)->isEnabled());
    QVERIFY(Frame->Action(cm_SaveMessage)->isEnabled());
}

void TestFrameStore::closesStopAtEditorThatKeptItsReply_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("close packet") << int(cm_ClosePacket);
    QTest::newRow("exit") << int(cm_Exit);
    QTest::newRow("open another packet") << int(cm_OpenPacket);
}

void TestFrameStore::closesStopAtEditorThatKeptItsReply() {
    QFETCH(int, command);
    ScriptedPrompter prompter;
    OpenSample();
    PacketState *packet = Frame->OpenPacket();
    QVERIFY(packet);
    ReplyDraft draft;
    draft.From = "Demo User";
    draft.To = "ALL";
    draft.Subject = "Kept";
    // The replies pseudo-conference takes no reply, so every store of this editor fails.
    draft.ConfIndex = packet->RepliesIndex;
    // QPointer turns null when the window is destroyed, so the check after the command proves that
    // the editor survived.
    QPointer<TWriteWindow> editor = OpenDraftEditor(*Frame, draft);
    QVERIFY(editor);
    editor->Editor()->setPlainText("Do not lose me");
    // Forget what opening the sample asked, so that boxes 0 and 1 below belong to the command.
    prompter.Clear();
    prompter.Queue(PromptAnswer::Yes); // store it
    prompter.Queue(PromptAnswer::Ok);  // the failure
    Frame->RunCommand(command);
    // Let pending work run before looking, or a close that was merely postponed would go
    // unnoticed.
    DeliverPendingEvents();
    QVERIFY(editor);
    QCOMPARE(editor->Editor()->Line(1), std::optional<QString>("Do not lose me"));
    QVERIFY(Frame->PacketIsOpen());
    QVERIFY(!State->Run.Closing);
    QVERIFY(Frame->isVisible());
    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(prompter.Boxes()[0].text, QString("You have an unsaved reply, would you like to save it?"));
    QCOMPARE(prompter.Boxes()[1].caption, QString("Error"));
    QVERIFY(QFile::exists(State->Run.WorkPath + "/CONTROL.DAT"));
}

QTEST_MAIN(TestFrameStore)
#include "tst_frame_store.moc"
