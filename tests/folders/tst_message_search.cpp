/*
 * Runs SearchPacket over small mail packets and checks which messages it finds and what it leaves
 * on disk. A test fills a PacketFixture, lets WriteTemp put it in a directory, searches there and
 * compares the result's blocks with the header blocks the fixture reports. The packet directory
 * doubles as the work directory in all but one test, so the index 65002.Ndx appears beside
 * MESSAGES.DAT and can be read back. Block numbers in results count from 1, while the index and
 * list readers used here give them one lower, hence the + 1 in the comparisons.
 */
#include "folders/message_search.h"
#include "packet/conf_table.h"
#include "packet/index_builder.h"
#include "packet/ndx_record.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/read_marks.h"
#include "support/packet_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The default text fits in one 128-byte block, so such a message takes two blocks, header and
// text. The block numbers expected by the tests rest on this.
PacketMessage Msg(quint16 conference, const QByteArray &to, const QByteArray &from, const QByteArray &subject,
                  const QByteArray &text = "Hello") {
    PacketMessage m;
    m.Conference = conference;
    m.To = to;
    m.From = from;
    m.Subject = subject;
    m.Text = text;
    return m;
}

// Looks the file up without regard to case, so callers get the path as it is spelled on disk.
QString MessagesPath(const QString &dir) {
    return FindFileNoCase(dir, "MESSAGES.DAT");
}

// With no fields given, the defaults of SearchFields apply; many tests count on these covering the
// sender, as they find "fred" there. Conference -1 means no limit to one conference.
SearchRequest Request(const QString &dir, const QString &text, SearchFields fields = {},
                      int conference = -1) {
    SearchRequest r;
    r.MessagesPath = MessagesPath(dir);
    r.WorkDir = dir;
    r.Terms = ParseSearchText(text).Terms;
    r.Fields = fields;
    r.Conference = conference;
    return r;
}

// Every call lets events run; stopAtCall (from 1) answers the stop test with yes.
struct CallCounter {
    int Calls = 0;
    // Zero never stops, because Calls is already 1 when it is first compared.
    int StopAtCall = 0;
    QList<int> Percents;

    // The hooks hold a pointer to this counter, so it must stay alive and in place until the
    // search using them has returned.
    SearchHooks Hooks() {
        SearchHooks h;
        h.Interval = 0;
        h.Progress = [this](int percent) { Percents << percent; };
        // Counts before comparing, so StopAtCall 3 lets two calls pass and answers yes to the
        // third.
        h.StopRequested = [this] { return ++Calls == StopAtCall; };
        return h;
    }
};

// Turns positions in the order of adding (from 0) into header block numbers. The cast to qint32 is
// needed because QCOMPARE wants both lists to have the same type.
QList<qint32> HeaderBlocks(const PacketFixture &f, const QList<int> &messages) {
    QList<qint32> blocks;
    for (int m : messages)
        blocks << qint32(f.HeaderBlocks().at(m));
    return blocks;
}

