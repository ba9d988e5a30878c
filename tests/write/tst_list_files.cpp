// Files of lines: how bytes become entries and go back, appends, and files that cannot be trusted.
#include "write/list_file.h"

#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Writes raw bytes to a file, reads them as a list, and compares the entries, the detected
// encoding and the bytes that come back after a write or an append. The data rows fix the rules
// for line ends, the UTF-8 mark, a final ^Z and the fallback to CP437. The remaining tests cover
// failures: a write that cannot finish, a folder in the file's place and a file over the size
// limit must leave what is on disk unchanged. The declaration here lets a test column carry the
// encoding.
Q_DECLARE_METATYPE(ListFileEncoding)

class TestListFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void decodesAndWritesBack_data();
    void decodesAndWritesBack();
    void roundTripsCrLfFileByteForByte();
    void appendsInFileEncoding_data();
    void appendsInFileEncoding();
    void appendAfterUnterminatedLineGivesTwoEntries();
    void failedWriteLeavesFile();
    void refusesUnreadableFile();
    void readsOnlyWholeStartOfHugeFile();

private:
    std::unique_ptr<QTemporaryDir> Dir;
    QString Path(const QString &name) const { return Dir->filePath(name); }
};

// QtTest calls this before each data row as well as each test function, so every row starts in an
// empty folder. The append row for a missing file depends on that.
void TestListFiles::init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

void TestListFiles::decodesAndWritesBack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<ListFileEncoding>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QByteArray>("written");

    const auto utf8 = ListFileEncoding::Utf8;
    const auto pc = ListFileEncoding::PcSet;
    const QByteArray longLine(10000, 'w');
    // No bytes means no entries, not one empty entry, and writing it back gives an empty file
    // again.
    QTest::newRow("empty file") << QByteArray() << QStringList{} << utf8 << false << QByteArray();
    QTest::newRow("LF ends") << QByteArray("a\nb\n") << QStringList{"a", "b"} << utf8 << false
                             << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR ends") << QByteArray("a\rb\r") << QStringList{"a", "b"} << utf8 << false
                             << QByteArray("a\r\nb\r\n");
    // Traced: CR ends "a", CR LF ends an empty line, LF ends "b", the lone CR ends another empty
    // line, and "c" runs to the end of the file. That makes five entries, each written back with
    // CR LF.
    QTest::newRow("mixed ends, CR CR LF is two")
        << QByteArray("a\r\r\nb\n\rc") << QStringList{"a", "", "b", "", "c"} << utf8 << false
        << QByteArray("a\r\n\r\nb\r\n\r\nc\r\n");
    QTest::newRow("no final end") << QByteArray("a\r\nlast") << QStringList{"a", "last"} << utf8 << false
                                  << QByteArray("a\r\nlast\r\n");
    // Four line ends give four entries; the last one does not start a fifth.
    QTest::newRow("empty lines are entries")
        << QByteArray("\r\n\r\nx\r\n\r\n") << QStringList{"", "", "x", ""} << utf8 << false
        << QByteArray("\r\n\r\nx\r\n\r\n");
    QTest::newRow("^Z as last byte ends the file")
        << QByteArray("a\r\nb\r\n\x1a") << QStringList{"a", "b"} << utf8 << false << QByteArray("a\r\nb\r\n");
    // The literals are split because a hex escape takes in every hex digit that follows, and "b"
    // is one.
    QTest::newRow("^Z inside a line is kept") << QByteArray("a\x1a"
                                                            "b\r\n")
                                              << QStringList{QString::fromUtf8("a\x1a"
                                                                               "b")}
                                              << utf8 << false
                                              << QByteArray("a\x1a"
                                                            "b\r\n");
    // The length 8 is given because the data holds NUL bytes, at which a plain C string would end:
    // a, NUL, b, CR, LF, NUL, CR, LF.
    QTest::newRow("NUL bytes kept") << QByteArray("a\0b\r\n\0\r\n", 8)
                                    << QStringList{QString::fromUtf8("a\0b", 3), QString(QChar(u'\0'))}
                                    << utf8 << false << QByteArray("a\0b\r\n\0\r\n", 8);
    QTest::newRow("10,000-character line whole")
        << longLine + "\r\nx" << QStringList{QString::fromLatin1(longLine), "x"} << utf8 << false
        << longLine + "\r\nx\r\n";
    // The mark shows up in the Bom flag and not in the first entry, yet it is written back in
    // front of the text.
    QTest::newRow("UTF-8 mark kept aside") << QByteArray("\xef\xbb\xbf"
                                                         "Caf\xc3\xa9\r\n")
                                           << QStringList{QString::fromUtf8("Caf\u00e9")} << utf8 << true
                                           << QByteArray("\xef\xbb\xbf"
                                                         "Caf\xc3\xa9\r\n");
    // 0x82 cannot start a UTF-8 character, so the file is read as CP437, where it is e acute and
    // 0xC4 0xC4 0xB3 are line-drawing characters.
    QTest::newRow("CP437") << QByteArray("Caf\x82\r\n\xc4\xc4\xb3\r\n")
                           << QStringList{QString::fromUtf8("Caf\u00e9"),
                                          QString::fromUtf8("\u2500\u2500\u2502")}
                           << pc << false << QByteArray("Caf\x82\r\n\xc4\xc4\xb3\r\n");
    // 0xC3 announces a two-byte character, but 0x28 cannot continue one. The bytes are then read
    // singly: 0xC3 as a box-drawing character and 0x28 as "(".
    QTest::newRow("invalid UTF-8 read as the PC set")
        << QByteArray("ok\r\n\xc3\x28\r\n") << QStringList{"ok", QString::fromUtf8("\u251c(")} << pc << false
        << QByteArray("ok\r\n\xc3\x28\r\n");
    // The mark does not settle the encoding: 0x82 after it is still invalid UTF-8, so the entry
    // comes from the PC set while the mark is remembered.
    QTest::newRow("PC set with a mark")
        << QByteArray("\xef\xbb\xbf\x82\r\n") << QStringList{QString::fromUtf8("\u00e9")} << pc << true
        << QByteArray("\xef\xbb\xbf\x82\r\n");
    // 0x01 stays a control character instead of becoming a PC graphic, while 0x7F and 0xFF map to
    // U+2302 and U+00A0, so each can be turned back into its byte.
    QTest::newRow("PC control bytes and 0x7F kept")
        << QByteArray("\x01\x7f\xff\r\n") << QStringList{QString::fromUtf8("\x01\u2302\u00a0")} << pc << false
        << QByteArray("\x01\x7f\xff\r\n");
}

