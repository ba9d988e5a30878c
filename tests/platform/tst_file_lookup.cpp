/*
 * Checks name lookup that ignores case, and wildcard listing, on real files in temporary
 * directories. Each test creates its entries on disk first and then compares the paths or names
 * returned, including which spelling wins when several fit. FindFileNoCase and a NoCaseDir table
 * must agree on a lookup, and the table must stay right when it is told of changes made after it
 * was read. The file system has to tell upper from lower case, since some tests put CONTROL.DAT
 * and control.dat side by side.
 */
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Creates each entry under `root`; a name ending in '/' is a directory.
static void MakeEntries(const QString &root, const QStringList &entries) {
    // A QVERIFY that fails in this helper records the failure and returns from the helper only;
    // the calling test goes on.
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + entry));
            continue;
        }
        const QString path = root + QLatin1Char('/') + entry;
        // Makes the parent first, so "Sav/Control.Dat" needs no separate "Sav/" entry. An existing
        // directory counts as success.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Opening for writing is enough to create an empty file, and the destructor closes it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

class TestFileLookup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsEntryIgnoringCase_data();
    void findsEntryIgnoringCase();
    void noCaseDirFollowsTheChangesItIsTold();
    void pathNoCaseFallsBackToTheNameGiven();
    void listsWildcardMatches_data();
    void listsWildcardMatches();
};

// The exact spelling wins if it exists. Otherwise the first in sort order does, where capitals
// come before small letters.
void TestFileLookup::findsEntryIgnoringCase_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the directory; empty when nothing is found

    QTest::newRow("exact spelling") << QStringList{"CONTROL.DAT"} << "CONTROL.DAT"
                                    << "CONTROL.DAT";
    QTest::newRow("other case") << QStringList{"control.dat"} << "CONTROL.DAT"
                                << "control.dat";
    QTest::newRow("mixed case") << QStringList{"Control.Dat"} << "control.DAT"
                                << "Control.Dat";
    QTest::newRow("exact match before another case")
        << QStringList{"CONTROL.DAT", "Control.Dat", "control.dat"} << "Control.Dat"
        << "Control.Dat";
    QTest::newRow("exact lower case before upper case")
        << QStringList{"CONTROL.DAT", "control.dat"} << "control.dat"
        << "control.dat";
    // Neither spelling is the one asked for: the upper-case one wins, as it sorts first.
    QTest::newRow("two other spellings") << QStringList{"control.dat", "CONTROL.DAT"} << "Control.Dat"
                                         << "CONTROL.DAT";
    QTest::newRow("directory") << QStringList{"Attach/"} << "ATTACH"
                               << "Attach";
    // Each part of the path is matched by itself, so the result takes its spelling from the disk
    // at both levels.
    QTest::newRow("nested parts") << QStringList{"Sav/Control.Dat"} << "SAV/CONTROL.DAT"
                                  << "Sav/Control.Dat";
    // The whole name must match: one character less or an extra extension is a different file.
    QTest::newRow("nothing similar") << QStringList{"CONTROL.DA", "CONTROL.DAT.BAK"} << "CONTROL.DAT"
                                     << "";
    QTest::newRow("missing middle part") << QStringList{"Sav/"} << "Work/CONTROL.DAT"
                                         << "";
    // An empty name finds nothing, not the directory itself.
    QTest::newRow("empty name") << QStringList{"A"} << ""
                                << "";
}

void TestFileLookup::findsEntryIgnoringCase() {
    QFETCH(QStringList, entries);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    MakeEntries(dir.path(), entries);
    const QString found = FindFileNoCase(dir.path(), name);
    // An empty expectation has to stay an empty string; joined to the directory it would become
    // "<dir>/" and no longer mean "not found".
    QCOMPARE(found, expected.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + expected);
    // The directory read once answers every lookup the same way.
    QCOMPARE(NoCaseDir(dir.path()).Find(name), found);
}

