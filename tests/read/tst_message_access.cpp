/*
 * Checks how messages in a packet are found and read: index file names and records, header blocks,
 * reference numbers and text lines. Qt Test runs each slot once, or once per row where a slot of
 * the same name with _data fills a table for QFETCH. Messages() builds a MESSAGES.DAT image in
 * memory from Header() and EncodeMessage(), and the reading tests open it through a QBuffer and
 * hand it to the code by a MessageSource or directly to a reader. Blocks count from 0, the door's
 * block, so the first message header is at block 1.
 */
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "read/message_access.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Only number and subject vary, so the tests tell messages apart by those two. The default subject
// is also what repliesConferenceReadsTheReplyFile expects from the packet's own message.
QwkHeader Header(qint64 number, const QByteArray &subject = "Subject") {
    QwkHeader h;
    h.SetNumber(number);
    h.Date = "03-04-25";
    h.Time = "12:34";
    h.To = "ALL";
    h.From = "SYSOP";
    h.Subject = subject;
    h.Conference = 1;
    return h;
}

// A MESSAGES.DAT image: the door's block, then each message (header + text as given, raw).
QByteArray Messages(const QList<QByteArray> &rawTexts, char padding = ' ') {
    QByteArray out(kBlockSize, ' ');
    // Numbers start at 1 in list order, which leaves 0 free to mean "nothing read" in the
    // readHeader rows.
    qint64 number = 1;
    for (const QByteArray &text : rawTexts)
        out += EncodeMessage(Header(number++), text, padding);
    return out;
}

// An empty list and a list of one empty line both join to an empty array, so a test that expects
// no lines at all has to look at the list itself.
QByteArray Lines(const QList<QByteArray> &lines) {
    return lines.join('|');
}

} // namespace

class TestMessageAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void indexFileName_data();
    void indexFileName();
    void readsIndexRecordsAsHeaderBlocks();
    void readHeader_data();
    void readHeader();
    void headerBlockReaderInAnyOrder_data();
    void headerBlockReaderInAnyOrder();
    void repliesConferenceReadsTheReplyFile();
    void referenceNumberKeepsEveryDigit_data();
    void referenceNumberKeepsEveryDigit();
    void textLines_data();
    void textLines();
    void lineWithoutEndIsCarriedBlockByBlock();
    void textCountBeyondTheFileStopsAtItsEnd();
};

// Each row gives the files to create, the conference number and the name expected back, in the
// spelling found on disk. A trailing slash in a file name asks for a directory.
void TestMessageAccess::indexFileName_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("conference");
    QTest::addColumn<QString>("name");

    QTest::newRow("three digits") << QStringList{"007.NDX"} << 7 << "007.NDX";
    QTest::newRow("only four digits there") << QStringList{"0007.NDX"} << 7 << "0007.NDX";
    QTest::newRow("both: three digits first") << QStringList{"0007.NDX", "007.NDX"} << 7 << "007.NDX";
    QTest::newRow("lower case") << QStringList{"007.ndx"} << 7 << "007.ndx";
    QTest::newRow("four digits in lower case") << QStringList{"0012.ndx"} << 12 << "0012.ndx";
    // A name comes back even when no file is there, so getting one does not prove that the index
    // exists.
    QTest::newRow("none: three digits") << QStringList{} << 7 << "007.NDX";
    QTest::newRow("four-digit number") << QStringList{"1234.NDX"} << 1234 << "1234.NDX";
    // 1007 and 007 share their last three digits; cutting the number to three would open the wrong
    // index.
    QTest::newRow("1007 beside 007") << QStringList{"007.NDX", "1007.NDX"} << 1007 << "1007.NDX";
    QTest::newRow("five digits unpadded") << QStringList{"10001.NDX"} << 10001 << "10001.NDX";
    // The column holds an int and a row value must have exactly its column's type, hence the casts
    // of the two constants.
    QTest::newRow("replies") << QStringList{} << int(kRepliesConference) << "65001.NDX";
    QTest::newRow("personal") << QStringList{"personal.ndx"} << int(kPersonalConference) << "personal.ndx";
    // A numbered file does not stand in for the personal index: the fixed name is returned
    // although no such file exists.
    QTest::newRow("personal missing")
        << QStringList{"065000.NDX"} << int(kPersonalConference) << "PERSONAL.NDX";
    QTest::newRow("a directory is no index") << QStringList{"007.NDX/", "0007.NDX"} << 7 << "0007.NDX";
}

