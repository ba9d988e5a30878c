// The quick message list: its lines, its link with the reader in both directions, Read selected and
// the tagged index it writes, closing in any order.
#include "app/main_frame.h"
#include "app/settings.h"
#include "packet/conf_list_window.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_session.h"
#include "platform/help.h"
#include "platform/private_message.h"
#include "read/color_read_wnd.h"
#include "read/find_list_model.h"
#include "read/message_list.h"
#include "read/msg_list_lines.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_marks.h"
#include "read/read_window.h"
#include "read/tagged_index.h"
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

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 kGeneral = 1;
constexpr quint16 kOther = 2;

// Catches requests for help in place of a real viewer. It installs itself on construction and
// takes itself out on destruction, so no pointer to it is left behind when the test ends; make it
// before the command that asks for help.
class RecordingHelp : public HelpViewer {
public:
    RecordingHelp() { SetHelp(this); }
    ~RecordingHelp() override { SetHelp(nullptr); }
    void ShowContext(int context) override { Contexts.append(context); }
    QList<int> Contexts;
};

// General: 11 CAROL "Cats", 12 ALICE to the user "RE: Hello", 13 BERT "Apes".
// Other: 21 DAVE to the user "Birds", 22 EVE "Dogs". The personal conference holds 12 and 21.
PacketFixture TwoConferences(int extraGeneral = 0) {
    // The order of the AddMessage calls is the order in the index, and by number too, so in a
    // fresh list row 0 of General is message 11 and row 2 is message 13. The tests count on these
    // rows.
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(kGeneral, "General").AddConference(kOther, "Other");
    f.AddMessage({.Conference = kGeneral,
                  .Number = 11,
                  .To = "ALL",
                  .From = "CAROL",
                  .Subject = "Cats",
                  .Text = "First"});
    f.AddMessage({.Conference = kGeneral,
                  .Number = 12,
                  .To = "TEST USER",
                  .From = "ALICE SMITH",
                  .Subject = "RE: Hello",
                  .Text = "Second"});
    f.AddMessage({.Conference = kGeneral,
                  .Number = 13,
                  .To = "BOB",
                  .From = "BERT",
                  .Subject = "Apes",
                  .Text = "Third"});
    f.AddMessage({.Conference = kOther,
                  .Number = 21,
                  .To = "TEST USER",
                  .From = "DAVE",
                  .Subject = "Birds",
                  .Text = "Fourth"});
    f.AddMessage(
        {.Conference = kOther, .Number = 22, .To = "ALL", .From = "EVE", .Subject = "Dogs", .Text = "Fifth"});
    // The extra messages go behind the three of General, numbered from 100. Each has its own
    // subject, so a search for one of them can match a single line: More 399 is on row 3 + 399 =
    // 402.
    for (int i = 0; i < extraGeneral; ++i)
        f.AddMessage({.Conference = kGeneral,
                      .Number = 100 + i,
                      .To = "ALL",
                      .From = "ZED",
                      .Subject = "More " + QByteArray::number(i),
                      .Text = "More"});
    return f;
}

// A packet opened by a real session, a fake frame, readers and their lists on it.
class ListEnv : public WindowEnv {
public:
    // Window places and text conversion are switched off so that settings do not affect the
    // checks. Following is switched on, which makes each move in the list show in the reader;
    // tests of the other behaviour switch it off themselves.
    ListEnv() {
        Cfg().UseWindowPos = false;
        Cfg().AllMaximized = false;
        Cfg().DoTextConversions = false;
        Cfg().MsgWindowFollowsQML = true;
    }
    ~ListEnv() {
        // The windows go before the packet they read.
        Frame.reset();
    }

    Config &Cfg() { return Env.App.Cfg; }
    bool Open(PacketFixture &fixture) { return OpenPacket(fixture, QStringLiteral("LIST.QWK")); }
    PacketState &Packet() { return Env.Session->State(); }
    int IndexOf(quint16 number) { return Packet().Table.IndexOf(number); }

    // Positions count from 1 while rows of the list count from 0, so position 2 is row 1. The
    // frame takes the new reader as a child first, and SetUp works on what AddChild returns.
    TReadWindow *Reader(int confIndex, qint32 position = 1) {
        auto *reader = new TReadWindow(*Frame, Packet(), confIndex, position);
        reader->SetUp(Frame->AddChild(reader));
        return reader;
    }
    // The reader's Message Index command and the list it links.
    TMsgListWindow *ListOf(TReadWindow *reader) {
        // Null means the reader did not take the command; callers check the result with QVERIFY
        // before they use it.
        if (!reader->HandleCommand(cm_MessageIndex))
            return nullptr;
        // Pending events are delivered before the link is read, so a test starts with a settled
        // list and a counter installed later does not see messages from its creation.
        DeliverPendingEvents();
        return reader->LinkedList();
    }
    // Counts by class name, so a second list made by mistake shows up although no reader links it.
    int ListCount() const {
        int count = 0;
        for (TMdiChild *child : Frame->Children())
            count += child->ClassName() == QStringLiteral("MsgList");
        return count;
    }
    QList<FakeFrameServices::Message> MessagesNumbered(int number) const {
        QList<FakeFrameServices::Message> found;
        for (const FakeFrameServices::Message &m : Frame->Messages)
            if (m.Number == number)
                found.append(m);
        return found;
    }
    // Gives -1 where the table has no tagged conference, which cannot be confused with one that is
    // empty.
    qint32 TaggedCount() {
        const ConfEntry *tagged = Packet().Table.Find(Packet().TaggedIndex);
        return tagged ? tagged->Count : -1;
    }
};

// Counts the private messages a window is given, by number.
class MessageCounter : public QObject {
public:
    // Watches from outside as an event filter, so the window itself needs no change. It sees only
    // what arrives after it was installed; tests make it once the windows are set up.
    explicit MessageCounter(QObject *watched) { watched->installEventFilter(this); }
    int Of(int number) const { return int(Numbers.count(number)); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == PrivateMessage::EventType()) {
            Numbers.append(static_cast<PrivateMessage *>(event)->number);
            Params.append(static_cast<PrivateMessage *>(event)->wParam);
        }
        // False lets the event go on to the window; the counter must not swallow what it counts.
        return false;
    }
    // Both lists grow together, so Params holds at each place the wParam of the message whose
    // number stands at the same place in Numbers.
    QList<int> Numbers;
    QList<qintptr> Params;
};

// Activating, closing and placing are done on the MDI frame around a window and not on the window
// itself. The result is null where the parent is no such frame.
QMdiSubWindow *Sub(QWidget *w) {
    return qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

// The events go to the viewport, since that is where an item view takes its mouse input and what
// visualRect measures in. The row has to be scrolled into view, or its centre lies outside.
void ClickRow(TMsgListWindow *list, int row, bool twice = false) {
    TOwnerDrawList *lines = list->Lines();
    const QPoint at = lines->visualRect(lines->Model()->index(row)).center();
    if (twice)
        QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, at);
    DeliverPendingEvents();
}

