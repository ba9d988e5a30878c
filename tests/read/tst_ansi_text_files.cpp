/*
 * Checks the helpers that work on a packet's text files, using small files in temporary
 * directories. Stripping turns a DOS text with escape sequences into a UTF-8 copy, and must leave
 * no file behind when it fails. Finding and sorting names ignores letter case, while the spelling
 * on disk is what comes back. The last test maps the entries of a control file to the texts of the
 * BBS information dialog without opening that dialog.
 */
#include "app/settings.h"
#include "read/text_files.h"
#include "support/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestAnsiTextFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stripsEscapeSequences_data();
    void stripsEscapeSequences();
    void stripFailsWithoutLeavingAFile();
    void sortsBulletinsByNameAndNumber();
    void findsPacketTextFilesIgnoringCase();
    void takesAFreeTextName();
    void fillsTheBbsInformation();
};

// Sources hold code page 437 bytes and copies hold UTF-8, so 0x82 becomes é and 0xC9 becomes ╔.
void TestAnsiTextFiles::stripsEscapeSequences_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("copy"); // UTF-8
    const QByteArray longLine = "\x1b[1;33m" + QByteArray(600, 'x') + "\x1b[0m";
    QTest::newRow("colour codes") << QByteArray("\x1b[1;33mHello\x1b[0m world\r\n")
                                  << QByteArray("Hello world\r\n");
    QTest::newRow("600-byte line is whole") << longLine + "\r\nnext\r\n"
                                            << QByteArray(600, 'x') + "\r\nnext\r\n";
    // An unfinished sequence swallows the rest of its line but not the line end, so the lines stay
    // apart. A lone escape at the end of the input is dropped too.
    QTest::newRow("escape with no letter runs to the line end")
        << QByteArray("keep\x1b[1;2;\r\nnext\x1b") << QByteArray("keep\r\nnext");
    QTest::newRow("line ends as they were") << QByteArray("a\nb\r\nc") << QByteArray("a\nb\r\nc");
    QTest::newRow("box characters decoded") << QByteArray("\xc9\xcd\xbb \x1b[s\x82") << QByteArray("╔═╗ é");
    QTest::newRow("nothing after end of file") << QByteArray("shown\x1aSAUCE00\x1b[m") << QByteArray("shown");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
}

void TestAnsiTextFiles::stripsEscapeSequences() {
    QFETCH(QByteArray, source);
    QTemporaryDir dir;
    const QString in = dir.filePath("IN.ANS");
    const QString out = dir.filePath("OUT.TXT");
    QVERIFY(WriteAll(in, source));
    QString error;
    QVERIFY2(StripAnsiCodes(in, out, &error), qPrintable(error));
    const QByteArray copy = ReadExisting(out);
    QTEST(copy, "copy");
    QVERIFY(!copy.contains('\x1b'));
}

void TestAnsiTextFiles::stripFailsWithoutLeavingAFile() {
    QTemporaryDir dir;
    const QString out = dir.filePath("OUT.TXT");
    QString error;
    QVERIFY(!StripAnsiCodes(dir.filePath("MISSING.ANS"), out, &error));
    QVERIFY(error.contains("MISSING.ANS"));
    QVERIFY(!QFile::exists(out));

    const QString in = dir.filePath("IN.ANS");
    QVERIFY(WriteAll(in, "text\r\n"));
    // A destination that cannot be made: a path below a file.
    error.clear();
    // A path below a regular file cannot be created whatever rights the test runs with, unlike a
    // write-protected directory.
    QVERIFY(!StripAnsiCodes(in, in + "/OUT.TXT", &error));
    QVERIFY2(error.startsWith(in + "/OUT.TXT: "), qPrintable(error));
    // The failed attempt must leave the source as it was.
    QCOMPARE(ReadAll(in), QByteArray("text\r\n"));
    const QString blocked = dir.filePath("BLT-DIR");
    QVERIFY(QDir().mkpath(blocked));

    // A directory or a link is not shown as if it were the file.
    QVERIFY(QFile::link(in, dir.filePath("LINK.ANS")));
    // The link points to a readable file, so the refusal can only come from its being a link. The
    // error argument is left out here, as it may be.
    QVERIFY(!StripAnsiCodes(dir.filePath("LINK.ANS"), out));
    QVERIFY(!StripAnsiCodes(blocked, out));
    QVERIFY(!QFile::exists(out));
    // The device exists and can be opened, yet it is not a regular file.
    QVERIFY(!IsRegularFile("/dev/null"));
    QVERIFY(IsRegularFile(in));
}

