/*
 * Checks the files of a message packet by writing them to disk and reading them back. Most tests
 * start from the packet built by SmallPacket, change one thing through the fixture's chained
 * setters, write it, and compare the results of the packet readers or the raw bytes with literals
 * and with the fixture's own block numbers. The tests share no state, so they can run in any
 * order. Within a test, the setters must come before the write. A few tests use a directory of
 * their own, to check refused names, a failed directory and an existing link.
 */
#include "packet/control_dat.h"
#include "packet/door_id.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/packet_writer.h"
#include "support/packet_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads raw bytes, with no text mode, so line ends and padding stay as written. A file that can't
// be opened gives an empty array, so a missing file shows up in the caller's comparison and not
// here.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Sorting by name gives a fixed order, so callers can compare against a literal list and notice a
// surplus file as well as a missing one. Subdirectories are not listed.
QStringList Names(const QString &dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Keeps the records in file order, duplicates included, so a comparison also checks the order in
// which they were written.
QList<qint32> IndexBlocks(const QString &path) {
    QList<qint32> blocks;
    for (const NdxRecord &r : ReadNdx(ReadAll(path)).records)
        blocks.append(r.Block);
    return blocks;
}

// Two conferences, four messages: two to the user (one in each spelling), one private.
PacketFixture SmallPacket() {
    // Tests address these messages by position, 0 to 3, and count on their sizes. Adding,
    // reordering or lengthening one changes the expected blocks and counts further down.
    PacketFixture f;
    f.SetBbs("Small BBS", "SMALL").SetUser("TEST USER");
    f.AddConference(1, "General").AddConference(1234, "Big Numbers");
    f.AddMessage({.Conference = 1,
                  .Number = 101,
                  .To = "TEST USER",
                  .From = "SYSOP",
                  .Subject = "Hello",
                  .Date = "03-14-25",
                  .Time = "09:30",
                  .Text = "Line one\nLine two\n"});
    // No newline ends this text, and 200 bytes don't fit one 128-byte block. That makes it the
    // message with two text blocks, which moves the later headers.
    f.AddMessage({.Conference = 1,
                  .Number = 102,
                  .To = "SYSOP",
                  .From = "TEST USER",
                  .Subject = "Re: Hello",
                  .RefNumber = 101,
                  .Text = QByteArray(200, 'z')});
    // The blanks and lower case in the name are deliberate: this message must still reach the
    // personal index of TEST USER.
    f.AddMessage({.Conference = 1234,
                  .Number = 7,
                  .To = " test user ",
                  .From = "ALICE",
                  .Private = true,
                  .Text = "secret"});
    f.AddMessage({.Conference = 1234, .Number = 8, .To = "ALL", .From = "BOB", .Text = "public"});
    return f;
}

} // namespace

class TestPacketWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesPacketThatReadsBack();
    void writesHeadersOfEveryMessage();
    void writesDoorTextAsBlockOne();
    void writesIndexesForConferencesAndUser();
    void writesDoorIdOnlyWhenGiven();
    // Qt Test runs a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row. The two names must stay in step.
    void laysOutTraps_data();
    void laysOutTraps();
    void leavesMessageOutOfEveryIndex();
    void writesBadBlocksField();
    void pointsIndexRecordsAnywhere_data();
    void pointsIndexRecordsAnywhere();
    void refusesExtraFileOutsideDirectory_data();
    void refusesExtraFileOutsideDirectory();
    void reportsDirectoryThatCannotBeMade();
    void replacesLinkInsteadOfWritingThrough();
};