// Delivers what is queued, the windows that closed deleted with it.
void Settle() {
    DeliverPendingEvents();
    // Qt puts off deleteLater until control returns to an event loop, which does not happen inside
    // a test. Sending these events by hand makes QPointers to closed windows null before they are
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString Subject(TReadWindow *reader) {
    return reader->Static(TReadWindow::kSubjectId)->text();
}

// A real frame on the two-conference packet, its readers made by the reader factory.
class FrameEnv {
public:
    // Builds the whole chain a user would go through: a home directory with settings, a packet
    // zipped from the fixture's files, a frame, and the open command. Any step that fails returns
    // false, and the test stops there.
    bool Open() {
        const QByteArray home = Home.path().toUtf8();
        if (!PrepareFrameHome(Home.path(), "1.42", true,
                              "ShowBBSWelcome=No\r\nConfirmationMessages=No\r\nMsgWindowFollowsQML=Yes\r\n"
                              "QwkPath=" +
                                  home + "\r\nRepPath=" + home + "\r\nWorkDir=" + home + "\r\n"))
            return false;
        // Set before the state and the frame are made, so that what they look up through the
        // variable is found in the test's own directory.
        qputenv("RAVLEN_HOME", home);
        State = std::make_unique<AppState>();
        PacketFixture f = TwoConferences();
        const QString dir = Home.filePath(QStringLiteral("made"));
        if (!f.Write(dir))
            return false;
        // entryList gives bare file names, so the directory is put in front of each before they
        // are packed.
        QStringList files;
        for (const QString &file : QDir(dir).entryList(QDir::Files))
            files << dir + QLatin1Char('/') + file;
        const QString packet = Home.filePath(QStringLiteral("FIXTURE.QWK"));
        if (!ZipFiles(packet, files))
            return false;
        Frame = std::make_unique<TMainFrame>(*State, QStringList{});
        // Factory and chooser have to be in place before the open command below. The chooser
        // answers with the zipped packet instead of a dialog, and it keeps its own copy of the
        // path because it outlives this call.
        Frame->CreateReader = CreateReadWindow;
        Frame->PacketChooser = [packet](const QString &) { return packet; };
        Frame->show();
        Frame->RunCommand(cm_OpenPacket);
        DeliverPendingEvents();
        return Frame->PacketIsOpen();
    }
    // Picks out the child windows of one type and keeps the frame's order. A test below takes the
    // last reader in the result as the one opened most recently.
    template <typename T> QList<T *> Windows() const {
        QList<T *> found;
        for (TMdiChild *child : Frame->Children())
            if (auto *w = qobject_cast<T *>(child))
                found.append(w);
        return found;
    }
    PacketState &Packet() { return Frame->Session()->State(); }
    // The frame holds a reference to the state and has to go first. Destroying the members would
    // keep that order too, but only after this body, when RAVLEN_HOME is already gone.
    ~FrameEnv() {
        Frame.reset();
        State.reset();
        qunsetenv("RAVLEN_HOME");
    }

    QTemporaryDir Home;
    ScriptedPrompter Prompter;
    std::unique_ptr<AppState> State;
    std::unique_ptr<TMainFrame> Frame;
};

} // namespace

class TestMsgListWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void lineColumns_data();
    void lineColumns();
    void titlesAlignWithTheColumns();
    void taggedIndexHoldsAtMost500Blocks();
    void creationSelectsThePositionAndLinks_data();
    void creationSelectsThePositionAndLinks();
    void messageIndexFocusesTheLinkedList();
    void linesAreMadeOnlyWhenDrawn();
    void unreadableHeaderGivesABlankLine();
    void conferenceChangeRefillsWithTheSecondCaption();
    void userMovesShowInTheReaderOnceEach();
    void readerMovesSelectTheLineWithoutEcho();
    void withoutFollowingOnlyADoubleClickMoves();
    void moveCommands_data();
    void moveCommands();
    void readerFocusSelectsItsMessageAndMarksIt();
    void staleMessagesAreIgnored();
    void resortKeepsTheMessageShownAndSelected();
    void subjectFirstPutsTheMarkerAt34();
    void repliesCarryNoMarkerAndMarkNothing();
    void readSelectedOpensTheTaggedConference();
    void readSelectedFaults_data();
    void readSelectedFaults();
    void menusFollowTheSelectionAndSearch();
    void activationInstallsTheListContext();
    void readSelectedLiveOnlyInTheListContext();
    void inTheRealFrame();
    void closing_data();
    void closing();
    void windowPositionAndSizing();
    void sampleWithReaderAndListScreenshot();
};

// QtTest calls this once before the other tests, so the resources are there by the time the first
// window is made.
void TestMsgListWindow::initTestCase() {
    InitResources();
    InitToolbarResources();
}

void TestMsgListWindow::lineColumns_data() {
    QTest::addColumn<bool>("subjectFirst");
    QTest::addColumn<bool>("replies");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shownFrom");
    QTest::addColumn<QString>("shownTo");
    QTest::addColumn<QString>("shownSubject");
    // Names are stored in capitals or small letters and shown with a capital at the start of each
    // word. The apostrophe does not start a word: bob o'neil becomes Bob O'neil.
    QTest::newRow("number first, read, RE: dropped")
        << false << false << true << QByteArray("ALICE SMITH") << QByteArray("bob o'neil")
        << QByteArray("RE: Hello") << QStringLiteral("     12") << QStringLiteral("Alice Smith")
        << QStringLiteral("Bob O'neil") << QStringLiteral("Hello");
    // Only one Re: is dropped, and the rest keeps its case: re: Lunch. Blanks around the author go
    // as well, so that the name starts at the edge of its column.
    QTest::newRow("subject first, only the first Re: goes")
        << true << false << false << QByteArray("  CAROL  ") << QByteArray("ALL")
        << QByteArray("Re: re: Lunch") << QStringLiteral("     12") << QStringLiteral("Carol")
        << QStringLiteral("All") << QStringLiteral("re: Lunch");
    QTest::newRow("RE: inside the subject stays")
        << false << false << false << QByteArray("EVE") << QByteArray("ALL") << QByteArray("Fwd RE: x")
        << QStringLiteral("     12") << QStringLiteral("Eve") << QStringLiteral("All")
        << QStringLiteral("Fwd RE: x");
    // A reply's own number is its logical number, 4 in this header; the Number field, 12, must not
    // be shown.
    QTest::newRow("a reply shows its own number and no marker")
        << false << true << false << QByteArray("TEST USER") << QByteArray("SYSOP") << QByteArray("Lunch")
        << QStringLiteral("      4") << QStringLiteral("Test User") << QStringLiteral("Sysop")
        << QStringLiteral("Lunch");
}

void TestMsgListWindow::lineColumns() {
    QFETCH(bool, subjectFirst);
    QFETCH(bool, replies);
    QFETCH(bool, read);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, subject);
    QFETCH(QString, number);
    QFETCH(QString, shownFrom);
    QFETCH(QString, shownTo);
    QFETCH(QString, shownSubject);
    QwkHeader header;
    header.Number = "12";
    header.LogicalNumber = 4;
    header.From = from;
    header.To = to;
    header.Subject = subject;
    const QString line = MsgListLine(header, replies, read, subjectFirst);
    const QString marker = read ? QStringLiteral("*") : QStringLiteral(" ");
    // Subject first: the subject takes columns 0 to 24, the number 26 to 32, the marker 33, the
    // author 34 to 58 and the addressee 60 to 84. A blank stands at 25, which keeps a full-width
    // subject off the number.
    if (subjectFirst) {
        QCOMPARE(line.left(25), shownSubject.leftJustified(25));
        QCOMPARE(line.mid(25, 1), QStringLiteral(" "));
        QCOMPARE(line.mid(26, 7), number);
        QCOMPARE(line.mid(33, 1), marker);
        QCOMPARE(line.mid(34, 25), shownFrom.leftJustified(25));
        QCOMPARE(line.mid(60), shownTo.leftJustified(25));
    } else {
        // Number first: the number takes columns 0 to 6, the marker 7, the author 8 to 32, the
        // addressee 34 to 58 and the subject from 60 on. As the last column the subject is not
        // padded, so a line ends where its subject does.
        QCOMPARE(line.left(7), number);
        QCOMPARE(line.mid(7, 1), marker);
        QCOMPARE(line.mid(8, 25), shownFrom.leftJustified(25));
        QCOMPARE(line.mid(33, 1), QStringLiteral(" "));
        QCOMPARE(line.mid(34, 25), shownTo.leftJustified(25));
        QCOMPARE(line.mid(59, 1), QStringLiteral(" "));
        QCOMPARE(line.mid(60), shownSubject);
    }
}

