// The internal archiver programs, run as the reader runs them: real files, real processes.
#include "platform/code_page.h"
#include "support/archive_maker.h"
#include "support/test_files.h"
#include "support/zip_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Runs the packing and unpacking programs as child processes on files in temporary folders, then
// judges them by exit status, error text and the files left on disk. Most tests are a pair of
// slots: the one ending in _data fills a table, and its partner is called once per row, builds an
// archive or a list file, starts a program through Run and compares folder trees with what was
// there before. The tests share no state, since each makes its own QTemporaryDir. ToolRun carries
// the result of a run; its exit code stays -1 when the program did not start or was ended by a
// signal.
struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QByteArray err;
    QByteArray out;
};

// Starts a program directly, without a shell, waits for its end however long that takes, and
// collects both output streams. QProcess keeps buffering the output while it waits, so a program
// that prints a lot does not block on a full pipe. An empty workDir leaves the child in the test's
// own current directory.
static ToolRun Run(const QString &program, const QStringList &args, const QString &workDir = {}) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    // With the null device as input, a program that asks a question reads end of file at once.
    // Otherwise the unlimited wait below could hang the whole test run.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    ToolRun run;
    run.started = process.waitForStarted(-1);
    // When the start fails there is nothing to wait for, and exitCode keeps its -1. Callers
    // therefore check started first, so that a missing program is not taken for one that failed as
    // expected.
    if (run.started) {
        process.waitForFinished(-1);
        // exitCode() has no meaning after a crash, so that case is mapped to -1, which can match
        // neither success nor one of the exact codes 4, 5 and 6 that the tests ask for.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    run.err = process.readAllStandardError();
    run.out = process.readAllStandardOutput();
    return run;
}

// The directory is a string literal set by the build and joined to the name at compile time, so
// the tests run the programs that were just built and not ones found through PATH.
static QString ZipTool() {
    return QStringLiteral(RAVLEN_BIN_DIR "/rvlzip");
}
static QString UnzipTool() {
    return QStringLiteral(RAVLEN_BIN_DIR "/rvlunzip");
}

static QByteArray MessageText(int lines) {
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "Line " + QByteArray::number(i) + " of a reply about packets, doors and archives.\r\n";
    return text;
}

// Binary data that includes zero bytes, line ends and bytes above 127. As 131 is odd, a run of 256
// positions visits each byte value once, and i / 256 shifts the next run by one: positions 0, 1
// and 2 give 0, 131 and 6, while position 256 gives 1. Sizes under 256 hold just part of the
// values.
static QByteArray AllByteValues(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 256) & 0xFF);
    return data;
}

// Bytes no packer can shrink, so their stored and written sizes are the same.
static QByteArray Noise(int size, quint32 seed) {
    // The fixed seed makes the bytes the same on each run, so a failure can be repeated. Callers
    // pass the index plus one, which gives the files of one archive different content.
    QRandomGenerator generator(seed);
    QByteArray data(size, '\0');
    for (char &c : data)
        c = char(generator.bounded(256));
    return data;
}

// Trimming comes before the split; otherwise the final line end would yield an empty last item.
// Warnings may stand above the line that gives the reason for stopping, which is why tests compare
// just the last one.
static QByteArray LastLine(const QByteArray &err) {
    QList<QByteArray> lines = err.trimmed().split('\n');
    return lines.isEmpty() ? QByteArray() : lines.last();
}

// Tables are filled before a sandbox exists, so they write %S for its path and the test puts the
// real path in later. The text is taken by value, which leaves the caller's string as it was.
static QString Substitute(QString text, const QString &sandbox) {
    return text.replace("%S", sandbox);
}

// Qt Test finds the private slots through the meta-object and matches a slot with its table by the
// suffix _data. A new test needs its declaration here, and a table whose name does not match its
// test exactly is not used for it.
class TestArchiverPrograms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTripKeepsEveryByte_data();
    void roundTripKeepsEveryByte();
    void systemUnzipReadsThePacket();
    void packFailsWithoutPartialArchive_data();
    void packFailsWithoutPartialArchive();
    void unpackSkipsUnsafeEntries_data();
    void unpackSkipsUnsafeEntries();
    void unpackReplacesWithoutFollowingLinks_data();
    void unpackReplacesWithoutFollowingLinks();
    void unpackFindsFormatByContent_data();
    void unpackFindsFormatByContent();
    void unpackRefusesWhatIsNoArchive_data();
    void unpackRefusesWhatIsNoArchive();
    void unpackStopsAtALimit_data();
    void unpackStopsAtALimit();
    void unpackStopsAfterTheMostEntries();
    void unpackOnASmallDisk_data();
    void unpackOnASmallDisk();
    void unpackWritesNamesAsUtf8_data();
    void unpackWritesNamesAsUtf8();
    void failedReplaceRestoresWhatWasThere();
    void unpackRefusesTwoFilesOfOneName_data();
    void unpackRefusesTwoFilesOfOneName();
};

// Runs before the other slots. A failure here ends the run with one clear message about a program
// that is not built, instead of a separate failure in test after test.
void TestArchiverPrograms::initTestCase() {
    QVERIFY2(QFileInfo(ZipTool()).isExecutable(), qPrintable(ZipTool() + " is not built"));
    QVERIFY2(QFileInfo(UnzipTool()).isExecutable(), qPrintable(UnzipTool() + " is not built"));
}

// The level is the last argument of the packer, and an empty one means the argument is left out.
// The method is the number stored in the zip headers: 0 for stored, 8 for deflate. Leaving the
// level out must still compress.
void TestArchiverPrograms::roundTripKeepsEveryByte_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<int>("method");

    QTest::newRow("stored, CR LF list") << "0" << QByteArray("\r\n") << 0;
    QTest::newRow("fast, LF list") << "1" << QByteArray("\n") << 8;
    QTest::newRow("normal") << "2" << QByteArray("\r\n") << 8;
    QTest::newRow("best") << "3" << QByteArray("\r\n") << 8;
    QTest::newRow("no level given") << "" << QByteArray("\n") << 8;
}

