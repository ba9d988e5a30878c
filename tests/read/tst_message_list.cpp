/*
 * Checks how message lists are keyed, ordered, counted and built from a packet's index files. The
 * first tests feed hand-made entries to the key, date and compare functions and to the list class.
 * The later ones write a packet to disk, open its message file, pass both to the list build as a
 * source with a conference table, and compare the numbers, ordinals, blocks and read counts that
 * come back. Two orders run through it: the sorted order of the list, and the order of the index
 * file, which ordinals and the first unread message follow.
 */
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/read_marks.h"
#include "support/packet_fixture.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The conference table the session makes: the packet's conferences, then the pseudo-conferences.
ConfTable Table(const QList<quint16> &numbers) {
    // The pseudo-conferences go behind the given numbers, so the position of a number in the
    // argument is its ConfIndex. Table({1, 2}) puts conference 1 at 0, conference 2 at 1 and the
    // personal conference at 2.
    ConfTable t;
    QList<quint16> all = numbers;
    all << kPersonalConference << kRepliesConference << kSearchConference << kTaggedConference;
    t.Create(int(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        // Starting from a fresh entry keeps any field of the conference stored before from leaking
        // into this one.
        t.CurEntry = ConfEntry{};
        t.CurEntry.Number = all[i];
        // A count of 1 for each conference, whatever the packet holds. The builds below still have
        // to list 16405 messages from such a table, or none, so a list's length must come from the
        // index file and not from here.
        t.CurEntry.Count = 1;
        t.Store(i);
    }
    return t;
}

// Copies the entries out in list order through Count and At, so the tests can loop over a list
// with a range for. In such a loop the returned copy lives until the loop ends.
QList<MessageEntry> All(const MessageList &list) {
    QList<MessageEntry> out;
    for (qsizetype i = 0; i < list.Count(); ++i)
        out << list.At(i);
    return out;
}

// Numbers alone cannot tell two entries with the same message number apart; Ordinals below is for
// the tests where the order of ties matters.
QList<qint32> Numbers(const MessageList &list) {
    QList<qint32> out;
    for (const MessageEntry &e : All(list))
        out << e.Number;
    return out;
}

QList<qint32> Ordinals(const MessageList &list) {
    QList<qint32> out;
    for (const MessageEntry &e : All(list))
        out << e.Ordinal;
    return out;
}

// Builds an entry without any packet. The defaults of -1 for date and time are the values a header
// date or time gets when it cannot be parsed. Subject is stored as given, not passed through
// SubjectKey, and Block, ConfIndex and Reply keep their own defaults.
MessageEntry Entry(qint32 number, const QByteArray &subject = {}, qint32 date = -1, qint32 time = -1,
                   qint32 ordinal = 0, const QByteArray &to = {}, const QByteArray &from = {}) {
    MessageEntry e;
    e.Number = number;
    e.Subject = subject;
    e.Date = date;
    e.Time = time;
    e.Ordinal = ordinal;
    e.To = to;
    e.From = from;
    return e;
}

// Days are counted as Julian day numbers, the scale HeaderDateCount has to return: 5 January 2000
// is 2451549. Subtracting or comparing two of them therefore works across the turn of the century.
qint32 Day(int y, int m, int d) {
    return qint32(QDate(y, m, d).toJulianDay());
}

// Reduces a comparison to -1, 0 or 1, because only the sign of CompareEntries is checked; a result
// of 39999 and one of 1 count as the same order.
int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// An open MESSAGES.DAT of a fixture written to a directory.
struct OpenPacket {
    // The index files are looked up in this directory, while the messages are read through the
    // open file beside it.
    QString Dir;
    QFile Messages;
    // The source points at the Messages member, so this object has to outlive every use of the
    // source. The null third member says there is no file of replies.
    MessageSource Source() { return {Dir, &Messages, nullptr}; }
};

// Fills packet in place, as a QFile cannot be copied or returned. False means that the fixture was
// not written or MESSAGES.DAT did not open; callers wrap the call in QVERIFY, so a test ends there
// rather than going on with a closed file.
bool Open(PacketFixture &fixture, OpenPacket &packet) {
    packet.Dir = fixture.WriteTemp();
    if (packet.Dir.isEmpty())
        return false;
    packet.Messages.setFileName(packet.Dir + "/MESSAGES.DAT");
    return packet.Messages.open(QIODevice::ReadOnly);
}

// Four messages of conference 1 whose keys differ in every mode.
PacketFixture SortFixture() {
    PacketFixture f;
    f.AddConference(1, "General");
    // Number 40000 does not fit a signed 16-bit integer, and it comes first in the index although
    // it sorts last by number. Its subject loses one Re: and becomes the key RE: HELLO, so it does
    // not join the two HELLO messages.
    f.AddMessage({.Conference = 1,
                  .Number = 40000,
                  .To = "bob",
                  .From = "Zed",
                  .Subject = "Re: re: Hello",
                  .Date = "01-05-00",
                  .Time = "10:00"});
    f.AddMessage({.Conference = 1,
                  .Number = 1,
                  .To = "Alice",
                  .From = "Aaron",
                  .Subject = "hello",
                  .Date = "12-31-99",
                  .Time = "09:00"});
    // Date and time equal those of message 40000, but the subject's key is HELLO, as for message
    // 1. Sorting by thread thus puts 1 and 7 side by side, the one from 1999 first.
    f.AddMessage({.Conference = 1,
                  .Number = 7,
                  .To = "carl",
                  .From = "Xavier",
                  .Subject = "RE: hello",
                  .Date = "01-05-00",
                  .Time = "10:00"});
    // From and To repeat names used above in another case, so these sorts have to fall back on the
    // number. The time is one minute past the last valid one, 23:59, and gives -1 just as the date
    // does.
    f.AddMessage({.Conference = 1,
                  .Number = 3,
                  .To = "ALICE",
                  .From = "zed",
                  .Subject = "Other",
                  .Date = "02-30-01", // shaped as a date, but no day of the calendar
                  .Time = "24:00"});
    return f;
}

} // namespace

