/*
 * Checks the validation and saving rules behind the configuration settings: number ranges,
 * directories, programs, storable characters, toolbar and sort choices, sounds and skip lists. The
 * check functions return an empty string for acceptance and otherwise the full refusal text, so
 * most tests are tables comparing those strings word for word. The sound and skip list tests work
 * on real files in a temporary directory and compare the bytes left on disk, including after a
 * write that fails.
 */
#include "app/settings.h"
#include "config/config_checks.h"
#include "config/sounds.h"
#include "platform/ini_file.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using MarginCheck = QString (*)(const QString &, int *);
// Lets a function pointer be a test data column, so one test body can run all three number checks.
Q_DECLARE_METATYPE(MarginCheck)

namespace {

// The refusals are compared whole, so any change of wording or spacing in the checks has to be
// repeated here.
const QString kEditorRefusal =
    QStringLiteral("Editor Right Margin is invalid!  Use a number between 40 and 120.");
const QString kWrapRefusal = QStringLiteral("Wrap Right Margin is invalid!  Use a number between 1 and 120.");
const QString kDaysRefusal = QStringLiteral("Days to keep is invalid!  Use a number between 0 and 32767.");

} // namespace

class TestConfigChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbersAreCheckedAgainstTheirRange_data();
    void numbersAreCheckedAgainstTheirRange();
    void directoriesMustBeAbsoluteAndCreatable();
    void programsMustBeFound_data();
    void programsMustBeFound();
    void quotedPathStaysOneWord_data();
    void quotedPathStaysOneWord();
    void charactersMustFitTheirFile_data();
    void charactersMustFitTheirFile();
    void toolbarLetterRules_data();
    void toolbarLetterRules();
    void sortOrderOutsideTheRadiosShowsAsZero_data();
    void sortOrderOutsideTheRadiosShowsAsZero();
    void soundAssignmentsKeepOtherSections();
    void skipListWritesOrDeletes();
    void skipListWriteFailureIsReported();
    void skipListWriteFailureKeepsTheOldFile();
};

void TestConfigChecks::numbersAreCheckedAgainstTheirRange_data() {
    QTest::addColumn<MarginCheck>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("value");

    // The typed constants give the rows exactly the pointer type of the column, which Qt Test
    // compares when a value is added.
    const MarginCheck editor = CheckEditorRightMargin;
    const MarginCheck wrap = CheckWrapMargin;
    const MarginCheck days = CheckDaysToKeep;
    // Each range is tried on both sides of its limits: 39 and 121 are refused, 40 and 120
    // accepted.
    QTest::newRow("editor 39") << editor << "39" << kEditorRefusal << 0;
    QTest::newRow("editor 40") << editor << "40" << QString() << 40;
    QTest::newRow("editor 120") << editor << "120" << QString() << 120;
    QTest::newRow("editor 121") << editor << "121" << kEditorRefusal << 0;
    QTest::newRow("editor abc") << editor << "abc" << kEditorRefusal << 0;
    QTest::newRow("editor empty") << editor << "" << kEditorRefusal << 0;
    // Blanks around the number are accepted, but a plus sign is not, even though 72 is in range.
    QTest::newRow("editor blanks around") << editor << " 72 " << QString() << 72;
    QTest::newRow("editor sign") << editor << "+72" << kEditorRefusal << 0;
    QTest::newRow("wrap 0") << wrap << "0" << kWrapRefusal << 0;
    QTest::newRow("wrap 1") << wrap << "1" << QString() << 1;
    QTest::newRow("wrap 120") << wrap << "120" << QString() << 120;
    QTest::newRow("wrap 121") << wrap << "121" << kWrapRefusal << 0;
    QTest::newRow("wrap empty") << wrap << "" << kWrapRefusal << 0;
    QTest::newRow("days 0") << days << "0" << QString() << 0;
    QTest::newRow("days 32767") << days << "32767" << QString() << 32767;
    QTest::newRow("days 32768") << days << "32768" << kDaysRefusal << 0;
    QTest::newRow("days negative") << days << "-1" << kDaysRefusal << 0;
    QTest::newRow("days text") << days << "ten" << kDaysRefusal << 0;
    // Too large for an int, so it must be refused and not wrap round to some value that fits.
    QTest::newRow("days huge") << days << "99999999999999" << kDaysRefusal << 0;
}

void TestConfigChecks::numbersAreCheckedAgainstTheirRange() {
    QFETCH(MarginCheck, check);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(int, value);
    // A value outside all three ranges. If it is still there after a refusal, the check has left
    // the caller's variable alone.
    int got = -7;
    QCOMPARE(check(text, &got), refusal);
    QCOMPARE(got, refusal.isEmpty() ? value : -7);
}

