// Running the archivers: the command lines every option builds, and real runs of the internal programs
// and of the user's own commands.
#include "app/settings.h"
#include "packet/archiver.h"
#include "support/archive_maker.h"
#include "support/test_files.h"
#include "support/zip_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Every file whose name starts with "PWNED" anywhere below root, or in the current directory.
static QStringList Pwned(const QString &root) {
    QStringList found;
    // Hidden and System entries are included so that a file made under a dotted name's directory
    // is still reached by the walk below root.
    QDirIterator below(root, {"PWNED*"}, QDir::AllEntries | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        found << below.next();
    // A command started without a directory of its own would leave its file in the current
    // directory, which a search of root may not reach. This second search does not go into
    // subdirectories. Should the current directory lie inside root, a file is listed twice, which
    // does no harm because the callers only compare the list with an empty one.
    QDirIterator here(QDir::currentPath(), {"PWNED*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    while (here.hasNext())
        found << here.next();
    return found;
}

static QString RepeatedText(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QString("Reply line %1 about the packet that came in.\r\n").arg(i);
    return text;
}

// Paths a shell would take apart, and one holding "%2" that a second replacement would spoil.
struct AwkwardPaths {
    // Owns everything on disk: its destructor removes the whole tree, so the paths below are good
    // only while the AwkwardPaths object lives. The constructor does not check that the directory
    // could be made, which is why the tests call isValid() first.
    QTemporaryDir sandbox;
    QString programDir;
    QString work;
    QString qwk;
    QString rep;

    AwkwardPaths() {
        programDir = sandbox.filePath("Ravlen Home");
        // Each path carries its own PWNED number, so a file that turns up tells which path was
        // parsed by a shell. The entries made here only contain the word and do not start with it,
        // so Pwned() does not match them.
        work = sandbox.filePath("work dir; $(touch PWNED1) `touch PWNED2` 'q\"");
        // The slash splits this into an awkward directory and an awkward file name. If %1 were
        // filled in first and %2 then replaced in the result, the "100%2" inside this path would
        // be turned into the work directory.
        qwk = sandbox.filePath("in 100%2 \"q\" & $(touch PWNED3)/BBS 1;touch PWNED4.QWK");
        rep = sandbox.filePath("reps | touch PWNED5/BBS 1.REP");
        QDir().mkpath(programDir);
        QDir().mkpath(work);
        // Only the parent directories are made for the two packets. A test that needs the packets
        // themselves writes them.
        QDir().mkpath(QFileInfo(qwk).absolutePath());
        QDir().mkpath(QFileInfo(rep).absolutePath());
    }

    // Fills in what the rows have in common. Templates, compression ratio and extra files are left
    // for the test to set, and toolDir points at the built programs rather than at the directory
    // of the test program.
    ArchiverSettings Settings(int option) const {
        ArchiverSettings settings;
        settings.option = option;
        settings.programDir = programDir;
        settings.workPath = work;
        settings.toolDir = RAVLEN_BIN_DIR;
        return settings;
    }

    // Turns the letter markers of the data rows into this object's real paths. The digits %1 and
    // %2 are left alone, so a user template can pass through here and still reach the command
    // builder with its placeholders in place. The text is taken by value because replace() changes
    // it where it stands.
    QString Expand(QString text) const {
        return text.replace("%T", RAVLEN_BIN_DIR)
            .replace("%P", programDir)
            .replace("%W", work)
            .replace("%Q", qwk)
            .replace("%R", rep);
    }

    // Expands item by item, so a path full of blanks and quotes stays one argument: "%W/BBS 1.MSG"
    // is still a single list entry afterwards.
    QStringList Expand(QStringList list) const {
        for (QString &item : list)
            item = Expand(item);
        return list;
    }
};

// Qt Test runs each slot once for every row of the slot with the same name and "_data". The first
// three tests only build commands and compare them; the later ones start real processes through
// RunArchiver. A test that needs paths on disk makes its own AwkwardPaths, so no row sees the
// files of another.
class TestArchiver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandLines_data();
    void commandLines();
    void attachmentsGoIntoPackCommands_data();
    void attachmentsGoIntoPackCommands();
    void settingsComeFromAppState();
    void userCommandsNeverMeetAShell_data();
    void userCommandsNeverMeetAShell();
    void internalProgramsUnpackAndPack_data();
    void internalProgramsUnpackAndPack();
    void failedPackKeepsOldPacket_data();
    void failedPackKeepsOldPacket();
    void failedUnpackIsReported_data();
    void failedUnpackIsReported();
    void fullDiskReadsAsFullDisk();
    void packingOnAFullDiskSaysWhy();
};

// Each row gives the settings and the exact command expected from them, with paths as markers
// because the sandbox does not exist yet when the rows are made. The mode travels as an int and is
// cast back in the test.
void TestArchiver::commandLines_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("userTemplate");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("internalPacker");

    const int unpack = int(ArchiverMode::Unpack);
    const int pack = int(ArchiverMode::Pack);
    // %T tool directory, %P program directory, %W work directory, %Q the packet, %R the reply packet.
    const QStringList unpackPaths = {"%Q", "%W"};
    const QStringList packPaths = {"%R", "%W/BBS 1.MSG"};
    // The switch and the directory form one argument, "-P" directly followed by the path, so the
    // blanks in the path cannot part them.
    const QStringList wuna = {"-E", "-G", "%Q", "-P%W"};

    QTest::newRow("unpack 0") << 0 << unpack << "" << 0 << "%T/rvlunzip" << unpackPaths << false;
    QTest::newRow("unpack 1") << 1 << unpack << "" << 0 << "WUNA" << wuna << false;
    QTest::newRow("unpack 2") << 2 << unpack << "" << 0 << "WUNA" << wuna << false;
    QTest::newRow("unpack 3") << 3 << unpack << "" << 0 << "PkUnZip" << unpackPaths << false;
    QTest::newRow("unpack 4") << 4 << unpack << "" << 0 << "LHA" << QStringList{"x", "%Q", "%W"} << false;
    QTest::newRow("unpack 5") << 5 << unpack << "" << 0 << "WUNA" << wuna << false;
    QTest::newRow("unpack 6") << 6 << unpack << "unzip -o -qq %1 -d %2" << 0 << "unzip"
                              << QStringList{"-o", "-qq", "%Q", "-d", "%W"} << false;
    QTest::newRow("unpack 7") << 7 << unpack << "" << 0 << "Arj" << QStringList{"x", "%Q", "%W"} << false;
    // An option with no program of its own falls back to the internal unpacker: 12 gives the same
    // command as 0.
    QTest::newRow("unpack out of range") << 12 << unpack << "" << 0 << "%T/rvlunzip" << unpackPaths << false;
    QTest::newRow("unpack 6 Internal")
        << 6 << unpack << "Internal" << 0 << "%T/rvlunzip" << unpackPaths << false;
    // The keyword is case-sensitive when unpacking. "Internal" in the row before picks rvlunzip,
    // while "internal" is taken as the name of a program to run, with no arguments.
    QTest::newRow("unpack 6 internal, other case")
        << 6 << unpack << "internal" << 0 << "internal" << QStringList{} << false;
    // The bare name UnZip.Exe, in whatever case, stands for the internal unpacker, and the
    // arguments of the template are kept.
    QTest::newRow("unpack 6 UnZip.Exe")
        << 6 << unpack << "UNZIP.EXE %1 %2" << 0 << "%T/rvlunzip" << unpackPaths << false;
    // The same name inside the program directory is replaced too, even with a backslash as
    // separator. The quotes are needed because that directory has a blank in its name.
    QTest::newRow("unpack 6 ProgramDir UnZip.Exe")
        << 6 << unpack << "\"%P\\UnZip.Exe\" %1 %2" << 0 << "%T/rvlunzip" << unpackPaths << false;
    // With any other directory in front, the name means the user's own program and is run as
    // written.
    QTest::newRow("unpack 6 UnZip.Exe elsewhere")
        << 6 << unpack << "/opt/dos/UnZip.Exe %1 %2" << 0 << "/opt/dos/UnZip.Exe" << unpackPaths << false;
    // Nothing is appended for a template without placeholders; the packet and the directory are
    // then not passed at all.
    QTest::newRow("unpack 6 no placeholders")
        << 6 << unpack << "unpack-all --quiet" << 0 << "unpack-all" << QStringList{"--quiet"} << false;
    // Quotes group words and are then dropped. The template is split before the paths go in, so
    // "to %2" becomes one argument although the work directory brings further blanks and quotes
    // with it.
    QTest::newRow("unpack 6 quoted program with blanks")
        << 6 << unpack << "\"/opt/my tools/unarc\" e %1 \"to %2\"" << 0 << "/opt/my tools/unarc"
        << QStringList{"e", "%Q", "to %W"} << false;
    // Both placeholders have to be filled in one pass over the template. The packet's path holds a
    // "%2" of its own, which must come out unchanged in all of these places.
    QTest::newRow("unpack 6 both twice in one word")
        << 6 << unpack << "unarc %1%2=%2%1" << 0 << "unarc" << QStringList{"%Q%W=%W%Q"} << false;

    // The internal packer gets a list file, marked by "@", in place of the file names. Its last
    // argument comes from the compression ratio: 0 gives "0", 5 gives "2" and 9 gives "3".
    QTest::newRow("pack 0 stored") << 0 << pack << "" << 0 << "%T/rvlzip"
                                   << QStringList{"%R", "@%W/ZipList.Rvl", "0"} << true;
    QTest::newRow("pack 0 normal") << 0 << pack << "" << 5 << "%T/rvlzip"
                                   << QStringList{"%R", "@%W/ZipList.Rvl", "2"} << true;
    QTest::newRow("pack 0 best") << 0 << pack << "" << 9 << "%T/rvlzip"
                                 << QStringList{"%R", "@%W/ZipList.Rvl", "3"} << true;
    // A ratio of 3 gets the same "2" as the normal ratio 5.
    QTest::newRow("pack 0 odd ratio")
        << 0 << pack << "" << 3 << "%T/rvlzip" << QStringList{"%R", "@%W/ZipList.Rvl", "2"} << true;
    QTest::newRow("pack 1") << 1 << pack << "" << 0 << "Shrink" << packPaths << false;
    QTest::newRow("pack 2") << 2 << pack << "" << 0 << "PkZip" << packPaths << false;
    QTest::newRow("pack 3") << 3 << pack << "" << 0 << "PkZip" << packPaths << false;
    QTest::newRow("pack 4") << 4 << pack << "" << 0 << "LHA" << QStringList{"a", "%R", "%W/BBS 1.MSG"}
                            << false;
    QTest::newRow("pack 5") << 5 << pack << "" << 0 << "Arj" << QStringList{"a", "%R", "%W/BBS 1.MSG"}
                            << false;
    QTest::newRow("pack 6") << 6 << pack << "zip -j -q %1 %2" << 0 << "zip"
                            << QStringList{"-j", "-q"} + packPaths << false;
    QTest::newRow("pack 7") << 7 << pack << "" << 0 << "Arj" << QStringList{"a", "%R", "%W/BBS 1.MSG"}
                            << false;
    QTest::newRow("pack out of range")
        << -1 << pack << "" << 9 << "%T/rvlzip" << QStringList{"%R", "@%W/ZipList.Rvl", "3"} << true;
    // Unlike in unpacking, "internal" as the pack template leads to Shrink, which is handed the
    // two paths directly, so there is no list file and internalPacker stays false.
    QTest::newRow("pack 6 internal") << 6 << pack << "internal" << 0 << "Shrink" << packPaths << false;
    // Zip.Exe runs rvlzip, but with the user's own arguments: the reply file is named directly and
    // the "3" comes from the template, not from the ratio. That is why internalPacker is false
    // here although the program is the internal one.
    QTest::newRow("pack 6 Zip.Exe") << 6 << pack << "Zip.Exe %1 %2 3" << 0 << "%T/rvlzip"
                                    << QStringList{"%R", "%W/BBS 1.MSG", "3"} << false;
}

// Checks the command as data and starts nothing. None of the packets or message files named here
// exist, so the builder has to work from the names alone.
void TestArchiver::commandLines() {
    QFETCH(int, option);
    QFETCH(int, mode);
    QFETCH(QString, userTemplate);
    QFETCH(int, ratio);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, internalPacker);

    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    ArchiverSettings settings = paths.Settings(option);
    settings.compressionRatio = ratio;
    settings.packCommand = paths.Expand(userTemplate);
    settings.unpackCommand = paths.Expand(userTemplate);
    // The other template must not leak into this mode.
    (ArchiverMode(mode) == ArchiverMode::Pack ? settings.unpackCommand : settings.packCommand) =
        "wrong %1 %2";

    const bool packing = ArchiverMode(mode) == ArchiverMode::Pack;
    // The second path depends on the mode: the reply file when packing, the target directory when
    // unpacking.
    const QString second = packing ? paths.work + "/BBS 1.MSG" : paths.work;
    const ArchiverCommand command =
        BuildArchiverCommand(settings, packing ? paths.rep : paths.qwk, second, ArchiverMode(mode));
    QCOMPARE(command.error, QString());
    QCOMPARE(command.program, paths.Expand(program));
    QCOMPARE(command.arguments, paths.Expand(arguments));
    QCOMPARE(command.internalPacker, internalPacker);
    // The command line holds only the name of the list, so the files to pack have to be checked
    // separately. Without a cross-reference in the work directory that is the reply file alone.
    if (internalPacker)
        QCOMPARE(command.packList, QStringList{paths.work + "/BBS 1.MSG"});
    // Building a command must not run any part of it.
    QVERIFY(Pwned(paths.sandbox.path()).isEmpty());
}

