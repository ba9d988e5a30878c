/*
 * Checks the toolbar table code in both forms: the binary resource and the text from which tables
 * are written by hand. A binary resource is a 16-bit count followed by two 16-bit numbers for each
 * entry, low byte first. The tests feed good and damaged input to the parsers, and the writer's
 * output is compared byte for byte and then parsed back. In both forms, refused input must give an
 * error and no entries or tables at all.
 */
#include "app/toolbar_data.h"

#include <QtTest>

// Lets a list of entries serve as a column in the test data and be fetched again.
Q_DECLARE_METATYPE(QList<ToolBarEntry>)

class TestToolBarData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsResource_data();
    void readsResource();
    void neverReadsPastTheEnd();
    void writesLittleEndianLayout();
    void readsTextTables();
    void refusesBadTextTables_data();
    void refusesBadTextTables();
};

// Blanks only group the digits for reading. "d107" stands for the bytes D1 07, which read low byte
// first give 0x07D1 = 2001.
static QByteArray Hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

void TestToolBarData::readsResource_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<ToolBarEntry>>("entries");

    QTest::newRow("two buttons") << Hex("0200 d107 6600 d207 6700") << true
                                 << QList<ToolBarEntry>{{2001, 102}, {2002, 103}};
    // A first number of 0 marks a gap, and 0800 is its width of 8.
    QTest::newRow("gap between buttons") << Hex("0300 d107 6600 0000 0800 d207 6700") << true
                                         << QList<ToolBarEntry>{{2001, 102}, {0, 8}, {2002, 103}};
    // 0x9514 is above 32767, so the numbers have to be read as unsigned.
    QTest::newRow("high bytes used") << Hex("0100 3412 1495") << true
                                     << QList<ToolBarEntry>{{0x1234, 0x9514}};
    QTest::newRow("no entries") << Hex("0000") << true << QList<ToolBarEntry>{};
    // Bytes left over after the counted entries are ignored, not treated as an error.
    QTest::newRow("padding after the entries")
        << Hex("0100 d107 6600 0000") << true << QList<ToolBarEntry>{{2001, 102}};
    QTest::newRow("empty") << QByteArray() << false << QList<ToolBarEntry>{};
    QTest::newRow("half a count") << Hex("01") << false << QList<ToolBarEntry>{};
    QTest::newRow("count without entries") << Hex("0100") << false << QList<ToolBarEntry>{};
    QTest::newRow("entry cut short") << Hex("0100 d107 66") << false << QList<ToolBarEntry>{};
    // Three entries need 2 + 3 * 4 = 14 bytes, but only 10 are there.
    QTest::newRow("count larger than data")
        << Hex("0300 d107 6600 d207 6700") << false << QList<ToolBarEntry>{};
    // 65535 entries would need 262142 bytes; the count must be checked against the size before it
    // is relied on.
    QTest::newRow("count far too large") << Hex("ffff d107 6600") << false << QList<ToolBarEntry>{};
}

void TestToolBarData::readsResource() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QList<ToolBarEntry>, entries);
    const ToolBarData data = ParseToolBarData(bytes);
    QCOMPARE(data.Ok(), ok);
    // The error text is empty exactly when parsing succeeded.
    QCOMPARE(data.Error.isEmpty(), ok);
    QCOMPARE(data.Entries, entries);
    if (ok && !entries.isEmpty())
        QCOMPARE(data.Entries[0].IsGap(), entries[0].BitmapId == 0);
}

void TestToolBarData::neverReadsPastTheEnd() {
    // The bytes after the view would make a valid resource; a parser that reads past its end accepts it.
    const QByteArray whole = Hex("0200 d107 6600 d207 6700");
    // Each shorter length from 0 to 9 must fail, even 6, where the first entry is whole but the
    // count still promises two.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        // The view ends at cut while the remaining valid bytes stay in memory behind it.
        const ToolBarData data = ParseToolBarData(QByteArrayView(whole.constData(), cut));
        QVERIFY2(!data.Ok(),
                 qPrintable(QStringLiteral("accepted %1 of %2 bytes").arg(cut).arg(whole.size())));
        QVERIFY(data.Entries.isEmpty());
    }
}