void TestConfigChecks::directoriesMustBeAbsoluteAndCreatable() {
    QTemporaryDir dir;
    const QString file = dir.filePath("plain.txt");
    QVERIFY(WriteAll(file, "x"));
    // Two levels are missing, so the check has to create the parent as well.
    const QString missing = dir.filePath("new/deeper");
    QCOMPARE(CheckDirectory("QWK Path", dir.path()), QString());
    // Checking has a side effect: a missing directory is created and the path then accepted.
    QCOMPARE(CheckDirectory("QWK Path", missing), QString());
    QVERIFY2(QFileInfo(missing).isDir(), "a missing directory is made at the check");
    // An empty path is shown as "(empty)", so the message does not just stop after the colon.
    QCOMPARE(CheckDirectory("Work Path", QString()), QStringLiteral("Work Path is invalid:  (empty)"));
    QCOMPARE(CheckDirectory("REP Path", "rel/dir"),
             QStringLiteral("REP Path is invalid: rel/dir (not an absolute path)"));
    QCOMPARE(CheckDirectory("Export Path", file), QStringLiteral("Export Path is invalid: ") + file +
                                                      QStringLiteral(" (a file, not a directory)"));
    // A path beneath a plain file cannot be made into a directory by anyone, root included, so
    // this failure does not depend on who runs the test.
    const QString below = file + QStringLiteral("/sub");
    QCOMPARE(CheckDirectory("Import Path", below),
             QStringLiteral("Import Path is invalid: ") + below + QStringLiteral(" (cannot be created)"));
}

void TestConfigChecks::programsMustBeFound_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refusal");
    // The full path of sh differs between systems, so it is looked up for the absolute path row.
    const QString sh = QStandardPaths::findExecutable("sh");
    // The program's own viewer and INTERNAL are accepted by name, the viewer in upper or lower
    // case, without a file of that name in the test.
    QTest::newRow("own viewer") << "RVLVIEW.EXE %1" << QString();
    QTest::newRow("own viewer any case") << "rvlview.exe" << QString();
    QTest::newRow("internal archiver") << "INTERNAL" << QString();
    // Only the first word is looked up as a program; the remaining words are arguments.
    QTest::newRow("program on the path") << "sh -c %1" << QString();
    QTest::newRow("absolute program") << sh + " %1" << QString();
    QTest::newRow("empty") << ""
                           << "The program could not be found: ";
    // %1 is filled in when the command is run, so it cannot name the program, neither alone nor
    // inside a longer word.
    QTest::newRow("placeholder as program") << "%1 x"
                                            << "The program could not be found: %1";
    QTest::newRow("placeholder in program") << "a%2b"
                                            << "The program could not be found: a%2b";
    // The refusal names only the program word and drops the arguments.
    QTest::newRow("unknown") << "no-such-program-here %1"
                             << "The program could not be found: no-such-program-here";
    // The temporary directory does not exist yet when the rows are built, so @plain stands for the
    // file's path until the test replaces it.
    QTest::newRow("not executable") << "@plain"
                                    << "The program could not be found: @plain";
    // A directory usually has execute permission as well, so that bit alone must not be enough.
    QTest::newRow("a directory") << "/usr"
                                 << "The program could not be found: /usr";
}

void TestConfigChecks::programsMustBeFound() {
    QFETCH(QString, command);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString plain = dir.filePath("viewer");
    QVERIFY(WriteAll(plain, "#!/bin/sh\n"));
    // Replaced in the command and in the refusal alike, as the message repeats the path.
    command.replace(QLatin1String("@plain"), plain);
    refusal.replace(QLatin1String("@plain"), plain);
    QCOMPARE(CheckProgram(command), refusal);
}

void TestConfigChecks::quotedPathStaysOneWord_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // A path without blanks or quotes is left without quotes.
    QTest::newRow("plain") << "/usr/bin/less"
                           << "/usr/bin/less";
    QTest::newRow("blank") << "/opt/my viewer/v"
                           << "\"/opt/my viewer/v\"";
    // Quotes are put around the path, but the one inside it is not escaped.
    QTest::newRow("quote") << "/opt/a\"b"
                           << "\"/opt/a\"b\"";
}

void TestConfigChecks::quotedPathStaysOneWord() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString quoted = QuotedPath(path);
    QCOMPARE(quoted, expected);
    // The inner quote would be read as quoting by splitCommand, so the round trip is tried only
    // for paths without one.
    if (!path.contains(QLatin1Char('"'))) {
        // Splitting the finished command must give back the path as one word and the placeholder
        // as the next.
        const QStringList words = QProcess::splitCommand(quoted + QStringLiteral(" %1"));
        QCOMPARE(words, QStringList({path, QStringLiteral("%1")}));
    }
}

