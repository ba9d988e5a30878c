/*
 * Checks how the program's settings are read from and written to two files in its home: the text
 * file RAVLEN.INI and the fixed-size record RAVLEN.CFG. init() gives each test an empty home
 * through RAVLEN_HOME, which AppState picks up when constructed. A typical test writes an INI
 * file, calls ReadSettings() and looks at the fields of AppState, or changes fields, calls
 * WriteSettings() and reads the result back into a second AppState. The return value of
 * ReadSettings() tells whether a CFG file was found, not whether the INI file was. Directory
 * creation, clearing of read marks and ClearPacketDir() are checked on real files.
 */
#include "app/settings.h"
#include "packet/packet_dir.h"
#include "platform/ini_file.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Every key with its default, in the order the program writes them; <home> is the program directory.
static const char kDefaultIni[] = "[Ravlen]\r\n"
                                  "UserName=\r\n"
                                  "WorkDir=<home>\r\n"
                                  "QwkPath=<home>\r\n"
                                  "RepPath=<home>\r\n"
                                  "RvlDir=<home>\r\n"
                                  "StartMaximized=Yes\r\n"
                                  "RepMaximized=No\r\n"
                                  "QuoteRep=Yes\r\n"
                                  "ImportRep=Yes\r\n"
                                  "ReadColorized=Yes\r\n"
                                  "SwitchToFrom=No\r\n"
                                  "UseWindowPos=No\r\n"
                                  "Sort=No\r\n"
                                  "BeepOnPersonal=Yes\r\n"
                                  "BeepOnConference=Yes\r\n"
                                  "SpellCheckRep=Yes\r\n"
                                  "FidoTaglines=No\r\n"
                                  "AppendExport=Yes\r\n"
                                  "ReScanReplies=No\r\n"
                                  "ScanNotify=No\r\n"
                                  "AutoANSI=Yes\r\n"
                                  "ReadMaximized=No\r\n"
                                  "ANSIMaximized=No\r\n"
                                  "RenameQWK=Yes\r\n"
                                  "QuotePrefix=%f%l>\r\n"
                                  "AutoSignature=No\r\n"
                                  "SecondaryQuotePrefix=%f%l>\r\n"
                                  "EditorOffset=0\r\n"
                                  "ToolbarType=Default\r\n"
                                  "DaysToKeepQwk=0\r\n"
                                  "FileOpenOnLoad=Yes\r\n"
                                  "UseToolbox=Yes\r\n"
                                  "WordWrap=Yes\r\n"
                                  "SplitLongMessages=No\r\n"
                                  "ListMsgsOnOpen=Yes\r\n"
                                  "Version=1.42\r\n"
                                  "StripAnsi=No\r\n"
                                  "StripAnsiViewer=RVLVIEW.EXE\r\n"
                                  "ImportFromDir=<home>\r\n"
                                  "ExportToDir=<home>\r\n"
                                  "UseSound=No\r\n"
                                  "ChangeConferenceSound=none\r\n"
                                  "PersonalMailSound=none\r\n"
                                  "AutoInternet=Yes\r\n"
                                  "ShowResourceInfo=No\r\n"
                                  "UseTagline=Yes\r\n"
                                  "ConfirmationMessages=Yes\r\n"
                                  "ManualWrapMargin=72\r\n"
                                  "EditorRightMargin=72\r\n"
                                  "DisplayWelcome=Yes\r\n"
                                  "UseVoice=No\r\n"
                                  "UseOldPacker=No\r\n"
                                  "DoEffects=Yes\r\n"
                                  "UseFileNames=Yes\r\n"
                                  "UseStatusBar=Yes\r\n"
                                  "Debug=No\r\n"
                                  "WrapText=No\r\n"
                                  "UseExternalFolderViewer=No\r\n"
                                  "ExternalFolderViewer=RVLVIEW.EXE\r\n"
                                  "LastDir=C:\\RAVLEN\r\n"
                                  "BackgroundPacker=Yes\r\n"
                                  "CompressionRatio=0\r\n"
                                  "DoTextConversions=No\r\n"
                                  "UsingNT=No\r\n"
                                  "RemoveDeletedReplies=No\r\n"
                                  "SortByThread=Yes\r\n"
                                  "RebuildIndexesOnLoad=No\r\n"
                                  "UseExternalEditor=No\r\n"
                                  "ExternalEditor=RVLEDIT.EXE\r\n"
                                  "SortOrder=0\r\n"
                                  "CommSettings=2400,n,8,1\r\n"
                                  "CommPort=2\r\n"
                                  "DownloadDir=<home>\r\n"
                                  "HidePersonal=0\r\n"
                                  "LastExtractPath=<home>\r\n"
                                  "LastSearchString=\r\n"
                                  "SearchTo=Yes\r\n"
                                  "SearchFrom=Yes\r\n"
                                  "SearchSubj=Yes\r\n"
                                  "SearchBody=No\r\n"
                                  "HideInternetHeader=Yes\r\n"
                                  "MsgWindowFollowsQML=Yes\r\n"
                                  "StopSystemForSounds=No\r\n"
                                  "InternetStyle=TO:\r\n"
                                  "TrackReadWindows=Yes\r\n"
                                  "UsePCBoardCodes=Yes\r\n"
                                  "DisplaySubjectFirstOnQML=No\r\n"
                                  "IncludeHeaderOnExport=Yes\r\n"
                                  "TabSize=8\r\n"
                                  "RawQuote=Yes\r\n"
                                  "FIDOStyle=@\r\n"
                                  "TabType=1\r\n"
                                  "ShowBBSWelcome=Yes\r\n"
                                  "UseLongConferenceNames=Yes\r\n"
                                  "AllMaximized=No\r\n"
                                  "FontSpacing=2\r\n"
                                  "SplitMsgPos=95\r\n"
                                  "ExternalPrintProgram=notepad.exe /p\r\n"
                                  "LinesToSearchForInternetAddress=10\r\n"
                                  "LastAttachCopyPath=<home>\r\n"
                                  "MinimizeAttachmentWindow=No\r\n"
                                  "RememberWindowPositions=Yes\r\n"
                                  "IncludeCCList=Yes\r\n"
                                  "AutoSaveFolder=\r\n"
                                  "SaveToFolderOnClose=Yes\r\n"
                                  "DaysToKeepAutoSavedMessages=30\r\n"
                                  "PackFoldersOnExit=No\r\n"
                                  "KeepAnsiCodes=No\r\n";