// Packs four files through a list file, inspects the headers of the packet, unpacks it with the
// partner program and compares the bytes. The list holds full paths, yet the entries must carry
// bare file names with their case kept.
void TestArchiverPrograms::roundTripKeepsEveryByte() {
    QFETCH(QString, level);
    QFETCH(QByteArray, lineEnd);
    QFETCH(int, method);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    // A work directory whose path a shell would take apart.
    const QString work = sandbox.filePath("work dir; $(touch PWNED) 'q\"");
    QVERIFY(QDir().mkpath(work));
    // QMap keeps its keys sorted, so keys() can later be compared directly with sorted name lists.
    // The empty file is here because a size of zero is an edge case for both programs.
    const QMap<QString, QByteArray> files = {
        {"BBSID.MSG", MessageText(400)},
        {"17.ATT", AllByteValues(5000)},
        {"AttXRef.Dat", "17.ATT,PICTURE.GIF\r\n"},
        {"EMPTY.TXT", QByteArray()},
    };
    QByteArray list;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QVERIFY(WriteAll(work + "/" + it.key(), it.value()));
        // The list is raw bytes, not text, so the path is encoded the way the file system spells
        // it before the line end of this row is added.
        list += QFile::encodeName(work + "/" + it.key()) + lineEnd;
    }
    list += lineEnd; // a blank line is no file
    QVERIFY(WriteAll(work + "/ZipList.Rvl", list));

    // The packet goes outside the work directory, so the path with the shell characters reaches
    // the packer through the list argument, the list's content and the current directory.
    const QString packet = sandbox.filePath("BBSID.REP");
    QStringList args = {packet, "@" + work + "/ZipList.Rvl"};
    if (!level.isEmpty())
        args << level;
    const ToolRun pack = Run(ZipTool(), args, work);
    QVERIFY2(pack.started && pack.exitCode == 0, pack.err.constData());
    // If the packer passed a path through a shell, the command inside the folder name would create
    // this file. It would appear in the current directory, which is work; the sandbox is checked
    // as well.
    QVERIFY(!QFileInfo::exists(sandbox.filePath("PWNED")));
    QVERIFY(!QFileInfo::exists(work + "/PWNED"));

    const ZipLayout layout = ReadZipLayoutFile(packet);
    QVERIFY2(layout.valid, qPrintable(layout.error));
    QVERIFY(!layout.zip64EndRecord);
    QStringList names;
    for (const ZipEntryLayout &entry : layout.entries) {
        names << QString::fromLatin1(entry.name);
        // The header stores the version times ten, so 20 stands for 2.0, the version that deflate
        // needs. Zip64 would ask for 45, which older mail readers and doors cannot open.
        QVERIFY2(entry.versionNeeded <= 20, entry.name.constData());
        QVERIFY2(!entry.zip64Field, entry.name.constData());
        // An empty file gains nothing from deflate, so its method is left open. The other entries
        // must use the method of the row.
        if (entry.size > 0)
            QCOMPARE(entry.method, method);
    }
    names.sort();
    // Equal lists prove several things at once: no folder part in a name, no entry for the blank
    // line, no file lost and none packed twice.
    QCOMPARE(names, files.keys());

    const QString target = sandbox.filePath("unpacked");
    // The target folder does not exist yet, so this also shows that the unpacker creates it.
    const ToolRun unpack = Run(UnzipTool(), {packet, target}, sandbox.path());
    QVERIFY2(unpack.started && unpack.exitCode == 0, unpack.err.constData());
    QCOMPARE(FileTree(target), files.keys());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(ReadExisting(target + "/" + it.key()), it.value());
}

// Lets an independent program read the packet, because a mistake shared by the packer and its
// partner would cancel out in the round trip. The two sources lie in different folders, and the
// listing must show their bare names.
void TestArchiverPrograms::systemUnzipReadsThePacket() {
    const QString unzip = QStandardPaths::findExecutable("unzip");
    QVERIFY2(!unzip.isEmpty(), "unzip is not installed (scripts/install-deps installs it)");
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(QDir().mkpath(sandbox.filePath("deep/er/work")));
    QVERIFY(QDir().mkpath(sandbox.filePath("other")));
    const QString msg = sandbox.filePath("deep/er/work/BBSID.MSG");
    const QString att = sandbox.filePath("other/1234.ATT");
    QVERIFY(WriteAll(msg, MessageText(100)));
    QVERIFY(WriteAll(att, AllByteValues(700)));
    QVERIFY(WriteAll(sandbox.filePath("list"), QFile::encodeName(msg + "\r\n" + att + "\r\n")));
    const QString packet = sandbox.filePath("BBSID.REP");
    const ToolRun pack = Run(ZipTool(), {packet, "@" + sandbox.filePath("list"), "3"});
    QVERIFY2(pack.started && pack.exitCode == 0, pack.err.constData());

    const ToolRun listing = Run(unzip, {"-l", packet});
    QCOMPARE(listing.exitCode, 0);
    QStringList names;
    // Matches an entry row of the listing: length, date, time, then the name, which may contain
    // blanks. Headings and rulers do not start with a number, and a total ending in "files" is
    // kept out by the check in the loop.
    const QRegularExpression row(R"(^\s*\d+\s+\S+\s+\S+\s+(\S.*)$)");
    for (const QByteArray &line : listing.out.split('\n')) {
        const QRegularExpressionMatch match = row.match(QString::fromLatin1(line).trimmed());
        if (match.hasMatch() && !match.captured(1).endsWith("files"))
            names << match.captured(1);
    }
    names.sort();
    QCOMPARE(names, QStringList({"1234.ATT", "BBSID.MSG"}));

    // With -t unzip unpacks the entries in memory and compares their checksums, so this covers the
    // content as well as the names.
    const ToolRun test = Run(unzip, {"-tq", packet});
    QVERIFY2(test.exitCode == 0, test.out.constData());

    // The option -Z switches unzip to its zipinfo mode, where -v prints the details of the central
    // directory, including the version needed for an entry.
    const ToolRun details = Run(unzip, {"-Z", "-v", packet});
    QCOMPARE(details.exitCode, 0);
    const QRegularExpression needed(R"(minimum software version required to extract:\s+(\d+)\.(\d+))");
    auto it = needed.globalMatch(QString::fromLatin1(details.out));
    int seen = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Major and minor parts are joined as in the header: "2.0" becomes 2 * 10 + 0 = 20 and
        // passes, while "4.5" becomes 45 and fails.
        QVERIFY2(match.captured(1).toInt() * 10 + match.captured(2).toInt() <= 20,
                 qPrintable(match.captured(0)));
        ++seen;
    }
    // Without this count a change in the wording of the listing would match nothing, and the loop
    // would pass without having checked an entry.
    QCOMPARE(seen, 2);
    QVERIFY(!details.out.contains("Zip64") && !details.out.contains("zip64"));
}

// Each row is a list the packer has to refuse. oldPacket tells whether a reply packet already
// stands at the destination; if so it must survive unchanged, and if not, nothing may appear
// there.
void TestArchiverPrograms::packFailsWithoutPartialArchive_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("oldPacket");

    // %S is the sandbox; %S/BBSID.MSG exists, %S/sub/bbsid.msg exists too.
    QTest::newRow("empty list") << QByteArray() << "2" << false;
    QTest::newRow("only blank lines") << QByteArray("\r\n\r\n") << "2" << true;
    // The first file is good, so the failure is met after a usable entry. Rows of this kind would
    // show an archive that was begun at the final path.
    QTest::newRow("missing file") << QByteArray("%S/BBSID.MSG\r\n%S/GONE.ATT\r\n") << "2" << true;
    QTest::newRow("missing file, stored") << QByteArray("%S/GONE.ATT\r\n") << "0" << false;
    QTest::newRow("directory in list") << QByteArray("%S/BBSID.MSG\r\n%S/sub\r\n") << "2" << true;
    // The paths differ, but entries drop their folders and DOS names ignore case, so BBSID.MSG and
    // bbsid.msg would be the same file for the receiver.
    QTest::newRow("same name twice") << QByteArray("%S/BBSID.MSG\r\n%S/sub/bbsid.msg\r\n") << "2" << true;
    // sysfs files claim 4096 bytes and hold fewer: the failure comes while the archive is being written.
    QTest::newRow("file ends before its size")
        << QByteArray("%S/BBSID.MSG\r\n/sys/devices/system/cpu/online\r\n") << "2" << true;
    // Levels 0 to 3 are the ones packed with elsewhere in these tests. A number outside them must
    // be an error and not fall back to a default.
    QTest::newRow("unknown level") << QByteArray("%S/BBSID.MSG\r\n") << "7" << true;
    QTest::newRow("no list file") << QByteArray("<none>") << "2" << true;
}