void TestMessageAccess::indexFileName() {
    QFETCH(QStringList, files);
    QFETCH(int, conference);
    QFETCH(QString, name);
    QTemporaryDir dir;
    for (const QString &f : files) {
        if (f.endsWith('/')) {
            // mkdir gets the bare name, so "007.NDX/" creates the directory "007.NDX".
            QVERIFY(QDir(dir.path()).mkdir(f.chopped(1)));
            continue;
        }
        QFile file(dir.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope at the end of this pass, so it
        // is complete before IndexFileName looks at the directory.
        file.write(NdxRecord{2}.ToBytes());
    }
    QCOMPARE(IndexFileName(dir.path(), quint16(conference)), name);
}

void TestMessageAccess::readsIndexRecordsAsHeaderBlocks() {
    QTemporaryDir dir;
    const QString path = dir.filePath("001.NDX");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Records count blocks from 1 and the result counts from 0: 2 becomes 1, 1000 becomes 999 and
    // 1 becomes 0. A record of 0 names no block and becomes -1.
    QByteArray data = WriteNdx({2, 1000, 0, 1, 3});
    data += QByteArray("\x00\x00\x00\xA8\x20", 5); // 2^32 does not fit: no block
    // A record takes five bytes, so these three add no entry: six values come back, not seven.
    data += QByteArray("\x00\x00\x00", 3);         // a record cut short
    file.write(data);
    // ReadIndexBlocks opens the path itself, so the buffered bytes must be on disk by then.
    file.close();
    QCOMPARE(ReadIndexBlocks(path), (QList<qint32>{1, 999, -1, 0, 2, -1}));
    QVERIFY(ReadIndexBlocks(dir.filePath("002.NDX")).isEmpty());
}

void TestMessageAccess::readHeader_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<qint64>("number"); // 0: nothing read

    // Blocks: 0 door, 1 header of 1, 2 text, 3 header of 2, 4 text, 5 cut-short header.
    QTest::newRow("the door's block") << 0 << qint64(0);
    QTest::newRow("negative") << -1 << qint64(0);
    QTest::newRow("first message") << 1 << qint64(1);
    QTest::newRow("second message") << 3 << qint64(2);
    QTest::newRow("header cut short by the end of the file") << 5 << qint64(0);
    QTest::newRow("past the end") << 6 << qint64(0);
    // 2000000000 blocks of 128 bytes are 256000000000 bytes, beyond 32 bits; an offset worked out
    // in an int would overflow.
    QTest::newRow("far past the end") << 2000000000 << qint64(0);
}