// The headings have to start in the same columns as the texts in lineColumns, in either layout. If
// a column moves, line and heading have to change together.
void TestMsgListWindow::titlesAlignWithTheColumns() {
    const QString numberFirst = MsgListTitles(false);
    QCOMPARE(numberFirst.indexOf(QStringLiteral("MSG #")), 0);
    QCOMPARE(numberFirst.indexOf(QStringLiteral("FROM")), 8);
    // The blank after TO makes sure that the heading itself is found and not two letters within
    // another word.
    QCOMPARE(numberFirst.indexOf(QStringLiteral("TO ")), 34);
    QCOMPARE(numberFirst.indexOf(QStringLiteral("SUBJECT")), 60);
    // The last column starts at 60 and is 25 wide, which gives 85.
    QCOMPARE(numberFirst.size(), 85);
    const QString subjectFirst = MsgListTitles(true);
    QCOMPARE(subjectFirst.indexOf(QStringLiteral("SUBJECT")), 0);
    QCOMPARE(subjectFirst.indexOf(QStringLiteral("MSG #")), 26);
    QCOMPARE(subjectFirst.indexOf(QStringLiteral("FROM")), 34);
    QCOMPARE(subjectFirst.indexOf(QStringLiteral("TO ")), 60);
}

void TestMsgListWindow::taggedIndexHoldsAtMost500Blocks() {
    QTemporaryDir dir;
    QList<qint32> blocks;
    // One block more than fits. The surplus is dropped without an error: the result is still Ok,
    // and Written tells how many were kept.
    for (int i = 0; i < 501; ++i)
        blocks.append(1 + 3 * i);
    const TaggedIndexResult result = WriteTaggedIndex(dir.path(), blocks);
    QVERIFY(result.Ok);
    QCOMPARE(result.Written, 500);
    QFile file(dir.filePath(QStringLiteral("65003.NDX")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const NdxFile ndx = ReadNdx(file.readAll());
    QCOMPARE(ndx.records.size(), 500);
    QCOMPARE(ndx.trailingBytes, 0);
    for (int i = 0; i < 500; ++i) {
        // The list counts blocks from 0 and the index from 1, so each record holds the block plus
        // one. The records keep the order in which the blocks were given.
        QCOMPARE(ndx.records.at(i).Block, blocks.at(i) + 1);
        QCOMPARE(int(ndx.records.at(i).Spare), 0);
    }
    // Nothing is left beside it from the writing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("65003.NDX")});
}

void TestMsgListWindow::creationSelectsThePositionAndLinks_data() {
    QTest::addColumn<quint16>("conference");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::newRow("a conference") << kGeneral << 2 << QStringLiteral("Quick Message List - (1) General");
    // The empty caption tells the test to put the expected text together from the conference's
    // name in the table.
    QTest::newRow("the personal conference") << kPersonalConference << 1 << QString();
}

void TestMsgListWindow::creationSelectsThePositionAndLinks() {
    QFETCH(quint16, conference);
    QFETCH(int, position);
    QFETCH(QString, caption);
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(conference), position);
    QCOMPARE(reader->Position(), position);
    // A pseudo-conference shows its name alone.
    if (caption.isEmpty())
        caption = QStringLiteral("Quick Message List - ") +
                  QString::fromLatin1(e.Packet().Table.Find(e.IndexOf(conference))->Name);
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QCOMPARE(list->ClassName(), QStringLiteral("MsgList"));
    QCOMPARE(list->windowTitle(), caption);
    QCOMPARE(list->LinkedReader(), reader);
    // Reader and list share one MessageList object and do not hold copies; a position in one
    // therefore always means the same row in the other.
    QCOMPARE(list->SharedList().get(), reader->List().get());
    QCOMPARE(list->ConfIndex(), reader->ConfIndex());
    QCOMPARE(list->Lines()->property("id").toInt(), 102);
    QCOMPARE(list->Titles()->property("id").toInt(), 103);
    QCOMPARE(list->Titles()->text(), MsgListTitles(false));
    // The row for the reader's position is selected as soon as the list opens, without a click or
    // a message from the test.
    QCOMPARE(list->SelectedRows(), QList<int>{position - 1});
    QCOMPARE(list->Lines()->SelectedRow(), position - 1);
    QCOMPARE(list->Lines()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The list is in the reader's order, one line per message.
    QCOMPARE(list->Lines()->Model()->Count(), int(reader->List()->Count()));
    // Each row carries the Block of its message as data. Blocks are what the two windows send each
    // other, so they still name the right message after a sort has changed the rows.
    for (int row = 0; row < reader->List()->Count(); ++row)
        QCOMPARE(list->Lines()->Model()->DataAt(row), reader->List()->At(row).Block);
    RecordingHelp help;
    QVERIFY(list->HandleCommand(cm_ContextHelp));
    QCOMPARE(help.Contexts, QList<int>{1079});
}

void TestMsgListWindow::messageIndexFocusesTheLinkedList() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    // The reader is brought to the front first; otherwise the list would be active already, and
    // the command would have nothing to show.
    e.Frame->Mdi->setActiveSubWindow(Sub(reader));
    QCOMPARE(e.Frame->ActiveChild(), reader);
    QVERIFY(reader->HandleCommand(cm_MessageIndex));
    DeliverPendingEvents();
    // Asking for the index again moves to the list that is linked and does not make a second one.
    QCOMPARE(e.ListCount(), 1);
    QCOMPARE(reader->LinkedList(), list);
    QCOMPARE(e.Frame->ActiveChild(), list);
}

void TestMsgListWindow::linesAreMadeOnlyWhenDrawn() {
    ListEnv e;
    PacketFixture f = TwoConferences(400);
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    QCOMPARE(reader->List()->Count(), 403);
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    list->Lines()->viewport()->repaint();
    // Painting has made some lines, but far fewer than the 403 messages. The line text needs a
    // header read from the packet, so making every line on opening would be slow for a large
    // conference.
    QVERIFY(list->LinesMade() > 0);
    QVERIFY2(list->LinesMade() < 100, qPrintable(QString::number(list->LinesMade())));
    // A search makes every line it passes.
    list->Lines()->Model()->SetSearchText(QStringLiteral("more 399"));
    QVERIFY(list->HandleCommand(cm_FindNextInList));
    // The hit is the last row, so every line before it had to be made for the search; small
    // letters in the search text still match the capital in the subject.
    QCOMPARE(list->Lines()->SelectedRow(), 402);
    QCOMPARE(reader->Position(), 403);
}

void TestMsgListWindow::unreadableHeaderGivesABlankLine() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kOther));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QVERIFY(list->LineText(1).contains(QStringLiteral("Eve")));
    // The last message's header goes from MESSAGES.DAT under the open list.
    const qint32 lastBlock = reader->List()->At(1).Block;
    QFile messages(e.Packet().Messages->fileName());
    // Blocks count from 0, so cutting the file to lastBlock * 128 bytes ends it right before that
    // header. A second QFile does this, while the packet keeps its own open.
    QVERIFY(messages.resize(qint64(lastBlock) * 128));
    // The same row gave Eve a moment ago. The header is read again for each call, and where that
    // fails the line is empty rather than the old text.
    QCOMPARE(list->LineText(1), QString());
    QVERIFY(list->LineText(0).contains(QStringLiteral("Dave")));
}

void TestMsgListWindow::conferenceChangeRefillsWithTheSecondCaption() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    // What the reader sends when it moved to the next conference: its new index and its new list.
    TReadWindow *other = e.Reader(e.IndexOf(kOther));
    std::shared_ptr<MessageList> otherList = other->List();
    // The last argument is the address of a local shared_ptr, so the message has to be sent and
    // handled before the call returns. Posted, it could be read after the pointer is gone.
    SendPrivateMessage(list, pm_ChangeConference, e.IndexOf(kOther), reinterpret_cast<qintptr>(&otherList));
    // This caption has two blanks before the conference number, where the one set on creation has
    // one; the texts are compared exactly, so the difference has to stay.
    QCOMPARE(list->windowTitle(), QStringLiteral("Quick Message List -  (2) Other"));
    QCOMPARE(list->ConfIndex(), e.IndexOf(kOther));
    QCOMPARE(list->SharedList().get(), otherList.get());
    QCOMPARE(list->Lines()->Model()->Count(), 2);
    QVERIFY(list->LineText(0).contains(QStringLiteral("Dave")));
    // The list keeps its own hold on the list it was handed.
    const MessageList *held = otherList.get();
    otherList.reset();
    QCOMPARE(list->SharedList().get(), held);
    const int personal = e.IndexOf(kPersonalConference);
    // An empty list is enough here, since only the caption of a pseudo-conference is checked: its
    // name without a number.
    std::shared_ptr<MessageList> personalList = std::make_shared<MessageList>();
    SendPrivateMessage(list, pm_ChangeConference, personal, reinterpret_cast<qintptr>(&personalList));
    QCOMPARE(list->windowTitle(), QStringLiteral("Quick Message List - ") +
                                      QString::fromLatin1(e.Packet().Table.Find(personal)->Name));
}