// Callers pass paths whose directory doesn't exist yet, so this relies on WriteAll() creating the
// parents. A failed QVERIFY returns from this helper alone, and the calling test goes on, already
// marked as failed.
static void Touch(const QString &path) {
    QVERIFY(WriteAll(path, "x"));
}

// Each _data() method fills the rows for the test of the same name, and Qt runs init() and
// cleanup() around every row, so rows never share a home directory.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void writesEveryKeyInOrderWithDefaults();
    void readsBoolValues_data();
    void readsBoolValues();
    void readsIntValues_data();
    void readsIntValues();
    void cutsTextValues_data();
    void cutsTextValues();
    void directoryDefaultsFollowRvlDir_data();
    void directoryDefaultsFollowRvlDir();
    void createsPacketDirectories();
    void versionChangeDiscardsReadMarks_data();
    void versionChangeDiscardsReadMarks();
    void writeKeepsOtherSectionsAndUnknownKeys();
    void roundTripsEveryKey();
    void singleKeyWrappers();
    void displayFontsGoToTheirCfgFields_data();
    void displayFontsGoToTheirCfgFields();
    void missingCfgMarksTheFirstRun();
    void cfgWriteFailureIsReported();
    void clearPacketDirNeedsControlDat_data();
    void clearPacketDirNeedsControlDat();

private:
    QString Home() const { return HomeDir->path(); }
    QString IniPath() const { return Home() + QStringLiteral("/RAVLEN.INI"); }
    // Replaces the whole file, so a second call in the same test starts from the new text alone.
    void WriteIni(const QByteArray &text) { QVERIFY(WriteAll(IniPath(), text)); }
    std::unique_ptr<QTemporaryDir> HomeDir;
};

void TestSettings::init() {
    HomeDir = std::make_unique<QTemporaryDir>();
    // Must come before the first AppState of a test, whose constructor takes ProgramDir from this
    // variable.
    qputenv("RAVLEN_HOME", QFile::encodeName(Home()));
}