// The two files take different character sets, so each text has its own answer for either one.
void TestConfigChecks::charactersMustFitTheirFile_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("settingsOk");
    QTest::addColumn<bool>("messageOk");
    QTest::newRow("ascii") << "Quote > " << true << true;
    QTest::newRow("latin-1 in the PC set") << QString::fromUtf8("Gr\u00fc\u00dfe") << true << true;
    // This capital letter is in Latin-1 but has no place in the PC set, so only the settings file
    // can hold it.
    QTest::newRow("latin-1 not in the PC set") << QString::fromUtf8("\u00c0 la") << true << false;
    // The opposite case: box lines belong to the PC set and not to Latin-1.
    QTest::newRow("box drawing") << QString::fromUtf8("\u2550\u2550") << false << true;
    QTest::newRow("euro") << QString::fromUtf8("\u20ac") << false << false;
    // This character takes two UTF-16 units in a QString, and neither may slip through alone.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\U0001F600") << false << false;
    // Encoders often put a question mark where a character does not fit, so a real one must not be
    // mistaken for a loss.
    QTest::newRow("a question mark itself") << "why?" << true << true;
    QTest::newRow("line breaks") << "a\r\nb" << true << true;
}

void TestConfigChecks::charactersMustFitTheirFile() {
    QFETCH(QString, text);
    QFETCH(bool, settingsOk);
    QFETCH(bool, messageOk);
    QCOMPARE(CheckSettingsText("Quote Prefix", text),
             settingsOk ? QString()
                        : QStringLiteral("Quote Prefix holds characters the settings file cannot store."));
    QCOMPARE(CheckMessageText("Signature", text),
             messageOk ? QString() : QStringLiteral("Signature holds characters a message cannot carry."));
}

// Each row gives the stored text, the letter ticked for it, the letter chosen and the text to
// store afterwards.
void TestConfigChecks::toolbarLetterRules_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QChar>("shown");
    QTest::addColumn<QChar>("chosen");
    QTest::addColumn<QString>("toStore");
    // Choosing the letter already shown keeps the stored text whole; it is not shortened to "D".
    QTest::newRow("default kept whole") << "Default" << QChar('D') << QChar('D') << "Default";
    QTest::newRow("lower case letter") << "small" << QChar('S') << QChar('S') << "small";
    QTest::newRow("new choice stores its letter") << "Default" << QChar('D') << QChar('M') << "M";
    // An unknown value is shown as D, but it is kept as long as the choice stays at D.
    QTest::newRow("unknown letter ticks D") << "Xtra" << QChar('D') << QChar('D') << "Xtra";
    QTest::newRow("unknown letter then chosen") << "Xtra" << QChar('D') << QChar('K') << "K";
    QTest::newRow("empty") << "" << QChar('D') << QChar('N') << "N";
}

void TestConfigChecks::toolbarLetterRules() {
    QFETCH(QString, stored);
    QFETCH(QChar, shown);
    QFETCH(QChar, chosen);
    QFETCH(QString, toStore);
    QCOMPARE(ToolbarLetter(stored), shown);
    QCOMPARE(ToolbarTypeToStore(stored, chosen), toStore);
}

// Orders 0, 1 and 3 are shown as they are, while 7 and -1 have no radio button and fall back to 0.
void TestConfigChecks::sortOrderOutsideTheRadiosShowsAsZero_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("shown");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("7") << 7 << 0;
    QTest::newRow("-1") << -1 << 0;
}

void TestConfigChecks::sortOrderOutsideTheRadiosShowsAsZero() {
    QFETCH(int, order);
    QFETCH(int, shown);
    QCOMPARE(ShownSortOrder(order), shown);
}

