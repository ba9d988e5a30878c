/*
 * Checks how message files made of 128-byte blocks are scanned, read and written, both for a
 * packet's MESSAGES.DAT and for reply files. Stored sample packets show that real files are
 * understood, while a small built packet with a known layout is damaged or cut to test the limits.
 * A scan yields header blocks and block counts, which then lead to the text of a message or become
 * the records of an index file. Block numbers start at 1, block 1 holds the door or BBS id, and a
 * message's block count includes its header.
 */
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "support/packet_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The macro has to expand to a string literal, because it is joined with "/packets" at compile
// time.
const QString kPackets = QStringLiteral(RAVLEN_TEST_DATA "/packets");

// An unreadable file gives an empty array, just as an empty file does, so a missing sample shows
// up as a failed check in the calling test.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Keeps the scan's order, so a compare with a list checks the order of the messages as well as
// their positions.
QList<qint64> Blocks(const MessageScan &scan) {
    QList<qint64> blocks;
    for (const ScannedMessage &m : scan.Messages)
        blocks.append(m.Block);
    return blocks;
}

// QBuffer takes a pointer to a non-const array, hence the copy, which has to outlive the buffer.
// The scan's Blocks value is passed on as it is, header block included.
QByteArray TextOf(const QByteArray &file, const ScannedMessage &m) {
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadMessageText(buffer, m.Block, m.Blocks);
}

// The tests below rely on this layout of 9 blocks. The first header is at block 2 with text in 3.
// The second is at block 4, and its 300 bytes plus the line end need three blocks, 5 to 7. The
// third is at block 8 with text in 9. Changing a text length moves the expected block numbers.
PacketFixture ThreeMessages() {
    PacketFixture f;
    f.AddConference(1, "General");
    f.AddMessage({.Conference = 1, .To = "ALL", .From = "ONE", .Subject = "first", .Text = "short"});
    f.AddMessage(
        {.Conference = 1, .To = "ALL", .From = "TWO", .Subject = "second", .Text = QByteArray(300, 'x')});
    f.AddMessage({.Conference = 1, .To = "ALL", .From = "THREE", .Subject = "third", .Text = "last"});
    return f;
}

// Packets spell the name in either case, so the compare ignores it. A fixture without the file
// gives an empty array.
QByteArray MessagesDatOf(const PacketFixture &f) {
    for (const PacketFile &file : f.Files())
        if (file.Name.compare("MESSAGES.DAT", Qt::CaseInsensitive) == 0)
            return file.Data;
    return {};
}

} // namespace

class TestMessagesDat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scansRealPackets_data();
    void scansRealPackets();
    void scanAgreesWithRealIndex();
    void readsRealMessageText_data();
    void readsRealMessageText();
    void endsScanAtUntrustedBlocks_data();
    void endsScanAtUntrustedBlocks();
    void reportsPartialLastBlock();
    void refusesHeaderBlocksOutsideTheFile_data();
    void refusesHeaderBlocksOutsideTheFile();
    void readsTextOnlyWithinTheFile();
    void encodesLineEnds_data();
    void encodesLineEnds();
    void padsTextToWholeBlocks_data();
    void padsTextToWholeBlocks();
    void splitsLines();
    void writesReplyIdBlock();
    void readsRealReplyFiles_data();
    void readsRealReplyFiles();
    void makesReplyHeader();
    void writesReplyIndex();
    void reportsReplyIndexThatCannotBeWritten();
};

// Consecutive headers two blocks apart mean one header block and one text block per message.
void TestMessagesDat::scansRealPackets_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<qint64>>("blocks");
    QTest::newRow("vision3") << kPackets + "/vision3/VISION3/MESSAGES.DAT" << QList<qint64>{2, 4};
    QTest::newRow("pcboard") << kPackets + "/pcboard15-icyboard/messages.dat" << QList<qint64>{2};
    QTest::newRow("NUL padded") << kPackets + "/qwknet-synthetic/MULTICNF/MESSAGES.DAT"
                                << QList<qint64>{2, 4, 6};
}