void TestSettings::cleanup() {
    // Keeps the path of a directory that is about to be deleted out of the environment.
    qunsetenv("RAVLEN_HOME");
    HomeDir.reset();
}

void TestSettings::writesEveryKeyInOrderWithDefaults() {
    AppState state;
    QCOMPARE(state.ProgramDir, Home());
    // False because the home has no CFG file yet. The call still fills in every default, which the
    // write below depends on.
    QVERIFY(!ReadSettings(state));
    QVERIFY(WriteSettings(state));
    // Compares the file as a whole, so a key that is missing, added, moved or ended with a bare
    // line feed fails here. The defaults hold a placeholder because the home directory differs on
    // each run.
    QCOMPARE(QString::fromLatin1(ReadAll(IniPath())),
             QString::fromLatin1(kDefaultIni).replace(QLatin1String("<home>"), Home()));
    QCOMPARE(QFileInfo(Home() + "/RAVLEN.CFG").size(), qint64(CfgData::kRecordSize));
}

void TestSettings::readsBoolValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("line"); // empty: the key is missing
    QTest::addColumn<bool>("expected");
    // The accepted spellings use a key whose default is No, so a true result must come from the
    // file.
    QTest::newRow("yes") << "SwitchToFrom" << QByteArray("SwitchToFrom=yes") << true;
    QTest::newRow("YES") << "SwitchToFrom" << QByteArray("SwitchToFrom=YES") << true;
    QTest::newRow("Yes with spaces") << "SwitchToFrom" << QByteArray("SwitchToFrom = Yes ") << true;
    // The rejected spellings use a key whose default is Yes. False therefore shows that a value
    // which is present but not "yes" counts as No and doesn't fall back to the default; the empty
    // value is treated the same way.
    QTest::newRow("1") << "StartMaximized" << QByteArray("StartMaximized=1") << false;
    QTest::newRow("true") << "StartMaximized" << QByteArray("StartMaximized=true") << false;
    QTest::newRow("empty") << "StartMaximized" << QByteArray("StartMaximized=") << false;
    QTest::newRow("y") << "StartMaximized" << QByteArray("StartMaximized=y") << false;
    QTest::newRow("yess") << "StartMaximized" << QByteArray("StartMaximized=yess") << false;
    QTest::newRow("missing, default Yes") << "StartMaximized" << QByteArray() << true;
    QTest::newRow("missing, default No") << "SwitchToFrom" << QByteArray() << false;
    // Two neighbours read into each other's fields would still pass a test that reaches the fields
    // through the key table.
    const QByteArray neighbours = "QuoteRep=No\r\nImportRep=Yes";
    // The two lines carry opposite values, so swapped fields would fail both this row and the
    // next.
    QTest::newRow("QuoteRep beside ImportRep") << "QuoteRep" << neighbours << false;
    QTest::newRow("ImportRep beside QuoteRep") << "ImportRep" << neighbours << true;
}

void TestSettings::readsBoolValues() {
    QFETCH(QString, key);
    QFETCH(QByteArray, line);
    QFETCH(bool, expected);
    // For the rows with a missing key this leaves just a blank line in the section.
    WriteIni("[Ravlen]\r\n" + line + "\r\n");
    AppState state;
    ReadSettings(state);
    // Each field by its own name, not through the key table under test.
    const QHash<QString, bool> fields{{"StartMaximized", state.Cfg.StartMaximized},
                                      {"SwitchToFrom", state.Cfg.SwitchToFrom},
                                      {"QuoteRep", state.Cfg.QuoteRep},
                                      {"ImportRep", state.Cfg.ImportRep}};
    QVERIFY(fields.contains(key));
    QCOMPARE(fields.value(key), expected);
    // The wrapper is given the opposite of the expected value as its default, so the default can't
    // pass for a value that was read. With SwitchToFrom=yes it is called with false and must
    // return true; with StartMaximized missing it is called with false and must return that false,
    // although the field itself holds the key's own default, true.
    QCOMPARE(ReadBool(state, key, !expected), line.isEmpty() ? !expected : expected);
}

