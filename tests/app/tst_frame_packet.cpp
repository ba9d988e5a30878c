// The frame's packet commands on a real packet: opening, the close questions and the greyed
// commands afterwards.
#include "app/frame_packet_ui.h"
#include "app/main_frame.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "packet/conf_table.h"
#include "platform/private_message.h"
#include "read/read_marks.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

const QString kCloseQuestion = QStringLiteral("Close mail packet, are you sure?");

// Stands where the reader will be: it notes where the frame put it.
class StandInReader : public TMdiChild {
public:
    QString ClassName() const override { return QStringLiteral("ReadMsg"); }
    // Notes the sub-window and then lets the base class do its own set-up, so the frame handles
    // this child like its others.
    void SetUp(QMdiSubWindow *sub) override {
        Placed = sub;
        TMdiChild::SetUp(sub);
    }
    // Null until the frame has placed the reader, which lets a test tell a reader that was only
    // made from one that was put in a window.
    QMdiSubWindow *Placed = nullptr;
};

// One reader the frame asked for, with the packet's opening flag as it was at that moment.
struct ReaderRequest {
    int ConfIndex = 0;
    qint32 Position = 0;
    QStringList Highlight;
    // Copied when the request is made, because the packet's flag is cleared again before a test
    // could look at it.
    bool Opening = false;
    // Turns null when the reader is deleted, so a request can outlive its reader.
    QPointer<StandInReader> Reader;
};

} // namespace

// init() only provides the home directory. Each test calls OpenSample() itself, after creating its
// prompter, because the settings and the kind of reader differ from test to test.
class TestFramePacket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void closeCommandsAsk_data();
    void closeCommandsAsk();
    void closeGreysPacketCommands();
    void readMarksSurviveClosingAndReopening();
    void exitKeepingPacketSavesMarksAndKeepsWorkDirectory();
    void onlyTheOpensFirstReaderIsOpening();
    void resumedReaderIsOpeningToo();
    void readerGetsHighlightWords();
    void openReaderWithBadIndexDoesNothing_data();
    void openReaderWithBadIndexDoesNothing();

private:
    // Opens the sample packet; with readers, the frame makes stand-in readers and notes each request.
    void OpenSample(bool confirm, bool readers = false);
    QList<ReaderRequest> Requests;
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

void TestFramePacket::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestFramePacket::init() {
    Home = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", Home->path().toUtf8());
}

// The requests are dropped first, then the frame, and then the state it was built on.
void TestFramePacket::cleanup() {
    Requests.clear();
    Frame.reset();
    State.reset();
}