// The packet has the folder rep to itself, apart from the list and the sources. Whatever the
// packer leaves beside it, such as a half written temporary file, therefore shows up in the folder
// tree.
void TestArchiverPrograms::packFailsWithoutPartialArchive() {
    QFETCH(QByteArray, list);
    QFETCH(QString, level);
    QFETCH(bool, oldPacket);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(QDir().mkpath(sandbox.filePath("sub")));
    QVERIFY(QDir().mkpath(sandbox.filePath("rep")));
    QVERIFY(WriteAll(sandbox.filePath("BBSID.MSG"), MessageText(10)));
    QVERIFY(WriteAll(sandbox.filePath("sub/bbsid.msg"), MessageText(3)));
    const QString packet = sandbox.filePath("rep/BBSID.REP");
    if (oldPacket)
        QVERIFY(WriteAll(packet, "the old reply packet"));
    const QString listPath = sandbox.filePath("ZipList.Rvl");
    if (list != "<none>")
        QVERIFY(WriteAll(listPath, list.replace("%S", QFile::encodeName(sandbox.path()))));

    const ToolRun run = Run(ZipTool(), {packet, "@" + listPath, level});
    QVERIFY(run.started);
    // The exit code is what a calling program can act on, and the check for error text below makes
    // sure the user also gets a reason.
    QVERIFY2(run.exitCode != 0, "a failed pack must not exit 0");
    QVERIFY(!run.err.isEmpty());
    // Comparing the content is not enough, because a leftover next to an intact packet would go
    // unseen; the tree check covers that. Without an old packet the folder must still be empty.
    if (oldPacket) {
        QCOMPARE(ReadExisting(packet), QByteArray("the old reply packet"));
        QCOMPARE(FileTree(sandbox.filePath("rep")), QStringList({"BBSID.REP"}));
    } else {
        QCOMPARE(FileTree(sandbox.filePath("rep")), QStringList());
    }
}

// An entry is written as "kind:name", with "=>target" added for links. usable says whether the run
// must exit with 0: one good file is enough for that, however many entries were skipped, but an
// archive that yields no file is a failure.
void TestArchiverPrograms::unpackSkipsUnsafeEntries_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<bool>("usable");

    // %S is the sandbox; the target directory is %S/work, and %S/outside/victim holds "SAFE".
    // skipped: "NAME|reason" for every entry that must be left out with a line on stderr.
    QTest::newRow("parent path") << QByteArray("zip") << QStringList{"file:../evil", "file:GOOD.DAT"}
                                 << QStringList{"GOOD.DAT"} << QStringList{"../evil|path with \"..\""}
                                 << true;
    QTest::newRow("parent inside path")
        << QByteArray("zip") << QStringList{"file:sub/../../outside/EVIL2", "file:GOOD.DAT"}
        << QStringList{"GOOD.DAT"} << QStringList{"sub/../../outside/EVIL2|path with \"..\""} << true;
    QTest::newRow("absolute path") << QByteArray("zip") << QStringList{"file:%S/outside/ABS", "file:GOOD.DAT"}
                                   << QStringList{"GOOD.DAT"} << QStringList{"%S/outside/ABS|absolute path"}
                                   << true;
    QTest::newRow("absolute path in tar")
        << QByteArray("tar") << QStringList{"file:/abs/x", "file:GOOD.DAT"} << QStringList{"GOOD.DAT"}
        << QStringList{"/abs/x|absolute path"} << true;
    // The expected name is just X.DAT, as the check matches the end of the printed name and leaves
    // open how the drive and the backslash are shown. The next row does the same for the backslash
    // path.
    QTest::newRow("drive letter") << QByteArray("zip") << QStringList{"file:C:\\X.DAT", "file:GOOD.DAT"}
                                  << QStringList{"GOOD.DAT"} << QStringList{"X.DAT|absolute path"} << true;
    QTest::newRow("backslash parent")
        << QByteArray("zip") << QStringList{"file:..\\EVIL.DAT", "file:GOOD.DAT"} << QStringList{"GOOD.DAT"}
        << QStringList{"EVIL.DAT|path with \"..\""} << true;
    // Two rules meet here. The link is skipped, and the second entry loses its folder, so it lands
    // as work/victim. Had the link been created and followed, the write would have changed
    // outside/victim.
    QTest::newRow("symlink, then a file through it")
        << QByteArray("zip") << QStringList{"symlink:LINK=>%S/outside", "file:LINK/victim"}
        << QStringList{"victim"} << QStringList{"LINK|symbolic link"} << true;
    QTest::newRow("symlink in tar") << QByteArray("tar")
                                    << QStringList{"symlink:CONTROL.DAT=>%S/outside/victim", "file:GOOD.DAT"}
                                    << QStringList{"GOOD.DAT"} << QStringList{"CONTROL.DAT|symbolic link"}
                                    << true;
    QTest::newRow("hard link") << QByteArray("tar")
                               << QStringList{"hardlink:HARD=>%S/outside/victim", "file:GOOD.DAT"}
                               << QStringList{"GOOD.DAT"} << QStringList{"HARD|hard link"} << true;
    // The link points at a file that was just unpacked, so its target lies inside the work folder.
    // It is refused all the same: the kind of entry decides, not where it leads.
    QTest::newRow("hard link to an earlier entry")
        << QByteArray("tar") << QStringList{"file:GOOD.DAT", "hardlink:SECOND=>GOOD.DAT"}
        << QStringList{"GOOD.DAT"} << QStringList{"SECOND|hard link"} << true;
    QTest::newRow("fifo") << QByteArray("tar") << QStringList{"fifo:PIPE", "file:GOOD.DAT"}
                          << QStringList{"GOOD.DAT"} << QStringList{"PIPE|fifo"} << true;
    QTest::newRow("device") << QByteArray("tar") << QStringList{"chardev:NULL", "file:GOOD.DAT"}
                            << QStringList{"GOOD.DAT"} << QStringList{"NULL|device"} << true;
    // ESC ]0; starts the sequence that sets a terminal's title. The message must therefore show
    // the byte as the four printable characters \x1B, which the expected text spells with a
    // doubled backslash.
    QTest::newRow("control character")
        << QByteArray("zip") << QStringList{"file:BAD\x1b]0;NAME", "file:GOOD.DAT"} << QStringList{"GOOD.DAT"}
        << QStringList{"BAD\\x1B]0;NAME|control character in name"} << true;
    // Folder entries produce neither a file nor a line about skipping, hence the empty list. Files
    // keep just the last part of their path.
    QTest::newRow("folders flattened")
        << QByteArray("zip")
        << QStringList{"dir:A/", "dir:A/B/", "file:A/B/CONTROL.DAT", "file:A/MESSAGES.DAT"}
        << QStringList{"CONTROL.DAT", "MESSAGES.DAT"} << QStringList{} << true;
    QTest::newRow("only folders") << QByteArray("zip") << QStringList{"dir:A/", "dir:B/"} << QStringList{}
                                  << QStringList{} << false;
    QTest::newRow("every entry unsafe")
        << QByteArray("tar")
        << QStringList{"file:../a", "symlink:b=>/etc", "fifo:c", "hardlink:d=>/etc/passwd"} << QStringList{}
        << QStringList{"../a|path with \"..\"", "b|symbolic link", "c|fifo", "d|hard link"} << false;
}