// The expected order differs by packer. An external one gets the reply file first, then the
// cross-reference, the attachments and the extra files as arguments. For the internal one they go
// into packList with the attachments first and the reply file last, and the command line does not
// grow.
void TestArchiver::attachmentsGoIntoPackCommands_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("xrefName");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("packList");
    QTest::addColumn<QStringList>("extraFiles");

    const int unpack = int(ArchiverMode::Unpack);
    const int pack = int(ArchiverMode::Pack);
    QTest::newRow("internal packer") << 0 << pack << "AttXRef.Dat"
                                     << QStringList{"%R", "@%W/ZipList.Rvl", "0"}
                                     << QStringList{"%W/1234.ATT", "%W/77.att", "%W/AttXRef.Dat",
                                                    "%W/BBS 1.MSG"}
                                     << QStringList{};
    // The cross-reference is found whatever its case, and is listed with the spelling it has on
    // disk, which matters where file names are case-sensitive.
    QTest::newRow("internal packer, name in other case")
        << 0 << pack << "ATTXREF.DAT" << QStringList{"%R", "@%W/ZipList.Rvl", "0"}
        << QStringList{"%W/1234.ATT", "%W/77.att", "%W/ATTXREF.DAT", "%W/BBS 1.MSG"} << QStringList{};
    QTest::newRow("external packer") << 3 << pack << "AttXRef.Dat"
                                     << QStringList{"%R", "%W/BBS 1.MSG", "%W/AttXRef.Dat", "%W/1234.ATT",
                                                    "%W/77.att"}
                                     << QStringList{} << QStringList{};
    // The cross-reference and its attachments do lie in the work directory for this row, yet
    // unpacking must not pass them on.
    QTest::newRow("external unpacker")
        << 3 << unpack << "AttXRef.Dat" << QStringList{"%Q", "%W"} << QStringList{} << QStringList{};
    QTest::newRow("no cross-reference")
        << 3 << pack << "" << QStringList{"%R", "%W/BBS 1.MSG"} << QStringList{} << QStringList{};
    QTest::newRow("no cross-reference, internal")
        << 0 << pack << "" << QStringList{"%R", "@%W/ZipList.Rvl", "0"} << QStringList{"%W/BBS 1.MSG"}
        << QStringList{};
    // A file made apart from the work directory goes in beside the reply file.
    QTest::newRow("internal packer, extra file")
        << 0 << pack << "AttXRef.Dat" << QStringList{"%R", "@%W/ZipList.Rvl", "0"}
        << QStringList{"%W/1234.ATT", "%W/77.att", "%W/AttXRef.Dat", "%P/apart/HEADERS.DAT", "%W/BBS 1.MSG"}
        << QStringList{"%P/apart/HEADERS.DAT"};
    QTest::newRow("external packer, extra file")
        << 3 << pack << "" << QStringList{"%R", "%W/BBS 1.MSG", "%P/apart/HEADERS.DAT"} << QStringList{}
        << QStringList{"%P/apart/HEADERS.DAT"};
    QTest::newRow("external unpacker, extra file ignored")
        << 3 << unpack << "" << QStringList{"%Q", "%W"} << QStringList{}
        << QStringList{"%P/apart/HEADERS.DAT"};
}