void TestSettings::readsIntValues_data() {
    QTest::addColumn<QByteArray>("value"); // "-" for a missing key
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << QByteArray("12") << 12;
    QTest::newRow("negative") << QByteArray("-7") << -7;
    QTest::newRow("plus sign") << QByteArray("+3") << 3;
    QTest::newRow("largest") << QByteArray("32767") << 32767;
    QTest::newRow("smallest") << QByteArray("-32768") << -32768;
    // One past the largest 16-bit value. It gives 0, neither wrapping to -32768 nor stopping at
    // 32767.
    QTest::newRow("too large for 16 bits") << QByteArray("32768") << 0;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    // The whole value must be a number: the leading 12 isn't used.
    QTest::newRow("digits then letters") << QByteArray("12abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    // Only a missing key yields the default of 72. The unusable values above give 0, and so does
    // an empty one.
    QTest::newRow("missing") << QByteArray("-") << 72;
}

void TestSettings::readsIntValues() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    WriteIni(value == "-" ? QByteArray("[Ravlen]\r\n") : "[Ravlen]\r\nManualWrapMargin=" + value + "\r\n");
    AppState state;
    ReadSettings(state);
    QCOMPARE(state.Cfg.ManualWrapMargin, expected);
    // The single-key reader must follow the same rules as ReadSettings(), so it is held to the
    // same number with the same default.
    QCOMPARE(ReadInt(state, "ManualWrapMargin", 72), expected);
}

// The expected length is the smaller of the text length and the key's limit: 30 characters for
// UserName come back as 25, while a WorkDir of 200 stays at 200.
void TestSettings::cutsTextValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::newRow("UserName") << "UserName" << 30 << 25;
    QTest::newRow("QuotePrefix") << "QuotePrefix" << 30 << 20;
    QTest::newRow("ToolbarType") << "ToolbarType" << 12 << 10;
    QTest::newRow("CommSettings") << "CommSettings" << 50 << 40;
    QTest::newRow("LastSearchString") << "LastSearchString" << 60 << 50;
    QTest::newRow("ExternalPrintProgram") << "ExternalPrintProgram" << 140 << 128;
    QTest::newRow("ExternalEditor at the file limit") << "ExternalEditor" << 300 << 255;
    QTest::newRow("a long WorkDir stays whole") << "WorkDir" << 200 << 200;
    QTest::newRow("a long ExportToDir stays whole") << "ExportToDir" << 200 << 200;
}

void TestSettings::cutsTextValues() {
    QFETCH(QString, key);
    QFETCH(int, length);
    QFETCH(int, expected);
    // Exactly length characters, with a first one that differs from the rest, so the comparison
    // also shows that the front of the text is what is kept.
    const QString value = QLatin1Char('/') + QString(length - 1, QLatin1Char('n'));
    WriteIni("[Ravlen]\r\n" + key.toLatin1() + "=" + value.toLatin1() + "\r\n");
    AppState state;
    ReadSettings(state);
    QString read;
    // Finds the field through the key table, as the rows name it by text. A key that isn't in the
    // table leaves the string empty, and the comparison fails.
    for (const ConfigKey &k : ConfigKeys())
        if (key == QLatin1String(k.Name))
            read = state.Cfg.*k.TextField;
    QCOMPARE(read, value.left(expected));
}

void TestSettings::directoryDefaultsFollowRvlDir_data() {
    QTest::addColumn<QString>("rvlLine");    // <tmp> stands for a second temporary directory
    QTest::addColumn<QString>("rvlDir");     // Config.RvlDir read
    QTest::addColumn<QString>("programDir"); // ProgramDir afterwards; <home> the first one
    QTest::newRow("missing") << ""
                             << "<home>"
                             << "<home>";
    QTest::newRow("set") << "RvlDir=<tmp>/rvl"
                         << "<tmp>/rvl"
                         << "<tmp>/rvl";
    // The slash is kept in the setting as the user wrote it but removed from ProgramDir, to which
    // file names are appended.
    QTest::newRow("trailing slash") << "RvlDir=<tmp>/rvl/"
                                    << "<tmp>/rvl/"
                                    << "<tmp>/rvl";
    // An empty value is stored as empty, yet it must not leave the program without a directory, so
    // ProgramDir keeps its earlier value.
    QTest::newRow("empty keeps the program directory") << "RvlDir="
                                                       << ""
                                                       << "<home>";
}

