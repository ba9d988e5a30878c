// The reply editor's files: imports and pick lists read as UTF-8 or the PC set, UTF-8 writes,
// unique names for the external editor, and copies into "Attach".
#include "write/attach_placement.h"
#include "write/text_files.h"

#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test calls init() before each test method and before each row of a _data method, so a test
// starts in an empty directory and has to write the files it expects to find.
class TestWriteFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void decodesTextBytes_data();
    void decodesTextBytes();
    void readsImportWhole();
    void refusesImportOverLimit();
    void reportsUnreadableFile();
    void writesUtf8ThroughSaveFile();
    void readsPickList();
    void appendsPickLineInFileEncoding_data();
    void appendsPickLineInFileEncoding();
    void createsUniqueEditorFile();
    void placesCopyInAttach();
    void replacesEarlierCopyAfresh();
    void usesAttachFolderOfAnyCase();
    void refusesPlacement_data();
    void refusesPlacement();
    void leavesNameHeldByReceivedFile();
    void writesAndFindsMarkerLine();
    void readsAttachListFields();

private:
    std::unique_ptr<QTemporaryDir> Dir;
    QString Path(const QString &name) const { return Dir->filePath(name); }
};

void TestWriteFiles::init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
}

void TestWriteFiles::decodesTextBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac") << QString::fromUtf8("Caf\u00e9 \u20ac")
                           << true;
    // 0x82 can only continue a UTF-8 sequence, and here nothing opens one, so the whole input is
    // read as the PC set, where 0x82 is e acute and 0xC4 a horizontal line.
    QTest::newRow("PC set") << QByteArray("Caf\x82 \xc4\xc4") << QString::fromUtf8("Caf\u00e9 \u2500\u2500")
                            << false;
    QTest::newRow("tabs and breaks kept") << QByteArray("a\tb\r\nc") << QStringLiteral("a\tb\r\nc") << true;
    // The length is passed because a QByteArray made from the bare literal would end at the first
    // NUL. The bytes a, NUL, b, NUL still count as UTF-8 and give "ab".
    QTest::newRow("NUL bytes dropped") << QByteArray("a\0b\0", 4) << QStringLiteral("ab") << true;
    QTest::newRow("NUL in a PC-set file")
        << QByteArray("\x82\0x", 3) << QString::fromUtf8("\u00e9x") << false;
    // 0xC3 announces a two-byte sequence, but the input ends there. One broken sequence turns the
    // whole text over to the PC set, so "ab" is followed by the character at 0xC3.
    QTest::newRow("cut UTF-8 sequence is the PC set")
        << QByteArray("ab\xc3") << QString::fromUtf8("ab\u251c") << false;
    QTest::newRow("empty") << QByteArray() << QString() << true;
}

void TestWriteFiles::decodesTextBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    QCOMPARE(IsValidUtf8(bytes), utf8);
    QCOMPARE(DecodeTextBytes(bytes), text);
}

void TestWriteFiles::readsImportWhole() {
    QByteArray bytes;
    // A line has 27 bytes, so the loop stops after 3704 lines at 100008 bytes and the cut takes
    // the last 8. The running numbers make a lost, doubled or swapped chunk show up in the
    // comparison.
    for (int i = 0; bytes.size() < 100000; ++i)
        bytes += "Line " + QByteArray::number(i).rightJustified(6, '0') + " of the import\r\n";
    bytes.truncate(100000);
    QVERIFY(WriteAll(Path("import.txt"), bytes));
    const TextFileResult read = ReadTextFile(Path("import.txt"));
    QVERIFY2(read.Ok, qPrintable(read.Error));
    QCOMPARE(read.Text.toLatin1(), bytes);
}