// Takes a picture of the whole sandbox before the run and expects exactly that plus the written
// files afterwards. Looking at the sandbox and not only at the work folder is what reveals a file
// that landed one level up or in outside.
void TestArchiverPrograms::unpackSkipsUnsafeEntries() {
    QFETCH(QByteArray, format);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, written);
    QFETCH(QStringList, skipped);
    QFETCH(bool, usable);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(QDir().mkpath(sandbox.filePath("outside")));
    QVERIFY(QDir().mkpath(sandbox.filePath("work")));
    QVERIFY(WriteAll(sandbox.filePath("outside/victim"), "SAFE"));
    for (QString &entry : entries)
        entry = Substitute(entry, sandbox.path());
    const QString packet = sandbox.filePath("PACKET.QWK");
    const QString made = MakeArchive(packet, format, entries);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    // Taken after the packet is made, so the packet belongs to the picture. Taken earlier, it
    // would be reported as an unexpected file.
    const QStringList before = FileTree(sandbox.path());

    // The current directory is the target as well. An entry such as ../evil then resolves to the
    // sandbox whichever of the two it is joined to, and the tree comparison would catch it.
    const ToolRun run = Run(UnzipTool(), {packet, sandbox.filePath("work")}, sandbox.filePath("work"));
    QVERIFY(run.started);
    QCOMPARE(run.exitCode == 0, usable);

    QStringList expected = before;
    for (const QString &name : written)
        expected << "work/" + name;
    expected.sort();
    QCOMPARE(FileTree(sandbox.path()), expected);
    QCOMPARE(ReadExisting(sandbox.filePath("outside/victim")), QByteArray("SAFE"));
    for (const QString &name : written)
        QCOMPARE(ReadExisting(sandbox.filePath("work/" + name)), EntryContentFor(entries, name));
    const QString err = QString::fromLatin1(run.err);
    // The word appears once per skipped entry, so the count rules out extra lines as well as
    // missing ones. Test entries must not contain the word themselves.
    QCOMPARE(err.count("skipped"), skipped.size());
    for (const QString &item : skipped) {
        // "NAME|reason": the line names the entry (its end, for DOS names) and why it was left out.
        const QString name = Substitute(item.section('|', 0, 0), sandbox.path());
        const QString reason = item.section('|', 1);
        // Allows other characters between the opening quote and the name, but no quote or line
        // break, so the match stays within one message. For "C:\X.DAT" the pattern needs just
        // X.DAT before the closing quote. Names and reasons are escaped because they hold dots and
        // backslashes.
        QVERIFY2(err.contains(QRegularExpression("skipped \"[^\"\\n]*" + QRegularExpression::escape(name) +
                                                 "\": " + QRegularExpression::escape(reason) + "\n")),
                 qPrintable(err));
    }
}

// Each row puts something different at the path where CONTROL.DAT has to go. In the end a plain
// file with the new content must stand there, and nothing that the old object led to may have
// changed.
void TestArchiverPrograms::unpackReplacesWithoutFollowingLinks_data() {
    QTest::addColumn<QString>("existing");

    QTest::newRow("symlink to a file outside") << "symlink";
    QTest::newRow("symlink to nothing") << "dangling";
    QTest::newRow("hard link to a file outside") << "hardlink";
    QTest::newRow("plain file") << "file";
    QTest::newRow("fifo") << "fifo";
}

// Opening the existing path for writing would go wrong in a different way per row: a symbolic or
// hard link would pass the data on to victim, a dangling link would create outside/new, and a fifo
// would block until somebody reads. Putting a finished file in place by name avoids these.
void TestArchiverPrograms::unpackReplacesWithoutFollowingLinks() {
    QFETCH(QString, existing);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(QDir().mkpath(sandbox.filePath("outside")));
    QVERIFY(QDir().mkpath(sandbox.filePath("work")));
    const QString victim = sandbox.filePath("outside/victim");
    QVERIFY(WriteAll(victim, "SAFE"));
    // The system calls below take bytes, so the path is encoded once here and decoded again where
    // Qt needs it.
    const QByteArray placed = QFile::encodeName(sandbox.filePath("work/CONTROL.DAT"));
    if (existing == "symlink")
        QCOMPARE(::symlink(QFile::encodeName(victim).constData(), placed.constData()), 0);
    else if (existing == "dangling")
        QCOMPARE(
            ::symlink(QFile::encodeName(sandbox.filePath("outside/new")).constData(), placed.constData()), 0);
    else if (existing == "hardlink")
        QCOMPARE(::link(QFile::encodeName(victim).constData(), placed.constData()), 0);
    else if (existing == "fifo")
        QCOMPARE(::mkfifo(placed.constData(), 0644), 0);
    else
        QVERIFY(WriteAll(QString::fromLocal8Bit(placed), "an older CONTROL.DAT that is longer"));

    const QString packet = sandbox.filePath("PACKET.QWK");
    QCOMPARE(MakeArchive(packet, "zip", {"file:CONTROL.DAT"}), QString());
    // The option -o is accepted here, but replacing does not depend on it: other tests replace
    // files without giving it.
    const ToolRun run = Run(UnzipTool(), {"-o", packet, sandbox.filePath("work")});
    QVERIFY(run.started);
    QCOMPARE(run.exitCode, 0);

    const QFileInfo result(QString::fromLocal8Bit(placed));
    // isFile() follows links and would be true for a link to victim, so the link check is needed
    // in addition.
    QVERIFY(!result.isSymLink());
    QVERIFY(result.isFile());
    QCOMPARE(ReadExisting(result.filePath()), EntryData("CONTROL.DAT"));
    QCOMPARE(ReadExisting(victim), QByteArray("SAFE"));
    // Still one name in outside: with the dangling link, a write that followed it would have added
    // the file "new".
    QCOMPARE(FileTree(sandbox.filePath("outside")), QStringList({"victim"}));
    QCOMPARE(FileTree(sandbox.filePath("work")), QStringList({"CONTROL.DAT"}));
}