void TestMessageAccess::readHeader() {
    QFETCH(int, block);
    QFETCH(qint64, number);
    QByteArray data = Messages({"one\xE3", "two\xE3"});
    // Only 100 of the block's 128 bytes are there, so block 5 begins inside the file but must not
    // be read as a header.
    data += Header(3).ToBytes().left(100);
    QBuffer file(&data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const MessageSource source{QString(), &file, nullptr};
    const std::optional<QwkHeader> header = ReadHeader(source, block, false);
    QCOMPARE(header.has_value(), number != 0);
    if (header)
        QCOMPARE(TrimField(header->Number).toLongLong(), number);
}

void TestMessageAccess::headerBlockReaderInAnyOrder_data() {
    QTest::addColumn<QString>("order");
    QTest::newRow("file order") << "ascending";
    QTest::newRow("backwards") << "descending";
    QTest::newRow("scattered") << "scattered";
}

void TestMessageAccess::headerBlockReaderInAnyOrder() {
    QFETCH(QString, order);
    // Far more than one read-ahead window of messages, each of a different length, and a cut block.
    QList<QByteArray> texts;
    // With the 0xE3 the texts are 41 to 640 bytes long, one to five blocks, so the headers lie at
    // uneven distances.
    for (int i = 0; i < 400; ++i)
        texts << QByteArray(40 + (i * 37) % 600, char('a' + i % 26)) + "\xE3";
    QByteArray data = Messages(texts);
    data += QByteArray(50, 'z');
    QBuffer file(&data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint32 blocks = qint32(data.size() / kBlockSize) + 1; // the cut one counted
    QList<qint32> wanted;
    // The range starts before the file and runs past it: blocks - 1 is the cut block, while blocks
    // and blocks + 1 lie wholly beyond the end.
    for (qint32 b = -1; b <= blocks + 1; ++b)
        wanted << b;
    // Both reorderings only swap entries, so each block is still asked for once, and the scattered
    // order is the same on each run.
    if (order == "descending")
        std::reverse(wanted.begin(), wanted.end());
    else if (order == "scattered")
        for (qsizetype i = 0; i < wanted.size(); ++i)
            wanted.swapItemsAt(i, (i * 7919) % wanted.size());
    // One reader answers all requests of a row, so whatever it holds from an earlier read must not
    // show up in a later answer.
    HeaderBlockReader reader(file);
    for (const qint32 b : wanted) {
        const char *got = reader.Block(b);
        // Block 0 is whole in the file but holds no message, so the reader has to refuse it as it
        // does the cut block. Block 1 needs at least 256 bytes of data.
        const bool whole = b >= 1 && qint64(b + 1) * kBlockSize <= data.size();
        QVERIFY2((got != nullptr) == whole, qPrintable(QString::number(b)));
        if (got)
            QCOMPARE(QByteArray(got, kBlockSize), data.mid(qint64(b) * kBlockSize, kBlockSize));
    }
}

void TestMessageAccess::repliesConferenceReadsTheReplyFile() {
    QByteArray messages = Messages({"packet text\xE3"});
    // The reply file opens with a block for the board's id, so its first message is at block 1
    // too. The same block number then reaches different messages, and only the replies flag tells
    // them apart.
    QByteArray replies = QByteArray("MYBBS").leftJustified(kBlockSize, ' ');
    replies += EncodeMessage(Header(77, "Reply subject"), "reply text\xE3");
    QBuffer m(&messages), r(&replies);
    QVERIFY(m.open(QIODevice::ReadOnly));
    QVERIFY(r.open(QIODevice::ReadOnly));
    const MessageSource source{QString(), &m, &r};
    QCOMPARE(TrimField(ReadHeader(source, 1, true)->Subject), QByteArray("Reply subject"));
    QCOMPARE(TrimField(ReadHeader(source, 1, false)->Subject), QByteArray("Subject"));
    QVERIFY(!ReadHeader(source, 0, true)); // the BBS id block
    QCOMPARE(Lines(ReadMessageLines(source, 1, true, false)), QByteArray("reply text"));
    QCOMPARE(Lines(ReadMessageLines(source, 1, false, false)), QByteArray("packet text"));
    // Without a reply file open the replies conference reads nothing.
    const MessageSource noReplies{QString(), &m, nullptr};
    QVERIFY(!ReadHeader(noReplies, 1, true));
    QVERIFY(ReadMessageLines(noReplies, 1, true, false).isEmpty());
}

void TestMessageAccess::referenceNumberKeepsEveryDigit_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("reference");

    QTest::newRow("seven digits") << QByteArray("1234567 ") << QByteArray("1234567");
    QTest::newRow("eight digits") << QByteArray("87654321") << QByteArray("87654321");
    QTest::newRow("short, blank padded") << QByteArray("  42    ") << QByteArray("42");
    QTest::newRow("none") << QByteArray("        ") << QByteArray();
    // The length is given because the array would otherwise end at the first NUL and lose the
    // padding under test.
    QTest::newRow("NUL padded") << QByteArray("123\0\0\0\0\0", 8) << QByteArray("123");
}

void TestMessageAccess::referenceNumberKeepsEveryDigit() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, reference);
    QwkHeader h = Header(1);
    h.RefNumber = field;
    // Through the bytes of a block, as a packet holds it.
    QCOMPARE(ReferenceNumber(QwkHeader::FromBytes(h.ToBytes())), reference);
}

void TestMessageAccess::textLines_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<char>("padding");
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("short lines") << QByteArray("Hello\xE3world\xE3") << false << ' '
                                 << QList<QByteArray>{"Hello", "world"};
    QTest::newRow("empty lines kept")
        << QByteArray("a\xE3\xE3\xE3z\xE3") << false << ' ' << QList<QByteArray>{"a", "", "", "z"};
    QTest::newRow("last line without end")
        << QByteArray("a\xE3tail") << false << ' ' << QList<QByteArray>{"a", "tail"};
    QTest::newRow("NUL padding is no line") << QByteArray("a\xE3") << false << '\0' << QList<QByteArray>{"a"};
    // 140 bytes, so the line runs 12 bytes into the second text block.
    const QByteArray across = QByteArray(120, 'x') + "yyyyyyyyyyyyyyyyyyyy";
    QTest::newRow("line across a block boundary")
        << across + "\xE3" + "next\xE3" << false << ' ' << QList<QByteArray>{across, "next"};
    // 127 bytes and the 0xE3 fill the block exactly, so the next line starts with a fresh block
    // and nothing is carried over.
    QTest::newRow("line end on the last byte of a block")
        << QByteArray(127, 'b') + "\xE3" + "c\xE3" << false << ' '
        << QList<QByteArray>{QByteArray(127, 'b'), "c"};
    // Thousands of bytes without a line end, ending with a short line.
    QByteArray longLine;
    for (int i = 0; i < 5000; ++i)
        longLine += char('A' + i % 26);
    QTest::newRow("5000 bytes without a line end")
        << longLine + "\xE3" + "end\xE3" << false << ' ' << QList<QByteArray>{longLine, "end"};
    QTest::newRow("5000 bytes and never an end") << longLine << false << ' ' << QList<QByteArray>{longLine};
    QTest::newRow("OEM kept without conversion")
        << QByteArray("caf\x82\xE3") << false << ' ' << QList<QByteArray>{"caf\x82"};
    QTest::newRow("OEM to ANSI") << QByteArray("caf\x82 \x9c\xE3") << true << ' '
                                 << QList<QByteArray>{"caf\xE9 \xA3"};
    // 0xE3 is a character of the OEM set as well, so converting it before the split would lose the
    // line ends.
    QTest::newRow("line end survives conversion")
        << QByteArray("\x82\xE3\xE3\x82\xE3") << true << ' ' << QList<QByteArray>{"\xE9", "", "\xE9"};
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xE3 escape.
    QTest::newRow("a 0x01 byte is text, not a line end")
        << QByteArray("\x01MSGID: 1:2/3\xE3"
                      "body\xE3")
        << true << ' ' << QList<QByteArray>{"\x01MSGID: 1:2/3", "body"};
}