void TestWriteFiles::refusesImportOverLimit() {
    // One byte over the limit is refused outright: the result carries no partial text, and the
    // message names both the limit and the file.
    QVERIFY(WriteAll(Path("big.txt"), QByteArray(kMaxImportBytes + 1, 'x')));
    const TextFileResult big = ReadTextFile(Path("big.txt"));
    QVERIFY(!big.Ok);
    QVERIFY(big.Text.isEmpty());
    QVERIFY2(big.Error.contains(QStringLiteral("4 MB")) && big.Error.contains(QStringLiteral("big.txt")),
             qPrintable(big.Error));

    // The limit itself is still allowed. At one byte per character the text has to be as long as
    // the file.
    QVERIFY(WriteAll(Path("limit.txt"), QByteArray(kMaxImportBytes, 'y')));
    const TextFileResult limit = ReadTextFile(Path("limit.txt"));
    QVERIFY(limit.Ok);
    QCOMPARE(limit.Text.size(), kMaxImportBytes);
}

void TestWriteFiles::reportsUnreadableFile() {
    const TextFileResult missing = ReadTextFile(Path("missing.txt"));
    QVERIFY(!missing.Ok);
    QVERIFY(missing.Error.contains(QStringLiteral("missing.txt")));

    // A folder exists but cannot be read as a file; the result has to be a failure and not an
    // empty text.
    QVERIFY(QDir().mkdir(Path("folder")));
    QVERIFY(!ReadTextFile(Path("folder")).Ok);
}

void TestWriteFiles::writesUtf8ThroughSaveFile() {
    QVERIFY(WriteAll(Path("RvlTemp.Tmp"), "older text"));
    const TextWriteResult written = WriteTextFile(Path("RvlTemp.Tmp"), QString::fromUtf8("Caf\u00e9\r\n"));
    QVERIFY(written.Ok);
    QCOMPARE(ReadAll(Path("RvlTemp.Tmp")), QByteArray("Caf\xc3\xa9\r\n"));
    // One entry in the listing shows that no temporary file of the write stays behind.
    QCOMPARE(QDir(Dir->path()).entryList(QDir::Files), QStringList{"RvlTemp.Tmp"});

    const TextWriteResult failed = WriteTextFile(Path("no-dir/RvlTemp.Tmp"), QStringLiteral("x"));
    QVERIFY(!failed.Ok);
    QVERIFY(!failed.Error.isEmpty());
}

void TestWriteFiles::readsPickList() {
    // The list mixes CR LF, LF and a lone CR, has an empty line, a line of 300 characters and a
    // last line without a break. Four entries are expected: blank lines drop out, inner blanks
    // stay and long lines are not cut.
    QVERIFY(
        WriteAll(Path("WhoTo.Rvl"), "Jane Doe   [1:234/5]\r\n\r\nBob\n" + QByteArray(300, 'L') + "\rLast"));
    QCOMPARE(ReadPickList(Path("WhoTo.Rvl")),
             (QStringList{"Jane Doe   [1:234/5]", "Bob", QString(300, u'L'), "Last"}));
    QVERIFY(WriteAll(Path("Subject.Rvl"), "Caf\x82\r\n"));
    QCOMPARE(ReadPickList(Path("Subject.Rvl")), QStringList{QString::fromUtf8("Caf\u00e9")});
    QVERIFY(ReadPickList(Path("none.Rvl")).isEmpty());
}

void TestWriteFiles::appendsPickLineInFileEncoding_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("after");

    const QString euro = QString::fromUtf8("Caf\u00e9 \u20ac");
    QTest::newRow("missing file is made, UTF-8")
        << false << QByteArray() << euro << QByteArray("Caf\xc3\xa9 \xe2\x82\xac\r\n");
    QTest::newRow("UTF-8 file stays UTF-8")
        << true << QByteArray("Bob\r\n") << euro << QByteArray("Bob\r\nCaf\xc3\xa9 \xe2\x82\xac\r\n");
    // The 0x82 in the old content is not UTF-8, so the new line is written in the PC set too: e
    // acute becomes 0x82, and the euro sign, which has no code there, becomes a question mark.
    QTest::newRow("PC-set file stays PC set, ? for what it lacks")
        << true << QByteArray("R\x82mi\r\n") << euro << QByteArray("R\x82mi\r\nCaf\x82 ?\r\n");
    // Without the added CR LF the two names would run together as "BobAmy".
    QTest::newRow("last line without a break gets one")
        << true << QByteArray("Bob") << QStringLiteral("Amy") << QByteArray("Bob\r\nAmy\r\n");
}