void TestArchiverPrograms::failedReplaceRestoresWhatWasThere() {
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString work = sandbox.filePath("work");
    QVERIFY(WriteAll(work + "/CONTROL.DAT", "ORIGINAL CONTROL"));
    // A folder in the place of the second entry: that rename fails after the first one was done.
    QVERIFY(QDir().mkpath(work + "/B/inside"));
    const QString packet = sandbox.filePath("PACKET.QWK");
    QVERIFY(WriteAll(packet, MakeZip({{"CONTROL.DAT", "new control"}, {"NEW.TXT", "new"}, {"B", "file"}})));

    const ToolRun run = Run(UnzipTool(), {packet, work});
    QVERIFY(run.started);
    // Exit code 4 also stands for the failures to create a file or directory in the small disk
    // test, so it differs from the 5 for limits and the 6 for clashing names.
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(ReadExisting(work + "/CONTROL.DAT"), QByteArray("ORIGINAL CONTROL"));
    QCOMPARE(FileTree(work), QStringList({"B/", "B/inside/", "CONTROL.DAT"}));
}

// The maker picks the branch that builds the packet: a prefix "libarchive-" followed by a format,
// the word lzh for a stored sample, or else the name of a program to run.
void TestArchiverPrograms::unpackFindsFormatByContent_data() {
    QTest::addColumn<QString>("maker");

    QTest::newRow("zip from libarchive") << "libarchive-zip";
    QTest::newRow("zip from Info-ZIP") << "zip";
    QTest::newRow("7z") << "7z";
    QTest::newRow("lzh") << "lzh";
    QTest::newRow("gzipped tar") << "libarchive-tgz";
}

// The packet is called PACKET.QWK whatever is inside, so the name gives no hint and the unpacker
// has to look at the bytes.
void TestArchiverPrograms::unpackFindsFormatByContent() {
    QFETCH(QString, maker);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString source = sandbox.filePath("source");
    QVERIFY(QDir().mkpath(source));
    const QString packet = sandbox.filePath("PACKET.QWK");
    QMap<QString, QByteArray> expected;

    if (maker == "lzh") {
        // Made with "lha a" of jlha-utils: CONTROL.DAT and SUB/NOTE.TXT stored (-lh0-), MESSAGES.DAT
        // compressed (-lh5-).
        QVERIFY(QFile::copy(RAVLEN_TEST_DATA "/archivers/PACKET.LZH", packet));
        expected["CONTROL.DAT"] = "Ravlen test board\r\nNowhere\r\n555-0100\r\nSysop\r\n00000,TESTLZH\r\n";
        QByteArray messages;
        for (int i = 0; i < 40; ++i)
            messages += QByteArray("Message line ") + QByteArray::number(i).rightJustified(3, '0') +
                        ", a reply about packets and archives.   ";
        expected["MESSAGES.DAT"] = messages;
        // The entry lies in the folder SUB, but is expected without it, as folders are dropped for
        // this format too.
        expected["NOTE.TXT"] = "In a folder inside the archive.\n";
    } else if (maker.startsWith("libarchive-")) {
        // The prefix "libarchive-" is 11 characters long, so mid(11) turns "libarchive-tgz" into
        // "tgz".
        QCOMPARE(MakeArchive(packet, maker.mid(11).toLatin1(), {"file:CONTROL.DAT", "file:sub/MESSAGES.DAT"}),
                 QString());
        expected["CONTROL.DAT"] = EntryData("CONTROL.DAT");
        // The content is looked up by the name inside the archive, while the key is the bare name
        // under which the file must arrive.
        expected["MESSAGES.DAT"] = EntryData("sub/MESSAGES.DAT");
    } else {
        const QString program = QStandardPaths::findExecutable(maker);
        QVERIFY2(!program.isEmpty(),
                 qPrintable(maker + " is not installed (scripts/install-deps installs it)"));
        expected["CONTROL.DAT"] = "BBS\r\n" + MessageText(2);
        expected["MESSAGES.DAT"] = MessageText(300);
        expected["10.NDX"] = AllByteValues(55);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY(WriteAll(source + "/" + it.key(), it.value()));
        // The type is given to 7z because the ending .QWK does not tell it, and zip keeps the name
        // as it is since it already has an ending. The file names are relative, which is why the
        // program runs in the source folder.
        const QStringList args =
            maker == "7z" ? QStringList{"a", "-t7z", "-bd", packet, "CONTROL.DAT", "MESSAGES.DAT", "10.NDX"}
                          : QStringList{"-q", packet, "CONTROL.DAT", "MESSAGES.DAT", "10.NDX"};
        const ToolRun made = Run(program, args, source);
        QVERIFY2(made.exitCode == 0, made.err.constData());
    }

    const QString work = sandbox.filePath("work");
    const ToolRun run = Run(UnzipTool(), {packet, work});
    QVERIFY(run.started);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(FileTree(work), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(ReadExisting(work + "/" + it.key()), it.value());
}

// targetEmpty is false for the truncated archive: entries before the cut are intact, so the test
// leaves open whether they are kept. What it forbids there are leftover temporary files.
void TestArchiverPrograms::unpackRefusesWhatIsNoArchive_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("targetEmpty");

    QTest::newRow("text file") << "text" << true;
    QTest::newRow("empty file") << "empty" << true;
    QTest::newRow("missing file") << "missing" << true;
    QTest::newRow("no arguments") << "noargs" << true;
    QTest::newRow("truncated zip") << "truncated" << false;
}

void TestArchiverPrograms::unpackRefusesWhatIsNoArchive() {
    QFETCH(QString, kind);
    QFETCH(bool, targetEmpty);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString work = sandbox.filePath("work");
    QVERIFY(QDir().mkpath(work));
    const QString packet = sandbox.filePath("PACKET.QWK");
    // The kinds "missing" and "noargs" match no branch, so no packet is written for them.
    if (kind == "text") {
        QVERIFY(WriteAll(packet, MessageText(20)));
    } else if (kind == "empty") {
        QVERIFY(WriteAll(packet, QByteArray()));
    } else if (kind == "truncated") {
        QVERIFY(WriteAll(sandbox.filePath("A.DAT"), AllByteValues(3000)));
        QVERIFY(WriteAll(sandbox.filePath("B.DAT"), AllByteValues(9000)));
        const QString whole = sandbox.filePath("whole.zip");
        // The files are given directly instead of through a list, and level 0 stores them. The
        // archive is then a little over 12000 bytes, so half of it, about 6100, ends within the
        // 9000 bytes of B.DAT and also lacks the directory at the end. With compression the place
        // of the cut would be hard to foresee.
        const ToolRun made =
            Run(ZipTool(), {whole, sandbox.filePath("A.DAT"), sandbox.filePath("B.DAT"), "0"});
        QCOMPARE(made.exitCode, 0);
        const QByteArray bytes = ReadExisting(whole);
        QVERIFY(WriteAll(packet, bytes.left(bytes.size() / 2)));
    }
    const QStringList args = kind == "noargs" ? QStringList() : QStringList{packet, work};
    const ToolRun run = Run(UnzipTool(), args);
    QVERIFY(run.started);
    QVERIFY2(run.exitCode != 0, "an unusable archive must not exit 0");
    QVERIFY(!run.err.isEmpty());
    const QStringList left = FileTree(work);
    if (targetEmpty)
        QCOMPARE(left, QStringList());
    // Names starting with .rvlunzip are unfinished files of the unpacker. They must be gone even
    // after a failure, whatever else the row permits.
    for (const QString &name : left)
        QVERIFY2(!name.startsWith(".rvlunzip"), qPrintable("temporary file left: " + name));
}