void TestPacketWriter::writesPacketThatReadsBack() {
    PacketFixture f = SmallPacket();
    // An empty path means the write failed, and the fixture then holds the reason.
    const QString dir = f.WriteTemp();
    QVERIFY2(!dir.isEmpty(), qPrintable(f.Error()));
    QCOMPARE(Names(dir), (QStringList{"001.NDX", "1234.NDX", "CONTROL.DAT", "MESSAGES.DAT", "PERSONAL.NDX"}));

    const ControlDatResult control = ReadControlDatFile(dir + "/CONTROL.DAT");
    // ok() alone is not enough here: the reader may also list problems, and the packet has to be
    // read without any.
    QVERIFY2(control.ok() && control.problems.isEmpty(), qPrintable(control.problems.join('|')));
    QCOMPARE(control.info.BbsName, QByteArray("Small BBS"));
    QCOMPARE(control.info.BbsId, QByteArray("SMALL"));
    QCOMPARE(control.info.UserName, QByteArray("TEST USER"));
    QCOMPARE(control.info.TotalMessages, QByteArray("4"));
    QCOMPARE(control.info.Conferences.size(), 2);
    QCOMPARE(control.info.Conferences[1].Number, quint16(1234));
    QCOMPARE(control.info.Conferences[1].Name, QByteArray("Big Numbers"));

    const QByteArray messages = ReadAll(dir + "/MESSAGES.DAT");
    // The size must be whole 128-byte blocks, or the division at the end of this test would hide a
    // partial last one.
    QCOMPARE(messages.size() % 128, 0);
    const MessageScan scan = ScanMessages(messages);
    QVERIFY2(scan.Complete(), qPrintable(scan.Problem));
    QCOMPARE(scan.Messages.size(), 4);
    QList<qint64> blocks;
    for (const ScannedMessage &m : scan.Messages)
        blocks.append(m.Block);
    // The scanner finds the headers from the bytes alone, while the fixture works out where it put
    // them. Comparing the two checks the block numbers that the index tests rely on.
    QCOMPARE(blocks, f.HeaderBlocks());
    QCOMPARE(messages.size() / 128, f.BlockCount());
}

void TestPacketWriter::writesHeadersOfEveryMessage() {
    PacketFixture f = SmallPacket();
    const QString dir = f.WriteTemp();
    QVERIFY(!dir.isEmpty());
    QFile file(dir + "/MESSAGES.DAT");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const MessageScan scan = ScanMessages(file);
    // A failed comparison leaves the slot, so the indexing below is reached only with four
    // messages.
    QCOMPARE(scan.Messages.size(), 4);

    const QwkHeader &first = scan.Messages[0].Header;
    QCOMPARE(first.Status, ' ');
    QCOMPARE(ReadNumberField(first.Number), std::optional<qint64>(101));
    QCOMPARE(first.Date, QByteArray("03-14-25"));
    QCOMPARE(first.Time, QByteArray("09:30"));
    QCOMPARE(TrimField(first.To), QByteArray("TEST USER"));
    QCOMPARE(TrimField(first.From), QByteArray("SYSOP"));
    QCOMPARE(TrimField(first.Subject), QByteArray("Hello"));
    QVERIFY(first.IsActive());
    QCOMPARE(first.Conference, quint16(1));
    // The text ends in a newline, yet splitting it must give two lines and no empty third one.
    QCOMPARE(SplitMessageLines(ReadMessageText(file, scan.Messages[0].Block, scan.Messages[0].Blocks)),
             (QList<QByteArray>{"Line one", "Line two"}));

    const QwkHeader &reply = scan.Messages[1].Header;
    QCOMPARE(ReadNumberField(reply.RefNumber), std::optional<qint64>(101));
    // The count includes the header: 200 bytes of text and one end-of-line byte take two blocks,
    // plus one for the header.
    QCOMPARE(scan.Messages[1].Blocks, qint64(3));
    // The text is padded with blanks to the end of its last block.
    QVERIFY(file.seek(scan.Messages[1].Block * 128));
    // Block numbers start at 1, so the header's number times 128 is the offset just after the
    // header, where the text begins. The 256 bytes are its two blocks: 200 of text, one line end
    // and 55 blanks.
    const QByteArray textBlocks = file.read(256);
    QCOMPARE(textBlocks.left(200), QByteArray(200, 'z'));
    // Both sides are made unsigned because plain char may be signed, and 0xE3 would then compare
    // as a negative number.
    QCOMPARE(quint8(textBlocks[200]), quint8(0xE3));
    QCOMPARE(textBlocks.mid(201), QByteArray(55, ' '));

    QVERIFY(scan.Messages[2].Header.IsPrivate());
    QCOMPARE(scan.Messages[2].Header.Conference, quint16(1234));
    QVERIFY(!scan.Messages[3].Header.IsPrivate());
}