void TestListFiles::decodesAndWritesBack() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(ListFileEncoding, encoding);
    QFETCH(bool, bom);
    QFETCH(QByteArray, written);

    QVERIFY(WriteAll(Path("list.txt"), bytes));
    const ListFileResult read = ReadListFile(Path("list.txt"));
    QVERIFY2(read.Ok, qPrintable(read.Error));
    QCOMPARE(read.File.Entries, entries);
    QCOMPARE(read.File.Encoding, encoding);
    QCOMPARE(read.File.Bom, bom);
    QVERIFY(read.File.Exists);
    QVERIFY(!read.File.TooLarge);

    const TextWriteResult write = WriteListFile(Path("list.txt"), read.File);
    QVERIFY2(write.Ok, qPrintable(write.Error));
    QCOMPARE(ReadAll(Path("list.txt")), written);
    // The bytes may differ from the original, as with LF ends or a dropped ^Z, but a second read
    // must give the same entries.
    QCOMPARE(ReadListFile(Path("list.txt")).File.Entries, entries);
}

void TestListFiles::roundTripsCrLfFileByteForByte() {
    const QByteArray bytes =
        "Jane Doe   [1:234/5]\r\n" + QByteArray(300, 'x') + "\r\n\r\nR\x82mi \xc9\xcd\xbb\r\n\r\n";
    QVERIFY(WriteAll(Path("WhoTo.Rvl"), bytes));
    ListFileResult read = ReadListFile(Path("WhoTo.Rvl"));
    QVERIFY(read.Ok);
    // The five are the name, the 300 x's, an empty line, the CP437 line and a final empty line.
    QCOMPARE(read.File.Entries.size(), 5);
    QCOMPARE(read.File.Entries[1].size(), 300);
    QVERIFY(WriteListFile(Path("WhoTo.Rvl"), read.File).Ok);
    QCOMPARE(ReadAll(Path("WhoTo.Rvl")), bytes);

    // A line break put into an entry would split it: it is written as a blank.
    read.File.Entries[0] = QStringLiteral("two\r\nlines\n");
    QVERIFY(WriteListFile(Path("WhoTo.Rvl"), read.File).Ok);
    // CR and LF each become one blank, so "two\r\nlines\n" gets two blanks in the middle and one
    // at its end, and the entry count stays five.
    QVERIFY(ReadAll(Path("WhoTo.Rvl")).startsWith("two  lines \r\nxxx"));
    QCOMPARE(ReadListFile(Path("WhoTo.Rvl")).File.Entries.size(), 5);
}