void TestMessagesDat::scansRealPackets() {
    QFETCH(QString, file);
    const MessageScan scan = ScanMessages(ReadAll(file));
    // Checked before the blocks, so that a scan that stopped early prints its reason and not just
    // a shorter list.
    QVERIFY2(scan.Complete(), qPrintable(scan.Problem));
    QTEST(Blocks(scan), "blocks");
}

// The index and the scan find the same headers by separate routes: the index stores block numbers,
// while the scan steps from header to header by block counts.
void TestMessagesDat::scanAgreesWithRealIndex() {
    const QString dir = kPackets + "/vision3/VISION3";
    const MessageScan scan = ScanMessages(ReadAll(dir + "/MESSAGES.DAT"));
    const NdxFile ndx = ReadNdx(ReadAll(dir + "/001.NDX"));
    // Equal sizes are needed before the loop, which uses one index for both lists.
    QCOMPARE(ndx.records.size(), scan.Messages.size());
    for (qsizetype i = 0; i < ndx.records.size(); ++i)
        QCOMPARE(qint64(ndx.records[i].Block), scan.Messages[i].Block);
    // The personal index holds the one message addressed to the packet's user.
    const NdxFile personal = ReadNdx(ReadAll(dir + "/PERSONAL.NDX"));
    QCOMPARE(personal.records.size(), 1);
    // The field is compared without its padding and in upper case, so only the name itself
    // matters.
    QCOMPARE(TrimField(scan.Messages[0].Header.To).toUpper(), QByteArray("TESTUSER"));
    QCOMPARE(qint64(personal.records[0].Block), scan.Messages[0].Block);
}

void TestMessagesDat::readsRealMessageText_data() {
    QTest::addColumn<QString>("file");
    // Counted from 0 in scan order, so 1 picks the second message.
    QTest::addColumn<int>("message");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("blank padded") << kPackets + "/vision3/VISION3/MESSAGES.DAT" << 0
                                  << QList<QByteArray>{"Welcome to ViSiON/3.", "Enjoy your stay."};
    QTest::newRow("NUL padded") << kPackets + "/qwknet-synthetic/MULTICNF/MESSAGES.DAT" << 1
                                << QList<QByteArray>{"Hi Demo User!", "This is conference 1.",
                                                     "Testing multi-conf parsing."};
}

void TestMessagesDat::readsRealMessageText() {
    QFETCH(QString, file);
    QFETCH(int, message);
    const QByteArray data = ReadAll(file);
    const MessageScan scan = ScanMessages(data);
    // Ends the test before the index below could run past a short list.
    QVERIFY(scan.Messages.size() > message);
    QTEST(SplitMessageLines(TextOf(data, scan.Messages[message])), "lines");
}

// Each field replaces the block count of the message at block 4, whose true count is 4.
void TestMessagesDat::endsScanAtUntrustedBlocks_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("problem");
    QTest::newRow("zero") << QByteArray("0") << "message at block 4: block count is 0";
    QTest::newRow("negative") << QByteArray("-3") << "message at block 4: block count -3 is negative";
    QTest::newRow("not a number") << QByteArray("abc")
                                  << "message at block 4: block count \"abc\" is not a number";
    QTest::newRow("blank") << QByteArray("") << "message at block 4: block count \"\" is not a number";
    // Blocks 4 to 9 are left in a file of 9, which is 9 - 4 + 1 = 6, with the header counted in.
    QTest::newRow("past the end") << QByteArray("999999")
                                  << "message at block 4 claims 999999 blocks, the file holds 6 from there";
    // The smallest count that is too large; together with the row above it pins the limit to the
    // exact block.
    QTest::newRow("one past the end")
        << QByteArray("7") << "message at block 4 claims 7 blocks, the file holds 6 from there";
}