void TestConfigChecks::soundAssignmentsKeepOtherSections() {
    QTemporaryDir dir;
    AppState state;
    state.ProgramDir = dir.path();
    state.Run.IniFile = dir.filePath("RAVLEN.INI");
    // The section holds an unknown key, blanks around a value and keys out of numeric order, so
    // the test can see what reading trims and what writing leaves alone.
    const QByteArray before = "[Ravlen]\r\nUserName=Ann\r\n\r\n[Sounds]\r\nSound340=/w/panel.wav\r\n"
                              "Unknown=kept\r\nSound120= /w/open me.wav \r\n\r\n[Search]\r\nLast=x\r\n";
    QVERIFY(WriteAll(state.Run.IniFile, before));

    SoundAssignments sounds = SoundAssignments::Read(state);
    QCOMPARE(sounds.Count(), kSoundEventCount);
    QCOMPARE(sounds.Number(0), 100);
    // The last row is event 300 although 340 exists too, so rows are not in numeric order and have
    // to be searched by number.
    QCOMPARE(sounds.Number(kSoundEventCount - 1), 300);
    int panel = -1;
    int open = -1;
    for (int row = 0; row < sounds.Count(); ++row) {
        if (sounds.Number(row) == 340)
            panel = row;
        if (sounds.Number(row) == 120)
            open = row;
    }
    QCOMPARE(sounds.File(panel), QStringLiteral("/w/panel.wav"));
    // The blanks around the value are trimmed, while the one inside the file name stays.
    QCOMPARE(sounds.File(open), QStringLiteral("/w/open me.wav"));
    // One assignment is cleared and a new one made, to cover both kinds of change in a single
    // save.
    sounds.SetFile(panel, QString());
    sounds.SetFile(0, QStringLiteral("/w/a b.wav"));

    IniFile ini(state.Run.IniFile);
    sounds.WriteTo(ini);
    QVERIFY(ini.save());
    const QByteArray after = ReadAll(state.Run.IniFile);
    // A cleared sound keeps its key in its old place with an empty value, and the unknown key
    // after it survives.
    QVERIFY(after.startsWith("[Ravlen]\r\nUserName=Ann\r\n\r\n[Sounds]\r\nSound340=\r\nUnknown=kept\r\n"));
    QVERIFY(after.contains("\r\n[Search]\r\nLast=x\r\n"));
    // Every key once, and the section header.
    QCOMPARE(after.count("Sound"), kSoundEventCount + 1);
    // Read through the state again, so these values come from the saved file and not from the
    // sounds object.
    QCOMPARE(EventSoundFile(state, 100), QStringLiteral("/w/a b.wav"));
    QCOMPARE(EventSoundFile(state, 340), QString());
    QCOMPARE(EventSoundFile(state, 120), QStringLiteral("/w/open me.wav"));
    QCOMPARE(EventSoundFile(state, 390), QString());
}

void TestConfigChecks::skipListWritesOrDeletes() {
    QTemporaryDir dir;
    const QString path = dir.filePath("SkipTo.Rvl");
    ListFile list;
    list.Entries = {QStringLiteral("Bob"), QString::fromUtf8("J\u00fcrgen")};
    // With the PC set chosen, the u with two dots is stored as the single byte 0x81.
    list.Encoding = ListFileEncoding::PcSet;
    QVERIFY(WriteSkipList(path, list).Ok);
    // The escape ends at r because that is not a hex digit; a letter from a to f there would be
    // taken into it.
    QCOMPARE(ReadAll(path), QByteArray("Bob\r\nJ\x81rgen\r\n"));
    list.Entries.clear();
    QVERIFY(WriteSkipList(path, list).Ok);
    QVERIFY2(!QFileInfo::exists(path), "an empty list deletes its file");
    QVERIFY2(WriteSkipList(path, list).Ok, "an empty list without a file is no failure");
}

void TestConfigChecks::skipListWriteFailureIsReported() {
    QTemporaryDir dir;
    // A directory in the file's place can be neither replaced nor deleted, whoever runs the test.
    const QString path = dir.filePath("SkipSubj.Rvl");
    // The inner directory makes the outer one non-empty, so removing it fails as well.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    ListFile list;
    list.Entries = {QStringLiteral("Spam")};
    const TextWriteResult written = WriteSkipList(path, list);
    QVERIFY(!written.Ok);
    QVERIFY(written.Error.contains(path));
    list.Entries.clear();
    // An empty list goes the way of deleting, which has its own message with the path at the end.
    QCOMPARE(WriteSkipList(path, list).Error, QStringLiteral("The file could not be deleted: ") + path);
    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

void TestConfigChecks::skipListWriteFailureKeepsTheOldFile() {
    // Root may write in a directory whatever its permissions, so the failure this test needs would
    // not happen.
    if (geteuid() == 0)
        QSKIP("a read-only directory does not stop root");
    QTemporaryDir dir;
    const QString sub = dir.filePath("locked");
    QVERIFY(QDir().mkpath(sub));
    const QString path = sub + QStringLiteral("/SkipFrom.Rvl");
    QVERIFY(WriteAll(path, "Old\r\n"));
    // Creating, replacing or deleting a file needs write permission on its directory, so both
    // calls below have to fail.
    QVERIFY(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ListFile list;
    list.Entries = {QStringLiteral("New")};
    const TextWriteResult written = WriteSkipList(path, list);
    list.Entries.clear();
    const TextWriteResult deleted = WriteSkipList(path, list);
    // Permissions are restored before any check, because a failing QVERIFY returns at once and the
    // temporary directory could then not be cleaned up. That is why both results are kept in
    // variables first.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!written.Ok);
    QVERIFY(!written.Error.isEmpty());
    QVERIFY(!deleted.Ok);
    QCOMPARE(deleted.Error, QStringLiteral("The file could not be deleted: ") + path);
    // After a failed write and a failed delete the old list must still be there byte for byte, not
    // emptied or half written.
    QCOMPARE(ReadAll(path), QByteArray("Old\r\n"));
}

// Nothing here needs a window, so a QCoreApplication is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestConfigChecks)
#include "tst_config_checks.moc"