// Digit runs compare by value and letters without case. "blt-0.02x" follows "blt-0.2" because 02
// equals 2 and the extra x then decides, and 10 comes after both. NOTBLT.1 lacks the leading BLT,
// and BLT-DIR.1 is a directory, so neither is listed.
void TestAnsiTextFiles::sortsBulletinsByNameAndNumber() {
    QTemporaryDir dir;
    for (const char *name : {"BLT-0.10", "blt-0.2", "BLT-0.1", "BLT-1.1", "BLTX", "blt-0.02x", "NOTBLT.1"})
        QVERIFY(WriteAll(dir.filePath(name), "x"));
    QVERIFY(QDir().mkpath(dir.filePath("BLT-DIR.1")));
    QCOMPARE(ListBulletins(dir.path()),
             QStringList({"BLT-0.1", "blt-0.2", "blt-0.02x", "BLT-0.10", "BLT-1.1", "BLTX"}));

    QVERIFY(CompareBulletinNames("BLT-9", "BLT-10") < 0);
    QVERIFY(CompareBulletinNames("blt-10", "BLT-9") > 0);
    // Both numbers are larger than 64 bits can hold, so the digit runs must be compared without
    // turning them into integers.
    QVERIFY(CompareBulletinNames("BLT-99999999999999999999", "BLT-100000000000000000000") < 0);
    QVERIFY(CompareBulletinNames("BLT.A", "blt.b") < 0);
    // A name that is the start of another sorts before it.
    QVERIFY(CompareBulletinNames("BLT", "BLT.1") < 0);
}

void TestAnsiTextFiles::findsPacketTextFilesIgnoringCase() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("welcome.ans"), "w"));
    QVERIFY(WriteAll(dir.filePath("NEWFILES.DAT"), "n"));
    QVERIFY(WriteAll(dir.filePath("session.txt"), "s"));
    QVERIFY(QDir().mkpath(dir.filePath("NEWS.TXT")));
    QVERIFY(QFile::link(dir.filePath("welcome.ans"), dir.filePath("BYE")));
    // The table gives the welcome, news and goodbye names in that order. The new files list and
    // session log are not in it and are found under names of their own.
    const QStringList table = {"WELCOME.ANS", "NEWS.TXT", "BYE"};
    QCOMPARE(PacketTextFile(dir.path(), table, AnsiKind::Welcome), dir.filePath("welcome.ans"));
    QCOMPARE(PacketTextFile(dir.path(), table, AnsiKind::NewFiles), dir.filePath("NEWFILES.DAT"));
    QCOMPARE(PacketTextFile(dir.path(), table, AnsiKind::SessionLog), dir.filePath("session.txt"));
    // Found whatever they are; opening them refuses what is no regular file.
    QCOMPARE(PacketTextFile(dir.path(), table, AnsiKind::News), dir.filePath("NEWS.TXT"));
    QCOMPARE(PacketTextFile(dir.path(), table, AnsiKind::Goodbye), dir.filePath("BYE"));
    QVERIFY(!IsRegularFile(dir.filePath("NEWS.TXT")) && !IsRegularFile(dir.filePath("BYE")));
    // Without a match the result is empty. The same holds for a table too short for the kind asked
    // for, and for an entry with a directory part.
    QCOMPARE(PacketTextFile(dir.path(), {"", "", "GONE"}, AnsiKind::Goodbye), QString());
    QCOMPARE(PacketTextFile(dir.path(), {}, AnsiKind::Welcome), QString());
    QCOMPARE(PacketTextFile(dir.path(), {"../welcome.ans"}, AnsiKind::Welcome), QString());
}