void TestMessagesDat::endsScanAtUntrustedBlocks() {
    QFETCH(QString, problem);
    QFETCH(QByteArray, field);
    PacketFixture f = ThreeMessages();
    // The problem texts in the rows name block 4, so the layout is confirmed before the field is
    // changed.
    QCOMPARE(f.HeaderBlocks(), (QList<qint64>{2, 4, 8}));
    f.SetBlocksField(1, field);
    const MessageScan scan = ScanMessages(MessagesDatOf(f));
    // The intact message at block 8 is not found either: its position follows only from the count
    // at block 4, so a bad count ends the scan. The message before it is kept.
    QCOMPARE(Blocks(scan), QList<qint64>{2});
    QCOMPARE(scan.ProblemBlock, qint64(4));
    QCOMPARE(scan.Problem, problem);
}

void TestMessagesDat::reportsPartialLastBlock() {
    QByteArray data = MessagesDatOf(ThreeMessages());
    QVERIFY(ScanMessages(data).Complete());
    // Four bytes after 9 whole blocks begin a block 10 that is not complete. The messages are all
    // kept, but the scan reports the tail.
    const MessageScan withTail = ScanMessages(data + "junk");
    QCOMPARE(Blocks(withTail), (QList<qint64>{2, 4, 8}));
    QVERIFY(!withTail.Complete());
    QCOMPARE(withTail.ProblemBlock, qint64(10));

    // The last text block cut short: the message is kept, its text is what is there.
    const QByteArray cut = data.left(data.size() - 100);
    const MessageScan scan = ScanMessages(cut);
    QVERIFY2(scan.Complete(), qPrintable(scan.Problem));
    QCOMPARE(scan.Messages.size(), 3);
    QCOMPARE(TextOf(cut, scan.Messages[2]), QByteArray("last\xE3"));

    const MessageScan tiny = ScanMessages(QByteArray("short"));
    QVERIFY(tiny.Messages.isEmpty());
    QVERIFY(!tiny.Complete());
    // One whole block is a file without messages and no problem, unlike the five bytes above,
    // which do not fill the first block.
    QVERIFY(ScanMessages(QByteArray(128, ' ')).Complete());
}

// Only the range is tested, not whether the block really is a header: block 9 holds text and can
// still be read.
void TestMessagesDat::refusesHeaderBlocksOutsideTheFile_data() {
    QTest::addColumn<qint64>("block");
    QTest::addColumn<bool>("read");
    QTest::newRow("zero") << qint64(0) << false;
    QTest::newRow("negative") << qint64(-1) << false;
    QTest::newRow("door block") << qint64(1) << true;
    QTest::newRow("first header") << qint64(2) << true;
    QTest::newRow("last block") << qint64(9) << true;
    QTest::newRow("past the end") << qint64(10) << false;
    // 2^40 does not fit in 32 bits, so the block number and the byte offset made from it have to
    // stay 64 bits wide.
    QTest::newRow("far past the end") << (qint64(1) << 40) << false;
}

void TestMessagesDat::refusesHeaderBlocksOutsideTheFile() {
    QFETCH(qint64, block);
    QByteArray data = MessagesDatOf(ThreeMessages());
    QCOMPARE(data.size(), 9 * 128);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QTEST(ReadHeaderBlock(buffer, block).has_value(), "read");
}

// Padding is cut from the end of the text, but the closing 0xE3 line end stays.
void TestMessagesDat::readsTextOnlyWithinTheFile() {
    QByteArray data = MessagesDatOf(ThreeMessages());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(ReadMessageText(buffer, 2, 2), QByteArray("short\xE3"));
    QCOMPARE(ReadMessageText(buffer, 4, 4), QByteArray(300, 'x') + "\xE3");
    // A count that runs past the end gives what the file holds, no more.
    QCOMPARE(ReadMessageText(buffer, 8, 1000), QByteArray("last\xE3"));
    // Block 9 is taken as the header here, so its text would start at block 10, past the end.
    QCOMPARE(ReadMessageText(buffer, 9, 5), QByteArray());
    QCOMPARE(ReadMessageText(buffer, 20, 2), QByteArray());
    QCOMPARE(ReadMessageText(buffer, 0, 2), QByteArray());
    // A count of 1 covers the header alone and leaves no text to read.
    QCOMPARE(ReadMessageText(buffer, 2, 1), QByteArray());
}

