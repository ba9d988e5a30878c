// The reader window moving through a packet: where it opens, the moves its commands make, and what
// the user sees of them.
#include "app/main_frame.h"
#include "app/settings.h"
#include "packet/conf_table.h"
#include "platform/private_message.h"
#include "read/color_read_wnd.h"
#include "read/read_window.h"
#include "read/skip_lists.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/resources.h"
#include "res/toolbar_resources.h"
#include "support/fake_frame_services.h"
#include "support/frame_fixture.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "support/window_env.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Conference 1 "General" holds 1-3, 2 "Other" holds 4-5, 3 "Smiths" holds 6, from SMITH.
PacketFixture Conferences() {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(1, "General").AddConference(2, "Other").AddConference(3, "Smiths");
    // Two hundred lines make message 3 longer than one page, which the paging test relies on.
    QByteArray longText;
    for (int i = 1; i <= 200; ++i)
        longText += "Line " + QByteArray::number(i) + "\n";
    // Message numbers run on across the conferences and none is used twice, so the number in the
    // panel alone tells which conference the reader is in.
    const struct {
        quint16 Conference;
        qint64 Number;
        const char *From;
        QByteArray Text;
    } messages[] = {{1, 1, "ANN", "One"}, {1, 2, "BOB", "Two"}, {1, 3, "CY", longText},
                    {2, 4, "DI", "Four"}, {2, 5, "ED", "Five"}, {3, 6, "SMITH", "Six"}};
    for (const auto &m : messages)
        f.AddMessage({.Conference = m.Conference,
                      .Number = m.Number,
                      .To = "ALL",
                      .From = m.From,
                      .Subject = "Subject " + QByteArray::number(m.Number),
                      .Text = m.Text});
    return f;
}

class ReaderEnv : public WindowEnv {
public:
    // Window placement, the scan notice and the quick list are turned off so that a test sees just
    // the reader it makes. A test that wants one of them sets it after this and before making the
    // reader.
    ReaderEnv() {
        Env.App.Cfg.UseWindowPos = false;
        Env.App.Cfg.AllMaximized = false;
        Env.App.Cfg.ScanNotify = false;
        Env.App.Cfg.ListMsgsOnOpen = false;
    }
    bool Open() {
        PacketFixture fixture = Conferences();
        return OpenPacket(fixture, QStringLiteral("ORDER.QWK"));
    }
    // The conference is given by number and turned into its table index here. A position of 0
    // leaves the starting message to the reader, which goes by the read marks; 3 opens the third
    // message.
    TReadWindow *Reader(quint16 conference, qint32 position = 0) {
        auto *reader = new TReadWindow(*Frame, Env.Session->State(),
                                       Env.Session->State().Table.IndexOf(conference), position);
        reader->SetUp(Frame->AddChild(reader));
        return reader;
    }
    int IndexOf(quint16 conference) { return Env.Session->State().Table.IndexOf(conference); }
    // This hands over the messages gathered so far and leaves an empty list, so the next call
    // returns only what came in between.
    QList<FakeFrameServices::Message> Taken() { return std::exchange(Frame->Messages, {}); }
};

QString Number(TReadWindow *reader) {
    return reader->Static(TReadWindow::kNumberId)->text();
}

} // namespace

class TestReadWindowOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test, so the resources are there before a window
    // asks for them.
    void initTestCase() {
        InitResources();
        InitToolbarResources();
    }
    void opensAfterTheReadOnesAndReadsOn();
    void conferenceMovesFromThePlainView();
    void pageOrNextReadsOnAtTheEnd();
    void skippedConferenceClosesTheReaderAndRestoresTheCursor();
    void quickListOpensWithTheReaderWhenAsked();
    void nextThreadLiveOnlyWhereMessagesAre();
};

