/*
 * Drives a ReadingOrder over a small message packet written to disk and checks which message it
 * shows next and which side effects it causes on the way. Session builds the packet, the
 * conference table and the settings, then wires the order to a RecordingReader, which turns
 * effects into text lines. A test adjusts settings, read marks or skip lists first, calls Open,
 * makes moves, and compares the log, so both the content and the sequence of effects count. The
 * reader's State is shared: the order works on it, and tests read it or change it between moves.
 * Questions to the user are answered from a queue filled beforehand.
 */
#include "app/settings.h"
#include "config/sounds.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "read/read_marks.h"
#include "read/reading_order.h"
#include "read/skip_lists.h"
#include "res/message_ids.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kSkipped = QStringLiteral("All messages in this conference have been skipped");
const QString kReread =
    QStringLiteral("You have already read the messages in this conference, would you like to re-read them?");

// A reader as the reading order sees it: every effect written down as a line.
class RecordingReader : public ReadingEffects {
public:
    // Session hands this same object to the order, so a test can set Position or Busy here and the
    // next move starts from that value.
    ReadingState State;
    QStringList Log;
    // Goes up with ShowHourglass and down with RestoreCursor, so 0 after a move means the calls
    // were balanced, including on paths that end early.
    int CursorDepth = 0;
    // Counts the shows alone. Without it a CursorDepth of 0 could also mean that the hourglass was
    // not shown at all.
    int Hourglasses = 0;
    // The answer PageDown gives: true stands for a page that moved, false for a view with nothing
    // left to scroll.
    bool PageMoves = false;

    void PlaySound(int event) override { Log << QStringLiteral("sound %1").arg(event); }
    void SendToFrame(int message, qintptr wParam) override {
        Log << QStringLiteral("send %1 %2").arg(message).arg(wParam);
    }
    // Adds " busy" when State.Busy is set at the moment of posting, so the log also proves that
    // the post falls inside a move, as in "post 881 1 busy".
    void PostToFrame(int message, qintptr wParam) override {
        Log << QStringLiteral("post %1 %2%3").arg(message).arg(wParam).arg(State.Busy ? " busy" : "");
    }
    void OpenQuickList() override { Log << QStringLiteral("quick list"); }
    // Reads the count through State.List, so the new list must be in place before this call;
    // entering conference 2 of ThreeConferences gives "list 2".
    void ListReplaced() override { Log << QStringLiteral("list %1").arg(State.List->Count()); }
    void ConferenceEntered() override { Log << QStringLiteral("caption %1").arg(State.ConfIndex); }
    void ShowColourView() override { Log << QStringLiteral("colour"); }
    // Position counts from 1 and the list from 0, hence the minus one. It must lie between 1 and
    // the list's count here; an empty list is reported through BecameEmpty instead.
    void Display() override {
        const MessageEntry &e = State.List->At(State.Position - 1);
        Log << QStringLiteral("display %1:%2 #%3").arg(State.ConfIndex).arg(State.Position).arg(e.Number);
    }
    void BecameEmpty() override { Log << QStringLiteral("empty"); }
    bool PageDown() override {
        Log << QStringLiteral("page");
        return PageMoves;
    }
    void ShowHourglass() override {
        ++CursorDepth;
        ++Hourglasses;
    }
    void RestoreCursor() override { --CursorDepth; }

    // The displays only: "conference index:position #number".
    QStringList Displays() const { return Log.filter(QStringLiteral("display ")); }
};

// Number is the conference number stored in the packet, not the index that Open takes; the index
// is the place in the list given to Session.
struct Conf {
    quint16 Number;
    QList<PacketMessage> Messages;
};

// Leaves Conference unset because Session fills it in from the Conf that holds the message. The
// default author "Ann" matters to tests that skip by sender.
PacketMessage Msg(qint64 number, const QByteArray &from = "Ann", const QByteArray &subject = "Hello",
                  const QByteArray &to = "All") {
    return {.Number = number, .To = to, .From = from, .Subject = subject};
}