// Rows come in pairs around a limit where possible: five entries pass with a limit of 5 and six do
// not; 2 * 5000 bytes pass with a limit of 10000 and 2 * 6000 do not. The limit itself is thus
// still allowed.
void TestArchiverPrograms::unpackStopsAtALimit_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fill"); // "noise", "zeros" or "text"
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<int>("statedSize");      // what the headers claim for each entry; -1: the truth
    QTest::addColumn<QByteArray>("lastLine"); // empty: the unpack succeeds

    const QByteArray tooLarge = "rvlunzip: too large to unpack: ";
    QTest::newRow("one entry more than the limit")
        << 6 << 10 << "noise" << QStringList{"entries=5"} << -1 << tooLarge + "more than 5 entries";
    QTest::newRow("as many entries as the limit")
        << 5 << 10 << "noise" << QStringList{"entries=5"} << -1 << QByteArray();
    QTest::newRow("more bytes than the limit") << 2 << 6000 << "noise" << QStringList{"bytes=10000"} << -1
                                               << tooLarge + "more than 10000 bytes in all";
    QTest::newRow("as many bytes as the limit")
        << 2 << 5000 << "noise" << QStringList{"bytes=10000"} << -1 << QByteArray();
    // libarchive finds the lie only at the end of the entry, after handing out what it unpacked.
    QTest::newRow("more bytes than the headers say") << 1 << 1000000 << "text" << QStringList{"bytes=300000"}
                                                     << 100 << tooLarge + "more than 300000 bytes in all";
    // Deflate can reach a little over 1000 to 1 on zeros, so eight megabytes of them exceed the
    // permitted ratio. Mail text stays far below it.
    QTest::newRow("filler over 1 MB")
        << 1 << 8 << "zeros" << QStringList{} << -1 << tooLarge + "\"F0.DAT\" is packed more than 1000 to 1";
    // Small files may be packed this tightly without being filler. Here -1 stands for 1048576 -
    // 100 = 1048476 zeros, which must unpack although the larger file above is refused.
    QTest::newRow("filler under 1 MB") << 1 << -1 << "zeros" << QStringList{} << -1 << QByteArray();
    QTest::newRow("mail text over 1 MB") << 1 << 3 << "text" << QStringList{} << -1 << QByteArray();
    // Ordinary text is enough to break a ratio of 5, but ratio-from has to be lowered too, so that
    // the ratio is judged from 100000 bytes on.
    QTest::newRow("stricter ratio") << 1 << 1 << "text" << QStringList{"ratio-from=100000", "ratio=5"} << -1
                                    << tooLarge + "\"F0.DAT\" is packed more than 5 to 1";
    // The option can tighten a limit but not loosen it. The message still names 1000 to 1, which
    // shows that the built-in value stayed in force.
    QTest::newRow("a higher limit is ignored")
        << 1 << 8 << "zeros" << QStringList{"ratio=100000", "ratio-from=999999999999", "bytes=999999999999"}
        << -1 << tooLarge + "\"F0.DAT\" is packed more than 1000 to 1";
}

// Builds the archive from the row, lets it meet a folder with an older F0.DAT and an unrelated
// file, and then expects one of two outcomes: everything unpacked, or the folder exactly as it
// was.
void TestArchiverPrograms::unpackStopsAtALimit() {
    QFETCH(int, files);
    QFETCH(int, size); // bytes for noise and stated sizes; else megabytes, -1 for just under one
    QFETCH(QString, fill);
    QFETCH(QStringList, limits);
    QFETCH(int, statedSize);
    QFETCH(QByteArray, lastLine);

    constexpr int kMegabyte = 1 << 20;
    QList<ZipFileEntry> entries;
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < files; ++i) {
        ZipFileEntry entry;
        entry.name = "F" + QByteArray::number(i) + ".DAT";
        if (fill == "noise") {
            entry.data = Noise(size, quint32(i + 1));
        } else if (fill == "zeros") {
            entry.data = QByteArray(size < 0 ? kMegabyte - 100 : size * kMegabyte, '\0');
            entry.deflate = true;
        } else {
            // A text row with a stated size counts in bytes, the others in megabytes: 3 becomes
            // 3145728, while the row that states 100 uses its 1000000 as it is.
            const int bytes = statedSize < 0 ? size * kMegabyte : size;
            entry.data = MessageText(60000).left(bytes);
            // left() quietly returns less when the text is too short. 60000 lines give 3468890
            // bytes, enough for the 3145728 of the largest text row; a larger row would fail here
            // instead of testing less than it claims.
            QCOMPARE(entry.data.size(), bytes);
            entry.deflate = true;
        }
        // Set for all three kinds of filling. With -1 the headers tell the truth; with 100 they
        // understate the data, so a check that trusts the headers would let the entry through.
        entry.statedSize = statedSize;
        expected[QString::fromLatin1(entry.name)] = entry.data;
        entries << entry;
    }
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString packet = sandbox.filePath("PACKET.QWK");
    QVERIFY(WriteAll(packet, MakeZip(entries)));
    // A file the archive would replace, and one it does not name: a stopped run touches neither.
    const QString work = sandbox.filePath("work");
    QVERIFY(WriteAll(work + "/F0.DAT", "the older file"));
    QVERIFY(WriteAll(work + "/OTHER.TXT", "not in the packet"));

    QStringList args;
    // The option is repeated once per limit and comes before the packet and the target.
    for (const QString &limit : limits)
        args << "--lower-limit" << limit;
    const ToolRun run = Run(UnzipTool(), args << packet << work);
    QVERIFY(run.started);
    if (lastLine.isEmpty()) {
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // A run that succeeds replaces F0.DAT but leaves files the packet does not name, so the
        // unrelated file joins the expected set.
        expected["OTHER.TXT"] = "not in the packet";
        QCOMPARE(FileTree(work), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(ReadExisting(work + "/" + it.key()) == it.value(), qPrintable(it.key()));
        return;
    }
    QCOMPARE(run.exitCode, 5);
    QCOMPARE(LastLine(run.err), lastLine);
    // The limit may be hit after some entries were unpacked. That F0.DAT is still the older file,
    // with no other new name beside it, shows that nothing is put in place before the whole packet
    // has passed.
    QCOMPARE(FileTree(work), QStringList({"F0.DAT", "OTHER.TXT"}));
    QCOMPARE(ReadExisting(work + "/F0.DAT"), QByteArray("the older file"));
}