// An append leaves the existing lines' bytes alone; only the new line has to end in CR LF. The
// entry is encoded the way the file already is.
void TestListFiles::appendsInFileEncoding_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("after");

    const QString lodz = QString::fromUtf8("\u0141\u00f3d\u017a");
    // Of the four letters CP437 has the second, as 0xA2, and the plain "d"; the first and last
    // become "?". The file stays CP437 instead of being converted to UTF-8.
    QTest::newRow("CP437 file: what the set lacks is ?") << true << QByteArray("\x82t\x82\r\n") << lodz
                                                         << QByteArray("\x82t\x82\r\n?\xa2"
                                                                       "d?\r\n");
    QTest::newRow("UTF-8 file: itself") << true << QByteArray("Caf\xc3\xa9\r\n") << lodz
                                        << QByteArray("Caf\xc3\xa9\r\n\xc5\x81\xc3\xb3"
                                                      "d\xc5\xba\r\n");
    QTest::newRow("missing file made UTF-8") << false << QByteArray() << lodz
                                             << QByteArray("\xc5\x81\xc3\xb3"
                                                           "d\xc5\xba\r\n");
    QTest::newRow("LF lines kept as they are")
        << true << QByteArray("a\nb\n") << QStringLiteral("c") << QByteArray("a\nb\nc\r\n");
    // The ^Z marks the end of the file, so it has to go before a line is added, or it would end up
    // in front of "b".
    QTest::newRow("mark kept, final ^Z dropped") << true
                                                 << QByteArray("\xef\xbb\xbf"
                                                               "a\r\n\x1a")
                                                 << QStringLiteral("b")
                                                 << QByteArray("\xef\xbb\xbf"
                                                               "a\r\nb\r\n");
    QTest::newRow("line break in the entry becomes a blank")
        << true << QByteArray("a\r\n") << QStringLiteral("b\r\nc") << QByteArray("a\r\nb  c\r\n");
    QTest::newRow("empty entry") << true << QByteArray("a\r\n") << QString() << QByteArray("a\r\n\r\n");
}

void TestListFiles::appendsInFileEncoding() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, entry);
    QFETCH(QByteArray, after);
    if (exists)
        QVERIFY(WriteAll(Path("Subject.Rvl"), before));
    const TextWriteResult result = AppendListEntry(Path("Subject.Rvl"), entry);
    QVERIFY2(result.Ok, qPrintable(result.Error));
    QCOMPARE(ReadAll(Path("Subject.Rvl")), after);
    // The list must be the sole file in the folder, so no temporary file may be left behind.
    QCOMPARE(QDir(Dir->path()).entryList(QDir::Files), QStringList{"Subject.Rvl"});
}

void TestListFiles::appendAfterUnterminatedLineGivesTwoEntries() {
    // The second ending holds a CP437 byte, so the missing line end has to be supplied in both
    // encodings. Without it the last entry would read "BobCarl" and the count would be two.
    for (const QByteArray &last : {QByteArray("Bob"), QByteArray("R\x82mi")}) {
        QVERIFY(WriteAll(Path("WhoTo.Rvl"), "Amy\r\n" + last));
        QVERIFY(AppendListEntry(Path("WhoTo.Rvl"), QStringLiteral("Carl")).Ok);
        const QStringList entries = ReadListFile(Path("WhoTo.Rvl")).File.Entries;
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.last(), QStringLiteral("Carl"));
    }
}