void TestArchiver::attachmentsGoIntoPackCommands() {
    QFETCH(int, option);
    QFETCH(int, mode);
    QFETCH(QString, xrefName);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, packList);
    QFETCH(QStringList, extraFiles);

    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    if (!xrefName.isEmpty()) {
        // Blank lines, blanks around the name, a repeated name (other case) and names that point
        // elsewhere: only the two stored files of the work directory remain.
        QVERIFY(WriteAll(paths.work + "/" + xrefName, "1234.ATT,PICTURE.GIF\r\n"
                                                      "\r\n"
                                                      "  77.att  , LETTER.TXT\r\n"
                                                      "../../etc/passwd,x\r\n"
                                                      "sub/evil.att,y\r\n"
                                                      "   ,blank\r\n"
                                                      "1234.att,again\r\n"));
        // Only the part before the comma names a file to pack: "1234.ATT,PICTURE.GIF" adds
        // 1234.ATT, and PICTURE.GIF appears in no expected list.
        QVERIFY(WriteAll(paths.work + "/1234.ATT", "picture"));
        QVERIFY(WriteAll(paths.work + "/77.att", "letter"));
    }
    const bool packing = ArchiverMode(mode) == ArchiverMode::Pack;
    ArchiverSettings settings = paths.Settings(option);
    // HEADERS.DAT is never written, so the builder takes extra files as they are named, without
    // looking for them on disk.
    settings.extraFiles = paths.Expand(extraFiles);
    const ArchiverCommand command =
        BuildArchiverCommand(settings, packing ? paths.rep : paths.qwk,
                             packing ? paths.work + "/BBS 1.MSG" : paths.work, ArchiverMode(mode));
    QCOMPARE(command.error, QString());
    QCOMPARE(command.arguments, paths.Expand(arguments));
    QCOMPARE(command.packList, paths.Expand(packList));
}

