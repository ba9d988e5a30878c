/*
 * Checks the two steps that turn a packet's conference table into a list on screen: choosing which
 * table rows appear and in what order, and formatting one row as a line of text. The line tests
 * pass single entries to ConfListLine. The row tests first build a small table laid out like that
 * of an open packet, then compare the indexes SelectConfListRows returns, so each expected number
 * is a position in that table and not a conference number.
 */
#include "packet/conf_list_lines.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"

#include <QtTest>

namespace {

ConfEntry Entry(quint16 number, const QByteArray &name, qint32 count) {
    ConfEntry e;
    e.Number = number;
    e.Name = name;
    e.Count = count;
    return e;
}

struct Conf {
    quint16 number;
    QByteArray name;
    qint32 count;
};

// A table laid out as an open packet has it: the packet's conferences from index 0, then the four
// pseudo-conferences with the counts given.
struct Table {
    PacketState packet;
    int lastConfIndex = -1;

    // The index runs on from the conferences into the pseudo-conferences, so their places depend
    // on the length of the list. With five conferences PERSONAL gets 5, REPLIES 6, SEARCH 7 and
    // TAGGED 8, and lastConfIndex is 8.
    Table(const QList<Conf> &conferences, qint32 personal, qint32 replies, qint32 search, qint32 tagged) {
        int index = 0;
        for (const Conf &c : conferences)
            Put(index++, Entry(c.number, c.name, c.count));
        packet.PersonalIndex = index;
        Put(index++, Entry(kPersonalConference, "PERSONAL", personal));
        packet.RepliesIndex = index;
        Put(index++, Entry(kRepliesConference, "REPLIES", replies));
        packet.SearchIndex = index;
        Put(index++, Entry(kSearchConference, "SEARCH", search));
        packet.TaggedIndex = index;
        Put(index++, Entry(kTaggedConference, "TAGGED", tagged));
        lastConfIndex = index - 1;
    }
    void Put(int index, const ConfEntry &e) {
        // Store() writes the current entry to the given index, so CurEntry has to be set first.
        packet.Table.CurEntry = e;
        packet.Table.Store(index);
    }
};

// Conference 30 has nine messages but no name, to show that messages alone do not bring a row into
// the list.
const QList<Conf> kConferences = {
    {0, "Main Board", 12}, {7, "Empty", 0}, {12, "Swap", 4}, {30, "", 9}, {1007, "Far", 0},
};

} // namespace

class TestConfListLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineFormat_data();
    void lineFormat();
    void longNamesKeepTheCount();
    void rows_data();
    void rows();
};

// A line is a number five wide, a blank, the name padded to maxLen, a count five wide and " Msgs".
// In the first row "General" is padded from 7 to 14 characters and 12 is set right in its five.
void TestConfListLines::lineFormat_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("line");

    QTest::newRow("real") << 7 << QByteArray("General") << 12 << 14
                          << QString("    7 General          12 Msgs");
    QTest::newRow("conference 0, no messages")
        << 0 << QByteArray("Main Board") << 0 << 14 << QString("    0 Main Board        0 Msgs");
    // A count of six digits is not cut; it makes the line one character longer.
    QTest::newRow("five-digit number, six-digit count")
        << 64999 << QByteArray("Big") << 123456 << 14 << QString("64999 Big           123456 Msgs");
    // Pseudo-conferences show six blanks where the number and its blank would be.
    QTest::newRow("personal") << 65000 << QByteArray("PERSONAL") << 3 << 14
                              << QString("      PERSONAL          3 Msgs");
    QTest::newRow("tagged") << 65003 << QByteArray("TAGGED") << 10 << 9
                            << QString("      TAGGED      10 Msgs");
    QTest::newRow("name as wide as the column")
        << 12 << QByteArray("Thirteen Char") << 1 << 13 << QString("   12 Thirteen Char    1 Msgs");
    QTest::newRow("long names widen the column")
        << 5 << QByteArray("Ham") << 2 << 30 << QString("    5 Ham                               2 Msgs");
    // The bytes are read as code page 437, where even control codes have a picture. The literal is
    // split after "\x01" because the F of "Fun" would otherwise be read as part of the hex number.
    QTest::newRow("control characters and graphics")
        << 3
        << QByteArray("\x01"
                      "Fun\xB3Games\xDB\x10")
        << 8 << 14 << QString::fromUtf8("    3 \u263AFun\u2502Games\u2588\u25BA      8 Msgs");
    QTest::newRow("accented letters") << 4 << QByteArray("Caf\x82 \x9A") << 1 << 14
                                      << QString::fromUtf8("    4 Caf\u00E9 \u00DC            1 Msgs");
}