// A file that is missing or can't be opened gives an empty array, so a test that must tell missing
// from empty has to check for existence as well.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every header block the index build put into a conference index of dir.
QList<qint32> IndexedByBuild(const QString &dir, const QByteArray &user) {
    BuildIndexes(MessagesPath(dir), user);
    QList<qint32> blocks;
    for (const QString &name : ListWildcard(dir, "*.ndx"))
        if (name.compare(kPersonalNdxName, Qt::CaseInsensitive) != 0)
            for (qint32 b : ReadIndexBlocks(dir + "/" + name))
                blocks << b + 1;
    // The indexes are read one conference after another, so the blocks need sorting to be
    // comparable with search results, which follow the order of the file.
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows, and its
// partner runs once per row. Each test builds its own fixture, so none depends on what another
// left behind.
class TestMessageSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One message per row: whether the chosen fields find the text.
    void testsTheChosenFields_data() {
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("body");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");

        // All terms joined by & must occur in the same field: "fred" in To and "barney" in Subject
        // do not add up to a match.
        QTest::newRow("and over two fields fails") << QByteArray("Fred") << QByteArray("Barney")
                                                   << QByteArray("x") << false << "fred & barney" << false;
        QTest::newRow("and in one field") << QByteArray("Fred Barney") << QByteArray("x") << QByteArray("x")
                                          << false << "fred & barney" << true;
        QTest::newRow("or in any field") << QByteArray("x") << QByteArray("barney rubble") << QByteArray("x")
                                         << false << "fred | barney" << true;
        QTest::newRow("body not chosen")
            << QByteArray("x") << QByteArray("x") << QByteArray("bedrock") << false << "bedrock" << false;
        QTest::newRow("body chosen") << QByteArray("x") << QByteArray("x") << QByteArray("line\nin bedrock")
                                     << true << "bedrock" << true;
        // 125 filler bytes and "bar" fill the first 128-byte block, so "ney" opens the second. The
        // search must join blocks before it compares.
        QTest::newRow("word split over two blocks")
            << QByteArray("x") << QByteArray("x") << QByteArray(125, 'x') + "barney" << true << "barney"
            << true;
        // 100 + 3 + 1 + 24 bytes make exactly one block. What follows the NUL is dropped up to the
        // block's end, so "bar" meets the "ney" of the next block.
        QTest::newRow("NUL ends the block's share, the next block joins")
            << QByteArray("x") << QByteArray("x")
            << QByteArray(100, 'x') + "bar" + QByteArray(1, '\0') + QByteArray(24, 'z') + "ney" << true
            << "barney" << true;
        QTest::newRow("text after a NUL in its block is not searched")
            << QByteArray("x") << QByteArray("x") << QByteArray("hello") + QByteArray(1, '\0') + "barney"
            << true << "barney" << false;
        // The line end stays between the two words and does not count as a space, so a phrase with
        // a space is not found across it.
        QTest::newRow("line ends are part of the body")
            << QByteArray("x") << QByteArray("x") << QByteArray("fred\nbarney") << true << "fred barney"
            << false;
        // "bed" ends the first window and "rock" starts the next, so windows searched separately,
        // with no carry-over between them, would miss the word.
        QTest::newRow("word across the edge of a body window")
            << QByteArray("x") << QByteArray("x") << QByteArray(kBodyWindowBytes - 3, 'x') + "bedrock" << true
            << "bedrock" << true;
        // No single window holds both terms. The search has to remember across windows which terms
        // it has seen, and their order in the text must not matter.
        QTest::newRow("and: terms windows apart")
            << QByteArray("x") << QByteArray("x") << "alpha" + QByteArray(3 * kBodyWindowBytes, 'x') + "omega"
            << true << "omega & alpha" << true;
        QTest::newRow("and: one term missing from a long body")
            << QByteArray("x") << QByteArray("x") << "alpha" + QByteArray(3 * kBodyWindowBytes, 'x') << true
            << "omega & alpha" << false;
        QTest::newRow("or: term in the last window")
            << QByteArray("x") << QByteArray("x") << QByteArray(2 * kBodyWindowBytes, 'x') + "omega" << true
            << "omega | alpha" << true;
        // The header holds the byte 0x81 where the search text has the Unicode letter ü, and the
        // case of the M differs too. Both sides must be brought to a common form before comparing.
        QTest::newRow("non-ASCII letter as typed")
            << QByteArray("Hans M\x81ller") << QByteArray("x") << QByteArray("x") << false
            << QString::fromUtf8("müller") << true;
    }
    void testsTheChosenFields() {
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, subject);
        QFETCH(QByteArray, text);
        QFETCH(bool, body);
        QFETCH(QString, search);
        QFETCH(bool, found);
        PacketFixture f;
        f.AddConference(1, "General").AddMessage(Msg(1, to, "Sysop", subject, text));
        const QString dir = f.WriteTemp();
        QVERIFY(!dir.isEmpty());
        // The last flag is the body; the three header fields are on in every row.
        const SearchResult result = SearchPacket(Request(dir, search, {true, true, true, body}));
        QCOMPARE(result.Matches(), found ? 1 : 0);
        // Messages counts what the search went through, not what matched, so it is 1 even in rows
        // that find nothing.
        QCOMPARE(result.Messages, 1);
        QVERIFY(result.Problem.isEmpty());
    }

    // The third message is listed in no index, yet must be found: the search has to walk
    // MESSAGES.DAT itself instead of following the packet's indexes.
    void findsTheLastMessageInNoIndex() {
        PacketFixture f;
        f.AddConference(1, "General")
            .AddMessage(Msg(1, "All", "Fred", "One"))
            .AddMessage(Msg(1, "All", "Wilma", "Two"))
            .AddMessage(Msg(1, "All", "Fred", "Three"))
            .MessageInNoIndex(2);
        const QString dir = f.WriteTemp();
        const SearchResult result = SearchPacket(Request(dir, "fred"));
        QCOMPARE(result.Blocks, HeaderBlocks(f, {0, 2}));
        QCOMPARE(result.Messages, 3);
    }

    // Every message is from FRED, so the matches are the messages the walk takes.
    void walksDamageAsTheIndexBuildDoes_data() {
        QTest::addColumn<QByteArray>("blocks");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-3");
        QTest::newRow("not a number") << QByteArray("abc");
        QTest::newRow("past the end") << QByteArray("999999");
    }
    // Damages the block count in the second of five messages. The walk must drop that message,
    // find its way back to a real header by the last one, and agree with BuildIndexes on
    // everything between, so that search and index never disagree about which messages exist.
    void walksDamageAsTheIndexBuildDoes() {
        QFETCH(QByteArray, blocks);
        PacketFixture f;
        f.AddConference(1, "General");
        // 300 bytes of text need three blocks, so each message takes four with its header. A wrong
        // count therefore leaves text blocks where the next header might be expected.
        for (int i = 0; i < 5; ++i)
            f.AddMessage(Msg(1, "All", "Fred", "Subject", QByteArray(300, char('a' + i))));
        // Must come before WriteTemp, which puts the fixture's state on disk.
        f.SetBlocksField(1, blocks);
        const QString dir = f.WriteTemp();
        const SearchResult result = SearchPacket(Request(dir, "fred"));
        QVERIFY(result.Blocks.contains(qint32(f.HeaderBlocks().at(0))));
        QVERIFY(result.Blocks.contains(qint32(f.HeaderBlocks().at(4))));
        QVERIFY(!result.Blocks.contains(qint32(f.HeaderBlocks().at(1))));
        QCOMPARE(result.Blocks, IndexedByBuild(dir, "Fred"));
    }

    // Files cut or padded by hand: the scan ends at the real end and keeps what it found.
    void endsAtTheRealEndOfTheFile_data() {
        QTest::addColumn<int>("keepBytes"); // -1 keeps the file, else it is cut to that size
        QTest::addColumn<bool>("nulPadding");
        QTest::addColumn<int>("matches");
        QTest::newRow("whole") << -1 << false << 3;
        QTest::newRow("NUL padded") << -1 << true << 3;
        QTest::newRow("empty file") << 0 << false << 0;
        QTest::newRow("shorter than a block") << 100 << false << 0;
        QTest::newRow("only the door's block") << 128 << false << 0;
        // Message 3 has 3 text blocks; one of them is cut away.
        QTest::newRow("last message truncated") << 128 * (1 + 2 + 2 + 3) << false << 2;
        // Cuts the file to 1088 bytes, in the middle of block 9. A partial block counts as
        // missing, so the third message is dropped although its header is whole.
        QTest::newRow("last block half there") << 128 * (1 + 2 + 2 + 4) - 64 << false << 2;
    }
    void endsAtTheRealEndOfTheFile() {
        QFETCH(int, keepBytes);
        QFETCH(bool, nulPadding);
        QFETCH(int, matches);
        PacketFixture f;
        f.AddConference(1, "General")
            .AddMessage(Msg(1, "All", "Fred", "One"))
            .AddMessage(Msg(1, "All", "Fred", "Two"))
            .AddMessage(Msg(1, "All", "Fred", "Three", QByteArray(300, 'x')));
        if (nulPadding)
            f.NulPadding();
        const QString dir = f.WriteTemp();
        // One block for the door, two each for the first two messages and four for the third: 1 +
        // 2 + 2 + 4 = 9. The cut sizes in the rows depend on this layout. The padded row gives 9
        // as well, so padding is not counted.
        QCOMPARE(f.BlockCount(), 9);
        if (keepBytes >= 0)
            QVERIFY(QFile::resize(MessagesPath(dir), keepBytes));
        const SearchResult result = SearchPacket(Request(dir, "fred", {true, true, true, true}));
        QCOMPARE(result.Matches(), matches);
        // Damage at the end may only take matches off the end, so the expected blocks are the
        // first ones of the full list.
        QCOMPARE(result.Blocks, HeaderBlocks(f, QList<int>{0, 1, 2}.mid(0, matches)));
    }

    void recordsOnlyTheChosenConference() {
        PacketFixture f;
        f.AddConference(1, "General")
            .AddConference(2, "Rocks")
            .AddMessage(Msg(1, "All", "Fred", "One"))
            .AddMessage(Msg(2, "All", "Fred", "Two"))
            .AddMessage(Msg(9, "All", "Fred", "Unknown conference"))
            .AddMessage(Msg(2, "All", "Wilma", "Three"))
            .AddMessage(Msg(2, "All", "Fred", "Four"));
        const QString dir = f.WriteTemp();
        CallCounter counter;
        const SearchResult chosen = SearchPacket(Request(dir, "fred", {}, 2), counter.Hooks());
        QCOMPARE(chosen.Blocks, HeaderBlocks(f, {1, 4}));
        // Messages of other conferences are still walked and counted, and the stop test is asked
        // once for each of the five; the conference only limits what is recorded.
        QCOMPARE(chosen.Messages, 5);
        QCOMPARE(counter.Calls, 5);

        const SearchResult first = SearchPacket(Request(dir, "fred", {}, 1));
        QCOMPARE(first.Blocks, HeaderBlocks(f, {0}));
        const SearchResult all = SearchPacket(Request(dir, "fred", {}, -1));
        // Position 2 belongs to conference 9, which the packet does not declare. A search without
        // a conference limit finds it all the same.
        QCOMPARE(all.Blocks, HeaderBlocks(f, {0, 1, 2, 4}));
    }

    // Follows a result from the search through the index file into the message list, to show that
    // the list reader accepts what the search writes.
    void writesTheResultIndex() {
        PacketFixture f;
        f.AddConference(1, "General")
            .AddMessage(Msg(1, "All", "Fred", "One"))
            .AddMessage(Msg(1, "All", "Wilma", "Two"))
            .AddMessage(Msg(1, "All", "Fred", "Three"));
        const QString dir = f.WriteTemp();
        QCOMPARE(f.HeaderBlocks(), (QList<qint64>{2, 4, 6}));
        const SearchResult result = SearchPacket(Request(dir, "fred"));
        QCOMPARE(result.IndexName, QString("65002.Ndx"));
        // 2 and 6 as MBF numbers, each followed by the unused byte.
        QCOMPARE(ReadAll(dir + "/65002.Ndx"), QByteArray("\x00\x00\x00\x82\x20\x00\x00\x40\x83\x20", 10));
        QVERIFY(!QFileInfo::exists(dir + "/65002.Ndx.new"));

        ConfTable table;
        const QList<quint16> numbers{1, kPersonalConference, kRepliesConference, kSearchConference,
                                     kTaggedConference};
        table.Create(int(numbers.size()));
        for (int i = 0; i < numbers.size(); ++i) {
            // Starts each entry from default values, so nothing carries over from the one stored
            // before.
            table.CurEntry = ConfEntry{};
            table.CurEntry.Number = numbers[i];
            table.CurEntry.Index = quint16(i);
            table.CurEntry.Count = numbers[i] == kSearchConference ? result.Matches() : 1;
            table.Store(i);
        }
        QFile messages(MessagesPath(dir));
        QVERIFY(messages.open(QIODevice::ReadOnly));
        MessageSource source;
        source.WorkDir = dir;
        source.Messages = &messages;
        // The 3 is the position of kSearchConference in numbers, not a conference number; it must
        // change if that list is reordered.
        const BuiltMessageList built = BuildMessageList(source, table, 3, kSortByNumber, ReadMarks());
        QCOMPARE(built.List.Count(), 2);
        QCOMPARE(built.List.At(0).Block + 1, 2);
        QCOMPARE(built.List.At(1).Block + 1, 6);
        QCOMPARE(built.List.At(1).Subject, QByteArray("THREE"));
    }

    // An index for the search conference that came with the packet is replaced, never read as results.
    void replacesAnIndexUnderAnyCase() {
        PacketFixture f;
        f.AddConference(1, "General").AddMessage(Msg(1, "All", "Fred", "One"));
        // 50 bytes make ten whole records, so the old file's size alone would not give it away as
        // foreign.
        f.AddFile("65002.NDX", QByteArray(50, '\x7f'));
        const QString dir = f.WriteTemp();
        const SearchResult result = SearchPacket(Request(dir, "fred"));
        QCOMPARE(result.IndexName, QString("65002.NDX"));
        QCOMPARE(ReadAll(dir + "/65002.NDX"), WriteNdx({2}));
        // The new index takes over the spelling already on disk. On a case-sensitive file system a
        // second file named 65002.Ndx would otherwise stand beside the old one.
        QCOMPARE(ListWildcard(dir, "65002.*"), QStringList{"65002.NDX"});
        QCOMPARE(IndexFileName(dir, kSearchConference), QString("65002.NDX"));
    }

    // Finding nothing is not a problem to report: both the name and the message stay empty, and
    // the index of an earlier search keeps its bytes.
    void noMatchLeavesTheOldIndex() {
        PacketFixture f;
        f.AddConference(1, "General").AddMessage(Msg(1, "All", "Fred", "One"));
        f.AddFile("65002.Ndx", WriteNdx({2}));
        const QString dir = f.WriteTemp();
        const SearchResult result = SearchPacket(Request(dir, "barney"));
        QCOMPARE(result.Matches(), 0);
        QVERIFY(result.IndexName.isEmpty());
        QVERIFY(result.Problem.isEmpty());
        QCOMPARE(ReadAll(dir + "/65002.Ndx"), WriteNdx({2}));
    }

    void stopKeepsTheMatchesSoFar_data() {
        QTest::addColumn<int>("stopAtCall");
        QTest::addColumn<int>("matches");
        QTest::newRow("at the first call") << 1 << 0;
        QTest::newRow("at the third message") << 3 << 2;
        QTest::newRow("never") << 0 << 4;
    }
    // The stop test is asked before a message is examined, so a yes at the third call leaves two
    // matches. These are still written to the index; with no matches no file is made, and ReadAll
    // then gives size 0.
    void stopKeepsTheMatchesSoFar() {
        QFETCH(int, stopAtCall);
        QFETCH(int, matches);
        PacketFixture f;
        f.AddConference(1, "General");
        for (int i = 0; i < 4; ++i)
            f.AddMessage(Msg(1, "All", "Fred", "Subject"));
        const QString dir = f.WriteTemp();
        CallCounter counter;
        counter.StopAtCall = stopAtCall;
        const SearchResult result = SearchPacket(Request(dir, "fred"), counter.Hooks());
        QCOMPARE(result.Stopped, stopAtCall != 0);
        QCOMPARE(result.Blocks, HeaderBlocks(f, QList<int>{0, 1, 2, 3}.mid(0, matches)));
        QCOMPARE(QFileInfo::exists(dir + "/65002.Ndx"), matches > 0);
        QCOMPARE(ReadAll(dir + "/65002.Ndx").size(), matches * NdxRecord::kSize);
        for (int i = 1; i < counter.Percents.size(); ++i)
            QVERIFY(counter.Percents[i] >= counter.Percents[i - 1]);
    }

    // The user can stop while one long body is read, not only between messages.
    void asksForStopInsideALongBody() {
        // Builds a body of about 119,000 bytes with the search word only in its last line, so the
        // whole body has to be read for a match.
        PacketFixture f;
        QByteArray text;
        for (int i = 0; i < 3000; ++i)
            text += "A line of the long message, number " + QByteArray::number(i) + "\n";
        text += "the word bedrock at the end\n";
        f.AddConference(1, "General").AddMessage(Msg(1, "All", "Fred", "Long", text));
        const QString dir = f.WriteTemp();
        CallCounter counter;
        const SearchResult whole =
            SearchPacket(Request(dir, "bedrock", {false, false, false, true}), counter.Hooks());
        QCOMPARE(whole.Matches(), 1);
        // Once for the message and again and again inside it.
        QVERIFY2(counter.Calls > 5, qPrintable(QString::number(counter.Calls)));
        // With a single message, progress can only move from near 0 to near 100 if it follows the
        // position inside the body.
        QVERIFY(counter.Percents.first() < 5);
        QVERIFY(counter.Percents.last() > 95);

        CallCounter stopping;
        // The first call belongs to the message itself, so the second falls inside the body, long
        // before the word. No further call may follow the yes.
        stopping.StopAtCall = 2;
        const SearchResult stopped =
            SearchPacket(Request(dir, "bedrock", {false, false, false, true}), stopping.Hooks());
        QVERIFY(stopped.Stopped);
        QCOMPARE(stopped.Matches(), 0);
        QCOMPARE(stopping.Calls, 2);
    }

    void reportsAResultIndexThatCannotBeCreated() {
        PacketFixture f;
        f.AddConference(1, "General").AddMessage(Msg(1, "All", "Fred", "One"));
        const QString dir = f.WriteTemp();
        SearchRequest request = Request(dir, "fred");
        request.WorkDir = dir + "/no such directory";
        const SearchResult result = SearchPacket(request);
        // The message does match, but without an index to hold it the match is not reported; the
        // count must agree with what can be opened.
        QCOMPARE(result.Matches(), 0);
        QVERIFY(result.IndexName.isEmpty());
        QVERIFY(result.Problem.contains("cannot be created"));
    }

    // A file size limit stands for a full disk: the write stops part way through a record.
    void countsOnlyTheRecordsWritten() {
        // Six messages match, but the limit leaves room for three records. The result must list
        // just these three, and the file must end after the last whole record.
        PacketFixture f;
        f.AddConference(1, "General");
        for (int i = 0; i < 6; ++i)
            f.AddMessage(Msg(1, "All", "Fred", "Subject"));
        const QString dir = f.WriteTemp();
        const SearchRequest request = Request(dir, "fred");

        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // At 5 bytes a record this is 17 bytes: three records and 2 bytes of the fourth. Only the
        // soft limit is lowered, so the process may raise it again afterwards.
        small.rlim_cur = 3 * NdxRecord::kSize + 2;
        // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails
        // with an error that the search can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const SearchResult result = SearchPacket(request);
        // Limit and handler are put back before the result is checked, because a failing check
        // returns from the test at once and would leave them in force for later tests. The packet
        // was written before the limit was set for a like reason.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(result.Problem.contains("cannot be written"));
        QCOMPARE(result.Blocks, HeaderBlocks(f, {0, 1, 2}));
        QCOMPARE(ReadAll(dir + "/65002.Ndx"), WriteNdx(result.Blocks));
    }
};

// Needs no display, as it creates only a QCoreApplication. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMessageSearch)
#include "tst_message_search.moc"