// Tests the built-in limit itself, which needs a really large archive because the option cannot
// raise it.
void TestArchiverPrograms::unpackStopsAfterTheMostEntries() {
    constexpr int kMostEntries = 70000;
    constexpr int kFolders = 6;
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    // Folders write nothing but count: one entry more than the most.
    QStringList items;
    for (int i = 0; i < kFolders; ++i)
        items << QStringLiteral("dir:D%1/").arg(i);
    // The loop includes its upper bound: 0 to 69994 makes 69995 files, and with the 6 folders
    // 70001 entries, one over the limit. Counting files alone would stay below it.
    for (int i = 0; i <= kMostEntries - kFolders; ++i)
        items << QStringLiteral("file:%1.NDX").arg(i);
    const QString packet = sandbox.filePath("PACKET.QWK");
    QCOMPARE(MakeArchive(packet, "zip", items), QString());
    const QString work = sandbox.filePath("work");
    QVERIFY(QDir().mkpath(work));

    // A limit above the built-in one is no limit at all.
    const ToolRun run = Run(UnzipTool(), {"--lower-limit", "entries=100000", packet, work});
    QVERIFY(run.started);
    QCOMPARE(run.exitCode, 5);
    QCOMPARE(LastLine(run.err), QByteArray("rvlunzip: too large to unpack: more than 70000 entries"));
    // Whatever was unpacked before the stop has to be removed again, even when it is tens of
    // thousands of files.
    QCOMPARE(FileTree(work), QStringList());
}

// The options set the size and the number of inodes of the mounted disk. Exit code 4 stands for an
// error from the system, 5 for the unpacker's own decision to keep 64 MB free.
void TestArchiverPrograms::unpackOnASmallDisk_data() {
    QTest::addColumn<QString>("mountOptions");
    QTest::addColumn<QString>("target"); // below the mount point
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine"); // a regular expression

    // The root directory takes one of the file system's inodes.
    QTest::newRow("no room for another file")
        << "size=100m,nr_inodes=4"
        << "" << 6 << 10 << 4 << "^rvlunzip: cannot create \"F3\\.DAT\" in \".*\": No space left on device$";
    // The root directory uses the single inode, so not even the folder "new" can be made. The disk
    // has 100 MB in this row and the one before, so the space rule does not step in first.
    QTest::newRow("no room for the directory")
        << "size=100m,nr_inodes=1"
        << "new/work" << 1 << 10 << 4
        << "^rvlunzip: cannot use directory \".*/new/work\": No space left on device$";
    // Of 66 MB, 64 must stay free, which leaves 2; three files of 1 MB are too many. With 70 MB in
    // the last row 6 could be spared, and the same three files fit.
    QTest::newRow("less than 64 MB would stay free")
        << "size=66m"
        << "" << 3 << (1 << 20) << 5
        << "^rvlunzip: too large to unpack: more than the 2 MB the disk can spare$";
    QTest::newRow("less than 64 MB free")
        << "size=60m"
        << "" << 1 << 10 << 5 << "^rvlunzip: too large to unpack: the disk has less than 64 MB free$";
    QTest::newRow("64 MB stay free") << "size=70m"
                                     << "" << 3 << (1 << 20) << 0 << "";
}

// Unpacks onto a disk made for the row and checks the exit code, the last error line and that a
// failed run leaves the disk empty.
void TestArchiverPrograms::unpackOnASmallDisk() {
    QFETCH(QString, mountOptions);
    QFETCH(QString, target);
    QFETCH(int, files);
    QFETCH(int, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);

    const SmallDisk disk(mountOptions);
    // Mounting needs rights that a build machine may not grant, so the test is skipped there and
    // not counted as a failure.
    if (!disk.Mounted())
        QSKIP(qPrintable("a small disk cannot be mounted here: " + disk.Error()));
    QList<ZipFileEntry> entries;
    for (int i = 0; i < files; ++i)
        entries << ZipFileEntry{"F" + QByteArray::number(i) + ".DAT", Noise(bytes, quint32(i + 1))};
    // The packet lies outside the small disk; otherwise it would use up an inode and some of the
    // space the rows count on.
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString packet = sandbox.filePath("PACKET.QWK");
    QVERIFY(WriteAll(packet, MakeZip(entries)));

    // An empty target makes the path end in a slash, which is the mount point itself.
    const ToolRun run = Run(UnzipTool(), {packet, disk.Path() + "/" + target});
    QVERIFY(run.started);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(FileTree(disk.Path()).size(), files);
        return;
    }
    // A pattern is used because the message contains the path of the mount point, which the table
    // cannot know.
    QVERIFY2(QRegularExpression(lastLine).match(QString::fromLocal8Bit(LastLine(run.err))).hasMatch(),
             run.err.constData());
    QCOMPARE(FileTree(disk.Path()), QStringList());
}

// A row fills either written or skipped. The bytes are spelled out in most rows, so they do not
// depend on the decoding table of the program.
void TestArchiverPrograms::unpackWritesNamesAsUtf8_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("written"); // empty: skipped for the reason given
    QTest::addColumn<QByteArray>("skipped");

    QTest::newRow("code page 437 e acute")
        << QByteArray("caf\x82.TXT") << 0 << QByteArray("caf\xC3\xA9.TXT") << QByteArray();
    // Read as Latin-1 this byte would be an e acute. In code page 437 it is a capital theta,
    // U+0398, which UTF-8 writes as CE 98, so the row tells the two readings apart.
    QTest::newRow("0xE9 is theta in code page 437")
        << QByteArray("caf\xE9.TXT") << 0 << QByteArray("caf\xCE\x98.TXT") << QByteArray();
    QTest::newRow("no-break space and block")
        << QByteArray("\xFF\xFE.txt") << 0 << QByteArray("\xC2\xA0\xE2\x96\xA0.txt") << QByteArray();
    QTest::newRow("marked as UTF-8") << QByteArray("caf\xC3\xA9.TXT") << kZipUtf8Flag
                                     << QByteArray("caf\xC3\xA9.TXT") << QByteArray();
    // Bytes that form valid UTF-8 are taken as such even without the flag. As code page 437 the
    // same two bytes would become two unrelated characters.
    QTest::newRow("UTF-8 without the mark")
        << QByteArray("caf\xC3\xA9.TXT") << 0 << QByteArray("caf\xC3\xA9.TXT") << QByteArray();
    // An overlong "/" is no UTF-8; read as code page 437 it is two box and quote characters.
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF.TXT") << 0
                                   << QByteArray("\xE2\x94\x94\xC2\xBB.TXT") << QByteArray();
    // These three bytes would encode half of a surrogate pair, which UTF-8 forbids, so they are
    // read one by one as code page 437 and become three characters of two bytes each.
    QTest::newRow("surrogate form") << QByteArray("\xED\xA0\x80") << 0
                                    << QByteArray("\xCF\x86\xC3\xA1\xC3\x87") << QByteArray();
    // The upper half is split because of the name length: 64 characters of at most 3 bytes plus
    // ".TXT" make 196 bytes at most, which fits in a file name.
    QTest::newRow("upper bytes, first half")
        << QByteArray("<0x80>") << 0 << QByteArray("<table>") << QByteArray();
    QTest::newRow("upper bytes, second half")
        << QByteArray("<0xC0>") << 0 << QByteArray("<table>") << QByteArray();
    QTest::newRow("blanks") << QByteArray("   ") << 0 << QByteArray() << QByteArray("name is only blanks");
    // The folder is cut off first, and the rest is judged by itself. Looking at the whole name
    // would miss that just blanks remain.
    QTest::newRow("blanks in a folder")
        << QByteArray("SUB/  ") << 0 << QByteArray() << QByteArray("name is only blanks");
    // Byte FF becomes a no-break space, so the test for blanks has to follow the decoding and
    // count that character too.
    QTest::newRow("no-break spaces") << QByteArray("\xFF \xFF") << 0 << QByteArray()
                                     << QByteArray("name is only blanks");
    // C2 9B is U+009B, which terminals may treat like ESC [. The literal is in two pieces because
    // a hexadecimal escape takes all digits that follow, and "31" would otherwise become part of
    // it.
    QTest::newRow("C1 control character")
        << QByteArray("A\xC2\x9B"
                      "31m.TXT")
        << kZipUtf8Flag << QByteArray() << QByteArray("control character in name");
    // 128 bytes of code page 437 take more than 255 bytes as UTF-8.
    QTest::newRow("too long as UTF-8")
        << QByteArray("<0x80x2>") << 0 << QByteArray() << QByteArray("name too long");
}