void TestMessageAccess::textLines() {
    QFETCH(QByteArray, raw);
    QFETCH(bool, convert);
    QFETCH(char, padding);
    QFETCH(QList<QByteArray>, lines);
    // The text under test stands between two others, so reading too far or starting at the wrong
    // block brings in a neighbour's lines.
    QByteArray data = Messages({"first message\xE3", raw, "third\xE3"}, padding);
    QBuffer file(&data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const MessageSource source{QString(), &file, nullptr};
    const qint32 second = 1 + 2; // door 0, message 1 at 1-2, message 2 at 3
    QCOMPARE(ReadMessageLines(source, second, false, convert), lines);
}

void TestMessageAccess::lineWithoutEndIsCarriedBlockByBlock() {
    // The line is 382 bytes long: two full blocks and 126 bytes of the third. The 0xE3 follows,
    // and the block's last byte is already the "a" of "after".
    const QByteArray line(3 * kBlockSize - 2, 'q'); // its 0xE3 is the third block's last but one byte
    QByteArray data = Messages({line + "\xE3" + "after\xE3"});
    QBuffer file(&data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The 5 includes the header block. The text takes 382 + 1 + 5 + 1 = 389 bytes, which fill four
    // blocks.
    MessageTextReader reader(file, 1, 5, false);
    QVERIFY(reader.ReadTextBlock());
    QVERIFY(reader.TakeLines().isEmpty());
    QVERIFY(reader.ReadTextBlock());
    QVERIFY(reader.TakeLines().isEmpty());
    QVERIFY(reader.ReadTextBlock());
    // Only the finished line is handed out; the "a" behind it waits for the fourth block.
    QCOMPARE(reader.TakeLines(), QList<QByteArray>{line});
    QVERIFY(!reader.AtEnd());
    QVERIFY(reader.ReadTextBlock());
    QVERIFY(reader.AtEnd());
    QVERIFY(!reader.ReadTextBlock());
    // Reaching the end does not discard lines already read, so they can still be taken after
    // ReadTextBlock has returned false.
    QCOMPARE(reader.TakeLines(), QList<QByteArray>{"after"});
    // "after" had its own 0xE3, and the blanks that pad the block do not count as an unfinished
    // line.
    QVERIFY(reader.Rest().isEmpty());
}

void TestMessageAccess::textCountBeyondTheFileStopsAtItsEnd() {
    QByteArray data = Messages({"only\xE3"
                                "text"});
    // The header claims far more blocks than the file has, and the file ends in a cut block.
    QwkHeader h = QwkHeader::FromBytes(QByteArrayView(data).sliced(kBlockSize, kBlockSize));
    h.Blocks = "999999";
    data.replace(kBlockSize, kBlockSize, h.ToBytes());
    // The three blocks of 384 bytes lose 120, which leaves 264: door, header and eight bytes of
    // text.
    data.chop(kBlockSize - 8); // "only", 0xE3, "tex"
    QBuffer file(&data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const MessageSource source{QString(), &file, nullptr};
    QCOMPARE(ReadMessageLines(source, 1, false, false), (QList<QByteArray>{"only", "tex"}));
}

QTEST_GUILESS_MAIN(TestMessageAccess)
#include "tst_message_access.moc"