// Uses plain fixed paths that need not exist, since only the way from AppState through the
// settings to the command is checked, once with the user's templates and once with the internal
// programs.
void TestArchiver::settingsComeFromAppState() {
    AppState state;
    state.Data.ArchiverOption = 6;
    state.Data.PackCommand = "zip -j %1 %2";
    state.Data.UnpackCommand = "unzip %1 -d %2";
    state.Cfg.CompressionRatio = 9;
    state.ProgramDir = "/home/user/ravlen";
    state.Run.WorkPath = "/home/user/ravlen/Work";

    const ArchiverSettings settings = ArchiverSettingsFrom(state);
    ArchiverCommand packCommand = BuildArchiverCommand(settings, "/r/B.REP", "/w/B.MSG", ArchiverMode::Pack);
    QCOMPARE(packCommand.program, QString("zip"));
    QCOMPARE(packCommand.arguments, QStringList({"-j", "/r/B.REP", "/w/B.MSG"}));
    ArchiverCommand unpackCommand = BuildArchiverCommand(settings, "/q/B.QWK", "/w", ArchiverMode::Unpack);
    QCOMPARE(unpackCommand.program, QString("unzip"));
    QCOMPARE(unpackCommand.arguments, QStringList({"/q/B.QWK", "-d", "/w"}));

    // The internal programs sit beside the running program.
    state.Data.ArchiverOption = 0;
    // The settings are taken from the state again, because the ones made above were read while the
    // option was still 6. The tool directory is now the one of the running program, not the
    // RAVLEN_BIN_DIR the other tests put in.
    packCommand =
        BuildArchiverCommand(ArchiverSettingsFrom(state), "/r/B.REP", "/w/B.MSG", ArchiverMode::Pack);
    QCOMPARE(packCommand.program, QCoreApplication::applicationDirPath() + "/rvlzip");
    QCOMPARE(packCommand.arguments, QStringList({"/r/B.REP", "@/home/user/ravlen/Work/ZipList.Rvl", "3"}));
    // The list names the reply file inside the work directory: of "/w/B.MSG" only the file name is
    // used, joined to WorkPath.
    QCOMPARE(packCommand.packList, QStringList({"/home/user/ravlen/Work/B.MSG"}));
    unpackCommand = BuildArchiverCommand(ArchiverSettingsFrom(state), "/q/B.QWK", "/w", ArchiverMode::Unpack);
    QCOMPARE(unpackCommand.program, QCoreApplication::applicationDirPath() + "/rvlunzip");
}