// An open packet of the given conferences, their table with the pseudo-conferences after them,
// and a reader on it. Messages of the personal and replies conferences are copies of messages
// given to ordinary conferences, listed by their own index files.
class Session {
public:
    // The steps depend on each other: messages first, since the index records need their header
    // blocks, then the index files, then writing to disk, and only then opening the files. A
    // failure ends up in Ok, which tests check before anything else.
    explicit Session(const QList<Conf> &confs, const QList<qint64> &personal = {},
                     const QList<qint64> &replies = {}) {
        PacketFixture f;
        f.SetUser("TOM USER");
        QMap<qint64, int> ordinal;
        for (const Conf &c : confs) {
            f.AddConference(c.Number, "Conference " + QByteArray::number(c.Number));
            for (PacketMessage m : c.Messages) {
                m.Conference = c.Number;
                // The right side is evaluated before operator[] inserts the key, so the first
                // message gets 0, the next 1, and so on. This holds while message numbers are
                // unique across all conferences; a repeated number would not enlarge the map, and
                // later ordinals would lag behind their blocks.
                ordinal[m.Number] = int(ordinal.size());
                f.AddMessage(m);
            }
        }
        // Block i belongs to the i-th message added. With ThreeConferences, message 4 has ordinal
        // 3 and so uses blocks[3]. Numbers in personal and replies must exist among the messages:
        // operator[] on an unknown one yields 0, which would silently point at the first message.
        const QList<qint64> blocks = f.HeaderBlocks();
        for (const qint64 n : personal)
            f.AddIndexRecord(kPersonalConference, qint32(blocks[ordinal[n]]));
        for (const qint64 n : replies)
            f.AddIndexRecord(kRepliesConference, qint32(blocks[ordinal[n]]));
        Dir = f.WriteTemp();
        Fixture = std::move(f);
        Packet.Messages = std::make_unique<QFile>(Dir + "/MESSAGES.DAT");
        Ok = !Dir.isEmpty() && Packet.Messages->open(QIODevice::ReadOnly);
        // The reply file reads the same blocks: the copies stand for replies.
        Packet.Replies = std::make_unique<QFile>(Dir + "/MESSAGES.DAT");
        Ok = Ok && Packet.Replies->open(QIODevice::ReadOnly);

        // The order fixes the indexes used in the tests: ordinary conferences from 0, then
        // personal, replies, search and tagged. Three conferences put personal at 3, replies at 4
        // and the last index at 6.
        QList<QPair<quint16, int>> table;
        for (const Conf &c : confs)
            table << qMakePair(c.Number, int(c.Messages.size()));
        table << qMakePair(kPersonalConference, int(personal.size()))
              << qMakePair(kRepliesConference, int(replies.size())) << qMakePair(kSearchConference, 0)
              << qMakePair(kTaggedConference, 0);
        Packet.Table.Create(int(table.size()));
        for (int i = 0; i < table.size(); ++i) {
            // Starts from a blank entry so that nothing set for the previous conference is carried
            // into this one.
            Packet.Table.CurEntry = ConfEntry{};
            Packet.Table.CurEntry.Number = table[i].first;
            Packet.Table.CurEntry.Count = table[i].second;
            Packet.Table.Store(i);
        }
        Packet.PersonalIndex = int(confs.size());
        Packet.RepliesIndex = int(confs.size()) + 1;
        App.Run.WorkPath = Dir;
        App.Run.LastConfIndex = int(table.size()) - 1;
        App.Run.PacketUserName = QStringLiteral("Tom User");
        App.ProgramDir = Home.path();
        // Quiet defaults: no re-read question, no quick list, replies left out when moving between
        // conferences, own messages shown. A test that needs another value sets it after
        // construction and before the call it affects.
        App.Cfg.SortOrder = kSortByNumber;
        App.Cfg.ScanNotify = false;
        App.Cfg.ReScanReplies = false;
        App.Cfg.ListMsgsOnOpen = false;
        App.Cfg.HidePersonal = 0;
    }