using Entries = QList<MessageEntry>;
using Marks = QList<ReadMark>;
// addColumn and QFETCH carry values through Qt's meta-type system and need these types declared.
// Entries needs no line of its own, since a QList of a declared type is covered; QList<ReadMark>
// is declared whole because ReadMark itself is not.
Q_DECLARE_METATYPE(MessageEntry)
Q_DECLARE_METATYPE(QList<ReadMark>)

class TestMessageList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs each private slot as a test, and one with a _data partner once for every row the
    // partner adds. The names have to match exactly but for that suffix, or the test runs without
    // its rows.
    void subjectKey_data();
    void subjectKey();
    void dateAndTimeCounts_data();
    void dateAndTimeCounts();
    void compareEntries_data();
    void compareEntries();
    void laterEqualEntryGoesInFront_data();
    void laterEqualEntryGoesInFront();
    void bulkInsertMatchesOneByOne_data();
    void bulkInsertMatchesOneByOne();
    void findsEntriesByBlock();

    // From here on the tests go through BuildMessageList and so read index and message files;
    // those above work on entries made in memory.
    void buildSortsInEveryMode_data();
    void buildSortsInEveryMode();
    void buildCountsReadAndFirstUnread_data();
    void buildCountsReadAndFirstUnread();
    void buildLeavesOutBadIndexRecords_data();
    void buildLeavesOutBadIndexRecords();
    void buildUsesFourDigitIndexName();
    void buildOfConferenceWithoutIndexIsEmpty();
    void buildListsMoreThan16380Messages();
    void personalEntriesPointIntoTheirConferences();
    void repliesAreNeverRead();
    void skippedMessagesAreNotCounted();
    void realPacketsList_data();
    void realPacketsList();
};

void TestMessageList::subjectKey_data() {
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("key");

    // Only one prefix is removed, so a reply to a reply still has a key of its own: RE: HELLO
    // sorts under R and not beside HELLO.
    QTest::newRow("only the first RE: goes") << QByteArray("Re: re: Hello") << QByteArray("RE: HELLO");
    QTest::newRow("trimmed and upper case") << QByteArray("  hello world ") << QByteArray("HELLO WORLD");
    // The blank after the colon is not part of what is recognised; with or without it the key is
    // HELLO.
    QTest::newRow("RE: without a blank") << QByteArray("RE:Hello") << QByteArray("HELLO");
    QTest::newRow("RE: alone") << QByteArray("re:") << QByteArray();
    // The explicit length of 5 keeps the three NUL bytes in the array. Built from the literal
    // alone it would end at the first NUL, and the row would test nothing but plain text.
    QTest::newRow("NUL padded") << QByteArray("Hi\0\0\0", 5) << QByteArray("HI");
    // The letters re: do occur here, at offset 2, but a prefix counts only at the very start of
    // the subject.
    QTest::newRow("RE: inside a word stays") << QByteArray("Fire: drill") << QByteArray("FIRE: DRILL");
    QTest::newRow("RE: after the start stays")
        << QByteArray("About re: this") << QByteArray("ABOUT RE: THIS");
    // Upper-casing touches the ASCII letters alone. The bytes above 127 pass through as they are,
    // while the t between two of them still becomes T.
    QTest::newRow("PC letters unchanged")
        << QByteArray("caf\x82 \x90t\x82") << QByteArray("CAF\x82 \x90T\x82");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestMessageList::subjectKey() {
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, key);
    QCOMPARE(SubjectKey(subject), key);
}