void TestWriteFiles::appendsPickLineInFileEncoding() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, line);
    QFETCH(QByteArray, after);
    const QString path = Path(QString::fromLatin1(kWhoToFileName));
    if (exists)
        QVERIFY(WriteAll(path, before));
    const TextWriteResult result = AppendPickListLine(path, line);
    QVERIFY2(result.Ok, qPrintable(result.Error));
    QCOMPARE(ReadAll(path), after);
}

void TestWriteFiles::createsUniqueEditorFile() {
    for (const char *name : {"message.txt", "MESSAGES.DAT", "CONTROL.DAT"})
        QVERIFY(WriteAll(Path(QString::fromLatin1(name)), "packet file"));
    // Both calls ask for the same stem and ending; the names must differ because the first call
    // already leaves an empty file on disk.
    const QString first = CreateUniqueFile(Dir->path(), QStringLiteral("RvlEdit"), QStringLiteral(".txt"));
    const QString second = CreateUniqueFile(Dir->path(), QStringLiteral("RvlEdit"), QStringLiteral(".txt"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("RvlEdit")));
    QCOMPARE(QFileInfo(first).size(), 0);
    QCOMPARE(ReadAll(Path("message.txt")), QByteArray("packet file"));
    // Three files from the loop and two new ones make five, so the calls have neither overwritten
    // a file nor left an extra one.
    QCOMPARE(QDir(Dir->path()).entryList(QDir::Files).size(), 5);

    QVERIFY(CreateUniqueFile(Path("no-dir"), QStringLiteral("RvlEdit"), QStringLiteral(".txt")).isEmpty());
}

void TestWriteFiles::placesCopyInAttach() {
    QVERIFY(QDir().mkpath(Path("work")));
    QVERIFY(WriteAll(Path("user/report.zip"), "report bytes"));
    const PlacementResult placed = PlaceCopyInAttach(Path("work"), Path("user/report.zip"), "report.zip");
    QCOMPARE(int(placed.State), int(PlacementState::Copied));
    QCOMPARE(placed.Path, Path("work/Attach/report.zip"));
    QCOMPARE(ReadAll(placed.Path), QByteArray("report bytes"));
    QCOMPARE(ReadAll(Path("user/report.zip")), QByteArray("report bytes"));
    QCOMPARE(AttachmentAfterPlacement(placed, Path("user/report.zip")), placed.Path);
    QCOMPARE(FileTree(Path("work")), (QStringList{"Attach/", "Attach/report.zip"}));
}

void TestWriteFiles::replacesEarlierCopyAfresh() {
    // The old content is longer than the new, so writing over it without cutting the file would
    // leave its tail behind "new".
    QVERIFY(WriteAll(Path("work/Attach/report.zip"), "an old copy that is longer"));
    QVERIFY(WriteAll(Path("user/report.zip"), "new"));
    const PlacementResult placed = PlaceCopyInAttach(Path("work"), Path("user/report.zip"), "report.zip");
    QCOMPARE(int(placed.State), int(PlacementState::Copied));
    QCOMPARE(ReadAll(Path("work/Attach/report.zip")), QByteArray("new"));
    QCOMPARE(FileTree(Path("work")), (QStringList{"Attach/", "Attach/report.zip"}));

    // A stored reply's copy in the work directory placed onto itself stays whole.
    const PlacementResult self =
        PlaceCopyInAttach(Path("work"), Path("work/Attach/report.zip"), "report.zip");
    // Source and target are the same file here, so emptying the target before the source is read
    // would lose the content.
    QCOMPARE(int(self.State), int(PlacementState::Copied));
    QCOMPARE(ReadAll(Path("work/Attach/report.zip")), QByteArray("new"));
}