    // Takes the conference number, while Open takes the index: marking in conference 2 affects
    // index 1.
    void MarkRead(quint16 conference, const QList<qint32> &numbers) {
        for (const qint32 n : numbers)
            Marks.MarkRead(conference, n);
    }
    // Writes into Home, which is the program directory of App. The file has to be there before the
    // Open or the move that should obey it.
    bool WriteSkipFile(const QString &name, const QByteArray &text) {
        return WriteAll(Home.filePath(name), text);
    }
    QList<qint32> Listed() const {
        QList<qint32> out;
        for (qsizetype i = 0; i < Reader.State.List->Count(); ++i)
            out << Reader.State.List->At(i).Number;
        return out;
    }

    // Declaration order matters from here on. Order is built from App, Packet, Marks and Reader,
    // so it must come after them. Destruction runs in reverse, so Packet's files are closed before
    // Fixture is destroyed.
    PacketFixture Fixture;
    QString Dir;
    bool Ok = false;
    QTemporaryDir Home;
    AppState App;
    PacketState Packet;
    ReadMarks Marks;
    RecordingReader Reader;
    ReadingOrder Order{App, Packet, Marks, Reader, Reader.State};
};

// Conference 1 with messages 1-3, conference 2 with 4-5, conference 3 with none.
QList<Conf> ThreeConferences() {
    // Numbers run on across conferences, as Session needs them unique. The empty third conference
    // gives the moves something to pass over.
    return {{1, {Msg(1), Msg(2), Msg(3)}}, {2, {Msg(4), Msg(5)}}, {3, {}}};
}

} // namespace

// QtTest runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data, so the two must be renamed together.
class TestReadingOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesWhereReadingStarts_data();
    void choosesWhereReadingStarts();
    void opensTheQuickListWhenAsked();
    void skipListsHideMessages_data();
    void skipListsHideMessages();
    void nextMessageSkipsReadOnes();
    void nextMessageCrossesConferences_data();
    void nextMessageCrossesConferences();
    void nextConferenceTellsTheFrameAndTheList();
    void nextConferenceKeepsThePlainViewOn525();
    void staysWhenNoConferenceQualifies();
    void emptyConferencesRestoreTheCursor_data();
    void emptyConferencesRestoreTheCursor();
    void previousMessageEntersThePreviousConference();
    void busyReaderIgnoresMoves();
    void skipsToTheNextThread();
    void pagesBeforeMovingOn();
};

// Without a usable request, reading starts at the last read message before the first unread one,
// or at 1 if there is none. With 1 and 2 read that is 2; with only 2 read, message 1 is itself
// unread and comes first.
void TestReadingOrder::choosesWhereReadingStarts_data() {
    QTest::addColumn<QList<qint32>>("read");
    QTest::addColumn<bool>("scanNotify");
    QTest::addColumn<int>("answer"); // 0: no question expected, 1 Yes, 2 No
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("position"); // 0: the reader becomes Empty
    QTest::addColumn<bool>("readAll");

    QTest::newRow("nothing read") << QList<qint32>{} << true << 0 << 0 << 1 << false;
    QTest::newRow("first two read") << QList<qint32>{1, 2} << true << 0 << 0 << 2 << false;
    QTest::newRow("first read only") << QList<qint32>{1} << true << 0 << 1 << 1 << false;
    QTest::newRow("a later one read") << QList<qint32>{2} << true << 0 << 0 << 1 << false;
    QTest::newRow("all read, no question") << QList<qint32>{1, 2, 3} << false << 0 << 0 << 1 << true;
    QTest::newRow("all read, re-read") << QList<qint32>{1, 2, 3} << true << 1 << 0 << 1 << true;
    // A request for 1 does not suppress the question, whereas the request for 3 below does.
    QTest::newRow("all read, declined") << QList<qint32>{1, 2, 3} << true << 2 << 1 << 0 << false;
    QTest::newRow("asked for 3") << QList<qint32>{} << true << 0 << 3 << 3 << false;
    QTest::newRow("asked for 3, all read") << QList<qint32>{1, 2, 3} << true << 0 << 3 << 3 << false;
    // The list holds three messages, so 4 cannot be honoured and the usual start applies.
    QTest::newRow("asked past the end") << QList<qint32>{1} << true << 0 << 4 << 1 << false;
}