void TestListFiles::failedWriteLeavesFile() {
    // The new file's temporary name is longer than a name may be, whoever runs the test.
    const QString path = Path(QString(250, u'n'));
    // A name of 250 characters still fits the usual limit of 255, so the file itself can be
    // created; it is the longer temporary name that fails.
    QVERIFY(WriteAll(path, "a\r\nb\r\n"));
    ListFile file = ReadListFile(path).File;
    file.Entries.append(QStringLiteral("c"));
    const TextWriteResult written = WriteListFile(path, file);
    QVERIFY(!written.Ok);
    QVERIFY2(written.Error.contains(path), qPrintable(written.Error));
    const TextWriteResult appended = AppendListEntry(path, QStringLiteral("c"));
    QVERIFY(!appended.Ok);
    // Neither failed attempt may have touched the old content.
    QCOMPARE(ReadAll(path), QByteArray("a\r\nb\r\n"));
}

void TestListFiles::refusesUnreadableFile() {
    // A missing file is not an error: the result is Ok with no entries, and Exists tells it apart
    // from an empty file.
    const ListFileResult missing = ReadListFile(Path("none.Rvl"));
    QVERIFY(missing.Ok);
    QVERIFY(!missing.File.Exists);
    QVERIFY(missing.File.Entries.isEmpty());

    // A name that exists but is no readable file is reported, never replaced by an empty list.
    QVERIFY(QDir().mkpath(Path("WhoTo.Rvl")));
    const ListFileResult read = ReadListFile(Path("WhoTo.Rvl"));
    QVERIFY(!read.Ok);
    QVERIFY2(read.Error.startsWith("Unable to read " + Path("WhoTo.Rvl") + ": "), qPrintable(read.Error));
    // Appending has to fail as well, because it would otherwise put a new list in place of
    // something it could not read.
    QVERIFY(!AppendListEntry(Path("WhoTo.Rvl"), QStringLiteral("x")).Ok);
    QVERIFY(QFileInfo(Path("WhoTo.Rvl")).isDir());
}

void TestListFiles::readsOnlyWholeStartOfHugeFile() {
    // Lines of 100 bytes + CR LF; the one that crosses 16 MB is not listed.
    const QByteArray line = QByteArray(100, 'h') + "\r\n";
    // Each line is 102 bytes, and the integer division drops the line that the limit cuts through.
    // The ten extra lines below carry the file past the limit.
    const qint64 whole = kMaxListFileBytes / line.size();
    QByteArray bytes;
    bytes.reserve((whole + 10) * line.size());
    for (qint64 i = 0; i < whole + 10; ++i)
        bytes += line;
    QVERIFY(WriteAll(Path("big.txt"), bytes));

    const ListFileResult read = ReadListFile(Path("big.txt"));
    QVERIFY(read.Ok);
    QVERIFY(read.File.TooLarge);
    QCOMPARE(read.File.Entries.size(), whole);
    QCOMPARE(read.File.Entries.last(), QString(100, u'h'));

    const QString message =
        Path("big.txt") + " is larger than 16 MB: only its start is shown and it will not be changed.";
    // The entries in memory are just the start of the file, so writing them would cut off the
    // rest. Both ways of writing must refuse with the same message.
    const TextWriteResult written = WriteListFile(Path("big.txt"), read.File);
    QVERIFY(!written.Ok);
    QCOMPARE(written.Error, message);
    const TextWriteResult appended = AppendListEntry(Path("big.txt"), QStringLiteral("x"));
    QVERIFY(!appended.Ok);
    QCOMPARE(appended.Error, message);
    QCOMPARE(QFileInfo(Path("big.txt")).size(), bytes.size());
}

// The list functions need no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestListFiles)
#include "tst_list_files.moc"