// The checks in here return only from this helper, so a test goes on after a failed open, though
// it is already marked as failed.
void TestFramePacket::OpenSample(bool confirm, bool readers) {
    const QByteArray home = Home->path().toUtf8();
    QVERIFY(
        PrepareFrameHome(Home->path(), "1.42", true,
                         "ShowBBSWelcome=No\r\nConfirmationMessages=" + QByteArray(confirm ? "Yes" : "No") +
                             "\r\nQwkPath=" + home + "\r\nRepPath=" + home + "\r\nWorkDir=" + home + "\r\n"));
    QVERIFY(QFile::copy(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK"), Home->filePath("DEMO.QWK")));
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    Frame->PacketChooser = [this](const QString &) { return Home->filePath("DEMO.QWK"); };
    // Installed before the packet is opened, because the open itself asks for a reader and that
    // request has to be noted as well.
    if (readers)
        Frame->CreateReader = [this](FrameServices &frame, int confIndex, qint32 position,
                                     const QStringList &highlight) -> TMdiChild * {
            auto *reader = new StandInReader;
            // The flag is read while the frame is still inside its request. With no packet open it
            // counts as false.
            const PacketState *packet = frame.OpenPacket();
            // The request keeps only a watching pointer; the reader itself goes to the frame with
            // the return value.
            Requests.append({confIndex, position, highlight, packet && packet->OpeningReader, reader});
            return reader;
        };
    Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    QVERIFY(Frame->windowTitle().startsWith("Ravlen Reader - ["));
}

// The packet stays open in just one case for each command: asked, and answered no. Where no
// question is asked, answerYes is not used.
void TestFramePacket::closeCommandsAsk_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("closed");
    QTest::newRow("close, asked, yes") << int(cm_ClosePacket) << true << true << true;
    QTest::newRow("close, asked, no") << int(cm_ClosePacket) << true << false << false;
    QTest::newRow("close, not asked") << int(cm_ClosePacket) << false << false << true;
    QTest::newRow("close all, asked, yes") << int(cm_CloseAll) << true << true << true;
    QTest::newRow("close all, asked, no") << int(cm_CloseAll) << true << false << false;
    QTest::newRow("close all, not asked") << int(cm_CloseAll) << false << false << true;
}

void TestFramePacket::closeCommandsAsk() {
    QFETCH(int, command);
    QFETCH(bool, confirm);
    QFETCH(bool, answerYes);
    QFETCH(bool, closed);
    ScriptedPrompter prompter;
    OpenSample(confirm);
    prompter.Clear();
    // An answer is queued only when a question is due, so one asked with confirmation off would
    // count as unexpected.
    if (confirm)
        prompter.Queue(answerYes ? PromptAnswer::Yes : PromptAnswer::No);
    Frame->RunCommand(command);
    QCOMPARE(prompter.Unexpected(), 0);
    if (confirm) {
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Close Mail Packet"));
        QCOMPARE(prompter.Boxes()[0].text, kCloseQuestion);
        QCOMPARE(prompter.Boxes()[0].buttons, PromptButtons::YesNo);
        QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Question);
    } else {
        QVERIFY(prompter.Boxes().empty());
    }
    QCOMPARE(Frame->PacketIsOpen(), !closed);
    if (closed) {
        QCOMPARE(Frame->windowTitle(), QStringLiteral("Ravlen Reader"));
        // Closing has to clear the unpacked files away. The exit that keeps the packet, tested
        // further down, leaves this same file in place.
        QVERIFY(!QFile::exists(State->Run.WorkPath + "/CONTROL.DAT"));
    }
}

void TestFramePacket::closeGreysPacketCommands() {
    ScriptedPrompter prompter;
    OpenSample(false);
    // The sample brings a welcome screen, news, a goodbye and bulletins.
    QVERIFY(Frame->PacketFlags().Welcome);
    QVERIFY(Frame->PacketFlags().Bulletins);
    Frame->RunCommand(cm_ClosePacket);
    QVERIFY(!Frame->PacketIsOpen());
    QCOMPARE(Frame->CurrentContext(), CommandContext::Frame);
    // Ids the frame has no action for are passed over, so a command missing from the frame does
    // not fail here. The id is put in the message, since the loop alone would not show which one
    // failed.
    for (int id :
         {103, 301, 304, 305, 401, 402, 403, 404, 405, 406, 407, 501, 502, 504, 506, 511, 8799, 24341})
        if (QAction *a = Frame->Action(id))
            QVERIFY2(!a->isEnabled(), qPrintable(QString::number(id)));
    // Opening has to stay available, so a frame that greyed everything would not pass.
    QVERIFY(Frame->Action(cm_OpenPacket)->isEnabled());
}

void TestFramePacket::readMarksSurviveClosingAndReopening() {
    ScriptedPrompter prompter;
    OpenSample(false);
    // Conference 2 of the sample holds messages; mark one of them read.
    QVERIFY(!Frame->Marks().IsRead(2, 1));
    // Marked in memory only; the close that follows has to write it to the mark file.
    Frame->Marks().MarkRead(2, 1);
    Frame->RunCommand(cm_ClosePacket);
    const QString markFile = Home->filePath("Sav/DEMO.QWK");
    QVERIFY(QFile::exists(markFile));
    // The mark file carries the modification time of the packet it belongs to. Whole seconds are
    // compared, so finer parts of the file times do not matter.
    QCOMPARE(QFileInfo(markFile).lastModified().toSecsSinceEpoch(),
             QFileInfo(Home->filePath("DEMO.QWK")).lastModified().toSecsSinceEpoch());
    Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    // Message 1 is read and message 2 is not, which shows that the single mark came back and not a
    // mark for the whole conference.
    QVERIFY(Frame->Marks().IsRead(2, 1));
    QVERIFY(!Frame->Marks().IsRead(2, 2));
}