void TestReadingOrder::choosesWhereReadingStarts() {
    QFETCH(QList<qint32>, read);
    QFETCH(bool, scanNotify);
    QFETCH(int, answer);
    QFETCH(int, requested);
    QFETCH(int, position);
    QFETCH(bool, readAll);
    Session s(ThreeConferences());
    QVERIFY(s.Ok);
    s.MarkRead(1, read);
    s.App.Cfg.ScanNotify = scanNotify;
    // The prompter is not passed to the order, so it must exist before Open runs. Unexpected
    // catches a question with no answer queued, Pending an answer that was not used.
    ScriptedPrompter prompts;
    if (answer)
        prompts.Queue(answer == 1 ? PromptAnswer::Yes : PromptAnswer::No);
    s.Order.Open(0, requested);

    QCOMPARE(prompts.Unexpected(), 0);
    QCOMPARE(prompts.Pending(), 0);
    if (answer) {
        QCOMPARE(prompts.Boxes().size(), size_t(1));
        QCOMPARE(prompts.Boxes()[0].caption, QStringLiteral("Read Messages"));
        QCOMPARE(prompts.Boxes()[0].text, kReread);
        QCOMPARE(prompts.Boxes()[0].icon, PromptIcon::Question);
        QCOMPARE(prompts.Boxes()[0].buttons, PromptButtons::YesNo);
    }
    QCOMPARE(s.Reader.State.Empty, position == 0);
    if (position == 0) {
        // Declining still leaves the 1797 line ahead of "empty"; a conference whose messages are
        // all skipped logs "empty" alone.
        QCOMPARE(s.Reader.Log, (QStringList{"send 1797 0", "empty"}));
        return;
    }
    QCOMPARE(s.Reader.State.ReadAll, readAll);
    // Both %1 take the same value because in conference 1 message numbers equal positions.
    QCOMPARE(s.Reader.Log, (QStringList{"send 1797 0", QStringLiteral("display 0:%1 #%1").arg(position)}));
    if (read == QList<qint32>{1, 2}) {
        // The third is the first unread one.
        s.Order.NextMessage();
        QCOMPARE(s.Reader.Displays().last(), QStringLiteral("display 0:3 #3"));
    }
}

void TestReadingOrder::opensTheQuickListWhenAsked() {
    Session s(ThreeConferences());
    QVERIFY(s.Ok);
    s.App.Cfg.ListMsgsOnOpen = true;
    s.Order.Open(1, 0);
    // The quick list comes before the first message is displayed.
    QCOMPARE(s.Reader.Log, (QStringList{"send 1797 0", "quick list", "display 1:1 #4"}));
    // Not for a reader that closes at once.
    QVERIFY(s.WriteSkipFile(kSkipFromFile, "ANN"));
    ScriptedPrompter prompts;
    prompts.Queue(PromptAnswer::Ok);
    s.Reader.Log.clear();
    s.Order.Open(0, 0);
    QCOMPARE(s.Reader.Log, QStringList{"empty"});
    QCOMPARE(prompts.Unexpected(), 0);
}