void TestConfListLines::lineFormat() {
    QFETCH(int, number);
    QFETCH(QByteArray, name);
    QFETCH(int, count);
    QFETCH(int, maxLen);
    QFETCH(QString, line);
    QCOMPARE(ConfListLine(Entry(quint16(number), name, count), maxLen), line);
}

void TestConfListLines::longNamesKeepTheCount() {
    // A list line holds 100 characters; with 100-character names the count must still show.
    const QByteArray hundred = QByteArray("Long ").repeated(20);
    // The name column asks for 101 characters, more than the whole line. The number takes 6 and
    // the count with " Msgs" takes 10, so the name has to be cut to keep the count in view.
    const QString line = ConfListLine(Entry(42, hundred, 7), hundred.size() + 1);
    QCOMPARE(line.size(), kConfListLineMax);
    QVERIFY2(line.endsWith("    7 Msgs"), qPrintable(line));
    QVERIFY(line.startsWith("   42 Long Long "));
    // Every line of such a packet uses the same name column, so the counts stay aligned.
    QCOMPARE(ConfListLine(Entry(1, "Short", 1234), hundred.size() + 1).size(), kConfListLineMax);
}

void TestConfListLines::rows_data() {
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QList<qint32>>("pseudoCounts");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<bool>("replies");

    // Indexes: 0 Main Board, 1 Empty, 2 Swap, 3 (no name, with messages), 4 Far; then 5 PERSONAL,
    // 6 REPLIES, 7 SEARCH, 8 TAGGED.
    QTest::newRow("mail only") << false << QList<qint32>{0, 0, 0, 0} << QList<int>{0, 2} << false;
    // Showing all adds the conferences without messages, 1 and 4, but index 3 stays out because it
    // has no name.
    QTest::newRow("all conferences") << true << QList<qint32>{0, 0, 0, 0} << QList<int>{0, 1, 2, 4} << false;
    // The counts are in the order PERSONAL, REPLIES, SEARCH, TAGGED. SEARCH has 0 and is left out,
    // and the last column is true because REPLIES has a message.
    QTest::newRow("pseudo-conferences with messages come first, in their order")
        << false << QList<qint32>{2, 1, 0, 5} << QList<int>{5, 6, 8, 0, 2} << true;
    QTest::newRow("all conferences still leave out empty pseudo-conferences")
        << true << QList<qint32>{0, 0, 4, 0} << QList<int>{7, 0, 1, 2, 4} << false;
}

void TestConfListLines::rows() {
    QFETCH(bool, showAll);
    QFETCH(QList<qint32>, pseudoCounts);
    QFETCH(QList<int>, indexes);
    QFETCH(bool, replies);
    Table table(kConferences, pseudoCounts[0], pseudoCounts[1], pseudoCounts[2], pseudoCounts[3]);
    const ConfListRows rows = SelectConfListRows(table.packet, table.lastConfIndex, showAll);
    QCOMPARE(rows.Indexes, indexes);
    QCOMPARE(rows.RepliesHaveMessages, replies);
}

QTEST_GUILESS_MAIN(TestConfListLines)
#include "tst_conf_list_lines.moc"