void TestMsgListWindow::userMovesShowInTheReaderOnceEach() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    // Each step below raises this by one before comparing, so a move that displayed the message
    // twice, or not at all, fails at the step that did it.
    int displays = reader->Displays();
    const MessageCounter toReader(reader);

    ClickRow(list, 2);
    QCOMPARE(reader->Position(), 3);
    QCOMPARE(Subject(reader), QStringLiteral("Subj: Apes"));
    QCOMPARE(reader->Displays(), ++displays);

    // The arrow key goes to the list control itself, not through a command, and still has to reach
    // the reader as a single move.
    QTest::keyClick(list->Lines(), Qt::Key_Up);
    DeliverPendingEvents();
    QCOMPARE(reader->Position(), 2);
    QCOMPARE(reader->Displays(), ++displays);

    QVERIFY(list->HandleCommand(cm_NextMessage));
    DeliverPendingEvents();
    QCOMPARE(reader->Position(), 3);
    QCOMPARE(list->SelectedRows(), QList<int>{2});
    QCOMPARE(reader->Displays(), ++displays);

    QVERIFY(list->HandleCommand(cm_PreviousMessage));
    DeliverPendingEvents();
    QCOMPARE(reader->Position(), 2);
    QCOMPARE(reader->Displays(), ++displays);

    list->Lines()->Model()->SetSearchText(QStringLiteral("carol"));
    // Going to the first line makes the following search start from a known place; it counts as a
    // move of its own and shows in the reader.
    list->Lines()->SelectRow(0);
    DeliverPendingEvents();
    QCOMPARE(reader->Displays(), ++displays);
    // From row 0 the next line with bert in it is row 2, so the reader goes from position 1 to 3.
    list->Lines()->Model()->SetSearchText(QStringLiteral("bert"));
    QVERIFY(list->HandleCommand(cm_FindNextInList));
    DeliverPendingEvents();
    QCOMPARE(reader->Position(), 3);
    QCOMPARE(reader->Displays(), ++displays);

    // One message per move, and none came back from the reader's displays.
    QCOMPARE(toReader.Of(pm_ShowBlock), 6);
    // The reader was shown these without marking them: the list drives it.
    QVERIFY(!e.Frame->Marks().IsRead(kGeneral, 13));
}

void TestMsgListWindow::readerMovesSelectTheLineWithoutEcho() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    int displays = reader->Displays();
    const MessageCounter toReader(reader);
    // Both directions are counted at once, because an echo would show as a message to the reader
    // while the list is following it.
    const MessageCounter toList(list);
    QVERIFY(reader->HandleCommand(cm_LastMessage));
    QCOMPARE(reader->Displays(), ++displays);
    DeliverPendingEvents();
    QCOMPARE(list->SelectedRows(), QList<int>{2});
    // Still the same count after the list has selected its line: following the reader must not be
    // taken for a move by the user, or the two windows would keep answering each other.
    QCOMPARE(reader->Displays(), displays);
    // The reader marked it, and the line says so.
    QVERIFY(e.Frame->Marks().IsRead(kGeneral, 13));
    QCOMPARE(list->LineText(2).mid(7, 1), QStringLiteral("*"));
    QVERIFY(reader->HandleCommand(cm_FirstMessage));
    DeliverPendingEvents();
    QCOMPARE(list->SelectedRows(), QList<int>{0});
    QCOMPARE(reader->Displays(), ++displays);
    // One message for each of the two moves, and none the other way.
    QCOMPARE(toList.Of(pm_ShowBlock), 2);
    QCOMPARE(toReader.Of(pm_ShowBlock), 0);
}

void TestMsgListWindow::withoutFollowingOnlyADoubleClickMoves() {
    ListEnv e;
    e.Cfg().MsgWindowFollowsQML = false;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    const int displays = reader->Displays();
    // The click and the command both move the selection in the list, and the reader stays at
    // position 1 without a new display.
    ClickRow(list, 2);
    QVERIFY(list->HandleCommand(cm_PreviousMessage));
    DeliverPendingEvents();
    QCOMPARE(reader->Position(), 1);
    QCOMPARE(reader->Displays(), displays);

    // A double click opens the message even with following off. It also marks it as read, which a
    // followed single click does not do.
    ClickRow(list, 2, true);
    QCOMPARE(reader->Position(), 3);
    // A double click contains a single one, but the reader displays the message only once.
    QCOMPARE(reader->Displays(), displays + 1);
    QVERIFY(e.Frame->Marks().IsRead(kGeneral, 13));
    QCOMPARE(list->LineText(2).mid(7, 1), QStringLiteral("*"));
    QCOMPARE(reader->Static(TReadWindow::kReadId)->text(), QStringLiteral("Read: Yes"));
    // Open (690) is the double click on the selected line.
    QVERIFY(list->HandleCommand(cm_PreviousMessage));
    QVERIFY(list->HandleCommand(cm_OpenListMessage));
    DeliverPendingEvents();
    QCOMPARE(reader->Position(), 2);
    QCOMPARE(reader->Displays(), displays + 2);
}

void TestMsgListWindow::moveCommands_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("wantRow");    // -2: the first line in view after the page
    QTest::addColumn<int>("conference"); // 881's wParam to the reader, -1 for none
    // Three messages and 40 extra ones make 43 lines, so the last row is 42.
    const int last = 42;
    QTest::newRow("next") << int(cm_NextMessage) << 0 << 1 << -1;
    QTest::newRow("previous") << int(cm_PreviousMessage) << 2 << 1 << -1;
    // Leaving the conference, the list follows the reader to the first line of the next one.
    QTest::newRow("next on the last line") << int(cm_NextMessage) << last << 0 << 1;
    // Row 0 is wanted in either case, but the conference column tells the two apart: the list does
    // not just stay on its first line, it asks the reader for the previous conference.
    QTest::newRow("previous on the first line") << int(cm_PreviousMessage) << 0 << 0 << 0;
    QTest::newRow("next conference") << int(cm_NextConference) << 1 << 0 << 1;
    QTest::newRow("previous conference") << int(cm_PreviousConference) << 1 << 0 << 0;
    QTest::newRow("page down") << int(cm_ListDown) << 0 << -2 << -1;
    // Nothing is left to scroll, so the row stays where it is. The line is still shown in the
    // reader once, as for any other move within the list.
    QTest::newRow("page down on the last page") << int(cm_ListDown) << last << last << -1;
}

void TestMsgListWindow::moveCommands() {
    QFETCH(int, command);
    QFETCH(int, startRow);
    QFETCH(int, wantRow);
    QFETCH(int, conference);
    ListEnv e;
    PacketFixture f = TwoConferences(40);
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), startRow + 1);
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QCOMPARE(list->SelectedRows(), QList<int>{startRow});
    // Made after the list has settled, so that only messages caused by the command are counted.
    const MessageCounter toReader(reader);
    QVERIFY(list->HandleCommand(command));
    DeliverPendingEvents();
    const int row = list->Lines()->SelectedRow();
    if (wantRow == -2) {
        QVERIFY(row > startRow);
        // How many lines a page has depends on the window, so no fixed row can be expected. The
        // selected row has to be the one at the top of the view, just inside its corner.
        QCOMPARE(row, list->Lines()->indexAt(QPoint(1, 1)).row());
    } else {
        QCOMPARE(row, wantRow);
    }
    QCOMPARE(list->SelectedRows(), QList<int>{row});
    QCOMPARE(reader->Position(), row + 1);
    // Leaving the conference takes one message to the reader, and a move within it none.
    QCOMPARE(toReader.Of(pm_ChangeConference), conference < 0 ? 0 : 1);
    if (conference >= 0) {
        QCOMPARE(toReader.Params.last(), qintptr(conference));
        // Which conference comes next is the reader's decision; the list only has to end up in the
        // same one.
        QVERIFY(reader->ConfIndex() != e.IndexOf(kGeneral));
        QCOMPARE(list->ConfIndex(), reader->ConfIndex());
    }
    // A move within the list shows its line once, even when it stays where it was.
    QCOMPARE(toReader.Of(pm_ShowBlock), conference >= 0 ? 0 : 1);
}