void TestPacketWriter::writesDoorTextAsBlockOne() {
    PacketFixture f = SmallPacket();
    f.SetDoorText("Produced by the test door");
    const QString dir = f.WriteTemp();
    QVERIFY(!dir.isEmpty());
    // The door text is 25 bytes long, so this also checks the 103 blanks that fill the block.
    QCOMPARE(ReadAll(dir + "/MESSAGES.DAT").left(128),
             QByteArray("Produced by the test door").leftJustified(128));
}

void TestPacketWriter::writesIndexesForConferencesAndUser() {
    PacketFixture f = SmallPacket();
    const QString dir = f.WriteTemp();
    QVERIFY(!dir.isEmpty());
    // Block 1 holds the door text and the messages take 2, 3, 2 and 2 blocks, so the headers fall
    // on blocks 2, 4, 7 and 9.
    const QList<qint64> headers = f.HeaderBlocks();
    QCOMPARE(IndexBlocks(dir + "/001.NDX"), (QList<qint32>{qint32(headers[0]), qint32(headers[1])}));
    QCOMPARE(IndexBlocks(dir + "/1234.NDX"), (QList<qint32>{qint32(headers[2]), qint32(headers[3])}));
    // The user's name matches whatever its case and blanks.
    QCOMPARE(IndexBlocks(dir + "/PERSONAL.NDX"), (QList<qint32>{qint32(headers[0]), qint32(headers[2])}));
    QCOMPARE(ReadAll(dir + "/001.NDX").at(4), char(32));
}

void TestPacketWriter::writesDoorIdOnlyWhenGiven() {
    PacketFixture plain = SmallPacket();
    QVERIFY(!Names(plain.WriteTemp()).contains("DOOR.ID"));

    PacketFixture f = SmallPacket();
    f.SetDoorId("DOOR = Test Door\r\nCONTROLNAME = TESTCTL\r\n");
    const QString dir = f.WriteTemp();
    const DoorId door = ReadDoorIdFile(dir + "/DOOR.ID");
    // The value was set in mixed case, so this expects the reader to give it back in capitals.
    QCOMPARE(door.Door, QByteArray("TEST DOOR"));
    QCOMPARE(door.ControlName, QByteArray("TESTCTL"));
}

void TestPacketWriter::laysOutTraps_data() {
    QTest::addColumn<QString>("trap");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<char>("padding");
    QTest::newRow("as doors write") << ""
                                    << QStringList{"001.NDX", "1234.NDX", "CONTROL.DAT", "MESSAGES.DAT",
                                                   "PERSONAL.NDX"}
                                    << ' ';
    QTest::newRow("no index files") << "noIndexes" << QStringList{"CONTROL.DAT", "MESSAGES.DAT"} << ' ';
    QTest::newRow("four-digit names")
        << "fourDigits" << QStringList{"0001.NDX", "1234.NDX", "CONTROL.DAT", "MESSAGES.DAT", "PERSONAL.NDX"}
        << ' ';
    QTest::newRow("NUL padding") << "nul"
                                 << QStringList{"001.NDX", "1234.NDX", "CONTROL.DAT", "MESSAGES.DAT",
                                                "PERSONAL.NDX"}
                                 << '\0';
    QTest::newRow("lower-case names")
        << "lower" << QStringList{"001.ndx", "1234.ndx", "control.dat", "messages.dat", "personal.ndx"}
        << ' ';
    QTest::newRow("file left out") << "noPersonal"
                                   << QStringList{"001.NDX", "1234.NDX", "CONTROL.DAT", "MESSAGES.DAT"}
                                   << ' ';
}