// Every line gets a closing 0xE3, even a last line that had no line end. A line end at the very
// end of the text closes its line and does not add an empty one.
void TestMessagesDat::encodesLineEnds_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the "b" would become part of the escape.
    QTest::newRow("two lines") << QByteArray("a\nb")
                               << QByteArray("a\xE3"
                                             "b\xE3");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n")
                           << QByteArray("a\xE3"
                                         "b\xE3");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("empty line") << QByteArray("\n") << QByteArray("\xE3");
    QTest::newRow("blank lines kept") << QByteArray("a\n\n\nb\n")
                                      << QByteArray("a\xE3\xE3\xE3"
                                                    "b\xE3");
    QTest::newRow("CP437 kept") << QByteArray("\xB0\xB1\xDB\n") << QByteArray("\xB0\xB1\xDB\xE3");
}

// Compared as hex, so that a failure shows bytes such as 0xE3 in readable form.
void TestMessagesDat::encodesLineEnds() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(EncodeMessageText(text).toHex(), encoded.toHex());
}

// One header block plus the text rounded up to whole blocks: 128 bytes give 1 + 1 = 2, while 129
// give 1 + 2 = 3. Text that fills its block exactly gets no extra block of padding.
void TestMessagesDat::padsTextToWholeBlocks_data() {
    QTest::addColumn<int>("textBytes");
    QTest::addColumn<int>("blocks");
    QTest::newRow("no text") << 0 << 1;
    QTest::newRow("one byte") << 1 << 2;
    QTest::newRow("exactly one block") << 128 << 2;
    QTest::newRow("one byte more") << 129 << 3;
}

void TestMessagesDat::padsTextToWholeBlocks() {
    QFETCH(int, textBytes);
    QFETCH(int, blocks);
    for (char padding : {' ', '\0'}) {
        const QByteArray text(textBytes, 'T');
        const QByteArray message = EncodeMessage(QwkHeader(), text, padding);
        QCOMPARE(message.size(), blocks * 128);
        const QwkHeader h = QwkHeader::FromBytes(message);
        // The count written into the header has to match the real size, because a scan uses it to
        // find the next message.
        QCOMPARE(ReadBlocksField(h.Blocks).count, qint64(blocks));
        QCOMPARE(message.mid(128, textBytes), text);
        // For 129 bytes of text this is 384 - 128 - 129 = 127 bytes of padding; for 0 or 128 bytes
        // it is empty.
        QCOMPARE(message.mid(128 + textBytes), QByteArray(message.size() - 128 - textBytes, padding));
    }
}

void TestMessagesDat::splitsLines() {
    QCOMPARE(SplitMessageLines("one\xE3two\xE3"), (QList<QByteArray>{"one", "two"}));
    // A doubled line end gives an empty line, and a last line without a line end still counts.
    QCOMPARE(SplitMessageLines("one\xE3\xE3three"), (QList<QByteArray>{"one", "", "three"}));
    QCOMPARE(SplitMessageLines(""), QList<QByteArray>{});
}

void TestMessagesDat::writesReplyIdBlock() {
    const QByteArray block = ReplyIdBlock("ABUTRE2");
    QCOMPARE(block.size(), 128);
    QCOMPARE(block, QByteArray("ABUTRE2").leftJustified(128, ' '));
    QCOMPARE(ReplyIdFromBlock(block), QByteArray("ABUTRE2"));
    // An id longer than the block is cut to 128 bytes, so the first reply header stays at block 2.
    QCOMPARE(ReplyIdBlock(QByteArray(200, 'L')), QByteArray(128, 'L'));
    QCOMPARE(ReplyFileName("ABUTRE2"), QStringLiteral("ABUTRE2.MSG"));
    QCOMPARE(OpenReplyFileName("ABUTRE2"), QStringLiteral("ABUTRE2.TMP"));
    QCOMPARE(ReplyPacketName("ABUTRE2"), QStringLiteral("ABUTRE2.REP"));
}