void TestReadWindowOrder::opensAfterTheReadOnesAndReadsOn() {
    ReaderEnv r;
    QVERIFY(r.Open());
    // With 1 and 2 read, the reader opens on 2, the last read one, and the next message command
    // then leads to 3, the first unread. The marks must be set before the reader is made.
    r.Frame->MarkStore.MarkRead(1, 1);
    r.Frame->MarkStore.MarkRead(1, 2);
    TReadWindow *reader = r.Reader(1);
    QCOMPARE(Number(reader), QStringLiteral("Msg # 2"));
    QCOMPARE(reader->Position(), 2);
    // What the frame was told while the reader opened is thrown away, so the search below sees
    // only messages from the moves.
    r.Taken();
    QVERIFY(reader->HandleCommand(cm_NextMessage));
    QCOMPARE(Number(reader), QStringLiteral("Msg # 3"));
    // Past the last message: the next conference, its caption and the frame told.
    r.Frame->MarkStore.MarkRead(1, 3);
    QVERIFY(reader->HandleCommand(cm_NextMessage));
    QCOMPARE(Number(reader), QStringLiteral("Msg # 4"));
    QCOMPARE(reader->windowTitle(), QStringLiteral("Other"));
    QCOMPARE(reader->ConfIndex(), r.IndexOf(2));
    // Other messages may arrive too, so one match is enough. It must be posted and not sent, and
    // it carries the table index of the conference, not its number.
    bool posted881 = false;
    for (const FakeFrameServices::Message &m : r.Taken())
        posted881 |= m.Number == pm_SelectConference && m.Posted && m.W == r.IndexOf(2);
    QVERIFY(posted881);
    QCOMPARE(r.Env.App.Run.CurConf, r.IndexOf(2));
    // Back over the first message: the last of the previous conference, read or not.
    QVERIFY(reader->HandleCommand(cm_PreviousMessage));
    QCOMPARE(Number(reader), QStringLiteral("Msg # 3"));
    QCOMPARE(reader->windowTitle(), QStringLiteral("General"));
    // The moves must leave no wait cursor behind; a leftover override would stay on the whole
    // application.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestReadWindowOrder::conferenceMovesFromThePlainView() {
    ReaderEnv r;
    QVERIFY(r.Open());
    TReadWindow *reader = r.Reader(1);
    // Selecting everything switches the reader to its plain view, which is the state the
    // conference moves have to start from here.
    QVERIFY(reader->HandleCommand(cm_SelectAll));
    QVERIFY(reader->PlainShown());
    QVERIFY(reader->HandleCommand(cm_NextConferenceKeepView));
    QCOMPARE(Number(reader), QStringLiteral("Msg # 4"));
    QCOMPARE(reader->windowTitle(), QStringLiteral("Other"));
    QVERIFY(reader->HandleCommand(cm_PreviousConference));
    QCOMPARE(Number(reader), QStringLiteral("Msg # 1"));
    // The plain view is asked for again so that the check at the end shows this move going back to
    // the colour view.
    QVERIFY(reader->HandleCommand(cm_SelectAll));
    QVERIFY(reader->HandleCommand(cm_NextConference));
    // 4 was read on the way: the first unread one.
    QCOMPARE(Number(reader), QStringLiteral("Msg # 5"));
    QVERIFY(!reader->PlainShown());
}

void TestReadWindowOrder::pageOrNextReadsOnAtTheEnd() {
    ReaderEnv r;
    QVERIFY(r.Open());
    // Message 3 is the last of its conference, so paging past its end has to lead into the next
    // conference, to message 4.
    TReadWindow *reader = r.Reader(1, 3);
    QCOMPARE(Number(reader), QStringLiteral("Msg # 3"));
    int pages = 0;
    // The limit of 100 ends the loop if the command stops moving the text; without it such a
    // failure would hang the test.
    while (Number(reader) == QStringLiteral("Msg # 3") && pages < 100) {
        QVERIFY(reader->HandleCommand(cm_PageOrNext));
        ++pages;
    }
    // The long message took pages before the next conference came.
    QVERIFY(pages > 2);
    // The count includes the command that left the message, so more than 2 means at least two
    // pages were turned inside it.
    QCOMPARE(Number(reader), QStringLiteral("Msg # 4"));
    // The new message starts at its top and does not inherit the scroll position of the long one.
    QCOMPARE(reader->ColourView()->TopLine(), 0);
}