void TestSettings::directoryDefaultsFollowRvlDir() {
    QFETCH(QString, rvlLine);
    QFETCH(QString, rvlDir);
    QFETCH(QString, programDir);
    QTemporaryDir other;
    // Takes the text by value, because replace() changes the string it is called on and the
    // fetched row is still needed.
    auto fill = [&](QString text) {
        return text.replace(QLatin1String("<tmp>"), other.path()).replace(QLatin1String("<home>"), Home());
    };
    WriteIni("[Ravlen]\r\n" + fill(rvlLine).toLatin1() + "\r\n");
    AppState state;
    ReadSettings(state);
    QCOMPARE(state.Cfg.RvlDir, fill(rvlDir));
    QCOMPARE(state.ProgramDir, fill(programDir));
    // These three default to the home as it was before RvlDir was read. With RvlDir=<tmp>/rvl they
    // still name the first directory, while the five in the next loop become <tmp>/rvl.
    for (const QString *dir : {&state.Cfg.WorkDir, &state.Cfg.QwkPath, &state.Cfg.RepPath})
        QCOMPARE(*dir, Home());
    // These follow RvlDir exactly as read, including a trailing slash or an empty value.
    for (const QString *dir : {&state.Cfg.ImportFromDir, &state.Cfg.ExportToDir, &state.Cfg.DownloadDir,
                               &state.Cfg.LastExtractPath, &state.Cfg.LastAttachCopyPath})
        QCOMPARE(*dir, fill(rvlDir));
}

void TestSettings::createsPacketDirectories() {
    QTemporaryDir other;
    // The process number keeps the name apart from whatever is already in the working directory,
    // where a directory created in error would appear.
    const QString relative = QStringLiteral("ravlen-relative-%1").arg(QCoreApplication::applicationPid());
    WriteIni(("[Ravlen]\r\nQwkPath=" + other.path() + "/in/qwk\r\nRepPath=" + other.path() +
              "/out/rep\r\nWorkDir=" + other.path() + "/work\r\n")
                 .toLatin1());
    AppState state;
    ReadSettings(state);
    // The parents "in" and "out" don't exist either, so the whole path has to be made. The work
    // directory is configured in the same way but isn't created by reading the settings.
    QVERIFY(QFileInfo(other.path() + "/in/qwk").isDir());
    QVERIFY(QFileInfo(other.path() + "/out/rep").isDir());
    QVERIFY(!QFileInfo::exists(other.path() + "/work"));

    // A relative directory would land wherever the program happened to start.
    WriteIni(("[Ravlen]\r\nRepPath=" + relative + "\r\n").toLatin1());
    // A fresh state, so that nothing read from the first INI file carries over.
    AppState again;
    ReadSettings(again);
    QCOMPARE(again.Cfg.RepPath, relative);
    QVERIFY(!QFileInfo::exists(relative));
}

void TestSettings::versionChangeDiscardsReadMarks_data() {
    QTest::addColumn<QByteArray>("ini"); // "-" for no INI file
    QTest::addColumn<QString>("savName");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same version") << QByteArray("[Ravlen]\r\nVersion=1.42\r\n") << "SAV" << false;
    // Spaces around the value are not part of it, so this isn't a version change.
    QTest::newRow("same version, spaces") << QByteArray("[Ravlen]\r\nVersion = 1.42 \r\n") << "Sav" << false;
    QTest::newRow("older version") << QByteArray("[Ravlen]\r\nVersion=1.41\r\n") << "SAV" << true;
    // The directory is found whatever the case of its name, also on a file system that tells cases
    // apart.
    QTest::newRow("older version, mixed-case directory")
        << QByteArray("[Ravlen]\r\nVersion=1.30\r\n") << "Sav" << true;
    QTest::newRow("empty version") << QByteArray("[Ravlen]\r\nVersion=\r\n") << "SAV" << true;
    // Without an INI file there is no version to match, which counts as a change.
    QTest::newRow("no INI file") << QByteArray("-") << "sav" << true;
    // The marks are looked for in the home the program started with. RvlDir names a directory that
    // doesn't exist, and the files under the old home must go all the same.
    QTest::newRow("home moved by RvlDir")
        << QByteArray("[Ravlen]\r\nVersion=1.0\r\nRvlDir=/nonexistent/elsewhere\r\n") << "SAV" << true;
}