// Each row pairs a date with an unrelated time to save rows; the two are parsed apart, so a row
// may hold a good date beside a bad time. A value of -1 stands for text that does not parse.
void TestMessageList::dateAndTimeCounts_data() {
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<int>("days");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<int>("minutes");

    // Two-digit years turn over between 79 and 80: 00 to 79 mean 2000 to 2079, and 80 to 99 mean
    // 1980 to 1999. This row and the next three hold the ends of both ranges.
    QTest::newRow("year 00 is 2000") << QByteArray("01-05-00") << Day(2000, 1, 5) << QByteArray("00:00") << 0;
    QTest::newRow("year 79 is 2079") << QByteArray("06-15-79") << Day(2079, 6, 15) << QByteArray("00:01")
                                     << 1;
    QTest::newRow("year 80 is 1980") << QByteArray("06-15-80") << Day(1980, 6, 15) << QByteArray("01:00")
                                     << 60;
    // The last minute of the day is 23 * 60 + 59 = 1439, the highest count a time can give.
    QTest::newRow("year 99") << QByteArray("12-31-99") << Day(1999, 12, 31) << QByteArray("23:59") << 1439;
    // Blanks around the text are dropped before its shape is checked; 12:34 is 12 * 60 + 34 = 754.
    QTest::newRow("blank padded") << QByteArray(" 03-04-25 ") << Day(2025, 3, 4) << QByteArray(" 12:34")
                                  << 754;
    // 2000 is divisible by 400 and so a leap year, although it ends a century. The time beside it
    // is refused because hours stop at 23; midnight is written 00:00.
    QTest::newRow("29 February 2000")
        << QByteArray("02-29-00") << Day(2000, 2, 29) << QByteArray("24:00") << -1;
    // The shape is right but the calendar has no such day, so the date is refused rather than
    // carried over to 1 March. A minute of 60 is likewise not carried into the next hour.
    QTest::newRow("no 29 February in 2001") << QByteArray("02-29-01") << -1 << QByteArray("00:60") << -1;
    // A date may use slashes in place of dashes, whereas a time takes only the colon.
    QTest::newRow("slashes") << QByteArray("12/31/99") << Day(1999, 12, 31) << QByteArray("23-59") << -1;
    // Both separators of a date have to be the same. The time has the right length of five
    // characters, but its colon stands one place too early.
    QTest::newRow("mixed separators") << QByteArray("12-31/99") << -1 << QByteArray("2:359") << -1;
    QTest::newRow("29 February 1996")
        << QByteArray("02-29-96") << Day(1996, 2, 29) << QByteArray("07:05") << 425;
    QTest::newRow("month 13") << QByteArray("13-01-99") << -1 << QByteArray("12:60") << -1;
    // Both fields need two digits for each part; a missing leading zero makes them unparsed, not
    // guessed at.
    QTest::newRow("single digits") << QByteArray("1-5-00") << -1 << QByteArray("1:05") << -1;
    QTest::newRow("letters") << QByteArray("ab-cd-ef") << -1 << QByteArray("ab:cd") << -1;
    QTest::newRow("empty") << QByteArray() << -1 << QByteArray() << -1;
}

void TestMessageList::dateAndTimeCounts() {
    QFETCH(QByteArray, date);
    QFETCH(int, days);
    QFETCH(QByteArray, time);
    QFETCH(int, minutes);
    QCOMPARE(HeaderDateCount(date), days);
    QCOMPARE(HeaderTimeCount(time), minutes);
}

// The order column is the expected sign for a against b: 1 puts a behind b, and 0 makes them
// equal. Most rows give the entries a lower-ranking field that would decide the other way, so a
// skipped key shows.
void TestMessageList::compareEntries_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<MessageEntry>("a");
    QTest::addColumn<MessageEntry>("b");
    QTest::addColumn<int>("order");

    const int n = kSortByNumber, t = kSortByThread, to = kSortByWhoTo, from = kSortByWhoFrom;
    // Cut to a signed 16-bit value, 40000 would turn into -25536 and sort in front of 1.
    QTest::newRow("number: 40000 after 1") << n << Entry(40000) << Entry(1) << 1;
    // Read as unsigned, -5 would be a very large number and land behind 3.
    QTest::newRow("number: signed 32-bit") << n << Entry(-5) << Entry(3) << -1;
    QTest::newRow("number: subject ignored") << n << Entry(2, "A") << Entry(2, "B") << 0;
    // The subjects would give the opposite order, so the result of 1 shows that mode 9 compares
    // the numbers.
    QTest::newRow("unknown mode sorts by number") << 9 << Entry(40000, "A") << Entry(1, "B") << 1;
    QTest::newRow("thread: subject first") << t << Entry(1, "B") << Entry(2, "A") << 1;
    // As text, 01-05-00 would come before 12-31-99. Compared as day counts, the date in 2000 is
    // the later one.
    QTest::newRow("thread: 01-05-00 after 12-31-99")
        << t << Entry(9, "X", HeaderDateCount("01-05-00")) << Entry(1, "X", HeaderDateCount("12-31-99")) << 1;
    // An unparsed date is -1, below any real day count, so such messages gather at the front of
    // their thread. Times behave the same two rows down, where -1 comes before midnight's 0.
    QTest::newRow("thread: unparsed date first")
        << t << Entry(9, "X", Day(1999, 1, 1)) << Entry(1, "X", -1) << 1;
    QTest::newRow("thread: then time") << t << Entry(1, "X", 5, 600) << Entry(9, "X", 5, 540) << 1;
    QTest::newRow("thread: unparsed time first") << t << Entry(1, "X", 5, 0) << Entry(9, "X", 5, -1) << 1;
    // The ordinals point the other way, 1 against 2, so the number has to be asked before them.
    QTest::newRow("thread: then number") << t << Entry(9, "X", 5, 5, 1) << Entry(3, "X", 5, 5, 2) << 1;
    QTest::newRow("thread: then ordinal") << t << Entry(3, "X", 5, 5, 2) << Entry(3, "X", 5, 5, 1) << 1;
    QTest::newRow("thread: subject ignores case")
        << t << Entry(3, "hello", 5, 5, 1) << Entry(3, "HELLO", 5, 5, 1) << 0;
    // By byte value a small a (97) would come after a capital B (66); folding the case puts alice
    // first.
    QTest::newRow("who to: ignores case")
        << to << Entry(1, {}, 0, 0, 0, "alice") << Entry(1, {}, 0, 0, 0, "BOB") << -1;
    QTest::newRow("who to: then number")
        << to << Entry(8, {}, 0, 0, 0, "Al") << Entry(3, {}, 0, 0, 0, "AL") << 1;
    // Where one name is the beginning of the other, the shorter one goes first.
    QTest::newRow("who to: shorter first")
        << to << Entry(1, {}, 0, 0, 0, "ALAN") << Entry(1, {}, 0, 0, 0, "AL") << 1;
    QTest::newRow("who from: ignores case")
        << from << Entry(1, {}, 0, 0, 0, {}, "zed") << Entry(2, {}, 0, 0, 0, {}, "Amy") << 1;
    // The To fields, Z and A, would reverse this order; sorting by author leaves them out and goes
    // from equal names straight to the number.
    QTest::newRow("who from: then number")
        << from << Entry(2, {}, 0, 0, 0, "Z", "amy") << Entry(5, {}, 0, 0, 0, "A", "AMY") << -1;
}