void TestWriteFiles::usesAttachFolderOfAnyCase() {
    // On a file system that tells case apart, a plain lookup of Attach/report.zip would miss these
    // and make a second folder and a second file. The spelling found on disk wins and is what Path
    // returns.
    QVERIFY(QDir().mkpath(Path("work/ATTACH")));
    QVERIFY(WriteAll(Path("work/ATTACH/REPORT.ZIP"), "old"));
    QVERIFY(WriteAll(Path("work/12345.ATT"), "stored copy"));
    const PlacementResult placed = PlaceCopyInAttach(Path("work"), Path("work/12345.ATT"), "report.zip");
    QCOMPARE(int(placed.State), int(PlacementState::Copied));
    QCOMPARE(placed.Path, Path("work/ATTACH/REPORT.ZIP"));
    QCOMPARE(FileTree(Path("work")), (QStringList{"12345.ATT", "ATTACH/", "ATTACH/REPORT.ZIP"}));
    QCOMPARE(ReadAll(placed.Path), QByteArray("stored copy"));
}

void TestWriteFiles::refusesPlacement_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("attachIsFile");
    QTest::addColumn<int>("state");

    QTest::newRow("parent directory") << "user/a.txt"
                                      << "../a.txt" << false << int(PlacementState::BadName);
    QTest::newRow("separator") << "user/a.txt"
                               << "sub/a.txt" << false << int(PlacementState::BadName);
    // A backslash is refused like a slash, even on platforms where it is an ordinary character in
    // a file name.
    QTest::newRow("backslash") << "user/a.txt"
                               << "..\\a.txt" << false << int(PlacementState::BadName);
    QTest::newRow("control character") << "user/a.txt"
                                       << "a\x02.txt" << false << int(PlacementState::BadName);
    QTest::newRow("empty name") << "user/a.txt"
                                << "" << false << int(PlacementState::BadName);
    QTest::newRow("dot dot") << "user/a.txt"
                             << ".." << false << int(PlacementState::BadName);
    QTest::newRow("missing source") << "user/none.txt"
                                    << "none.txt" << false << int(PlacementState::Failed);
    QTest::newRow("Attach is a file") << "user/a.txt"
                                      << "a.txt" << true << int(PlacementState::Failed);
}

void TestWriteFiles::refusesPlacement() {
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(bool, attachIsFile);
    QFETCH(int, state);
    QVERIFY(WriteAll(Path("user/a.txt"), "a"));
    QVERIFY(QDir().mkpath(Path("work")));
    if (attachIsFile)
        QVERIFY(WriteAll(Path("work/attach"), "not a folder"));
    const QStringList before = FileTree(Dir->path());
    const PlacementResult result = PlaceCopyInAttach(Path("work"), Path(source), name);
    QCOMPARE(int(result.State), state);
    QVERIFY(result.Path.isEmpty());
    // A bad name is rejected before anything is touched, so the tree is compared as it is. A
    // failed copy may already have made the Attach folder, which is taken out of the listing
    // below.
    if (state == int(PlacementState::Failed))
        QVERIFY(!result.Error.isEmpty());
    else
        QCOMPARE(FileTree(Dir->path()), before);
    QCOMPARE(AttachmentAfterPlacement(result, Path(source)), Path(source));
    QStringList after = FileTree(Dir->path());
    // This removes just the entry of the folder itself. A half-written file in it would have its
    // own entry and fail the comparison.
    after.removeAll(QStringLiteral("work/Attach/"));
    QCOMPARE(after, before);
}