// %1 is the packet in both modes, so the order swaps: packing copies the reply file (%2) onto the
// packet, and unpacking copies the packet into the directory (%2). A plain cp shows that the
// awkward paths arrive whole.
void TestArchiver::userCommandsNeverMeetAShell_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("userTemplate");

    QTest::newRow("pack by copying") << int(ArchiverMode::Pack) << "cp %2 %1";
    QTest::newRow("unpack by copying") << int(ArchiverMode::Unpack) << "cp %1 %2";
}

void TestArchiver::userCommandsNeverMeetAShell() {
    QFETCH(int, mode);
    QFETCH(QString, userTemplate);

    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    ArchiverSettings settings = paths.Settings(6);
    settings.packCommand = userTemplate;
    settings.unpackCommand = userTemplate;
    // Reply file and packet get the same bytes, so one expected value serves both modes.
    const QByteArray content = RepeatedText(20).toLatin1();
    const QString msg = paths.work + "/BBS 1.MSG";
    QVERIFY(WriteAll(msg, content));
    QVERIFY(WriteAll(paths.qwk, content));

    // The directory "into" is not made by the test. cp would create a plain file of that name if
    // it were missing, so the check for a file inside it also shows that RunArchiver made the
    // directory before starting the program.
    const ArchiverResult result =
        ArchiverMode(mode) == ArchiverMode::Pack
            ? RunArchiver(settings, paths.rep, msg, ArchiverMode::Pack)
            : RunArchiver(settings, paths.qwk, paths.work + "/into", ArchiverMode::Unpack);
    // Checked before the result, because the first failing check ends the test and a command run
    // by a shell must be reported even when the copy failed too.
    QCOMPARE(Pwned(paths.sandbox.path()), QStringList());
    QVERIFY2(result.ok, qPrintable(result.error));
    if (ArchiverMode(mode) == ArchiverMode::Pack) {
        QCOMPARE(ReadExisting(paths.rep), content);
        // The packet has to be the only file in its directory, so nothing used on the way to it
        // may stay behind.
        QCOMPARE(FileTree(QFileInfo(paths.rep).absolutePath()), QStringList{QFileInfo(paths.rep).fileName()});
    } else {
        QCOMPARE(ReadExisting(paths.work + "/into/" + QFileInfo(paths.qwk).fileName()), content);
    }
}

// The method is the number a ZIP entry carries for its compression: 0 for stored, 8 for deflated.
void TestArchiver::internalProgramsUnpackAndPack_data() {
    QTest::addColumn<int>("ratio");
    QTest::addColumn<int>("method");

    QTest::newRow("stored") << 0 << 0;
    QTest::newRow("normal") << 5 << 8;
    QTest::newRow("best") << 9 << 8;
}