void TestReadingOrder::skipListsHideMessages_data() {
    QTest::addColumn<QByteArray>("skipFrom");
    QTest::addColumn<int>("hidePersonal");
    QTest::addColumn<int>("confIndex"); // 0 conference 1, 1 personal, 2 replies
    QTest::addColumn<QList<qint32>>("listed");

    // 1 John Smith, 2 Smithers, 3 Tom User, 4 Ann
    QTest::newRow("no lists") << QByteArray() << 0 << 0 << QList<qint32>{1, 2, 3, 4};
    // The match ignores case and finds part of a name, so one entry hides both John Smith and
    // Smithers.
    QTest::newRow("SMITH") << QByteArray("SMITH\r\n") << 0 << 0 << QList<qint32>{3, 4};
    QTest::newRow("blank lines hide nothing")
        << QByteArray("\r\n  \r\n") << 0 << 0 << QList<qint32>{1, 2, 3, 4};
    QTest::newRow("own messages hidden") << QByteArray() << 1 << 0 << QList<qint32>{1, 2, 4};
    // Hiding one's own messages does not apply here: message 3 from Tom User stays listed,
    // although the row above drops it from conference 1.
    QTest::newRow("own messages in the personal conference") << QByteArray() << 1 << 1 << QList<qint32>{2, 3};
    QTest::newRow("skip list in the personal conference")
        << QByteArray("SMITH") << 1 << 1 << QList<qint32>{3};
    // Neither the skip list nor HidePersonal removes anything from replies, so all three copies
    // remain.
    QTest::newRow("nothing skipped in replies")
        << QByteArray("SMITH\nANN") << 1 << 2 << QList<qint32>{1, 3, 4};
    // "USER" matches Tom User, so the list alone empties the conference; HidePersonal is 0.
    QTest::newRow("everything skipped") << QByteArray("SMITH\nANN\nUSER") << 0 << 0 << QList<qint32>{};
}

void TestReadingOrder::skipListsHideMessages() {
    QFETCH(QByteArray, skipFrom);
    QFETCH(int, hidePersonal);
    QFETCH(int, confIndex);
    QFETCH(QList<qint32>, listed);
    Session s({{1, {Msg(1, "John Smith"), Msg(2, "Smithers"), Msg(3, "Tom User"), Msg(4, "Ann")}}}, {2, 3},
              {1, 3, 4});
    QVERIFY(s.Ok);
    QVERIFY(s.WriteSkipFile(kSkipFromFile, skipFrom));
    s.App.Cfg.HidePersonal = hidePersonal;
    ScriptedPrompter prompts;
    // The status box appears just when nothing is left to list, so an answer is queued for that
    // row alone.
    if (listed.isEmpty())
        prompts.Queue(PromptAnswer::Ok);
    s.Order.Open(confIndex, 0);
    QCOMPARE(s.Listed(), listed);
    QCOMPARE(prompts.Unexpected(), 0);
    QCOMPARE(s.Reader.State.IsReplyConf, confIndex == 2);
    if (listed.isEmpty()) {
        QCOMPARE(prompts.Boxes()[0].caption, QStringLiteral("Status"));
        QCOMPARE(prompts.Boxes()[0].text, kSkipped);
        QCOMPARE(prompts.Boxes()[0].icon, PromptIcon::Information);
        QCOMPARE(s.Reader.Log, QStringList{"empty"});
        return;
    }
    QCOMPARE(s.Reader.Log.first(), QString::fromLatin1(confIndex == 2 ? "send 1798 0" : "send 1797 0"));
    // The personal and replies conferences are read whole.
    QCOMPARE(s.Reader.State.ReadAll, confIndex == 1);
}

void TestReadingOrder::nextMessageSkipsReadOnes() {
    Session s({{1, {Msg(1), Msg(2), Msg(3), Msg(4), Msg(5)}}});
    QVERIFY(s.Ok);
    s.MarkRead(1, {2, 3});
    s.Order.Open(0, 0);
    s.Order.NextMessage();
    // mid(2) drops the two lines logged by Open. From 1 the move passes the read messages 2 and 3
    // and lands on 4.
    QCOMPARE(s.Reader.Log.mid(2), (QStringList{"sound 380", "colour", "display 0:4 #4"}));
    // After a step back every message is shown, read or not.
    s.Order.PreviousMessage();
    QCOMPARE(s.Reader.State.ReadAll, true);
    QCOMPARE(s.Reader.Displays().last(), QStringLiteral("display 0:3 #3"));
    s.Order.PreviousMessage();
    s.Order.NextMessage();
    // The last entry is the proof: going forward from 2 now shows 3, which is marked read and was
    // passed over before.
    QCOMPARE(s.Reader.Displays().mid(1),
             (QStringList{"display 0:4 #4", "display 0:3 #3", "display 0:2 #2", "display 0:3 #3"}));
}