void TestFramePacket::exitKeepingPacketSavesMarksAndKeepsWorkDirectory() {
    ScriptedPrompter prompter;
    OpenSample(false);
    // Shown first, because a frame that had never been visible would pass the check after the exit
    // without having closed.
    Frame->show();
    Frame->Marks().MarkRead(2, 1);
    Frame->RunCommand(cm_ExitKeepPacket);
    QVERIFY(!Frame->isVisible());
    QVERIFY(Frame->KeepPacketOnExit());
    QVERIFY(QFile::exists(Home->filePath("Sav/DEMO.QWK")));
    // Unlike an ordinary close, this exit leaves the unpacked packet in the work directory, next
    // to the saved marks.
    QVERIFY(QFile::exists(State->Run.WorkPath + "/CONTROL.DAT"));
    QVERIFY(QFile::exists(Home->filePath("RvlExit.Rvl")));
}

void TestFramePacket::onlyTheOpensFirstReaderIsOpening() {
    ScriptedPrompter prompter;
    OpenSample(false, true);
    const PacketState *packet = Frame->OpenPacket();
    QVERIFY(packet);
    // The sample holds personal mail, so the open starts in PERSONAL.
    QCOMPARE(Requests.size(), 1);
    QCOMPARE(Requests[0].ConfIndex, packet->PersonalIndex);
    QCOMPARE(Requests[0].Position, 0);
    QVERIFY(Requests[0].Opening);
    // True during the request and false now: the open sets the flag only around its own first
    // reader.
    QVERIFY(!packet->OpeningReader);
    QVERIFY(Requests[0].Reader);
    QVERIFY(Requests[0].Reader->Placed);
    // The sub-window noted by SetUp() must really hold this reader, and the frame must list it
    // among its children.
    QCOMPARE(Requests[0].Reader->Placed->widget(), Requests[0].Reader.data());
    QVERIFY(Frame->Children().contains(Requests[0].Reader.data()));

    // A reader asked for later, as the conference list asks, is an ordinary one.
    const int general = packet->Table.IndexOf(2);
    // The message carries two numbers, the position in the conference table and the message
    // position, here 3.
    SendPrivateMessage(Frame.get(), pm_OpenReader, general, 3);
    QCOMPARE(Requests.size(), 2);
    QCOMPARE(Requests[1].ConfIndex, general);
    QCOMPARE(Requests[1].Position, 3);
    QVERIFY(!Requests[1].Opening);
    // Asking for a reader also moves the current conference. The state, the table's position and
    // its loaded entry have to agree, and the entry carries number 2 where the index need not.
    QCOMPARE(State->Run.CurConf, general);
    QCOMPARE(packet->Table.Current(), general);
    QCOMPARE(packet->Table.CurEntry.Number, quint16(2));
    QVERIFY(Frame->Children().contains(Requests[1].Reader.data()));
}