void TestMsgListWindow::readerFocusSelectsItsMessageAndMarksIt() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list));
    // Following shows the message without marking it, which leaves message 13 unread for the focus
    // below.
    ClickRow(list, 2); // shown, not marked
    QCOMPARE(reader->Position(), 3);
    QVERIFY(!e.Frame->Marks().IsRead(kGeneral, 13));
    // With following off the next click moves the list alone, so the two windows now stand on
    // different messages: the list on row 0, the reader at position 3.
    e.Cfg().MsgWindowFollowsQML = false;
    ClickRow(list, 0);
    QCOMPARE(reader->Position(), 3);
    // The event is sent straight to the text view, so the test does not depend on the window
    // system giving it the focus.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(reader->ColourView(), &focus);
    DeliverPendingEvents();
    // On getting the focus the reader calls the list back to its own message and marks that one;
    // it does not go to the line picked in the list.
    QCOMPARE(list->SelectedRows(), QList<int>{2});
    QVERIFY(e.Frame->Marks().IsRead(kGeneral, 13));
    QCOMPARE(list->LineText(2).mid(7, 1), QStringLiteral("*"));
    QCOMPARE(reader->Position(), 3);
}

void TestMsgListWindow::staleMessagesAreIgnored() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 2);
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    const int displays = reader->Displays();
    // A Block the list does not hold, and the message already shown.
    SendPrivateMessage(reader, pm_ShowBlock, 1, 99999);
    // Asking for the message already on show must not display it again; otherwise an answer to the
    // reader's own move would cost a second display.
    SendPrivateMessage(reader, pm_ShowBlock, 0, reader->CurBlock());
    SendPrivateMessage(list, pm_ShowBlock, 0, 99999);
    QCOMPARE(reader->Position(), 2);
    QCOMPARE(reader->Displays(), displays);
    QCOMPARE(list->SelectedRows(), QList<int>{1});

    // Once the reader is gone (the packet closing leaves the list open), what it left behind changes
    // nothing.
    const int general = e.IndexOf(kGeneral);
    std::shared_ptr<MessageList> empty = std::make_shared<MessageList>();
    // With nothing selected, any reaction to the messages below would show as a new selection.
    list->Lines()->clearSelection();
    // Queued while the reader still exists and delivered after it has closed, which is the order a
    // message left behind comes in.
    PostPrivateMessage(list, pm_RefreshReadMark, 0, reader->List()->At(0).Block);
    // While the application is closing a packet, a reader leaves its list open; without the flag
    // the list would close along with it and there would be nothing left to check.
    e.Env.App.Run.Closing = true;
    Sub(reader)->close();
    DeliverPendingEvents();
    e.Env.App.Run.Closing = false;
    QVERIFY(list->LinkedReader() == nullptr);
    QVERIFY(list->SelectedRows().isEmpty());
    // The empty list would bring the count down to 0 and the index to the other conference.
    // Neither may change, since the list takes such messages only while it has a reader.
    SendPrivateMessage(list, pm_ChangeConference, e.IndexOf(kOther), reinterpret_cast<qintptr>(&empty));
    // This Block is in the list, unlike the one tried above, so the message is ignored for want of
    // a reader and not because the search failed.
    SendPrivateMessage(list, pm_ShowBlock, 0, list->Lines()->Model()->DataAt(2));
    QCOMPARE(list->ConfIndex(), general);
    QCOMPARE(list->Lines()->Model()->Count(), 3);
    QVERIFY(list->SelectedRows().isEmpty());
}

void TestMsgListWindow::resortKeepsTheMessageShownAndSelected() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 2); // 12 from ALICE
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    // Rows and positions change with the order, so the message is followed by its Block.
    const qint32 block = reader->CurBlock();
    int displays = reader->Displays();
    QVERIFY(list->HandleCommand(cm_SortByThread)); // Apes, Cats, Hello
    // The sort displays the message once, and the second check shows that the list's new selection
    // adds no other display.
    QCOMPARE(reader->Displays(), ++displays);
    DeliverPendingEvents();
    QCOMPARE(reader->Displays(), displays);
    // Sorting makes a new MessageList, and both windows have to hold it. If one kept the old list,
    // the same row would mean different messages.
    QCOMPARE(list->SharedList().get(), reader->List().get());
    QCOMPARE(reader->List()->SortMode(), int(kSortByThread));
    QCOMPARE(reader->CurBlock(), block);
    // By thread the subjects are Apes, Cats and Hello, as the RE: does not count. Message 12 thus
    // goes from position 2 to 3.
    QCOMPARE(reader->Position(), 3);
    QCOMPARE(list->SelectedRows(), QList<int>{2});
    QVERIFY(list->LineText(0).contains(QStringLiteral("Apes")));
    QVERIFY(list->LineText(2).contains(QStringLiteral("Hello")));

    QVERIFY(list->HandleCommand(cm_UpdateMenuChecks));
    QVERIFY(e.Frame->Action(cm_SortByThread)->isChecked());
    QVERIFY(!e.Frame->Action(cm_SortByNumber)->isChecked());
    // Sorted from the reader, the list follows the same way.
    QVERIFY(reader->HandleCommand(cm_SortByFrom)); // Alice, Bert, Carol
    DeliverPendingEvents();
    QCOMPARE(list->SharedList().get(), reader->List().get());
    // By author Alice leads, so the same message is now on row 0.
    QCOMPARE(list->SelectedRows(), QList<int>{0});
    QCOMPARE(reader->CurBlock(), block);
}

void TestMsgListWindow::subjectFirstPutsTheMarkerAt34() {
    ListEnv e;
    // Set before the list is made, since the titles are checked right after it opens.
    e.Cfg().DisplaySubjectFirstOnQML = true;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral), 2); // displayed, so read
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QCOMPARE(list->Titles()->text(), MsgListTitles(true));
    const QString read = list->LineText(1);
    // Row 1 is message 12, whose RE: is dropped. The subject fills 25 columns, and the blank
    // behind it makes 26.
    QCOMPARE(read.left(26), QStringLiteral("Hello").leftJustified(26));
    QCOMPARE(read.mid(33, 1), QStringLiteral("*"));
    // Column 7 holds the marker in the other layout; here it lies within the subject and has to be
    // blank, so the marker is not drawn twice.
    QCOMPARE(read.mid(7, 1), QStringLiteral(" "));
    QCOMPARE(list->LineText(2).mid(33, 1), QStringLiteral(" "));
}

