// The frame's packet commands on a real packet: opening, the close questions and the greyed
// commands afterwards.
#include "app/main_frame.h"
#include "app/settings.h"
#include "read/read_marks.h"
#include "res/command_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/frame_fixture.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kCloseQuestion = QStringLiteral("Close mail packet, are you sure?");

} // namespace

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

private:
    void OpenSample(bool confirm);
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

void TestFramePacket::cleanup() {
    Frame.reset();
    State.reset();
}

void TestFramePacket::OpenSample(bool confirm) {
    const QByteArray home = Home->path().toUtf8();
    QVERIFY(
        PrepareFrameHome(Home->path(), "1.42", true,
                         "ShowBBSWelcome=No\r\nConfirmationMessages=" + QByteArray(confirm ? "Yes" : "No") +
                             "\r\nQwkPath=" + home + "\r\nRepPath=" + home + "\r\nWorkDir=" + home + "\r\n"));
    QVERIFY(QFile::copy(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK"), Home->filePath("DEMO.QWK")));
    State = std::make_unique<AppState>();
    Frame = std::make_unique<TMainFrame>(*State, QStringList{});
    Frame->PacketChooser = [this](const QString &) { return Home->filePath("DEMO.QWK"); };
    Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    QVERIFY(Frame->windowTitle().startsWith("Ravlen Reader - ["));
}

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
    for (int id :
         {103, 301, 304, 305, 401, 402, 403, 404, 405, 406, 407, 501, 502, 504, 506, 511, 8799, 24341})
        if (QAction *a = Frame->Action(id))
            QVERIFY2(!a->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(Frame->Action(cm_OpenPacket)->isEnabled());
}

void TestFramePacket::readMarksSurviveClosingAndReopening() {
    ScriptedPrompter prompter;
    OpenSample(false);
    // Conference 2 of the sample holds messages; mark one of them read.
    QVERIFY(!Frame->Marks().IsRead(2, 1));
    Frame->Marks().MarkRead(2, 1);
    Frame->RunCommand(cm_ClosePacket);
    const QString markFile = Home->filePath("Sav/DEMO.QWK");
    QVERIFY(QFile::exists(markFile));
    QCOMPARE(QFileInfo(markFile).lastModified().toSecsSinceEpoch(),
             QFileInfo(Home->filePath("DEMO.QWK")).lastModified().toSecsSinceEpoch());
    Frame->RunCommand(cm_OpenPacket);
    QVERIFY(Frame->PacketIsOpen());
    QVERIFY(Frame->Marks().IsRead(2, 1));
    QVERIFY(!Frame->Marks().IsRead(2, 2));
}

void TestFramePacket::exitKeepingPacketSavesMarksAndKeepsWorkDirectory() {
    ScriptedPrompter prompter;
    OpenSample(false);
    Frame->show();
    Frame->Marks().MarkRead(2, 1);
    Frame->RunCommand(cm_ExitKeepPacket);
    QVERIFY(!Frame->isVisible());
    QVERIFY(Frame->KeepPacketOnExit());
    QVERIFY(QFile::exists(Home->filePath("Sav/DEMO.QWK")));
    QVERIFY(QFile::exists(State->Run.WorkPath + "/CONTROL.DAT"));
    QVERIFY(QFile::exists(Home->filePath("RvlExit.Rvl")));
}

QTEST_MAIN(TestFramePacket)
#include "tst_frame_packet.moc"