void TestFileLookup::noCaseDirFollowsTheChangesItIsTold() {
    QTemporaryDir dir;
    MakeEntries(dir.path(), {"control.dat", "Sav/", "dangling"});
    // Swaps the plain file for a link of the same name whose target does not exist. This has to
    // happen before the table reads the directory.
    QVERIFY(QFile::remove(dir.filePath("dangling")));
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    // The directory is read here. Later changes on disk reach the table's names through Added and
    // Removed, so each change below is made on disk and then reported.
    NoCaseDir table(dir.path());
    QCOMPARE(table.Find("CONTROL.DAT"), dir.filePath("control.dat"));
    QCOMPARE(table.Find("sav"), dir.filePath("Sav"));
    // A link to nothing is there by name, but no lookup finds it.
    QCOMPARE(table.Spellings("DANGLING"), QStringList{"dangling"});
    QCOMPARE(table.Find("DANGLING"), QString());

    MakeEntries(dir.path(), {"CONTROL.DAT"});
    table.Added("CONTROL.DAT");
    // The list keeps control.dat first although Find prefers CONTROL.DAT, so the first spelling
    // listed is not always the one Find picks.
    QCOMPARE(table.Spellings("Control.Dat"), (QStringList{"control.dat", "CONTROL.DAT"}));
    QCOMPARE(table.Find("Control.Dat"), dir.filePath("CONTROL.DAT"));
    QVERIFY(QFile::remove(dir.filePath("CONTROL.DAT")));
    table.Removed("CONTROL.DAT");
    // With the preferred spelling gone, the lookup falls back to the one left.
    QCOMPARE(table.Find("Control.Dat"), dir.filePath("control.dat"));
    QVERIFY(QFile::remove(dir.filePath("control.dat")));
    table.Removed("control.dat");
    QCOMPARE(table.Spellings("CONTROL.DAT"), QStringList{});
    QCOMPARE(table.Find("CONTROL.DAT"), QString());
}

// A name that is found comes back in its spelling on disk, SAV as Sav. One that is missing is
// joined to the directory as given, so the result is still a usable path for a new file.
void TestFileLookup::pathNoCaseFallsBackToTheNameGiven() {
    QTemporaryDir dir;
    MakeEntries(dir.path(), {"Sav/"});
    QCOMPARE(PathNoCase(dir.path(), "SAV"), dir.path() + "/Sav");
    QCOMPARE(PathNoCase(dir.path(), "Folders.Dat"), dir.path() + "/Folders.Dat");
}

// Results are file names without the directory, sorted without regard to case: blt-1.2 stands
// between BLT-0.1 and BLTX.TXT.
void TestFileLookup::listsWildcardMatches_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    // NDX has no dot, x.ndx.bak goes on after the extension and Q.NDX is a directory, so all three
    // are left out.
    QTest::newRow("extension") << "*.NDX" << QStringList{"0012.ndx", "1.NDX", "PERSONAL.NDX"};
    // A final ".*" also accepts a name with no extension, which is why plain BLT matches.
    QTest::newRow("prefix and any extension")
        << "BLT*.*" << QStringList{"BLT", "BLT-0.1", "blt-1.2", "BLTX.TXT"};
    // A question mark stands for exactly one character, so ab.txt is not listed.
    QTest::newRow("one character") << "?.txt" << QStringList{"A.TXT", "b.txt"};
    QTest::newRow("two characters") << "??.TXT" << QStringList{"ab.txt"};
    QTest::newRow("every file") << "*.*"
                                << QStringList{"(x).txt", "0012.ndx", "1.NDX", "[ab].txt",     "A.TXT",
                                               "ab.txt",  "abXtxt",   "b.txt", "BLT",          "BLT-0.1",
                                               "blt-1.2", "BLTX.TXT", "NDX",   "PERSONAL.NDX", "x.ndx.bak"};
    QTest::newRow("exact name ignoring case") << "personal.ndx" << QStringList{"PERSONAL.NDX"};
    // If the dot stood for any character, abXtxt would match too.
    QTest::newRow("dot is literal") << "ab.txt" << QStringList{"ab.txt"};
    // As a regular expression or a shell glob the pattern would match "A.TXT" and "b.txt".
    QTest::newRow("regex characters are literal") << "[ab].txt" << QStringList{"[ab].txt"};
    QTest::newRow("an open parenthesis is literal") << "(*" << QStringList{"(x).txt"};
}

void TestFileLookup::listsWildcardMatches() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    MakeEntries(dir.path(), {"0012.ndx", "1.NDX", "PERSONAL.NDX", "x.ndx.bak", "NDX", "A.TXT", "b.txt",
                             "ab.txt", "abXtxt", "BLT", "BLT-0.1", "blt-1.2", "BLTX.TXT", "[ab].txt",
                             "(x).txt", "Q.NDX/", "BLTDIR/"});
    // The comparison covers the order as well as the names.
    QCOMPARE(ListWildcard(dir.path(), pattern), expected);
}

QTEST_GUILESS_MAIN(TestFileLookup)
#include "tst_file_lookup.moc"