void TestMessageList::compareEntries() {
    QFETCH(int, mode);
    QFETCH(MessageEntry, a);
    QFETCH(MessageEntry, b);
    QFETCH(int, order);
    QCOMPARE(Sign(CompareEntries(a, b, mode)), order);
    // Swapping the arguments has to flip the sign, and equal has to stay equal. A comparison that
    // fails this gives lists whose order depends on how they were filled.
    QCOMPARE(Sign(CompareEntries(b, a, mode)), -order);
}

// An entry equal to some already in the list goes before them. In the first row 1 and 2 give 2, 1;
// then number 4 goes to the front as 3, 2, 1; then the last 5 goes before the other fives, which
// makes 3, 4, 2, 1.
void TestMessageList::laterEqualEntryGoesInFront_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<Entries>("inserted");
    QTest::addColumn<QList<qint32>>("ordinals");

    // Ordinals tell the entries apart; the keys of the mode are equal where it matters.
    QTest::newRow("number ties") << int(kSortByNumber)
                                 << Entries{Entry(5, "A", 0, 0, 1), Entry(5, "B", 0, 0, 2),
                                            Entry(4, "C", 0, 0, 3), Entry(5, "D", 0, 0, 4)}
                                 << QList<qint32>{3, 4, 2, 1};
    // X and x are equal names, so the number decides first: entry 3 has number 1 and leads.
    // Entries 1 and 2 also share their number, and the later one goes in front.
    QTest::newRow("who to ties") << int(kSortByWhoTo)
                                 << Entries{Entry(5, {}, 0, 0, 1, "X"), Entry(5, {}, 0, 0, 2, "x"),
                                            Entry(1, {}, 0, 0, 3, "x")}
                                 << QList<qint32>{3, 2, 1};
}

void TestMessageList::laterEqualEntryGoesInFront() {
    QFETCH(int, mode);
    QFETCH(Entries, inserted);
    QFETCH(QList<qint32>, ordinals);
    MessageList one(mode);
    for (const MessageEntry &e : inserted)
        one.Insert(e);
    QCOMPARE(Ordinals(one), ordinals);
    // Inserting everything in one call must place ties as single inserts in the same order do, so
    // both lists are held to the same ordinals.
    MessageList bulk(mode);
    bulk.InsertAll(inserted);
    QCOMPARE(Ordinals(bulk), ordinals);
}

// Sixteen rows, four of which sort a list again in the mode it already has. Even that is not
// without effect: each later equal entry goes in front, so ties come out reversed.
void TestMessageList::bulkInsertMatchesOneByOne_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    for (int from = 0; from < 4; ++from)
        for (int to = 0; to < 4; ++to)
            QTest::addRow("mode %d to %d", from, to) << from << to;
}

void TestMessageList::bulkInsertMatchesOneByOne() {
    QFETCH(int, from);
    QFETCH(int, to);
    // Many equal keys in every mode, so the placing of ties is what is compared.
    Entries entries;
    // A fixed seed gives the same run of numbers each time, so a failure can be repeated.
    quint32 seed = 12345;
    auto next = [&seed](int range) {
        // Unsigned arithmetic wraps at 32 bits by definition. The result is taken from the upper
        // half because the low bits of such a generator repeat after a short cycle.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(range));
    };
    // Texts equal but for case, and long ones that differ only past their sixteenth byte.
    const QList<QByteArray> names{"ann",
                                  "ANN",
                                  "bob",
                                  "Cy",
                                  "",
                                  "a long name that differs",
                                  "A LONG NAME THAT DIFFERS",
                                  "a long name that differ",
                                  "a long name that differed"};
    const int n = int(names.size());
    // Subjects and addressees share their texts, as a list build's do; authors each have their own.
    for (int i = 0; i < 400; ++i) {
        // Inside this loop from is an author's name and hides the sort mode of the same name;
        // after the loop from means the mode again.
        const QByteArray &from = names[next(n)];
        // The ranges are small on purpose: numbers from -5 to 14, dates and times from -1 to 1,
        // ordinals from 1 to 3. With 400 entries many share their keys. C++ leaves the order of
        // the next calls open, so entries may differ between compilers, but both lists get the
        // same ones.
        entries << Entry(next(20) - 5, names[next(n)], next(3) - 1, next(3) - 1, next(3) + 1, names[next(n)],
                         QByteArray(from.constData(), from.size()));
    }
    // Two batches cover both cases of the bulk insert: 150 entries into an empty list, then 250
    // merged into one already filled, where newer ties have to go before older ones.
    MessageList bulk(from);
    bulk.InsertAll(entries.mid(0, 150));
    bulk.InsertAll(entries.mid(150));
    MessageList one(from);
    for (const MessageEntry &e : entries)
        one.Insert(e);
    QCOMPARE(Ordinals(bulk), Ordinals(one));
    QCOMPARE(Numbers(bulk), Numbers(one));

    // Sorting again is a new list with every entry inserted in the old order.
    MessageList again(to);
    for (const MessageEntry &e : All(one))
        again.Insert(e);
    const MessageList resorted = bulk.Resorted(to);
    QCOMPARE(resorted.SortMode(), to);
    QCOMPARE(Ordinals(resorted), Ordinals(again));
    QCOMPARE(Numbers(resorted), Numbers(again));
    // The checks above only compare two lists with each other. This one asks whether the result is
    // in order at all, neighbour by neighbour, with ties allowed.
    for (qsizetype i = 1; i < resorted.Count(); ++i)
        QVERIFY(CompareEntries(resorted.At(i - 1), resorted.At(i), to) <= 0);
}