// Goes the full circle: unpack a real packet, pack replies with an attachment over an old reply
// packet, read the layout of the new ZIP, then unpack it and compare the bytes.
void TestArchiver::internalProgramsUnpackAndPack() {
    QFETCH(int, ratio);
    QFETCH(int, method);

    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    ArchiverSettings settings = paths.Settings(0);
    settings.compressionRatio = ratio;

    // A real packet, named so that no program could guess its type.
    QVERIFY(QFile::copy(RAVLEN_TEST_DATA "/archivers/VISION3.QWK", paths.qwk));
    ArchiverResult result = RunArchiver(settings, paths.qwk, paths.work, ArchiverMode::Unpack);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(FileTree(paths.work),
             QStringList({"001.NDX", "CONTROL.DAT", "DOOR.ID", "MESSAGES.DAT", "PERSONAL.NDX"}));
    QCOMPARE(QFileInfo(paths.work + "/MESSAGES.DAT").size(), 640);
    QVERIFY(ReadExisting(paths.work + "/CONTROL.DAT").contains("VISION3"));

    const QByteArray replies = RepeatedText(300).toLatin1();
    QVERIFY(WriteAll(paths.work + "/VISION3.MSG", replies));
    QVERIFY(WriteAll(paths.work + "/4711.ATT", QByteArray(3000, '\x7f')));
    // This line is what brings 4711.ATT into the packet; a file in the work directory that is not
    // listed here, such as DOOR.ID, stays out.
    QVERIFY(WriteAll(paths.work + "/AttXRef.Dat", "4711.ATT,DRAWING.PCX\r\n"));
    // The old packet is not a ZIP file, so the layout check below can only pass if it was replaced
    // as a whole.
    QVERIFY(WriteAll(paths.rep, "the old reply packet"));
    result = RunArchiver(settings, paths.rep, paths.work + "/VISION3.MSG", ArchiverMode::Pack);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The list file stays in the work directory after the run. It holds one full path per line,
    // without quotes, ended by CR LF and in the encoding of file names, in the order the entries
    // later have in the packet.
    QCOMPARE(ReadExisting(paths.work + "/ZipList.Rvl"),
             QFile::encodeName(paths.work + "/4711.ATT\r\n" + paths.work + "/AttXRef.Dat\r\n" + paths.work +
                               "/VISION3.MSG\r\n"));
    QCOMPARE(FileTree(QFileInfo(paths.rep).absolutePath()), QStringList{QFileInfo(paths.rep).fileName()});

    const ZipLayout layout = ReadZipLayoutFile(paths.rep);
    QVERIFY2(layout.valid, qPrintable(layout.error));
    QStringList names;
    for (const ZipEntryLayout &entry : layout.entries) {
        names << QString::fromLatin1(entry.name);
        // Holds for small files too: the 22 bytes of AttXRef.Dat must be deflated at ratios 5 and
        // 9 even though that gains nothing.
        QCOMPARE(entry.method, method);
    }
    QCOMPARE(names, QStringList({"4711.ATT", "AttXRef.Dat", "VISION3.MSG"}));

    // The reply packet unpacks to the same bytes.
    const QString check = paths.sandbox.filePath("check; $(touch PWNED6)");
    // The target directory does not exist yet and carries a shell command of its own in its name.
    result = RunArchiver(settings, paths.rep, check, ArchiverMode::Unpack);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(ReadExisting(check + "/VISION3.MSG"), replies);
    QCOMPARE(ReadExisting(check + "/4711.ATT"), QByteArray(3000, '\x7f'));
    // One check at the end covers all three runs, since files made by a shell would still be
    // there.
    QCOMPARE(Pwned(paths.sandbox.path()), QStringList());
}

// Each row is a different way for packing to fail, with a part of the message it must give. The
// rest of the outcome is the same for all rows and is checked in the test.
void TestArchiver::failedPackKeepsOldPacket_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("userTemplate");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");

    QTest::newRow("packer fails") << 6 << "/bin/false %1 %2" << false << "error code 1";
    // true ends with code 0 without writing anything, so a good exit code alone must not count as
    // success.
    QTest::newRow("packer makes nothing") << 6 << "true %1 %2" << false << "did not make";
    // The old packet is in place and not empty, and touch would leave its content alone. The
    // packer can only be found to have made nothing if %1 leads to a name where no packet stands
    // at that moment.
    QTest::newRow("packer makes an empty file") << 6 << "touch %1" << false << "did not make";
    QTest::newRow("packer missing") << 6 << "no-such-packer-here %1 %2" << false << "could not be started";
    // The quotes keep the script one argument for -c, and $$ is the process number of that sh,
    // which kills itself. The shell runs here only because the template names it as its program.
    QTest::newRow("packer killed") << 6 << "sh -c \"kill -KILL $$\"" << false << "ended abnormally";
    // The run ends early only because the callback answers true; otherwise it would last ten
    // minutes.
    QTest::newRow("packer cancelled") << 6 << "sleep 600" << true << "was stopped";
    QTest::newRow("no template") << 6 << "" << false << "No archiver command";
    QTest::newRow("template starts with the packet")
        << 6 << "%1 x" << false << "does not start with a program";
    QTest::newRow("Shrink is not there") << 1 << "" << false << "\"Shrink\" could not be started";
    // The test writes no reply file for option 0, so rvlzip is told to pack a file that is not
    // there.
    QTest::newRow("internal packer, reply file missing") << 0 << "" << false << "error code";
}