// Packs one entry with the odd name and a second, ordinary one, then looks for the file under the
// exact bytes expected or for the reason it was skipped.
void TestArchiverPrograms::unpackWritesNamesAsUtf8() {
    QFETCH(QByteArray, name);
    QFETCH(int, flags);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, skipped);

    // "<0xNN>": the 64 bytes from NN on, "<0x80x2>" all 128 upper bytes; decoded with the program's table.
    if (name.startsWith("<0x")) {
        // Characters 3 and 4 of the marker are the hexadecimal start: "<0xC0>" gives 192, and 64
        // bytes from there end at 255. The "x2" in "<0x80x2>" doubles the count to 128.
        const int first = name.mid(3, 2).toInt(nullptr, 16);
        const int count = name.contains("x2") ? 128 : 64;
        name.clear();
        for (int b = first; b < first + count; ++b)
            name += char(b);
        name += ".TXT";
        if (written == "<table>")
            written = OemToUnicode(name).toUtf8();
    }
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString packet = sandbox.filePath("PACKET.QWK");
    // GOOD.DAT keeps the archive usable when the odd name is skipped; without it nothing would be
    // unpacked and the exit code could not be 0.
    QVERIFY(WriteAll(packet, MakeZip({{name, "named oddly", false, flags}, {"GOOD.DAT", "good"}})));
    const QString work = sandbox.filePath("work");
    QVERIFY(QDir().mkpath(work));

    const ToolRun run = Run(UnzipTool(), {packet, work});
    QVERIFY(run.started);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QStringList expected = {"GOOD.DAT"};
    if (written.isEmpty()) {
        QVERIFY2(run.err.contains("\": " + skipped + "\n"), run.err.constData());
        // The message must not repeat the raw control character, since printing it would have the
        // very effect the skipping prevents.
        QVERIFY2(!run.err.contains("\xC2\x9B"), run.err.constData());
    } else {
        // The bytes readdir gives, so a wrong decoding cannot hide behind a file name codec.
        QVERIFY(QFileInfo::exists(QFile::decodeName(QFile::encodeName(work) + "/" + written)));
        QCOMPARE(ReadExisting(QFile::decodeName(QFile::encodeName(work) + "/" + written)),
                 QByteArray("named oddly"));
        expected << QFile::decodeName(written);
    }
    expected.sort();
    QCOMPARE(FileTree(work), expected);
}

// Names are compared as they would land in the folder: without their path, after decoding, and
// with ASCII letters of either case taken as equal. The message quotes both spellings if they
// differ and one if they are the same.
void TestArchiverPrograms::unpackRefusesTwoFilesOfOneName_data() {
    QTest::addColumn<QByteArrayList>("names"); // "=" before a name marks it as UTF-8
    QTest::addColumn<QByteArray>("lastLine");  // empty: unpacked as usual

    QTest::newRow("case differs") << QByteArrayList{"CONTROL.DAT", "MESSAGES.DAT", "control.dat"}
                                  << QByteArray(
                                         "rvlunzip: two files named \"CONTROL.DAT\" and \"control.dat\"");
    QTest::newRow("folders differ") << QByteArrayList{"sub/MESSAGES.DAT", "other/MESSAGES.DAT"}
                                    << QByteArray("rvlunzip: two files named \"MESSAGES.DAT\"");
    // Byte 82 decodes to the same e acute that the second name holds as C3 A9, and T and t differ
    // just in case. The clash is visible only when both are decoded before they are compared.
    QTest::newRow("code page 437 and UTF-8 spell one name")
        << QByteArrayList{"\x82T.TXT", "=\xC3\xA9t.txt"}
        << QByteArray("rvlunzip: two files named \"\xC3\xA9T.TXT\" and \"\xC3\xA9t.txt\"");
    // A and a with diaeresis are a pair outside ASCII, so they stay two names and both files are
    // written.
    QTest::newRow("only ASCII letters fold")
        << QByteArrayList{"=\xC3\x84.TXT", "=\xC3\xA4.TXT"} << QByteArray();
    QTest::newRow("a skipped entry takes no name")
        << QByteArrayList{"../CONTROL.DAT", "CONTROL.DAT"} << QByteArray();
}

// Builds the entries and, beside them, the list of files to expect when the row has no clash. In
// rows with a clash that list goes unused, because just the older file may remain.
void TestArchiverPrograms::unpackRefusesTwoFilesOfOneName() {
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArray, lastLine);

    QList<ZipFileEntry> entries;
    QStringList written = {"OLD.TXT"};
    for (QByteArray name : names) {
        const int flags = name.startsWith('=') ? kZipUtf8Flag : 0;
        if (flags != 0)
            name.remove(0, 1);
        entries << ZipFileEntry{name, "content of " + name, false, flags};
        // Names with ".." are skipped by the unpacker and so are not expected. For the others the
        // part after the last slash counts; without a slash lastIndexOf gives -1, and mid(0) keeps
        // the whole name.
        if (!name.contains(".."))
            written << QString::fromUtf8(name.mid(name.lastIndexOf('/') + 1));
    }
    written.sort();
    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QString packet = sandbox.filePath("PACKET.QWK");
    QVERIFY(WriteAll(packet, MakeZip(entries)));
    const QString work = sandbox.filePath("work");
    QVERIFY(WriteAll(work + "/OLD.TXT", "from before"));

    const ToolRun run = Run(UnzipTool(), {packet, work});
    QVERIFY(run.started);
    if (lastLine.isEmpty()) {
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(FileTree(work), written);
        return;
    }
    QCOMPARE(run.exitCode, 6);
    QCOMPARE(LastLine(run.err), lastLine);
    // Not even the first of the two files, or an entry without a clash such as MESSAGES.DAT, may
    // be left: the packet is refused as a whole.
    QCOMPARE(FileTree(work), QStringList({"OLD.TXT"}));
}

// Creates the main function with a QCoreApplication, so no display is needed. The include after it
// is required because a class with Q_OBJECT in a source file has its generated code in the
// matching .moc file.
QTEST_GUILESS_MAIN(TestArchiverPrograms)
#include "tst_archiver_programs.moc"