void TestToolBarData::writesLittleEndianLayout() {
    const QList<ToolBarEntry> entries{{2001, 102}, {0, 12}, {0x1234, 24340}};
    const QByteArray bytes = WriteToolBarData(entries);
    // 24340 is 0x5F14 and so is written as 14 5f; the gap of 12 becomes 0000 0c00.
    QCOMPARE(bytes, Hex("0300 d107 6600 0000 0c00 3412 145f"));
    const ToolBarData back = ParseToolBarData(bytes);
    QVERIFY(back.Ok());
    QCOMPARE(back.Entries, entries);
    QCOMPARE(WriteToolBarData({}), Hex("0000"));
}

void TestToolBarData::readsTextTables() {
    // One text covers the leniencies together: whole-line and trailing comments, indentation,
    // blank lines, a tab as separator, a CRLF ending, "gap" in either case, the largest number
    // 65535 and a table without entries.
    const ToolBarTables tables = ParseToolBarTables(QStringLiteral("# comment line\n"
                                                                   "[First]\n"
                                                                   "2001 102   # open\n"
                                                                   "  gap 8\n"
                                                                   "\n"
                                                                   "2002\t103\r\n"
                                                                   "[Second]\n"
                                                                   "GAP 12\n"
                                                                   "65535 65535\n"
                                                                   "[Empty]\n"));
    QVERIFY2(tables.Ok(), qPrintable(tables.Error));
    QCOMPARE(tables.Tables.size(), 3);
    QCOMPARE(tables.Tables[0].Name, QStringLiteral("First"));
    QCOMPARE(tables.Tables[0].Entries, (QList<ToolBarEntry>{{2001, 102}, {0, 8}, {2002, 103}}));
    QCOMPARE(tables.Tables[1].Name, QStringLiteral("Second"));
    QCOMPARE(tables.Tables[1].Entries, (QList<ToolBarEntry>{{0, 12}, {65535, 65535}}));
    QCOMPARE(tables.Tables[2].Name, QStringLiteral("Empty"));
    QVERIFY(tables.Tables[2].Entries.isEmpty());
}

void TestToolBarData::refusesBadTextTables_data() {
    QTest::addColumn<QString>("text");
    // The line number expected in the error, counted from 1.
    QTest::addColumn<int>("line");

    QTest::newRow("entry before any name") << QStringLiteral("2001 102\n[A]\n") << 1;
    // A gap has to be written with the word gap; a literal 0 as bitmap is refused although the
    // binary form uses it.
    QTest::newRow("bitmap 0 written as a button") << QStringLiteral("[A]\n2001 102\n0 8\n") << 3;
    QTest::newRow("gap of 0") << QStringLiteral("[A]\ngap 0\n") << 2;
    QTest::newRow("number too large") << QStringLiteral("[A]\n\n65536 102\n") << 3;
    QTest::newRow("negative command") << QStringLiteral("[A]\n2001 -1\n") << 2;
    QTest::newRow("hex number") << QStringLiteral("[A]\n0x10 102\n") << 2;
    QTest::newRow("three words") << QStringLiteral("[A]\n2001 102 103\n") << 2;
    QTest::newRow("one word") << QStringLiteral("[A]\n2001\n") << 2;
    QTest::newRow("empty name") << QStringLiteral("[ ]\n") << 1;
    QTest::newRow("unclosed name") << QStringLiteral("[A\n") << 1;
    // The error names the second heading, not the first.
    QTest::newRow("name twice") << QStringLiteral("[A]\n2001 102\n[A]\n") << 3;
}

void TestToolBarData::refusesBadTextTables() {
    QFETCH(QString, text);
    QFETCH(int, line);
    const ToolBarTables tables = ParseToolBarTables(text);
    QVERIFY(!tables.Ok());
    // One bad line discards everything, including tables and entries read correctly before it.
    QVERIFY(tables.Tables.isEmpty());
    QVERIFY2(tables.Error.startsWith(QStringLiteral("Line %1:").arg(line)), qPrintable(tables.Error));
}

QTEST_GUILESS_MAIN(TestToolBarData)
#include "tst_toolbar_data.moc"