void TestMsgListWindow::repliesCarryNoMarkerAndMarkNothing() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    e.Env.StoreReply(kGeneral, "A reply");
    e.Env.StoreReply(kGeneral, "Another");
    QCOMPARE(RebuildOpenReplyIndex(e.Env.App, e.Packet()), 2);
    // Real messages whose keys a reply's header could be taken for are read.
    ReadMarks &marks = e.Frame->Marks();
    // Fourteen marks cover the numbers 0 to 13 in the conference the replies are meant for. A
    // reply looked up like a message would find its key here and carry a star.
    for (qint32 n = 0; n <= 13; ++n)
        marks.MarkRead(kGeneral, n);
    // Taken before the reader opens on the replies, so that showing one counts as well as the
    // double click further down.
    const qsizetype before = marks.Count();
    TReadWindow *reader = e.Reader(e.Packet().RepliesIndex);
    QVERIFY(!reader->IsEmpty());
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QVERIFY(list->IsReplyConf());
    QCOMPARE(list->Lines()->Model()->Count(), 2);
    QStringList numbers;
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(list->LineText(row).mid(7, 1), QStringLiteral(" "));
        numbers << list->LineText(row).left(7);
    }
    // Which reply comes first depends on the sort, and only the numbers matter here, so they are
    // put in order before comparing.
    numbers.sort();
    QCOMPARE(numbers, (QStringList{QStringLiteral("      1"), QStringLiteral("      2")}));
    QVERIFY(QTest::qWaitForWindowExposed(list));
    ClickRow(list, 1, true);
    QCOMPARE(marks.Count(), before);
    // The replies' blocks are not MESSAGES.DAT's: they are never tagged.
    list->Lines()->selectAll();
    // The command is accepted but does nothing: no index is written and no reader is asked for. A
    // tagged index names blocks of MESSAGES.DAT, where a reply's block would point at some other
    // message.
    QVERIFY(list->HandleCommand(cm_ReadSelected));
    DeliverPendingEvents();
    QVERIFY(!QFile::exists(e.Env.WorkFile(QStringLiteral("65003.NDX"))));
    QVERIFY(e.MessagesNumbered(pm_OpenReader).isEmpty());
}

void TestMsgListWindow::readSelectedOpensTheTaggedConference() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    // The personal list holds messages from both conferences, so the tagged one has to work across
    // conferences too.
    TReadWindow *reader = e.Reader(e.IndexOf(kPersonalConference));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QCOMPARE(list->Lines()->Model()->Count(), 2);
    list->Lines()->selectAll();
    const QList<qint32> blocks = {reader->List()->At(0).Block, reader->List()->At(1).Block};
    // Dropping earlier messages leaves only those the command causes.
    e.Frame->Messages.clear();
    QVERIFY(list->HandleCommand(cm_ReadSelected));
    QCOMPARE(e.TaggedCount(), 2);
    QCOMPARE(e.MessagesNumbered(pm_RefreshConfList).size(), 1);
    // The conference list is told at once, while the new reader is asked for by a posted message.
    // The command in this window is thus over before another window opens.
    QVERIFY(!e.MessagesNumbered(pm_RefreshConfList).first().Posted);
    const QList<FakeFrameServices::Message> open = e.MessagesNumbered(pm_OpenReader);
    QCOMPARE(open.size(), 1);
    QVERIFY(open.first().Posted);
    // The first value is the place of the tagged conference in the table; the second, the
    // position, is 0 because no particular message is asked for.
    QCOMPARE(open.first().W, qintptr(e.Packet().TaggedIndex));
    QCOMPARE(open.first().L, qintptr(0));
    // The frame opens the reader the message asks for.
    auto *tagged = qobject_cast<TReadWindow *>(
        CreateReadWindow(*e.Frame, int(open.first().W), qint32(open.first().L), {}));
    QVERIFY(tagged);
    tagged->SetUp(e.Frame->AddChild(tagged));
    QCOMPARE(tagged->List()->Count(), 2);
    QList<qint32> taggedBlocks;
    for (int i = 0; i < 2; ++i)
        taggedBlocks.append(tagged->List()->At(i).Block);
    // Only the set of blocks matters. The expected ones are in rising order already, because
    // message 12 stands before 21 in both the file and the list.
    std::sort(taggedBlocks.begin(), taggedBlocks.end());
    QCOMPARE(taggedBlocks, blocks);
    QStringList conferences;
    // The first and the last message cover both entries. Each has to name the conference it came
    // from, not the tagged one.
    for (int id : {cm_FirstMessage, cm_LastMessage}) {
        QVERIFY(tagged->HandleCommand(id));
        conferences << tagged->Static(TReadWindow::kConfId)->text();
    }
    conferences.sort();
    QCOMPARE(conferences,
             (QStringList{QStringLiteral("Conf: (1) General"), QStringLiteral("Conf: (2) Other")}));
}

void TestMsgListWindow::readSelectedFaults_data() {
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("count");
    // A count of -1 means that nothing may change: the tagged count stays as it was, and no window
    // is told anything.
    QTest::newRow("no line selected") << 0 << QStringLiteral("none") << -1;
    QTest::newRow("the index cannot be written") << 0 << QStringLiteral("unwritable") << -1;
    // 510 extra messages make 513 lines, of which the first 500 are taken.
    QTest::newRow("over 500 lines") << 510 << QStringLiteral("many") << 500;
}

void TestMsgListWindow::readSelectedFaults() {
    QFETCH(int, extra);
    QFETCH(QString, fault);
    QFETCH(int, count);
    ListEnv e;
    PacketFixture f = TwoConferences(extra);
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    const qint32 countBefore = e.TaggedCount();
    const QString ndx = e.Env.WorkFile(QStringLiteral("65003.NDX"));
    if (fault == QStringLiteral("none"))
        list->Lines()->clearSelection();
    else
        list->Lines()->selectAll();
    // A directory under the name of the index keeps the file from being written, whatever rights
    // the test runs with.
    if (fault == QStringLiteral("unwritable"))
        QVERIFY(QDir().mkpath(ndx));
    e.Frame->Messages.clear();
    QVERIFY(list->HandleCommand(cm_ReadSelected));
    DeliverPendingEvents();
    if (count < 0) {
        QCOMPARE(e.TaggedCount(), countBefore);
        QVERIFY(e.MessagesNumbered(pm_OpenReader).isEmpty());
        QVERIFY(e.MessagesNumbered(pm_RefreshConfList).isEmpty());
        // In the unwritable case the path does exist, as a directory, so the check has to ask for
        // a file and not just for the name.
        QCOMPARE(QFileInfo(ndx).isFile(), false);
    } else {
        QCOMPARE(e.TaggedCount(), count);
        // An index record takes five bytes, so 500 of them make 2500.
        QCOMPARE(QFileInfo(ndx).size(), qint64(count) * 5);
        QFile file(ndx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const NdxFile records = ReadNdx(file.readAll());
        // The first lines in list order.
        for (int i = 0; i < count; ++i)
            QCOMPARE(records.records.at(i).Block, reader->List()->At(i).Block + 1);
        QCOMPARE(e.MessagesNumbered(pm_OpenReader).size(), 1);
    }
    // Only the failed write is reported to the user. With nothing selected, or with more lines
    // than fit, the command keeps silent.
    const auto &boxes = e.Env.Prompter.Boxes();
    if (fault == QStringLiteral("unwritable")) {
        QCOMPARE(int(boxes.size()), 1);
        QCOMPARE(boxes.front().caption, QStringLiteral("Error"));
        QCOMPARE(boxes.front().text, QStringLiteral("The tagged messages could not be written."));
    } else {
        QVERIFY(boxes.empty());
    }
}

void TestMsgListWindow::menusFollowTheSelectionAndSearch() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    auto ids = [list] {
        QList<int> out;
        for (const auto &item : list->ContextMenuItems())
            out.append(item.first);
        return out;
    };
    // Gives an empty text where the menu has no such item, so a missing item fails the comparison
    // instead of ending the test early.
    auto text = [list](int id) {
        for (const auto &item : list->ContextMenuItems())
            if (item.first == id)
                return item.second;
        return QString();
    };
    const QList<int> one = {509, 508, 0, 505, 660, 0, 105, 507, 702, 0, 5556, 5555, 5558, 5557, 0, 645};
    QCOMPARE(ids(), one);
    QCOMPARE(text(cm_PrintMessage), QStringLiteral("Print..."));
    QCOMPARE(text(cm_AddToFolder), QStringLiteral("Add to folder..."));
    list->Lines()->selectAll();
    // With more than one line selected a single item is added, 7456 behind 702; the others keep
    // their places, and some change their text.
    const QList<int> several = {509,  508, 0,    505,  660,  0,    105, 507, 702,
                                7456, 0,   5556, 5555, 5558, 5557, 0,   645};
    QCOMPARE(ids(), several);
    QCOMPARE(text(cm_PrintMessage), QStringLiteral("Print selected..."));
    QCOMPARE(text(cm_ExportMessage), QStringLiteral("Export selected..."));
    QCOMPARE(text(cm_AddToFolder), QStringLiteral("Add selected to a folder..."));
    QCOMPARE(text(cm_ReadSelected), QStringLiteral("Read selected messages"));

    // The sort item of the list's mode is checked; items follow the frame's enable state.
    e.Frame->EnableCommand(cm_SortByTo, false);
    // The caller owns the menu it gets, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(list->BuildContextMenu());
    for (QAction *action : menu->actions()) {
        const int id = action->property("id").toInt();
        if (id == cm_SortByNumber)
            QVERIFY(action->isChecked());
        if (id == cm_SortByThread)
            QVERIFY(!action->isChecked());
        if (id == cm_SortByTo)
            QVERIFY(!action->isEnabled());
        if (id == cm_ReadSelected) {
            QVERIFY(action->isEnabled());
            action->trigger();
        }
    }
    // Choosing the item runs the command through the frame, the way a key or a button would, and
    // just once.
    QCOMPARE(e.Frame->Commands.count(cm_ReadSelected), 1);

    // Find next is offered only once there is a text to find.
    QVERIFY(list->HandleCommand(cm_UpdateMenuChecks));
    // The default handed to value is the opposite of what is expected, here and below. A command
    // whose state was never set therefore fails the check and does not pass by accident.
    QCOMPARE(e.Frame->Enabled.value(cm_FindNextInList, true), false);
    list->Lines()->Model()->SetSearchText(QStringLiteral("bert"));
    QVERIFY(list->HandleCommand(cm_UpdateMenuChecks));
    QCOMPARE(e.Frame->Enabled.value(cm_FindNextInList, false), true);
}