void TestPacketWriter::laysOutTraps() {
    QFETCH(QString, trap);
    QFETCH(char, padding);
    PacketFixture f = SmallPacket();
    // A new row in the table needs its own branch here; a trap that matches none leaves the packet
    // as it was.
    if (trap == "noIndexes")
        f.WithoutIndexes();
    else if (trap == "fourDigits")
        f.FourDigitIndexNames();
    else if (trap == "nul")
        f.NulPadding();
    else if (trap == "lower")
        f.LowerCaseNames();
    else if (trap == "noPersonal")
        f.WithoutFile("PERSONAL.NDX");
    const QString dir = f.WriteTemp();
    QVERIFY2(!dir.isEmpty(), qPrintable(f.Error()));
    // QTEST fetches the expected value from the "names" column itself, which is why that column
    // has no QFETCH above.
    QTEST(Names(dir), "names");

    const QString messagesName = trap == "lower" ? "messages.dat" : "MESSAGES.DAT";
    const QByteArray messages = ReadAll(dir + "/" + messagesName);
    const MessageScan scan = ScanMessages(messages);
    QVERIFY2(scan.Complete(), qPrintable(scan.Problem));
    QCOMPARE(scan.Messages.size(), 4);
    // The first message has 18 bytes of text; its block is padded after them.
    const QByteArray tail = messages.mid(scan.Messages[0].Block * 128 + 18, 128 - 18);
    QCOMPARE(tail, QByteArray(128 - 18, padding));
}

void TestPacketWriter::leavesMessageOutOfEveryIndex() {
    PacketFixture f = SmallPacket();
    // Message 0 is also addressed to the user, so it has to vanish from the personal index as well
    // as from that of conference 1. Both messages stay in MESSAGES.DAT.
    f.MessageInNoIndex(0).MessageInNoIndex(3);
    const QString dir = f.WriteTemp();
    QVERIFY(!dir.isEmpty());
    const QList<qint64> headers = f.HeaderBlocks();
    QCOMPARE(IndexBlocks(dir + "/001.NDX"), QList<qint32>{qint32(headers[1])});
    QCOMPARE(IndexBlocks(dir + "/1234.NDX"), QList<qint32>{qint32(headers[2])});
    QCOMPARE(IndexBlocks(dir + "/PERSONAL.NDX"), QList<qint32>{qint32(headers[2])});
    QCOMPARE(ScanMessages(ReadAll(dir + "/MESSAGES.DAT")).Messages.size(), 4);
}

void TestPacketWriter::writesBadBlocksField() {
    PacketFixture f = SmallPacket();
    f.SetBlocksField(2, "abc");
    const QString dir = f.WriteTemp();
    QVERIFY(!dir.isEmpty());
    const QByteArray messages = ReadAll(dir + "/MESSAGES.DAT");
    // The field starts at byte 116 of the header and is 6 bytes wide, with blanks after a shorter
    // value. With the header in block 7, that is offset 6 * 128 + 116 = 884.
    QCOMPARE(messages.mid((f.HeaderBlocks()[2] - 1) * 128 + 116, 6), QByteArray("abc   "));
    const MessageScan scan = ScanMessages(messages);
    // Without a usable block count the scanner can't tell where the next header is, so it keeps
    // the two messages before the bad one and reports that header's block.
    QCOMPARE(scan.Messages.size(), 2);
    QCOMPARE(scan.ProblemBlock, f.HeaderBlocks()[2]);
}

void TestPacketWriter::pointsIndexRecordsAnywhere_data() {
    QTest::addColumn<int>("conference");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("where");
    QTest::newRow("block 0") << 1 << "001.NDX"
                             << "zero";
    QTest::newRow("block 1, the door text") << 1 << "001.NDX"
                                            << "one";
    QTest::newRow("past the end") << 1234 << "1234.NDX"
                                  << "end";
    // SmallPacket has no conference 9, so the added record alone must bring this index file into
    // being.
    QTest::newRow("conference without messages") << 9 << "009.NDX"
                                                 << "end";
    // The number 65000 stands for the personal index here, not for a file named after a
    // conference.
    QTest::newRow("personal") << 65000 << "PERSONAL.NDX"
                              << "one";
}