void TestReadingOrder::nextMessageCrossesConferences_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("reScanReplies");
    QTest::addColumn<QString>("display");

    // Conferences 1 (index 0), 2 (1), 3 empty (2), personal (3, message 4), replies (4, message 1).
    QTest::newRow("into the next one") << 0 << false << "display 1:1 #4";
    QTest::newRow("past an empty one into personal") << 1 << false << "display 3:1 #4";
    // Index 4 is left out because ReScanReplies is off, and 5 and 6 hold no messages, so the
    // search wraps to 0.
    QTest::newRow("replies passed over, wrap to index 0") << 3 << false << "display 0:1 #1";
    QTest::newRow("replies when rescanned") << 3 << true << "display 4:1 #1";
    QTest::newRow("from replies, wrap to index 0") << 4 << true << "display 0:1 #1";
}

void TestReadingOrder::nextMessageCrossesConferences() {
    QFETCH(int, from);
    QFETCH(bool, reScanReplies);
    QFETCH(QString, display);
    Session s(ThreeConferences(), {4}, {1});
    QVERIFY(s.Ok);
    s.App.Cfg.ReScanReplies = reScanReplies;
    s.Order.Open(from, 0);
    const int count = int(s.Reader.State.List->Count());
    // Jumps to the last message so that the next move has to leave the conference.
    s.Reader.State.Position = count;
    s.Reader.Log.clear();
    s.Order.NextMessage();
    QCOMPARE(s.Reader.Displays(), QStringList{display});
    QCOMPARE(s.Reader.CursorDepth, 0);
    QVERIFY(!s.Reader.State.Busy);
    QCOMPARE(s.App.Run.CurConf, s.Reader.State.ConfIndex);
    // ScanNotify No: every Next Conference that lists a message reads it whole.
    QVERIFY(s.Reader.State.ReadAll);
}

void TestReadingOrder::nextConferenceTellsTheFrameAndTheList() {
    Session s(ThreeConferences(), {}, {1});
    QVERIFY(s.Ok);
    s.App.Cfg.ScanNotify = true;
    s.MarkRead(2, {4});
    s.Order.Open(0, 0);
    s.Reader.Log.clear();
    s.Order.NextConference();
    // The post comes first, while the reader is busy; caption and list follow, and the display is
    // last. Going backwards uses a different order, checked in
    // previousMessageEntersThePreviousConference.
    QCOMPARE(s.Reader.Log, (QStringList{"post 881 1 busy", "caption 1", "list 2", "send 1797 0", "sound 110",
                                        "colour", "display 1:1 #4"}));
    QCOMPARE(s.Reader.Hourglasses, 1);
    QCOMPARE(s.Reader.CursorDepth, 0);
    QVERIFY(!s.Reader.State.Busy);
    // The last read message before the first unread one.
    QVERIFY(!s.Reader.State.ReadAll);
}

void TestReadingOrder::nextConferenceKeepsThePlainViewOn525() {
    Session s(ThreeConferences());
    QVERIFY(s.Ok);
    s.Order.Open(0, 0);
    s.Reader.Log.clear();
    // With true the "colour" line is missing from the log; the default call in the test above
    // produces it.
    s.Order.NextConference(true);
    QVERIFY(!s.Reader.Log.contains("colour"));
    QCOMPARE(s.Reader.Displays(), QStringList{"display 1:1 #4"});
}