void TestMsgListWindow::activationInstallsTheListContext() {
    ListEnv e;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kOther));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    e.Frame->Mdi->setActiveSubWindow(Sub(reader));
    // Reset to another value, so that the check below can only pass if activating the list sets it
    // again.
    e.Env.App.Run.CurConf = 0;
    e.Frame->Messages.clear();
    e.Frame->Mdi->setActiveSubWindow(Sub(list));
    DeliverPendingEvents();
    // Activation may announce itself more than once, so only the presence of the message is asked
    // for here; the command further down has to send it exactly once.
    QVERIFY(e.MessagesNumbered(pm_ListContext).size() >= 1);
    QCOMPARE(e.Env.App.Run.CurConf, e.IndexOf(kOther));
    QVERIFY(list->Lines()->hasFocus());
    // Next and previous conference ask the reader, then take the context back.
    e.Frame->Messages.clear();
    // Both traces are cleared again, since the change of conference has to set the context anew
    // although the list was active all along.
    e.Env.App.Run.CurConf = 0;
    QVERIFY(list->HandleCommand(cm_NextConference));
    QCOMPARE(e.MessagesNumbered(pm_ListContext).size(), 1);
    // The reader went on to the next conference with messages, and the list with it.
    QVERIFY(reader->ConfIndex() != e.IndexOf(kOther));
    QCOMPARE(list->ConfIndex(), reader->ConfIndex());
    QCOMPARE(e.Env.App.Run.CurConf, reader->ConfIndex());
}

void TestMsgListWindow::readSelectedLiveOnlyInTheListContext() {
    QTemporaryDir home;
    qputenv("RAVLEN_HOME", home.path().toUtf8());
    QVERIFY(PrepareFrameHome(home.path()));
    AppState state;
    TMainFrame frame(state, QStringList{});
    QAction *readSelected = frame.Action(cm_ReadSelected);
    QVERIFY(readSelected);
    // The action is switched off in one context before it is looked for in the next, so each check
    // sees a change and not the state the frame started with.
    frame.SetCommandContext(CommandContext::ConfList);
    QVERIFY(!readSelected->isEnabled());
    SendPrivateMessage(&frame, pm_ListContext);
    QVERIFY(readSelected->isEnabled());
    QVERIFY(frame.Action(cm_FindInList)->isEnabled());
    SendPrivateMessage(&frame, pm_ReaderContext);
    QVERIFY(!readSelected->isEnabled());
    // The reader's own commands come on as the list's go off; a context replaces the one before it
    // and does not add to it.
    QVERIFY(frame.Action(cm_MessageIndex)->isEnabled());
    frame.SetCommandContext(CommandContext::Frame);
    QVERIFY(!readSelected->isEnabled());
}

void TestMsgListWindow::inTheRealFrame() {
    FrameEnv env;
    QVERIFY(env.Open());
    // The packet opens on its personal messages.
    QCOMPARE(env.Windows<TReadWindow>().size(), 1);
    TReadWindow *reader = env.Windows<TReadWindow>().first();
    QCOMPARE(reader->ConfIndex(), env.Packet().PersonalIndex);
    QAction *readSelected = env.Frame->Action(cm_ReadSelected);
    QVERIFY(readSelected);

    // Run through the frame, so the command has to find its way to the active reader, unlike the
    // tests above that call the window directly.
    env.Frame->RunCommand(cm_MessageIndex);
    DeliverPendingEvents();
    QCOMPARE(env.Windows<TMsgListWindow>().size(), 1);
    TMsgListWindow *list = env.Windows<TMsgListWindow>().first();
    QCOMPARE(reader->LinkedList(), list);
    QCOMPARE(env.Frame->ActiveChild(), list);
    QVERIFY(readSelected->isEnabled());
    QVERIFY(env.Frame->Action(cm_FindInList)->isEnabled());

    // The list's keys come from its own table.
    QApplication::setActiveWindow(env.Frame.get());
    QVERIFY(QTest::qWaitForWindowActive(env.Frame.get()));
    // The personal list holds 12 and 21. Down goes to 21, which the reader shows but does not
    // mark, as the list is driving it.
    QTest::keyClick(list->Lines(), Qt::Key_Down);
    DeliverPendingEvents();
    QCOMPARE(list->SelectedRows(), QList<int>{1});
    QCOMPARE(reader->Position(), 2);
    QVERIFY(!env.Frame->Marks().IsRead(kOther, 21));
    // Return does what a double click does: it marks the message and brings the reader to the
    // front, at the position it already had.
    QTest::keyClick(list->Lines(), Qt::Key_Return);
    DeliverPendingEvents();
    QVERIFY(env.Frame->Marks().IsRead(kOther, 21));
    QCOMPARE(env.Frame->ActiveChild(), reader);
    QCOMPARE(reader->Position(), 2);

    TConfListWindow *conferences = ShowConferenceList(*env.Frame);
    QVERIFY(conferences);
    DeliverPendingEvents();
    QCOMPARE(env.Frame->ActiveChild(), conferences);
    // The conference list has a context of its own, where reading the selected lines is not on
    // offer. Going back to the message list has to bring the command back.
    QVERIFY(!readSelected->isEnabled());
    env.Frame->MdiArea()->setActiveSubWindow(Sub(list));
    DeliverPendingEvents();
    QVERIFY(readSelected->isEnabled());

    list->Lines()->selectAll();
    env.Frame->RunCommand(cm_ReadSelected);
    DeliverPendingEvents();
    const QList<TReadWindow *> readers = env.Windows<TReadWindow>();
    // The tagged messages open in a reader of their own, and the personal one stays.
    QCOMPARE(readers.size(), 2);
    TReadWindow *tagged = readers.last();
    QCOMPARE(tagged->ConfIndex(), env.Packet().TaggedIndex);
    QCOMPARE(tagged->List()->Count(), 2);
    QCOMPARE(env.Packet().Table.Find(env.Packet().TaggedIndex)->Count, 2);

    // Closing the packet with the reader and its list open leaves nothing behind.
    QPointer<TMsgListWindow> gone = list;
    env.Frame->RunCommand(cm_ClosePacket);
    DeliverPendingEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!env.Frame->PacketIsOpen());
    QVERIFY(!gone);
    QVERIFY(env.Windows<TReadWindow>().isEmpty());
    QVERIFY(!readSelected->isEnabled());
    // No step brought up a question the test had not prepared an answer for.
    QCOMPARE(env.Prompter.Unexpected(), 0);
}