void TestWriteFiles::leavesNameHeldByReceivedFile() {
    QVERIFY(WriteAll(Path("work/Attach/photo.jpg"), "received"));
    QVERIFY(WriteAll(Path("user/photo.jpg"), "mine"));
    QStringList asked;
    // Stands in for the lookup of received files: it records the names it is asked about and
    // ignores case, so photo.jpg counts as held by PHOTO.JPG.
    const auto held = [&](const QString &name) {
        asked.append(name);
        return name.compare(QStringLiteral("PHOTO.JPG"), Qt::CaseInsensitive) == 0;
    };
    const PlacementResult result = PlaceCopyInAttach(Path("work"), Path("user/photo.jpg"), "photo.jpg", held);
    QCOMPARE(int(result.State), int(PlacementState::NameHeld));
    QCOMPARE(asked, QStringList{"photo.jpg"});
    QCOMPARE(ReadAll(Path("work/Attach/photo.jpg")), QByteArray("received"));
    QCOMPARE(AttachmentAfterPlacement(result, Path("user/photo.jpg")), Path("user/photo.jpg"));

    QVERIFY(WriteAll(Path("user/other.jpg"), "other"));
    QCOMPARE(int(PlaceCopyInAttach(Path("work"), Path("user/other.jpg"), "other.jpg", held).State),
             int(PlacementState::Copied));
}

void TestWriteFiles::writesAndFindsMarkerLine() {
    const QByteArray line = AttachMarkerLine("REPORT.ZIP");
    // 0xFF and "@ATTACH :" take 10 bytes, the name another 10, and 50 blanks fill up to 70; N, CR
    // and LF bring the line to 73.
    QCOMPARE(line.size(), 70 + 3);
    QCOMPARE(line.left(20), QByteArray("\xff@ATTACH :REPORT.ZIP"));
    QCOMPARE(line.mid(20, 50), QByteArray(50, ' '));
    QVERIFY(line.endsWith("N\r\n"));
    // With 80 characters the name passes the fill width. It is not shortened, no blanks are added
    // and N follows it directly.
    const QByteArray longName(80, 'n');
    QCOMPARE(AttachMarkerLine(longName), "\xff@ATTACH :" + longName + "N\r\n");

    // The search takes lines without their breaks, hence the two bytes chopped off. The leading
    // 0xFF may be missing, but the mark has to start the line.
    QVERIFY(HasAttachMarkerLine({"Hello", line.chopped(2)}));
    QVERIFY(HasAttachMarkerLine({"@ATTACH :X.ZIP"}));
    QVERIFY(!HasAttachMarkerLine({"Hello", "see @ATTACH : later", ""}));

    // The first argument has to match exactly, so pcboard fails; the second may have blanks around
    // it and differ in case. One match is enough.
    QVERIFY(IsMarkerDoorName(QStringLiteral("PCBOARD"), QString()));
    QVERIFY(IsMarkerDoorName(QStringLiteral("QMAIL"), QStringLiteral(" cam-mail ")));
    QVERIFY(!IsMarkerDoorName(QStringLiteral("pcboard"), QStringLiteral("QMAIL")));
    QVERIFY(!IsMarkerDoorName(QString(), QString()));
    QVERIFY(IsMarkerDoorName(QStringLiteral("CAM-MAIL")));
    QVERIFY(IsMarkerDoorName(QStringLiteral("PCBOARD")));
    QVERIFY(!IsMarkerDoorName(QStringLiteral("QMAIL")));
}

void TestWriteFiles::readsAttachListFields() {
    QCOMPARE(AttachListStoredName(QStringLiteral("12345.ATT,report.zip")), QStringLiteral("12345.ATT"));
    QCOMPARE(AttachListUserName(QStringLiteral("12345.ATT,report.zip")), QStringLiteral("report.zip"));
    // Blanks around the fields are dropped. Without a comma there is no user name, so the result
    // is empty and not the whole text.
    QCOMPARE(AttachListUserName(QStringLiteral(" A.ZIP , A.ZIP ")), QStringLiteral("A.ZIP"));
    QCOMPARE(AttachListUserName(QString()), QString());
    QCOMPARE(AttachListUserName(QStringLiteral("lonely")), QString());
    QCOMPARE(AttachListStoredName(QString()), QString());
}

QTEST_GUILESS_MAIN(TestWriteFiles)
#include "tst_write_files.moc"