void TestReadingOrder::staysWhenNoConferenceQualifies() {
    // Only the replies conference has messages, and it is not scanned again.
    Session s({{1, {Msg(1), Msg(2)}}}, {}, {1, 2});
    QVERIFY(s.Ok);
    // Replies are copies of conference 1's messages, so that conference must be built with them
    // and emptied afterwards. Copying the whole entry first means that Store changes nothing but
    // Count.
    s.Packet.Table.CurEntry = *s.Packet.Table.Find(0);
    s.Packet.Table.CurEntry.Count = 0;
    s.Packet.Table.Store(0);
    s.Order.Open(2, 0);
    s.Order.NextMessage();
    s.Reader.Log.clear();
    s.Order.NextMessage();
    // The attempt is still heard and the view still switched, but no display follows and position
    // 2 is kept.
    QCOMPARE(s.Reader.Log, (QStringList{"sound 380", "colour"}));
    QCOMPARE(s.Reader.State.Position, 2);
    QCOMPARE(s.Reader.State.ConfIndex, 2);
    QVERIFY(!s.Reader.State.Empty);
    QCOMPARE(s.Reader.CursorDepth, 0);
    QVERIFY(!s.Reader.State.Busy);
    s.Reader.Log.clear();
    s.Order.NextConference();
    QCOMPARE(s.Reader.State.Position, 2);
    QVERIFY(s.Reader.Log.isEmpty());
    // Going back finds nothing either, and the reader starts its conference again.
    s.Order.PreviousConference();
    QCOMPARE(s.Reader.Displays(), (QStringList{"display 2:1 #1"}));
    QCOMPARE(s.Reader.State.ConfIndex, 2);
}

void TestReadingOrder::emptyConferencesRestoreTheCursor_data() {
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("declined");
    QTest::newRow("next, all skipped") << false << false;
    QTest::newRow("next, re-read declined") << false << true;
    QTest::newRow("previous, all skipped") << true << false;
}

// Conference 2 sits in the middle so that it can be reached from either side. Its table count is
// still 1, so the search picks it, and only on entry does it turn out to have nothing to show. The
// reader then becomes Empty instead of trying a further conference.
void TestReadingOrder::emptyConferencesRestoreTheCursor() {
    QFETCH(bool, previous);
    QFETCH(bool, declined);
    Session s({{1, {Msg(1, "Bob")}}, {2, {Msg(2, "Smith")}}, {3, {Msg(3, "Bob")}}});
    QVERIFY(s.Ok);
    s.App.Cfg.ScanNotify = true;
    if (declined)
        s.MarkRead(2, {2});
    else
        QVERIFY(s.WriteSkipFile(kSkipFromFile, "SMITH"));
    // Each conference has one message, so a single move from here leaves it. Bob is not on the
    // skip list, so Open asks nothing and the prompter can be created afterwards.
    s.Order.Open(previous ? 2 : 0, 0);
    ScriptedPrompter prompts;
    prompts.Queue(declined ? PromptAnswer::No : PromptAnswer::Ok);
    s.Reader.Log.clear();
    if (previous)
        s.Order.PreviousMessage();
    else
        s.Order.NextMessage();
    QCOMPARE(prompts.Unexpected(), 0);
    QCOMPARE(prompts.Boxes().size(), size_t(1));
    QCOMPARE(prompts.Boxes()[0].text, declined ? kReread : kSkipped);
    QVERIFY(s.Reader.State.Empty);
    QVERIFY(s.Reader.Log.contains("empty"));
    QVERIFY(s.Reader.Displays().isEmpty());
    QCOMPARE(s.Reader.Hourglasses, 1);
    QCOMPARE(s.Reader.CursorDepth, 0);
    QVERIFY(!s.Reader.State.Busy);
    // An empty reader moves no more.
    s.Reader.Log.clear();
    s.Order.NextMessage();
    QVERIFY(s.Reader.Log.isEmpty());
}