void TestMessagesDat::readsRealReplyFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QList<qint32>>("headers");
    QTest::addColumn<bool>("complete");
    QTest::newRow("VISION3.REP") << kPackets + "/vision3/VISION3-rep/VISION3.MSG"
                                 << QByteArray("Produced by ViSiON/3 BBS") << QList<qint32>{2} << true;
    // The file ends inside its first block. The id can still be read, but the scan finds no
    // headers and reports a problem.
    QTest::newRow("TRUNCATED.REP") << kPackets + "/vision3/TRUNCATED-rep/VISION3.MSG" << QByteArray("short")
                                   << QList<qint32>{} << false;
}

void TestMessagesDat::readsRealReplyFiles() {
    QFETCH(QString, file);
    QFETCH(bool, complete);
    const QByteArray data = ReadAll(file);
    QTEST(ReplyIdFromBlock(data), "id");
    const ReplyScan scan = ScanReplyFile(data);
    QTEST(scan.HeaderBlocks, "headers");
    QCOMPARE(scan.Problem.isEmpty(), complete);
}

void TestMessagesDat::makesReplyHeader() {
    const QwkHeader h = MakeReplyHeader(12, true, 3);
    const QByteArray b = h.ToBytes();
    QCOMPARE(b[0], '*');
    // The conference number is stored twice: here as text, left-justified in seven bytes, and at
    // byte 123 as a 16-bit number with the low byte first, 0c 00 for 12. The last argument follows
    // at byte 125 in the same binary form.
    QCOMPARE(b.mid(1, 7), QByteArray("12     "));
    QCOMPARE(quint8(b[122]), quint8(0xE1));
    QCOMPARE(b.mid(123, 2).toHex(), QByteArray("0c00"));
    QCOMPARE(b.mid(125, 2).toHex(), QByteArray("0300"));
    QCOMPARE(b[127], ' ');
    QCOMPARE(MakeReplyHeader(7, false, 1).ToBytes()[0], ' ');
}

void TestMessagesDat::writesReplyIndex() {
    // Block 1 is the BBS id; replies of 1 and 3 text blocks follow.
    QByteArray reply = ReplyIdBlock("TESTID");
    reply += EncodeMessage(MakeReplyHeader(1, false, 1), QByteArray(100, 'a'));
    reply += EncodeMessage(MakeReplyHeader(2, false, 2), QByteArray(300, 'b'));
    reply += EncodeMessage(MakeReplyHeader(1, true, 3), QByteArray(1, 'c'));
    const ReplyScan scan = ScanReplyFile(reply);
    QVERIFY2(scan.Problem.isEmpty(), qPrintable(scan.Problem));
    // Each header plus its text blocks leads to the next: 2 + 1 + 1 = 4, then 4 + 1 + 3 = 8.
    QCOMPARE(scan.HeaderBlocks, (QList<qint32>{2, 4, 8}));

    QTemporaryDir dir;
    const QString path = dir.filePath(kReplyNdxName);
    QString error;
    QVERIFY2(WriteIndexFile(path, scan.HeaderBlocks, &error), qPrintable(error));
    const QByteArray written = ReadAll(path);
    // Three records of five bytes. The blocks 2, 4 and 8 are powers of two, so only the exponent
    // byte changes, 82, 83, 84, and each record ends with the spare byte 20.
    QCOMPARE(written.toHex(), QByteArray("0000008220000000832000000084"
                                         "20"));
    QList<qint32> back;
    for (const NdxRecord &r : ReadNdx(written).records)
        back.append(r.Block);
    QCOMPARE(back, scan.HeaderBlocks);
}

void TestMessagesDat::reportsReplyIndexThatCannotBeWritten() {
    QTemporaryDir dir;
    QString error;
    // The directory "missing" is never made, so the file cannot be opened. The call has to return
    // false, name the file in the error and leave nothing behind.
    QVERIFY(!WriteIndexFile(dir.filePath("missing/65001.NDX"), {2}, &error));
    QVERIFY(error.contains("65001.NDX"));
    QVERIFY(!QFile::exists(dir.filePath("missing/65001.NDX")));
}

QTEST_GUILESS_MAIN(TestMessagesDat)
#include "tst_messages_dat.moc"