void TestPacketWriter::pointsIndexRecordsAnywhere() {
    QFETCH(int, conference);
    QFETCH(QString, file);
    QFETCH(QString, where);
    PacketFixture f = SmallPacket();
    // "end" gives the first block after the last one: 11 for the 10 blocks of this packet.
    const qint32 block = where == "zero" ? 0 : where == "one" ? 1 : qint32(f.BlockCount() + 1);
    const qint64 blocksBefore = f.BlockCount();
    const QString dir = f.AddIndexRecord(quint16(conference), block).WriteTemp();
    QVERIFY(!dir.isEmpty());
    const QList<qint32> blocks = IndexBlocks(dir + "/" + file);
    // Calling back() on an empty list is undefined, so this check has to come first.
    QVERIFY(!blocks.isEmpty());
    // The added record is expected after the regular ones, if there are any.
    QCOMPARE(blocks.back(), block);
    // Only the index may change: the count taken before the record was added must still match the
    // size of MESSAGES.DAT.
    QCOMPARE(ReadAll(dir + "/MESSAGES.DAT").size() / 128, blocksBefore);
}

void TestPacketWriter::refusesExtraFileOutsideDirectory_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../escaped";
    QTest::newRow("subdirectory") << "sub/file";
    QTest::newRow("absolute") << "/tmp/ravlen-absolute-name";
    QTest::newRow("dot dot") << "..";
    // This name has no path part, so it is refused for its character alone.
    QTest::newRow("not Latin-1") << QString::fromUtf8("\xE2\x82\xAC.TXT");
}

void TestPacketWriter::refusesExtraFileOutsideDirectory() {
    QFETCH(QString, name);
    QTemporaryDir parent;
    // The packet directory lies one level below the temporary one, so "../escaped" would land
    // inside the temporary directory, where the check below can look for it.
    const QString dir = parent.filePath("packet");
    PacketFixture f = SmallPacket();
    f.AddFile(name, "x");
    QVERIFY(!f.Write(dir));
    QVERIFY(f.Error().contains(name));
    QVERIFY(!QFile::exists(parent.filePath("escaped")));
    QVERIFY(!QFile::exists("/tmp/ravlen-absolute-name"));
    // A refused name must fail the whole write, leaving not even the regular CONTROL.DAT behind.
    QVERIFY(!QFile::exists(dir + "/CONTROL.DAT"));
}

void TestPacketWriter::reportsDirectoryThatCannotBeMade() {
    QTemporaryDir parent;
    QFile blocker(parent.filePath("file"));
    // Opening for writing creates the file. A regular file in the place of a parent directory
    // keeps the path below it from being made.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Uses the writer directly, since the subject is the error in its own result; empty content is
    // enough because the directory fails first.
    PacketWriter writer(PacketContent{});
    const PacketWriteResult result = writer.Write(parent.filePath("file/packet"));
    QVERIFY(!result.ok());
    QVERIFY(result.error.contains("file/packet"));
}

void TestPacketWriter::replacesLinkInsteadOfWritingThrough() {
    QTemporaryDir parent;
    const QString outside = parent.filePath("outside.txt");
    QFile target(outside);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("keep me");
    target.close();
    const QString dir = parent.filePath("packet");
    QVERIFY(QDir().mkpath(dir));
    // The link takes the name of a file the packet must contain, so the writer is sure to meet it.
    QVERIFY(QFile::link(outside, dir + "/MESSAGES.DAT"));

    PacketFixture f = SmallPacket();
    QVERIFY2(f.Write(dir), qPrintable(f.Error()));
    // Writing through the link would have overwritten this content. The next two checks make sure
    // the link gave way to a real, complete file and was not just skipped.
    QCOMPARE(ReadAll(outside), QByteArray("keep me"));
    QVERIFY(!QFileInfo(dir + "/MESSAGES.DAT").isSymLink());
    QCOMPARE(ScanMessages(ReadAll(dir + "/MESSAGES.DAT")).Messages.size(), 4);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPacketWriter)
#include "tst_packet_writer.moc"