// Any difference from the current version empties the directory of read marks, an older version as
// well as an empty or missing one. Files directly inside it go; the directory and its
// subdirectories stay.
void TestSettings::versionChangeDiscardsReadMarks() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, savName);
    QFETCH(bool, changed);
    if (ini != "-")
        WriteIni(ini);
    const QString sav = Home() + QLatin1Char('/') + savName;
    Touch(sav + "/RAVLEN.QWK");
    Touch(sav + "/OTHERBBS.QWK");
    QVERIFY(QDir().mkpath(sav + "/keep"));
    AppState state;
    ReadSettings(state);
    QCOMPARE(state.VersionChanged, changed);
    const QStringList left = QDir(sav).entryList(QDir::Files | QDir::Hidden);
    // QDir sorts by name unless told otherwise, so the expected names are listed in that order.
    QCOMPARE(left, changed ? QStringList() : QStringList({"OTHERBBS.QWK", "RAVLEN.QWK"}));
    QVERIFY(QFileInfo(sav + "/keep").isDir());
    // The settings written afterwards carry the current version.
    WriteSettings(state);
    // Read straight from the file rather than through AppState, so the check doesn't lean on the
    // code that has just written it.
    QCOMPARE(IniFile::ReadString(IniPath(), "Ravlen", "Version", ""), QStringLiteral("1.42"));
}

// Writing edits the file in place. Keys that are already there keep their position, even one the
// program doesn't know, and the missing ones are added at the end of the [Ravlen] section, ahead
// of the next section. Text outside the section stays byte for byte, including the comment and the
// spaces around an equals sign.
void TestSettings::writeKeepsOtherSectionsAndUnknownKeys() {
    const QByteArray before = "; settings\r\n[Sounds]\r\nStartup = a.wav\r\n\r\n";
    const QByteArray after = "\r\n[Search]\r\nLast=x\r\n[PageSetup]\r\nTop=10\r\n";
    WriteIni(before + "[Ravlen]\r\nUserName=Ann\r\nMyOwnKey=stays\r\nVersion=1.0\r\n" + after);
    AppState state;
    ReadSettings(state);
    QCOMPARE(state.Cfg.UserName, QStringLiteral("Ann"));
    QVERIFY(WriteSettings(state));
    const QByteArray written = ReadAll(IniPath());
    QVERIFY(written.startsWith(before + "[Ravlen]\r\nUserName=Ann\r\nMyOwnKey=stays\r\nVersion=1.42\r\n"));
    QVERIFY(written.endsWith(after));
    QCOMPARE(written.count("[Ravlen]"), 1);
    // Equal counts mean that no line feed stands without its carriage return.
    QCOMPARE(written.count("\r\n"), written.count("\n"));
    QCOMPARE(IniFile::ReadString(IniPath(), "Ravlen", "KeepAnsiCodes", "missing"), QStringLiteral("No"));
}

