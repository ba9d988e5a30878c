/*
 * Checks the five-byte records of NDX index files: a block number as a four-byte Microsoft Binary
 * Format float, then a spare byte. Conversions are tested in each direction against fixed bytes
 * and then against each other over the range where they lose nothing. The later tests build on
 * that with whole records, a stored index file, a file cut inside a record and the naming of index
 * files by conference number.
 */
#include "packet/ndx_record.h"

#include <QFile>
#include <QtTest>

namespace {

// Gives the bytes in storage order, so their hex form can be compared with the rows directly.
QByteArray Bytes(const MbfBytes &m) {
    return QByteArray(reinterpret_cast<const char *>(m.data()), int(m.size()));
}

// Needs at least four bytes in the array. The casts to quint8 keep bytes from 0x80 up from turning
// negative where char is signed.
MbfBytes Mbf(const QByteArray &four) {
    return {quint8(four[0]), quint8(four[1]), quint8(four[2]), quint8(four[3])};
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

class TestNdxRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsMbfValues_data();
    void readsMbfValues();
    void writesBlockNumbers_data();
    void writesBlockNumbers();
    void everyBlockNumberSurvivesRoundTrip();
    void recordsAreFiveBytesWithSpare();
    void readsRealIndexFile();
    void leavesOutTrailingPartialRecord();
    void namesIndexFiles_data();
    void namesIndexFiles();
};

// The first three bytes are the mantissa, low byte first, with the sign in the top bit of the
// third and a hidden leading 1. The fourth is the exponent, where 0x81 stands for 2^0. For
// 00002083 the mantissa is 1.25 and the exponent 0x83 - 0x81 = 2, so the value is 1.25 * 4 = 5.
// Fractions are cut off, and negative or too large values read as 0.
void TestNdxRecord::readsMbfValues_data() {
    QTest::addColumn<QByteArray>("mbf");
    QTest::addColumn<qint32>("value");
    QTest::newRow("one") << QByteArray::fromHex("00000081") << 1;
    QTest::newRow("zero") << QByteArray::fromHex("00000000") << 0;
    QTest::newRow("zero exponent ignores mantissa") << QByteArray::fromHex("ffff7f00") << 0;
    QTest::newRow("five") << QByteArray::fromHex("00002083") << 5;
    QTest::newRow("thousand") << QByteArray::fromHex("00007a8a") << 1000;
    QTest::newRow("two") << QByteArray::fromHex("00000082") << 2;
    QTest::newRow("three") << QByteArray::fromHex("00004082") << 3;
    QTest::newRow("two and a half is cut to two") << QByteArray::fromHex("00002082") << 2;
    QTest::newRow("one half is below one") << QByteArray::fromHex("00000080") << 0;
    QTest::newRow("negative one") << QByteArray::fromHex("00008081") << 0;
    QTest::newRow("negative thousand") << QByteArray::fromHex("0000fa8a") << 0;
    // All 24 mantissa bits set at exponent 0x9f: 16777215 * 128 = 2147483520, the largest such
    // float below 2^31.
    QTest::newRow("largest in range") << QByteArray::fromHex("ffff7f9f") << 2147483520;
    QTest::newRow("2^31 is out of range") << QByteArray::fromHex("000000a0") << 0;
    QTest::newRow("huge exponent") << QByteArray::fromHex("000000ff") << 0;
    QTest::newRow("2^24") << QByteArray::fromHex("00000099") << 16777216;
}

void TestNdxRecord::readsMbfValues() {
    QFETCH(QByteArray, mbf);
    QFETCH(qint32, value);
    // Both overloads, the array of four bytes and the byte view, have to agree on every row.
    QCOMPARE(MbfToLong(Mbf(mbf)), value);
    QCOMPARE(MbfToLong(QByteArrayView(mbf)), value);
}

void TestNdxRecord::writesBlockNumbers_data() {
    QTest::addColumn<qint32>("block");
    QTest::addColumn<QByteArray>("mbf");
    QTest::newRow("1") << 1 << QByteArray::fromHex("00000081");
    QTest::newRow("2") << 2 << QByteArray::fromHex("00000082");
    QTest::newRow("3") << 3 << QByteArray::fromHex("00004082");
    QTest::newRow("5") << 5 << QByteArray::fromHex("00002083");
    QTest::newRow("1000") << 1000 << QByteArray::fromHex("00007a8a");
    QTest::newRow("0") << 0 << QByteArray::fromHex("00000000");
    // A negative block number is written as zero, not with the sign bit set.
    QTest::newRow("negative") << -7 << QByteArray::fromHex("00000000");
    QTest::newRow("2^24") << (1 << 24) << QByteArray::fromHex("00000099");
    // 16777217 needs 25 bits and the mantissa holds 24, so it is stored as 16777216.
    QTest::newRow("2^24 + 1 loses its low bit") << (1 << 24) + 1 << QByteArray::fromHex("00000099");
    QTest::newRow("2^24 - 1") << (1 << 24) - 1 << QByteArray::fromHex("ffff7f98");
}

void TestNdxRecord::writesBlockNumbers() {
    QFETCH(qint32, block);
    QFETCH(QByteArray, mbf);
    QCOMPARE(Bytes(LongToMbf(block)).toHex(), mbf.toHex());
}

void TestNdxRecord::everyBlockNumberSurvivesRoundTrip() {
    qint32 firstBad = 0;
    qint32 badResult = 0;
    // 2^24 is included because it is a power of two; the first number that cannot be stored
    // exactly is the one after it. The loop starts at 1, which leaves 0 free to mean that no
    // number failed.
    for (qint32 n = 1; n <= (1 << 24); ++n) {
        const qint32 back = MbfToLong(LongToMbf(n));
        if (back != n) {
            firstBad = n;
            badResult = back;
            break;
        }
    }
    QVERIFY2(firstBad == 0, qPrintable(QStringLiteral("%1 came back as %2").arg(firstBad).arg(badResult)));
}

void TestNdxRecord::recordsAreFiveBytesWithSpare() {
    const NdxRecord r{1000, NdxRecord::kSpareValue};
    QCOMPARE(r.ToBytes().toHex(), QByteArray("00007a8a20"));
    // The spare byte is kept as read, here 1, and is not replaced by the value used for writing.
    const NdxRecord back = NdxRecord::FromBytes(QByteArray::fromHex("0000408201"));
    QCOMPARE(back.Block, 3);
    QCOMPARE(back.Spare, quint8(1));
    // WriteNdx takes block numbers only and ends each record with the spare byte 0x20.
    QCOMPARE(WriteNdx({2, 3}).toHex(), QByteArray("00000082200000408220"));
}

void TestNdxRecord::readsRealIndexFile() {
    // Two messages: headers at blocks 2 and 4; the door writes 1 in the spare byte.
    const NdxFile ndx = ReadNdx(ReadAll(QStringLiteral(RAVLEN_TEST_DATA "/packets/vision3/VISION3/001.NDX")));
    // An unreadable file would give no records, so this check fails before the list is indexed.
    QCOMPARE(ndx.records.size(), 2);
    QCOMPARE(ndx.records[0].Block, 2);
    QCOMPARE(ndx.records[1].Block, 4);
    QCOMPARE(ndx.trailingBytes, 0);
}

void TestNdxRecord::leavesOutTrailingPartialRecord() {
    // Seven bytes are one whole record and two left over. The two are counted but do not become a
    // record.
    const NdxFile ndx = ReadNdx(QByteArray::fromHex("00000082200000"));
    QCOMPARE(ndx.records.size(), 1);
    QCOMPARE(ndx.records[0].Block, 2);
    QCOMPARE(ndx.trailingBytes, 2);
    QVERIFY(ReadNdx(QByteArray()).records.isEmpty());
}

void TestNdxRecord::namesIndexFiles_data() {
    QTest::addColumn<int>("conference");
    // The least number of digits: 7 is padded to 007 or 0007, while 1234 keeps its four digits
    // when three are asked for.
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("name");
    QTest::newRow("7") << 7 << 3 << "007.NDX";
    QTest::newRow("0") << 0 << 3 << "000.NDX";
    QTest::newRow("12") << 12 << 3 << "012.NDX";
    QTest::newRow("1234") << 1234 << 3 << "1234.NDX";
    QTest::newRow("1007") << 1007 << 3 << "1007.NDX";
    QTest::newRow("10001") << 10001 << 3 << "10001.NDX";
    QTest::newRow("replies") << 65001 << 3 << "65001.NDX";
    // Only 65000 gets the fixed name; its neighbour 65001 is named by its number like a
    // conference.
    QTest::newRow("personal") << 65000 << 3 << "PERSONAL.NDX";
    QTest::newRow("7 four digits") << 7 << 4 << "0007.NDX";
    QTest::newRow("1234 four digits") << 1234 << 4 << "1234.NDX";
    QTest::newRow("10001 four digits") << 10001 << 4 << "10001.NDX";
}

void TestNdxRecord::namesIndexFiles() {
    QFETCH(int, conference);
    QFETCH(int, digits);
    QFETCH(QString, name);
    // The numbers in the rows all stay below 65536, so the cast to quint16 changes none of them.
    QCOMPARE(NdxFileName(quint16(conference), digits), name);
}

QTEST_GUILESS_MAIN(TestNdxRecord)
#include "tst_ndx_record.moc"