void TestReadWindowOrder::skippedConferenceClosesTheReaderAndRestoresTheCursor() {
    ReaderEnv r;
    // The skip file is written before the packet is opened. It says "smith" while the author is
    // SMITH, so the match must ignore case and empties conference 3.
    QVERIFY(WriteAll(r.Env.App.ProgramDir + QLatin1Char('/') + kSkipFromFile, "smith\r\n"));
    QVERIFY(r.Open());
    // The reader goes away by itself in this test. A QPointer turns null when that happens, where
    // a plain pointer would dangle.
    QPointer<TReadWindow> reader = r.Reader(2);
    QCOMPARE(Number(reader), QStringLiteral("Msg # 4"));
    // The answer is queued before the command because the box is shown while the command runs.
    // Clearing first makes the count of boxes below start at zero.
    r.Env.Prompter.Clear();
    r.Env.Prompter.Queue(PromptAnswer::Ok);
    QVERIFY(reader->HandleCommand(cm_NextConference));
    QCOMPARE(r.Env.Prompter.Unexpected(), 0);
    QCOMPARE(r.Env.Prompter.Boxes().size(), size_t(1));
    QCOMPARE(r.Env.Prompter.Boxes()[0].text,
             QStringLiteral("All messages in this conference have been skipped"));
    QCOMPARE(r.Env.Prompter.Boxes()[0].caption, QStringLiteral("Status"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The reader is emptied at once but destroyed later from the event loop, so this check has to
    // come before the wait on the next line.
    QVERIFY(reader->IsEmpty());
    QTRY_VERIFY(reader.isNull());
}

void TestReadWindowOrder::quickListOpensWithTheReaderWhenAsked() {
    for (const bool asked : {false, true}) {
        ReaderEnv r;
        // The constructor has turned the option off, so it is set here, before the reader that
        // acts on it is made.
        r.Env.App.Cfg.ListMsgsOnOpen = asked;
        QVERIFY(r.Open());
        TReadWindow *reader = r.Reader(2);
        // The list opens by way of the event loop. The second pass gives a turn to events that
        // were posted during the first.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(reader->LinkedList() != nullptr, asked);
        // The frame's children are the reader and its list, or the reader alone.
        QCOMPARE(r.Frame->Children().size(), asked ? 2 : 1);
    }
}

void TestReadWindowOrder::nextThreadLiveOnlyWhereMessagesAre() {
    // The home directory is declared first so that it outlives the frame, and both it and the
    // environment variable are in place before the settings and the frame are made.
    QTemporaryDir home;
    qputenv("RAVLEN_HOME", home.path().toUtf8());
    QVERIFY(PrepareFrameHome(home.path()));
    AppState state;
    TMainFrame frame(state, QStringList{});
    QAction *nextThread = frame.Action(cm_SkipToNextThread);
    QVERIFY(nextThread);
    // The steps run in order on one frame and alternate between dead and live. Each one after the
    // first must therefore change the action, and an action stuck in either state fails.
    const struct {
        const char *Name;
        std::function<void()> Enter;
        bool Live;
    } steps[] = {
        {"conference list", [&] { frame.SetCommandContext(CommandContext::ConfList); }, false},
        {"reader", [&] { SendPrivateMessage(&frame, pm_ReaderContext); }, true},
        {"frame alone", [&] { frame.SetCommandContext(CommandContext::Frame); }, false},
        {"reader of replies", [&] { SendPrivateMessage(&frame, pm_ReplyReaderContext); }, true},
        {"editor", [&] { frame.SetCommandContext(CommandContext::Editor); }, false},
        {"quick list", [&] { SendPrivateMessage(&frame, pm_ListContext); }, true},
    };
    for (const auto &step : steps) {
        step.Enter();
        QVERIFY2(nextThread->isEnabled() == step.Live, step.Name);
    }
}

QTEST_MAIN(TestReadWindowOrder)
#include "tst_read_window_order.moc"