// Blocks are spaced by three and rise from 100 to 112 while the numbers fall from 10 to 6, so the
// list's order is the reverse of the block order and a position cannot be mistaken for a block.
void TestMessageList::findsEntriesByBlock() {
    MessageList list(kSortByNumber);
    Entries entries;
    for (int i = 0; i < 5; ++i) {
        MessageEntry e = Entry(10 - i);
        e.Block = 100 + i * 3;
        entries << e;
    }
    list.InsertAll(entries);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(list.At(list.IndexOfBlock(100 + i * 3)).Number, 10 - i);
    // Block 101 lies between two known ones; the search has to match exactly and return -1, not
    // the nearest entry.
    QCOMPARE(list.IndexOfBlock(101), qsizetype(-1));
    // Number 0 sorts to the front and moves the other entries back by one. Block 112, found at
    // position 0 until now, has to be found at position 1 afterwards, so a lookup made before the
    // insert must not be reused.
    MessageEntry late = Entry(0);
    late.Block = 7;
    list.Insert(late);
    QCOMPARE(list.IndexOfBlock(7), qsizetype(0));
    QCOMPARE(list.At(list.IndexOfBlock(112)).Number, 6);
}

void TestMessageList::buildSortsInEveryMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<qint32>>("numbers");

    QTest::newRow("by number") << int(kSortByNumber) << QList<qint32>{1, 3, 7, 40000};
    // HELLO (1999 before 2000), OTHER, RE: HELLO.
    QTest::newRow("by thread") << int(kSortByThread) << QList<qint32>{1, 7, 3, 40000};
    // Alice and ALICE are the same addressee, so messages 1 and 3 go by number; then come bob and
    // carl.
    QTest::newRow("by who to") << int(kSortByWhoTo) << QList<qint32>{1, 3, 40000, 7};
    // Aaron, Xavier, then zed and Zed as one name, where number 3 comes before 40000.
    QTest::newRow("by who from") << int(kSortByWhoFrom) << QList<qint32>{1, 7, 3, 40000};
}

void TestMessageList::buildSortsInEveryMode() {
    QFETCH(int, mode);
    QFETCH(QList<qint32>, numbers);
    PacketFixture f = SortFixture();
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    const BuiltMessageList built = BuildMessageList(packet.Source(), Table({1}), 0, mode, ReadMarks());
    QCOMPARE(built.List.SortMode(), mode);
    QCOMPARE(Numbers(built.List), numbers);

    // HeaderBlocks counts from 1, as the index records do, while an entry's Block counts from 0;
    // hence the - 1 in the comparisons below.
    const QList<qint64> headers = f.HeaderBlocks();
    for (const MessageEntry &e : All(built.List)) {
        const int i = int(e.Ordinal) - 1; // ordinals follow the index file, here the fixture's order
        QCOMPARE(e.Block, qint32(headers[i] - 1));
        QCOMPARE(e.ConfIndex, qint16(0));
        QCOMPARE(e.Conference, quint16(1));
    }
    // Message 40000 shows what the build stores: the subject as its sort key, the names in their
    // own case, the date as a day count and 10:00 as 600 minutes.
    const MessageEntry &first = built.List.At(built.List.IndexOfBlock(qint32(headers[0] - 1)));
    QCOMPARE(first.Subject, QByteArray("RE: HELLO"));
    QCOMPARE(first.To, QByteArray("bob"));
    QCOMPARE(first.From, QByteArray("Zed"));
    QCOMPARE(first.Date, Day(2000, 1, 5));
    QCOMPARE(first.Time, 600);
    // A date and a time that do not parse leave the message in the list, with -1 in both fields.
    const MessageEntry &last = built.List.At(built.List.IndexOfBlock(qint32(headers[3] - 1)));
    QCOMPARE(last.Date, -1);
    QCOMPARE(last.Time, -1);
}