void TestReadingOrder::previousMessageEntersThePreviousConference() {
    Session s(ThreeConferences(), {}, {1});
    QVERIFY(s.Ok);
    s.MarkRead(1, {1, 2, 3});
    s.Order.Open(1, 0);
    s.Reader.Log.clear();
    s.Order.PreviousMessage();
    // Read to the end: entered at its last message.
    QCOMPARE(s.Reader.Log, (QStringList{"sound 380", "colour", "send 1797 0", "sound 110", "caption 0",
                                        "post 881 0 busy", "list 3", "display 0:3 #3"}));
    QCOMPARE(s.Reader.CursorDepth, 0);
    QCOMPARE(s.App.Run.CurConf, 0);
    // From the first conference the search goes on from the last index down.
    s.Reader.Log.clear();
    // Back at the first message of index 0, the search starts at 6; tagged and search are empty,
    // which leaves replies at 4 now that they are scanned again.
    s.Reader.State.Position = 1;
    s.App.Cfg.ReScanReplies = true;
    s.Order.PreviousMessage();
    QCOMPARE(s.Reader.Displays(), QStringList{"display 4:1 #1"});
    s.App.Cfg.ReScanReplies = false;
    // From 4 the way down passes the empty indexes 3 and 2 and stops at 1. Nothing there is read,
    // so it is entered at its first message.
    s.Order.PreviousConference();
    QCOMPARE(s.Reader.Displays().last(), QStringLiteral("display 1:1 #4"));
}

void TestReadingOrder::busyReaderIgnoresMoves() {
    Session s(ThreeConferences());
    QVERIFY(s.Ok);
    s.Order.Open(0, 0);
    s.Reader.Log.clear();
    // Set by hand to imitate a move in progress; all four moves must then return without an
    // effect.
    s.Reader.State.Busy = true;
    s.Order.NextMessage();
    s.Order.PreviousMessage();
    s.Order.NextConference();
    s.Order.PreviousConference();
    QVERIFY(s.Reader.Log.isEmpty());
    QCOMPARE(s.Reader.State.ConfIndex, 0);
    QCOMPARE(s.Reader.State.Position, 1);
}

// Messages 1 and 2 form one thread, 3 and 4 the next: a reply prefix is disregarded with or
// without a space, and so is case. "FIRE: drill" is a thread of its own, giving the path 1, 3, 5.
void TestReadingOrder::skipsToTheNextThread() {
    Session s({{1,
                {Msg(1, "Ann", "RE: Lunch"), Msg(2, "Bob", "Lunch"), Msg(3, "Cy", "Dinner"),
                 Msg(4, "Di", "Re:dinner"), Msg(5, "Ed", "FIRE: drill")}}});
    QVERIFY(s.Ok);
    s.Order.Open(0, 0);
    // The file can no longer be read: the keys of the list are enough.
    s.Packet.Messages->close();
    s.Order.SkipToNextThread();
    s.Order.SkipToNextThread();
    s.Order.SkipToNextThread();
    QCOMPARE(s.Reader.Displays().mid(1), (QStringList{"display 0:3 #3", "display 0:5 #5"}));
    // The last thread runs to the end: nothing happens.
    QCOMPARE(s.Reader.State.Position, 5);
}

void TestReadingOrder::pagesBeforeMovingOn() {
    Session s(ThreeConferences());
    QVERIFY(s.Ok);
    s.Order.Open(0, 0);
    s.Reader.Log.clear();
    s.Reader.PageMoves = true;
    s.Order.PageOrNext();
    QCOMPARE(s.Reader.Log, QStringList{"page"});
    s.Reader.PageMoves = false;
    s.Order.PageOrNext();
    // mid(1) drops the "page" of the first call. The second call tries to page again, gets false
    // and goes on exactly as NextMessage does.
    QCOMPARE(s.Reader.Log.mid(1), (QStringList{"page", "sound 380", "colour", "display 0:2 #2"}));
}

// Runs on QCoreApplication without a GUI, so nothing in these tests may open a real window.
QTEST_GUILESS_MAIN(TestReadingOrder)
#include "tst_reading_order.moc"