void TestArchiver::failedPackKeepsOldPacket() {
    QFETCH(int, option);
    QFETCH(QString, userTemplate);
    QFETCH(bool, cancel);
    QFETCH(QString, message);

    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    ArchiverSettings settings = paths.Settings(option);
    settings.packCommand = userTemplate;
    const QString msg = paths.work + "/BBS 1.MSG";
    if (option != 0)
        QVERIFY(WriteAll(msg, RepeatedText(5).toLatin1()));
    QVERIFY(WriteAll(paths.rep, "the old reply packet"));

    bool asked = false;
    // The callback is asked during the run whether to stop. It also notes that it was called,
    // which is required only when cancelling, since a short program may end before the first
    // question.
    const ArchiverResult result = RunArchiver(settings, paths.rep, msg, ArchiverMode::Pack, [&] {
        asked = true;
        return cancel;
    });
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    // Only the cancelled row may be marked as cancelled, so a crash or a bad exit code is not
    // taken for the user's choice.
    QCOMPARE(result.run.cancelled, cancel);
    if (cancel)
        QVERIFY(asked);
    // Whatever went wrong, the old packet keeps its bytes and no half-made file stays beside it.
    QCOMPARE(ReadExisting(paths.rep), QByteArray("the old reply packet"));
    QCOMPARE(FileTree(QFileInfo(paths.rep).absolutePath()), QStringList{QFileInfo(paths.rep).fileName()});
}

// The messages for the internal unpacker join a reason in words with the exit code of rvlunzip, so
// these rows tie each code to its reason: 1 damaged, 2 nothing to unpack, 5 too large, 6 two files
// of one name.
void TestArchiver::failedUnpackIsReported_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("userTemplate");
    QTest::addColumn<QByteArray>("packet"); // "<truncated>": the first half of a real packet
    QTest::addColumn<QString>("message");

    QTest::newRow("internal, not an archive")
        << 0 << "" << QByteArray("just some text\r\n")
        << "Nothing could be unpacked from it: it is not an archive, or none of the files in it is a plain "
           "file with a name of its own. The archiver program \"rvlunzip\" ended with error code 2.";
    QTest::newRow("internal, damaged archive")
        << 0 << "" << QByteArray("<truncated>")
        << "The archive is damaged. The archiver program \"rvlunzip\" ended with error code 1.";
    // The message names the program without its directory: "/bin/false" is reported as "false".
    QTest::newRow("user's unpacker fails") << 6 << "/bin/false %1 %2" << QByteArray("x")
                                           << "The archiver program \"false\" ended with error code 1.";
    QTest::newRow("user's unpacker missing")
        << 6 << "no-such-unpacker %1" << QByteArray("x") << "\"no-such-unpacker\" could not be started";
    QTest::newRow("WUNA is not there") << 5 << "" << QByteArray("x") << "\"WUNA\" could not be started";
    // 8 << 20 is 8,388,608 zero bytes. Deflate shrinks such data at close to its limit of about
    // 1032 to 1, which is just past the 1000 to 1 the message speaks of.
    QTest::newRow("internal, packed past the ratio")
        << 0 << "" << MakeZip({{"CONTROL.DAT", "x"}, {"BIG.DAT", QByteArray(8 << 20, '\0'), true}})
        << "The packet is too large to unpack: \"BIG.DAT\" is packed more than 1000 to 1. The archiver "
           "program "
           "\"rvlunzip\" ended with error code 5.";
    // Directories inside the packet are dropped and case does not count, so "sub/control.dat"
    // would land on CONTROL.DAT.
    QTest::newRow("internal, two files of one name")
        << 0 << "" << MakeZip({{"CONTROL.DAT", "one"}, {"MESSAGES.DAT", "m"}, {"sub/control.dat", "two"}})
        << "The packet holds two files named \"CONTROL.DAT\" and \"control.dat\". The archiver program "
           "\"rvlunzip\" ended with error code 6.";
    // Of the two lines written to standard error only the last is quoted in the message. The
    // single quotes are part of the script and must survive the splitting of the template.
    QTest::newRow("user's unpacker says why")
        << 6 << "sh -c \"echo first >&2; echo 'unzip: write error (disk full?)' >&2; exit 50\" %1 %2"
        << QByteArray("x")
        << "The archiver program \"sh\" ended with error code 50. It said: \"unzip: write error (disk "
           "full?)\"";
}