void TestMessageList::buildCountsReadAndFirstUnread_data() {
    QTest::addColumn<Marks>("marks");
    QTest::addColumn<int>("readCount");
    QTest::addColumn<int>("firstUnread");

    // Index order: 40000, 1, 7, 3.
    QTest::newRow("none read") << Marks{} << 0 << 1;
    // Messages 1 and 7 are second and third in the index, and 40000 before them is still unread,
    // so the answer stays 1 with two messages read.
    QTest::newRow("first unread") << Marks{{1, 1}, {1, 7}} << 2 << 1;
    QTest::newRow("two read, then unread") << Marks{{1, 40000}, {1, 1}} << 2 << 3;
    // Ordinals start at 1, which leaves 0 free to mean that nothing is unread.
    QTest::newRow("all read") << Marks{{1, 40000}, {1, 1}, {1, 7}, {1, 3}} << 4 << 0;
    // Marks are kept by conference and number together, so the same numbers in conference 2 change
    // nothing here.
    QTest::newRow("marks of another conference") << Marks{{2, 40000}, {2, 1}} << 0 << 1;
}

void TestMessageList::buildCountsReadAndFirstUnread() {
    QFETCH(Marks, marks);
    QFETCH(int, readCount);
    QFETCH(int, firstUnread);
    PacketFixture f = SortFixture();
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    ReadMarks store;
    for (const ReadMark &m : marks)
        store.MarkRead(m.Conference, m.Number);
    // Sorting by thread makes index order and list order differ. With 40000 and 1 read, the first
    // unread message is 7: third in the index but second in the list, and the build has to report
    // 3.
    const BuiltMessageList built = BuildMessageList(packet.Source(), Table({1, 2}), 0, kSortByThread, store);
    QCOMPARE(built.ReadCount, readCount);
    QCOMPARE(built.FirstUnread, firstUnread);
    for (const MessageEntry &e : All(built.List))
        QCOMPARE(IsEntryRead(store, e), store.IsRead(1, e.Number));
}

void TestMessageList::buildLeavesOutBadIndexRecords_data() {
    QTest::addColumn<int>("where"); // which bad record, see below

    QTest::newRow("block 0") << 0;
    QTest::newRow("block 1, the door's text") << 1;
    QTest::newRow("just past the end") << 2;
    QTest::newRow("far past the end") << 3;
    QTest::newRow("a text block, not a header") << 4;
    QTest::newRow("a text block with digits where a count would be") << 5;
}

void TestMessageList::buildLeavesOutBadIndexRecords() {
    QFETCH(int, where);
    // Text whose bytes at the Blocks field's place read as a count.
    QByteArray counted(QwkHeader::kBlocksOffset, 'x');
    // The 2 and its blanks read as a valid count at the place where a header keeps its own, so a
    // check of that field alone would take this text for a header.
    counted += "2     xxxxx";
    PacketFixture f;
    f.AddConference(1, "General");
    f.AddMessage({.Conference = 1,
                  .Number = 10,
                  .To = "A",
                  .From = "B",
                  .Subject = "one",
                  .Text = where == 5 ? counted : QByteArray("text one")});
    f.AddMessage(
        {.Conference = 1, .Number = 11, .To = "A", .From = "B", .Subject = "two", .Text = "text two"});
    const QList<qint64> headers = f.HeaderBlocks();
    // Block numbers start at 1, so BlockCount() is the last one in the file and one more is just
    // outside. The last two rows use the same block, the first message's text, and differ only in
    // what that text holds.
    const qint32 bad[] = {
        0, 1, qint32(f.BlockCount() + 1), 16000000, qint32(headers[0] + 1), qint32(headers[0] + 1)};
    // The index lists the first message, the bad record, then the second message.
    f.MessageInNoIndex(1);
    // Records are added in call order, and the bad one has to stand between the good ones: a build
    // that stopped at it would lose message 11.
    f.AddIndexRecord(1, bad[where]);
    f.AddIndexRecord(1, qint32(headers[1]));
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    QFile ndx(packet.Dir + "/001.NDX");
    QVERIFY(ndx.open(QIODevice::ReadOnly));
    // Three records on disk prove that the bad one was really written; without this the test would
    // pass on an index that never held it.
    QCOMPARE(ndx.size(), qint64(3 * NdxRecord::kSize));
    const BuiltMessageList built =
        BuildMessageList(packet.Source(), Table({1}), 0, kSortByNumber, ReadMarks());
    QCOMPARE(Numbers(built.List), (QList<qint32>{10, 11}));
    // The ordinals run 1, 2 without a gap, so a record that is left out does not use up a number.
    QCOMPARE(Ordinals(built.List), (QList<qint32>{1, 2}));
    QCOMPARE(built.FirstUnread, 1);
}

void TestMessageList::buildUsesFourDigitIndexName() {
    PacketFixture f;
    f.AddConference(7, "Seven").FourDigitIndexNames();
    f.AddMessage({.Conference = 7, .Number = 70, .To = "A", .From = "B", .Subject = "s"});
    f.AddMessage({.Conference = 7, .Number = 71, .To = "A", .From = "B", .Subject = "s"});
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    QVERIFY(QFile::exists(packet.Dir + "/0007.NDX"));
    // With both names present the list could come from the usual three-digit file and the test
    // would say nothing.
    QVERIFY(!QFile::exists(packet.Dir + "/007.NDX"));
    const BuiltMessageList built =
        BuildMessageList(packet.Source(), Table({7}), 0, kSortByNumber, ReadMarks());
    QCOMPARE(Numbers(built.List), (QList<qint32>{70, 71}));
}