// Gives every key a new value, writes them all and reads them into a second state. It walks the
// key table, so a key added there is covered without a change here.
void TestSettings::roundTripsEveryKey() {
    QTemporaryDir other;
    AppState state;
    ReadSettings(state);
    int n = 0;
    for (const ConfigKey &key : ConfigKeys()) {
        ++n;
        switch (key.Type) {
        case ConfigKey::Kind::Bool:
            // The opposite of the default, since a key that was never written would otherwise read
            // back correctly by chance.
            state.Cfg.*key.BoolField = !key.BoolDefault;
            break;
        case ConfigKey::Kind::Int:
            // Mixes signs and makes the value depend on the position, so that swapped keys show:
            // the third key would get 103 and the fourth -4.
            state.Cfg.*key.IntField = n % 2 ? 100 + n : -n;
            break;
        case ConfigKey::Kind::Text:
            // The key's name makes the text its own, and the accented letter tests the encoding of
            // the file. Cutting from the front keeps that ending and makes the text fit the key's
            // limit, so the reader has nothing left to cut.
            state.Cfg.*key.TextField =
                (other.path() + QLatin1Char('/') + QLatin1String(key.Name) + QString::fromLatin1(" \xe9!"))
                    .right(key.MaxLength);
            break;
        }
    }
    QVERIFY(WriteSettings(state));
    AppState again;
    ReadSettings(again);
    Config expected = state.Cfg;
    // The loop put its own text into Version as well, but WriteSettings() stores the current
    // version whatever the field holds.
    expected.Version = QStringLiteral("1.42");
    for (const ConfigKey &key : ConfigKeys()) {
        // Comparing the texts one by one first shows the differing value on failure; the
        // comparison of the whole structure below says no more than that something differs.
        if (key.Type == ConfigKey::Kind::Text)
            QCOMPARE(again.Cfg.*key.TextField, expected.*key.TextField);
    }
    QVERIFY(again.Cfg == expected);
    // The new RvlDir takes effect on reading, so the second state no longer points at the home it
    // started with.
    QCOMPARE(again.ProgramDir, state.Cfg.RvlDir);
}

void TestSettings::singleKeyWrappers() {
    AppState state;
    // Redirects the wrappers to a file in a directory that doesn't exist yet. The writers have to
    // create it, and the usual INI file must stay untouched.
    state.Run.IniFile = Home() + QStringLiteral("/conf/other.ini");
    QVERIFY(WriteBool(state, "UseSound", true));
    QVERIFY(WriteInt(state, "TabSize", -4));
    // Thirty characters, five more than the limit for this key. Writing stores them all; the cut
    // happens on reading, where 25 characters end at "The".
    QVERIFY(WriteText(state, "UserName", QStringLiteral("A Rather Long Name Of The User")));
    QCOMPARE(
        ReadAll(state.Run.IniFile),
        QByteArray("[Ravlen]\r\nUseSound=Yes\r\nTabSize=-4\r\nUserName=A Rather Long Name Of The User\r\n"));
    QVERIFY(!QFileInfo::exists(IniPath()));
    QCOMPARE(ReadBool(state, "UseSound", false), true);
    // UseVoice isn't in the file, so the caller's default comes back.
    QCOMPARE(ReadBool(state, "UseVoice", true), true);
    QCOMPARE(ReadInt(state, "TabSize", 8), -4);
    QCOMPARE(ReadInt(state, "FontSpacing", 2), 2);
    QCOMPARE(ReadText(state, "UserName", 25, QString()), QStringLiteral("A Rather Long Name Of The"));
    QCOMPARE(ReadText(state, "Missing", 25, QStringLiteral("dflt")), QStringLiteral("dflt"));
    QVERIFY(WriteBool(state, "UseSound", false));
    // The default is the opposite of the value just written, so false can come only from the file.
    QCOMPARE(ReadBool(state, "UseSound", true), false);
}

// Each font slot has a fixed byte offset in the CFG record. The offsets don't follow the order of
// the rows, so a slot can't be placed by counting.
void TestSettings::displayFontsGoToTheirCfgFields_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("offset");
    QTest::newRow("EditorFont") << int(kEditorFontSlot) << 197;
    QTest::newRow("Font2") << int(kFont2Slot) << 3350;
    QTest::newRow("TextFont") << int(kTextFontSlot) << 3282;
    QTest::newRow("Font3") << int(kFont3Slot) << 3400;
    QTest::newRow("MsgListFont") << int(kMsgListFontSlot) << 3450;
    QTest::newRow("ConfListFont") << int(kConfListFontSlot) << 3500;
    QTest::newRow("AnsiFont") << int(kAnsiFontSlot) << 3814;
}