void TestAnsiTextFiles::takesAFreeTextName() {
    QTemporaryDir dir;
    for (const char *name : {"100.TXT", "101.txt", "65534.Txt"})
        QVERIFY(WriteAll(dir.filePath(name), "packet file"));
    QVERIFY(QDir().mkpath(dir.filePath("102.TXT")));
    // 100 and 101 are taken whatever the case of their extension, and 102 is taken by a directory,
    // so 103 is the first free number.
    QCOMPARE(FreeTextFileName(dir.path(), 100), QString("103.TXT"));
    // The count wraps after 65534 and goes on from 0.
    QCOMPARE(FreeTextFileName(dir.path(), 65534), QString("0.TXT"));
    const QString random = FreeTextFileName(dir.path());
    QVERIFY(random.endsWith(".TXT"));
    QVERIFY(!QFileInfo::exists(dir.filePath(random)));
    // The existence check above depends on the case rules of the file system. This one also
    // rejects 101.TXT where only 101.txt exists.
    QVERIFY(!QStringList({"100.TXT", "101.TXT", "102.TXT", "65534.TXT"}).contains(random));
}

void TestAnsiTextFiles::fillsTheBbsInformation() {
    RunState run;
    run.BbsName = "Fixture BBS";
    run.BbsCity = "Springfield";
    run.BbsPhone = "555-0100";
    run.BbsSysop = "Joe Sysop";
    QStringList table;
    // Each entry is named by its index, so the expected list shows directly which entry goes to
    // which control.
    for (int i = 0; i < 28; ++i)
        table << QString("E%1").arg(i);
    // Latin-1 keeps every byte as a character of the same value, which leaves the decoding of the
    // box characters to BbsInfoTexts.
    table[4] = QString::fromLatin1("\xc9\xcd Box \xcd\xbb"); // bytes as the packet holds them
    table[11] = "http://example.org";
    table[12] = "10:00-22:00";
    // The joined text would be 300 characters and the bracketed entry 25. It is cut at 255, so
    // only z remains.
    table[26] = QString(300, 'z');
    const QStringList texts = BbsInfoTexts(run, table);
    QCOMPARE(texts.size(), kBbsInfoControls);
    // The first four texts come from the run state, not from the table; entries 0 to 3 and 5 are
    // shown nowhere. Entries 11 and 12 share one control, as do 26 and 25, and 24 to 22 run
    // backwards before 15 to 21.
    const QStringList expected = {"Fixture BBS",
                                  "Springfield",
                                  "555-0100",
                                  "Joe Sysop",
                                  "╔═ Box ═╗",
                                  "E6",
                                  "E7",
                                  "E8",
                                  "E9",
                                  "E10",
                                  "http://example.org (10:00-22:00)",
                                  "E13",
                                  "E14",
                                  QString(255, 'z'),
                                  "E24",
                                  "E23",
                                  "E22",
                                  "E15",
                                  "E16",
                                  "E17",
                                  "E18",
                                  "E19",
                                  "E20",
                                  "E21"};
    QCOMPARE(texts, expected);
    table[26] = "E26";
    QCOMPARE(BbsInfoTexts(run, table).at(13), QString("E26 (E25)"));
    // A short table (an old CONTROL.DAT) leaves the missing entries empty.
    QCOMPARE(BbsInfoTexts(run, {"W", "N", "G"}).at(10), QString(" ()"));
}

QTEST_GUILESS_MAIN(TestAnsiTextFiles)
#include "tst_ansi_text_files.moc"