void TestMessageList::buildOfConferenceWithoutIndexIsEmpty() {
    PacketFixture f = SortFixture();
    f.AddConference(2, "Empty");
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    // Position 1 is conference 2, which has no messages in this packet although the table claims
    // one. The result is an empty list with both counts at 0, not a failure.
    const BuiltMessageList built =
        BuildMessageList(packet.Source(), Table({1, 2}), 1, kSortByNumber, ReadMarks());
    QVERIFY(built.List.IsEmpty());
    QCOMPARE(built.ReadCount, 0);
    QCOMPARE(built.FirstUnread, 0);
    // An index outside the table counts as the first conference.
    const BuiltMessageList outside =
        BuildMessageList(packet.Source(), Table({1, 2}), 99, kSortByNumber, ReadMarks());
    QCOMPARE(Numbers(outside.List), (QList<qint32>{1, 3, 7, 40000}));
}

void TestMessageList::buildListsMoreThan16380Messages() {
    // 25 messages beyond 16380, that is 16405.
    const int count = 16380 + 25;
    PacketFixture f;
    f.AddConference(3, "Busy");
    // The numbers fall as the index goes on, from 16405 down to 1, so sorting by number turns the
    // whole index round: its last record ends up at position 0 with ordinal 16405.
    for (int i = 0; i < count; ++i)
        f.AddMessage({.Conference = 3, .Number = count - i, .To = "ALL", .From = "X", .Subject = "s"});
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    ReadMarks marks;
    marks.MarkRead(3, count); // the first in index order
    marks.MarkRead(3, 1);     // the last
    const BuiltMessageList built = BuildMessageList(packet.Source(), Table({3}), 0, kSortByNumber, marks);
    QCOMPARE(built.List.Count(), qsizetype(count));
    QCOMPARE(built.List.At(0).Number, 1);
    QCOMPARE(built.List.At(0).Ordinal, count);
    QCOMPARE(built.List.At(count - 1).Number, count);
    QCOMPARE(built.ReadCount, 2);
    // Ordinal 1 is marked read, so the first unread message is the second in the index.
    QCOMPARE(built.FirstUnread, 2);
    const qint32 lastBlock = qint32(f.HeaderBlocks().back() - 1);
    QCOMPARE(built.List.IndexOfBlock(lastBlock), qsizetype(0));
}

void TestMessageList::personalEntriesPointIntoTheirConferences() {
    PacketFixture f;
    f.SetUser("TEST USER").AddConference(1, "One").AddConference(2, "Two");
    // The name is written in another case than the user's, and the message still has to count as
    // personal.
    f.AddMessage({.Conference = 1, .Number = 5, .To = "Test User", .From = "A", .Subject = "in one"});
    f.AddMessage({.Conference = 2, .Number = 6, .To = "Other", .From = "A", .Subject = "not mine"});
    f.AddMessage({.Conference = 2, .Number = 5, .To = "TEST USER", .From = "A", .Subject = "in two"});
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    const ConfTable table = Table({1, 2});
    const int personal = table.IndexOf(kPersonalConference);
    ReadMarks marks;
    // Both personal messages are number 5. Marking the one of conference 2 must leave the one of
    // conference 1 unread, so an entry has to be looked up under its own conference and not under
    // the personal one.
    marks.MarkRead(2, 5);
    const BuiltMessageList built = BuildMessageList(packet.Source(), table, personal, kSortByNumber, marks);
    QCOMPARE(built.List.Count(), qsizetype(2));
    // Equal numbers: the one listed later in the index comes first.
    QCOMPARE(built.List.At(0).Subject, QByteArray("IN TWO"));
    // ConfIndex is the place in the table of the conference the message came from, not that of the
    // personal conference the list was built for.
    QCOMPARE(built.List.At(0).ConfIndex, qint16(1));
    QCOMPARE(built.List.At(0).Conference, quint16(2));
    QCOMPARE(built.List.At(1).Subject, QByteArray("IN ONE"));
    QCOMPARE(built.List.At(1).ConfIndex, qint16(0));
    QCOMPARE(built.ReadCount, 1);
    // Conference 1's message is first in the personal index and unread, so its ordinal, 1, is
    // reported although it stands second in the list.
    QCOMPARE(built.FirstUnread, 1);
}