void TestArchiver::failedUnpackIsReported() {
    QFETCH(int, option);
    QFETCH(QString, userTemplate);
    QFETCH(QByteArray, packet);
    QFETCH(QString, message);

    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    ArchiverSettings settings = paths.Settings(option);
    settings.unpackCommand = userTemplate;
    const bool truncated = packet == "<truncated>";
    if (truncated) {
        const QByteArray whole = ReadExisting(RAVLEN_TEST_DATA "/archivers/VISION3.QWK");
        // A ZIP file has its central directory at the end, so the first half lacks it while the
        // entries at the front can still be read.
        packet = whole.left(whole.size() / 2);
    }
    QVERIFY(WriteAll(paths.qwk, packet));
    const ArchiverResult result = RunArchiver(settings, paths.qwk, paths.work, ArchiverMode::Unpack);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    if (!truncated) {
        // Nothing may be left behind, even where good entries such as CONTROL.DAT come before the
        // one that makes the packet fail.
        QCOMPARE(FileTree(paths.work), QStringList());
        return;
    }
    // A damaged archive may leave the files that came before the damage, and nothing else.
    const QStringList packetFiles = {"001.NDX", "CONTROL.DAT", "DOOR.ID", "MESSAGES.DAT", "PERSONAL.NDX"};
    // An empty directory passes as well; what counts is that no name from outside the packet
    // appears.
    for (const QString &name : FileTree(paths.work))
        QVERIFY2(packetFiles.contains(name), qPrintable(name));
}

void TestArchiver::fullDiskReadsAsFullDisk() {
    // Room for the directory and two files: the third cannot be created.
    const SmallDisk disk("size=100m,nr_inodes=3");
    // Mounting needs rights that a test run may not have, so the test is skipped rather than
    // failed.
    if (!disk.Mounted())
        QSKIP(qPrintable("a small disk cannot be mounted here: " + disk.Error()));
    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    ArchiverSettings settings = paths.Settings(0);
    settings.workPath = disk.Path();
    // The entries are written in this order, so 001.NDX is the one that finds no inode left. The
    // 100 MB leave plenty of space, yet the system reports both shortages with the same "No space
    // left on device".
    QVERIFY(WriteAll(paths.qwk, MakeZip({{"CONTROL.DAT", "c"}, {"MESSAGES.DAT", "m"}, {"001.NDX", "n"}})));

    const ArchiverResult result = RunArchiver(settings, paths.qwk, disk.Path(), ArchiverMode::Unpack);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith("The unpacked files could not be written to the disk: cannot create "
                                     "\"001.NDX\" in \"" +
                                     disk.Path() +
                                     "\": No space left on device. The archiver program "
                                     "\"rvlunzip\" ended with error code 4."),
             qPrintable(result.error));
    // The two files that could be created are removed again after the failure.
    QCOMPARE(FileTree(disk.Path()), QStringList());
}

void TestArchiver::packingOnAFullDiskSaysWhy() {
    const SmallDisk disk("size=64k");
    if (!disk.Mounted())
        QSKIP(qPrintable("a small disk cannot be mounted here: " + disk.Error()));
    AwkwardPaths paths;
    QVERIFY(paths.sandbox.isValid());
    // Random bytes do not compress, so the reply packet cannot fit in 64 KB.
    QByteArray replies(256 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run.
    quint32 seed = 12345;
    for (char &c : replies) {
        // The unsigned arithmetic wraps at 32 bits by definition, so no overflow check is needed.
        // The byte is taken from the top because the low bits of such a generator repeat after a
        // few steps.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    QVERIFY(WriteAll(paths.work + "/BBS 1.MSG", replies));
    // Only the packet goes to the small disk. The reply file and the list file stay in the
    // sandbox, so it is the writing of the packet that runs out of space.
    const QString rep = disk.Path() + "/BBS 1.REP";

    const ArchiverResult result =
        RunArchiver(paths.Settings(0), rep, paths.work + "/BBS 1.MSG", ArchiverMode::Pack);
    QVERIFY(!result.ok);
    // The closing quote is part of the expected text: the packer's own words are quoted in the
    // message, and the system's reason ends them.
    QVERIFY2(result.error.contains("was not made: No space left on device\""), qPrintable(result.error));
    // There was no packet before, and a part of one must not be left under its name.
    QVERIFY(!QFileInfo::exists(rep));
}

// Runs the tests under a QCoreApplication, so no display is needed, while applicationDirPath()
// still has the application object it relies on.
QTEST_GUILESS_MAIN(TestArchiver)
#include "tst_archiver.moc"