// Changes one font, then checks the raw bytes at its offset and the slots after reading back. The
// first check catches two slots swapped alike in reader and writer, which a round trip alone would
// let through.
void TestSettings::displayFontsGoToTheirCfgFields() {
    QFETCH(int, slot);
    QFETCH(int, offset);
    AppState state;
    ReadSettings(state);
    // Starts from the font that every slot holds by default and changes size, weight and face, so
    // the changed slot can be told from the others.
    LogFont font = LogFont::StockOemFixed();
    font.lfHeight = -17;
    font.lfWeight = 700;
    font.SetFaceName(QStringLiteral("Chosen Face"));
    state.Run.DisplayFonts[slot] = font;
    QVERIFY(WriteSettings(state));
    const QByteArray cfg = ReadAll(state.Run.CfgFile);
    QCOMPARE(cfg.size(), CfgData::kRecordSize);
    QCOMPARE(cfg.mid(offset, LogFont::kSize), font.ToBytes());
    // A single match in the whole record shows that the font wasn't stored in a second field too.
    QCOMPARE(cfg.count("Chosen Face"), 1);

    AppState again;
    QVERIFY(ReadSettings(again));
    // The chosen slot must equal the new font, and each other slot must differ from it.
    for (int other = 0; other < kDisplayFontCount; ++other)
        QCOMPARE(again.Run.DisplayFonts[other] == font, other == slot);
}

void TestSettings::missingCfgMarksTheFirstRun() {
    AppState state;
    // Spoils one font beforehand, so the checks below show that ReadSettings() resets the fonts
    // even when there is no file to read.
    state.Run.DisplayFonts[kTextFontSlot].lfHeight = 99;
    QVERIFY(!ReadSettings(state));
    QCOMPARE(state.Data.ToBytes(), CfgData::Defaults(kDefaultCaptionHeight).ToBytes());
    for (const LogFont &font : state.Run.DisplayFonts)
        QCOMPARE(font, LogFont::StockOemFixed());

    // Any CFG file, even an empty one, means the program ran before.
    QVERIFY(WriteAll(Home() + "/ravlen.cfg", QByteArray()));
    AppState again;
    QVERIFY(ReadSettings(again));
    QCOMPARE(again.Data.ToBytes(), CfgData::Defaults(kDefaultCaptionHeight).ToBytes());
}

void TestSettings::cfgWriteFailureIsReported() {
    // A plain file standing where the path needs a directory, so nothing can be created below it.
    Touch(Home() + "/blocked");
    AppState state;
    state.Run.CfgFile = Home() + "/blocked/RAVLEN.CFG";
    ReadSettings(state);
    state.Cfg.UserName = QStringLiteral("Kept");
    // One result covers both files, so it is false here although the INI part succeeds.
    QVERIFY(!WriteSettings(state));
    // The INI keys are still written, so only the CFG record is lost.
    QCOMPARE(IniFile::ReadString(IniPath(), "Ravlen", "UserName", ""), QStringLiteral("Kept"));
}

void TestSettings::clearPacketDirNeedsControlDat_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("with CONTROL.DAT")
        << QStringList{"CONTROL.DAT", "MESSAGES.DAT", "1.NDX", ".hidden"} << true;
    QTest::newRow("with control.dat") << QStringList{"control.dat", "messages.dat"} << true;
    // CONTROL.BAK shows that the extension counts as well as the name.
    QTest::newRow("without") << QStringList{"MESSAGES.DAT", "CONTROL.BAK", "notes.txt"} << false;
}

// CONTROL.DAT, in either case, marks a directory as holding an unpacked packet. Without it
// ClearPacketDir() returns false and deletes nothing, which protects a directory of the user's own
// files that was configured by accident. Subdirectories are left alone in both cases.
void TestSettings::clearPacketDirNeedsControlDat() {
    QFETCH(QStringList, files);
    QFETCH(bool, cleared);
    const QString dir = Home() + "/Work";
    for (const QString &file : files)
        Touch(dir + QLatin1Char('/') + file);
    QVERIFY(QDir().mkpath(dir + "/Attach"));
    Touch(dir + "/Attach/FILE.ZIP");
    QCOMPARE(ClearPacketDir(dir), cleared);
    QStringList expected = cleared ? QStringList() : files;
    // Both lists are sorted the same way because the rows give their files in no particular order.
    expected.sort();
    // Hidden files have to be asked for, or a ".hidden" left behind would go unnoticed.
    QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, expected);
    QVERIFY(QFileInfo::exists(dir + "/Attach/FILE.ZIP"));
}

// No window is needed here, so the tests run on a plain QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