void TestFramePacket::resumedReaderIsOpeningToo() {
    ScriptedPrompter prompter;
    OpenSample(false, true);
    Frame->Marks().MarkRead(3, 1);
    // The close below has to store this position, so that the next open starts at position 2 of
    // conference 3.
    Frame->Marks().SetLastPosition(3, 2);
    Frame->RunCommand(cm_ClosePacket);
    QVERIFY(!Frame->PacketIsOpen());
    // Closing the packet closed its readers.
    for (const ReaderRequest &request : Requests)
        QVERIFY(!request.Reader || !Frame->Children().contains(request.Reader.data()));
    // Drops the request from the first open, so that Requests[0] belongs to the second.
    Requests.clear();

    Frame->RunCommand(cm_OpenPacket);
    // Fetched after the second open, since a pointer taken before the close would refer to the
    // packet that was closed.
    const PacketState *packet = Frame->OpenPacket();
    QVERIFY(packet);
    // The reader resumes where the last one stood, in place of the personal mail.
    QCOMPARE(Requests.size(), 1);
    QCOMPARE(Requests[0].ConfIndex, packet->Table.IndexOf(3));
    QCOMPARE(Requests[0].Position, 2);
    QVERIFY(Requests[0].Opening);
    QVERIFY(!packet->OpeningReader);
}

void TestFramePacket::readerGetsHighlightWords() {
    ScriptedPrompter prompter;
    OpenSample(false, true);
    // The open has already asked for a reader; clearing its request lets the counts below start
    // from zero.
    Requests.clear();
    // Called directly because the private message has room for two numbers only and could not
    // bring the words along.
    FramePacketUi ui(*Frame);
    const int help = Frame->OpenPacket()->Table.IndexOf(3);
    ui.OpenReader(help, 1, {"archiver", "zip"});
    QCOMPARE(Requests.size(), 1);
    QCOMPARE(Requests[0].ConfIndex, help);
    QCOMPARE(Requests[0].Highlight, (QStringList{"archiver", "zip"}));
    QVERIFY(!Requests[0].Opening);
    // A conference the table does not hold gets no reader, however it is asked for.
    ui.OpenReader(Frame->OpenPacket()->Table.Size() + 5, 1, {"zip"});
    // An index five past the table's size is refused, so the count is still the one from the valid
    // call.
    QCOMPARE(Requests.size(), 1);
}

void TestFramePacket::openReaderWithBadIndexDoesNothing_data() {
    // Held in 64 bits so that the last row reaches the test whole: it is 4294967297, whose low 32
    // bits are 1.
    QTest::addColumn<qint64>("index");
    QTest::newRow("negative") << qint64(-1);
    QTest::newRow("past the table") << qint64(9999);
    // Cut to an int this would be index 1, which the table holds.
    QTest::newRow("beyond an int") << ((qint64(1) << 32) + 1);
}

void TestFramePacket::openReaderWithBadIndexDoesNothing() {
    QFETCH(qint64, index);
    ScriptedPrompter prompter;
    OpenSample(false, true);
    Requests.clear();
    const PacketState *packet = Frame->OpenPacket();
    // Takes down what a successful request would change, so that a refusal can be shown to leave
    // all of it alone. The name is copied, since the table's entry itself could be reloaded.
    const int conf = State->Run.CurConf;
    const int current = packet->Table.Current();
    const QByteArray currentName = packet->Table.CurEntry.Name;
    const qsizetype children = Frame->Children().size();
    // Where a pointer has 32 bits, the cast below would cut 4294967297 to the valid index 1, so
    // that row is skipped. With 64-bit pointers the first condition is false and every row runs.
    if (sizeof(qintptr) < sizeof(qint64) && index > std::numeric_limits<qintptr>::max())
        QSKIP("a message parameter holds no more than a pointer");
    // Passed at full pointer width, so any narrowing would have to happen in the code under test.
    SendPrivateMessage(Frame.get(), pm_OpenReader, qintptr(index), 1);
    QVERIFY(Requests.isEmpty());
    QCOMPARE(State->Run.CurConf, conf);
    QCOMPARE(packet->Table.Current(), current);
    QCOMPARE(packet->Table.CurEntry.Name, currentName);
    // A window opened without going through CreateReader would leave Requests empty but still show
    // up in this count.
    QCOMPARE(Frame->Children().size(), children);
}

QTEST_MAIN(TestFramePacket)
#include "tst_frame_packet.moc"