void TestMessageList::repliesAreNeverRead() {
    QTemporaryDir dir;
    // Two replies to conference 5: their number field holds the conference number.
    QByteArray replies = QByteArray("MYBBS").leftJustified(kBlockSize, ' ');
    // A reply is one header block and one block of text. Behind the opening block the headers thus
    // fall on blocks 2 and 4, the values written to the index below.
    for (int i = 1; i <= 2; ++i) {
        QwkHeader h;
        h.Number = "5";
        h.Conference = 5;
        h.LogicalNumber = quint16(i);
        h.To = "ALL";
        h.From = "ME";
        h.Subject = "reply " + QByteArray::number(i);
        replies += EncodeMessage(h, EncodeMessageText("text"));
    }
    QFile ndx(dir.filePath("65001.NDX"));
    QVERIFY(ndx.open(QIODevice::WriteOnly));
    ndx.write(WriteNdx({2, 4}));
    ndx.close();
    QBuffer replyFile(&replies);
    QVERIFY(replyFile.open(QIODevice::ReadOnly));
    // MESSAGES.DAT is empty here, so entries can only come from the replies' file.
    QByteArray noMessages;
    QBuffer messages(&noMessages);
    QVERIFY(messages.open(QIODevice::ReadOnly));
    const MessageSource source{dir.path(), &messages, &replyFile};
    const ConfTable table = Table({5});

    ReadMarks marks;
    // A reply with 5 in its number field and conference 5 would give just this key. Without its
    // Reply flag it would be taken for the message marked here and shown as read.
    marks.MarkRead(5, 5); // a real message of conference 5 numbered 5
    const BuiltMessageList built =
        BuildMessageList(source, table, table.IndexOf(kRepliesConference), kSortByThread, marks);
    QCOMPARE(built.List.Count(), qsizetype(2));
    QCOMPARE(built.ReadCount, 0);
    QCOMPARE(built.FirstUnread, 1);
    ReadMarks fresh;
    for (const MessageEntry &e : All(built.List)) {
        QVERIFY(e.Reply);
        QCOMPARE(e.ConfIndex, qint16(0));
        QVERIFY(!IsEntryRead(marks, e));
        // MarkEntryRead has to refuse a reply by returning false and storing nothing; otherwise it
        // would mark message 5 of conference 5, which the user may not have read.
        QCOMPARE(MarkEntryRead(fresh, e), false);
    }
    QCOMPARE(fresh.Count(), 0);
    QVERIFY(!fresh.IsRead(5, 5));
}

void TestMessageList::skippedMessagesAreNotCounted() {
    PacketFixture f = SortFixture();
    OpenPacket packet;
    QVERIFY(Open(f, packet));
    ReadMarks marks;
    marks.MarkRead(1, 40000);
    marks.MarkRead(1, 7);
    // The test is handed the bytes of a header, and true leaves the message out. Upper-casing the
    // author catches both Zed and zed, so 40000 and 3 go.
    const SkipTest skipZed = [](QByteArrayView block) {
        return TrimField(QwkHeader::FromBytes(block).From).toUpper() == "ZED";
    };
    const BuiltMessageList built =
        BuildMessageList(packet.Source(), Table({1}), 0, kSortByNumber, marks, skipZed);
    QCOMPARE(Numbers(built.List), (QList<qint32>{1, 7}));
    // Ordinals count listed messages only: 1 is the first listed, 7 the second.
    QCOMPARE(Ordinals(built.List), (QList<qint32>{1, 2}));
    // Two marks are set, but 40000 is not listed; only the mark on 7 counts.
    QCOMPARE(built.ReadCount, 1);
    QCOMPARE(built.FirstUnread, 1);
}

void TestMessageList::realPacketsList_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<int>("conference");
    QTest::addColumn<QList<qint32>>("numbers");
    QTest::addColumn<QByteArray>("firstSubject");

    QTest::newRow("ViSiON/3") << "vision3/VISION3" << 1 << QList<qint32>{1, 2} << QByteArray("WELCOME");
    QTest::newRow("ViSiON/3 personal")
        << "vision3/VISION3" << int(kPersonalConference) << QList<qint32>{1} << QByteArray("WELCOME");
    // FindFileNoCase finds the message file by whatever case its name has on disk; the build has
    // to find the index files the same way.
    QTest::newRow("PCBoard, lower-case names")
        << "pcboard15-icyboard" << 0 << QList<qint32>{5} << QByteArray("TEST");
    QTest::newRow("generator packet")
        << "qwknet-synthetic/MULTICNF" << 0 << QList<qint32>{1} << QByteArray("WELCOME");
    // Its second index points at a text block and past the end of the file: nothing to list.
    QTest::newRow("generator index without a header")
        << "qwknet-synthetic/MULTICNF" << 1 << QList<qint32>{} << QByteArray();
}

void TestMessageList::realPacketsList() {
    QFETCH(QString, dir);
    QFETCH(int, conference);
    QFETCH(QList<qint32>, numbers);
    QFETCH(QByteArray, firstSubject);
    const QString path = QStringLiteral(RAVLEN_TEST_DATA "/packets/") + dir;
    QFile messages(FindFileNoCase(path, "MESSAGES.DAT"));
    QVERIFY(messages.open(QIODevice::ReadOnly));
    const MessageSource source{path, &messages, nullptr};
    // The rows name conferences 0 and 1 or the personal one, and the table knows these whichever
    // packet is opened.
    const ConfTable table = Table({0, 1});
    const BuiltMessageList built =
        BuildMessageList(source, table, table.IndexOf(quint16(conference)), kSortByNumber, ReadMarks());
    QCOMPARE(Numbers(built.List), numbers);
    if (!numbers.isEmpty()) {
        QCOMPARE(built.List.At(0).Subject, firstSubject);
        // Reads a message's text through the block its entry holds, so a block that was off by one
        // would show here as well.
        QVERIFY(!ReadMessageLines(source, built.List.At(0).Block, false, true).isEmpty());
    }
}

// No windows are made in these tests, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestMessageList)
#include "tst_message_list.moc"