void TestMsgListWindow::closing_data() {
    QTest::addColumn<QString>("first");
    QTest::newRow("the reader first") << QStringLiteral("reader");
    QTest::newRow("the list first") << QStringLiteral("list");
    QTest::newRow("the packet with both open") << QStringLiteral("packet");
}

void TestMsgListWindow::closing() {
    QFETCH(QString, first);
    ListEnv e;
    e.Cfg().UseWindowPos = true;
    e.Cfg().RememberWindowPositions = true;
    PacketFixture f = TwoConferences();
    QVERIFY(e.Open(f));
    // Held as QPointers, so that a window that has been deleted reads as null and is not touched
    // again.
    QPointer<TReadWindow> reader = e.Reader(e.IndexOf(kGeneral));
    QPointer<TMsgListWindow> list = e.ListOf(reader);
    QVERIFY(list);
    // A maximized window has no place worth keeping, so it is put back to normal size before it
    // gets the rectangle that is expected in the settings at the end.
    Sub(list)->showNormal();
    Sub(list)->setGeometry(10, 20, 500, 250);
    if (first == QStringLiteral("reader")) {
        Sub(reader)->close();
        Settle();
        // A reader that closes takes its list with it, unless the packet is closing.
        QVERIFY(!reader);
        QVERIFY(!list);
        QCOMPARE(e.ListCount(), 0);
    } else if (first == QStringLiteral("list")) {
        Sub(list)->close();
        Settle();
        QVERIFY(!list);
        QVERIFY(reader);
        // Closing the list clears the reader's link. The reader has to go on moving without
        // sending anything to the window that is gone.
        QCOMPARE(reader->LinkedList(), nullptr);
        QVERIFY(reader->HandleCommand(cm_LastMessage));
        Settle();
        QCOMPARE(reader->Position(), 3);
        // A new index makes a new list.
        QVERIFY(e.ListOf(reader));
        QCOMPARE(e.ListCount(), 1);
    } else {
        e.Env.App.Run.Closing = true;
        // The files go first; a line drawn now reads nothing rather than old text.
        e.Packet().Messages.reset();
        QCOMPARE(list->LineText(0), QString());
        Sub(reader)->close();
        Settle();
        QVERIFY(!reader);
        QVERIFY(list);
        QCOMPARE(list->LinkedReader(), nullptr);
        // Painting without reader and file must come through as well; the window system may ask
        // for it at any time before the list closes.
        list->Lines()->viewport()->repaint();
        e.Frame->Mdi->closeAllSubWindows();
        Settle();
        QVERIFY(!list);
    }
    if (first != QStringLiteral("reader"))
        return;
    // The list closed with its reader and kept its place.
    const Rect16 rect = e.Env.App.Data.MsgListRect;
    QCOMPARE(QRect(rect.a, rect.b, rect.c, rect.d), QRect(10, 20, 500, 250));
}

void TestMsgListWindow::windowPositionAndSizing() {
    ListEnv e;
    e.Cfg().UseWindowPos = true;
    // Stored before the list is made, as a new list takes its place from here.
    e.Env.App.Data.MsgListRect = Rect16{5, 6, 480, 260};
    PacketFixture f = TwoConferences(40);
    QVERIFY(e.Open(f));
    TReadWindow *reader = e.Reader(e.IndexOf(kGeneral));
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    QCOMPARE(Sub(list)->geometry(), QRect(5, 6, 480, 260));
    QCOMPARE(list->Titles()->geometry().topLeft(), QPoint(2, 0));
    QCOMPARE(list->Titles()->height(), 16);
    const QRect lines = list->Lines()->geometry();
    // The titles take the rows of pixels 0 to 15; the list starts at 17 and leaves one free
    // between them.
    QCOMPARE(lines.topLeft(), QPoint(0, 17));
    const int inner = lines.height() - 2 * list->Lines()->frameWidth();
    // The list's height, without its frame, is a whole number of lines, so no line is cut off at
    // the bottom. What is left over below it is less than one more line.
    QCOMPARE(inner % list->Lines()->ItemHeight(), 0);
    QVERIFY(lines.bottom() < list->height());
    QVERIFY(list->height() - lines.bottom() <= list->Lines()->ItemHeight() + 1);

    // A new list font: lines of its height + 1, the selection kept.
    list->Lines()->selectionModel()->select(list->Lines()->Model()->index(3), QItemSelectionModel::Select);
    e.Env.App.Run.DisplayFonts[kMsgListFontSlot].lfHeight = -20;
    list->FontsChanged();
    // The font's height is given as -20; its size without the sign plus one makes a line of 21.
    QCOMPARE(list->Lines()->ItemHeight(), 21);
    QCOMPARE((list->Lines()->height() - 2 * list->Lines()->frameWidth()) % 21, 0);
    QCOMPARE(list->SelectedRows(), (QList<int>{0, 3}));

    ListEnv m;
    m.Cfg().UseWindowPos = true;
    // A rectangle of zeros is no place to put a window, and the list then opens maximized. A
    // second environment is used so that the first list's state plays no part.
    m.Env.App.Data.MsgListRect = Rect16{};
    PacketFixture g = TwoConferences();
    QVERIFY(m.Open(g));
    TMsgListWindow *maximized = m.ListOf(m.Reader(m.IndexOf(kGeneral)));
    QVERIFY(maximized);
    QVERIFY(Sub(maximized)->isMaximized());
}

void TestMsgListWindow::sampleWithReaderAndListScreenshot() {
    ListEnv e;
    // The sample is copied into the test's own packet directory, so the session works on the copy
    // and the built file stays as it is.
    const QString sample = e.Env.QwkDir() + QStringLiteral("/RAVLEN.QWK");
    QVERIFY(QFile::copy(QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK"), sample));
    e.Env.Ui.Packets << sample;
    QVERIFY(e.Env.Session->OpenPacket());
    // The frame is made by hand here, because the session was opened on a ready packet and not
    // through the fixture's Open.
    e.Frame = std::make_unique<FakeFrameServices>(e.Env.App, &e.Packet());
    e.Frame->Window->resize(900, 640);
    e.Frame->Window->show();
    // Here 0 means that no conference has been chosen yet. The loop keeps the one with the highest
    // count, the earlier one if two are equal, and passes over pseudo-conferences and empty ones.
    int busiest = 0;
    for (const ConfEntry &c : e.Packet().Table.All())
        if (c.Number < kFirstPseudoConference && c.Count > 0 &&
            (busiest == 0 || c.Count > e.Packet().Table.Find(busiest)->Count))
            busiest = c.Index;
    TReadWindow *reader = e.Reader(busiest);
    QVERIFY(!reader->IsEmpty());
    TMsgListWindow *list = e.ListOf(reader);
    QVERIFY(list);
    // Tiling puts reader and list next to each other, so that both can be seen in the picture.
    e.Frame->Mdi->tileSubWindows();
    QVERIFY(QTest::qWaitForWindowExposed(e.Frame->Window.get()));
    // A click on the last line moves the reader to the last message, which checks the link once
    // more on a packet the fixture did not make.
    ClickRow(list, int(reader->List()->Count()) - 1);
    QCOMPARE(reader->Position(), qint32(reader->List()->Count()));
    QVERIFY(!list->LineText(0).trimmed().isEmpty());
    const QImage shot = e.Frame->Window->grab().toImage();
    QVERIFY(!shot.isNull());
    // The picture is left on disk to be looked at, and each run replaces it; the test itself only
    // asks that it could be taken and saved.
    QVERIFY(shot.save(QStringLiteral(RAVLEN_BIN_DIR "/../quick_list_sample.png")));
}

// The tests show real widgets, so they need the full application object that this macro makes.
QTEST_MAIN(TestMsgListWindow)
#include "tst_msg_list_window.moc"
