/*
 * Checks how the program finds its directories, settings file, shipped files and tools. Each test
 * row runs against two new temporary directories, published through RAVLEN_HOME and RAVLEN_DATA,
 * which the path functions read. Expected results use placeholders such as "<home>" because the
 * real directories are known only once init has run. Rows that need files create them empty first,
 * since only names and places matter.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Creates an empty file along with any missing parent directories. A failing QVERIFY returns from
// this helper only: the failure is recorded, but the calling test carries on.
static void Touch(const QString &path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

class TestPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void programDirComesFromTheEnvironment_data();
    void programDirComesFromTheEnvironment();
    void iniNameIsResolved_data();
    void iniNameIsResolved();
    void programFileFallsBackToTheDataDir_data();
    void programFileFallsBackToTheDataDir();
    void dataDirAndToolPath();
    void stripsTrailingSeparators_data();
    void stripsTrailingSeparators();

private:
    std::unique_ptr<QTemporaryDir> HomeDir; // fresh for every row
    // QTemporaryDir deletes its directory when destroyed, so replacing the pointer also removes
    // the previous row's files.
    std::unique_ptr<QTemporaryDir> DataDirectory;
    QString HomePath() const { return HomeDir->path(); }
    QString DataPath() const { return DataDirectory->path(); }
};

// Qt Test calls this before each data row, so files made for one row cannot be found by the next.
void TestPaths::init() {
    HomeDir = std::make_unique<QTemporaryDir>();
    DataDirectory = std::make_unique<QTemporaryDir>();
    qputenv("RAVLEN_HOME", QFile::encodeName(HomePath()));
    qputenv("RAVLEN_DATA", QFile::encodeName(DataPath()));
}

// Runs after each row, also when it failed, and undoes changes the tests themselves made to the
// variables.
void TestPaths::cleanup() {
    qunsetenv("RAVLEN_HOME");
    qunsetenv("RAVLEN_DATA");
}

void TestPaths::programDirComesFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected"); // "<standard>" for the per-user data directory
    QTest::newRow("set") << QByteArray("/srv/ravlen") << "/srv/ravlen";
    QTest::newRow("set with a trailing slash") << QByteArray("/srv/ravlen/") << "/srv/ravlen";
    // An empty array stands for the variable being absent, not for one set to an empty value.
    QTest::newRow("unset") << QByteArray() << "<standard>";
}

void TestPaths::programDirComesFromTheEnvironment() {
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    // init has already pointed RAVLEN_HOME at a temporary directory, so the "unset" row must
    // remove it explicitly.
    if (home.isEmpty())
        qunsetenv("RAVLEN_HOME");
    else
        qputenv("RAVLEN_HOME", home);
    if (expected == QLatin1String("<standard>"))
        expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without this check, an empty standard location would match an empty result and the row would
    // prove nothing.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(InitialProgramDir(), expected);
}

void TestPaths::iniNameIsResolved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("existing"); // files made in the home directory first
    QTest::addColumn<QString>("expected");     // "<home>" stands for $RAVLEN_HOME
    QTest::newRow("bare name") << "RAVLEN.INI" << QStringList{} << "<home>/RAVLEN.INI";
    // The lookup ignores case and returns the name as it is on disk. With no such file, as in the
    // row above, the name is used as asked.
    QTest::newRow("bare name in another case")
        << "RAVLEN.INI" << QStringList{"ravlen.ini"} << "<home>/ravlen.ini";
    QTest::newRow("absolute path") << "/etc/other/x.ini" << QStringList{} << "/etc/other/x.ini";
    // A name with a directory part is left as it stands and is not placed under the home
    // directory.
    QTest::newRow("relative path with a directory") << "conf/x.ini" << QStringList{} << "conf/x.ini";
}

void TestPaths::iniNameIsResolved() {
    QFETCH(QString, name);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &file : existing)
        Touch(HomePath() + '/' + file);
    // replace changes the fetched copy in place and returns it, so a row without "<home>" is
    // compared unchanged.
    QCOMPARE(ResolveIniName(name), expected.replace(QLatin1String("<home>"), HomePath()));
}

void TestPaths::programFileFallsBackToTheDataDir_data() {
    QTest::addColumn<QStringList>("own");     // files in the program directory
    QTest::addColumn<QStringList>("shipped"); // files in the data directory
    QTest::addColumn<QString>("expected");    // "<home>/..." or "<data>/..."
    // Both directories hold the file here, so the row proves that the program directory wins.
    QTest::newRow("own copy") << QStringList{"RAVLEN.QWK"} << QStringList{"RAVLEN.QWK"}
                              << "<home>/RAVLEN.QWK";
    QTest::newRow("own copy in another case")
        << QStringList{"ravlen.qwk"} << QStringList{} << "<home>/ravlen.qwk";
    QTest::newRow("shipped copy") << QStringList{} << QStringList{"RAVLEN.QWK"} << "<data>/RAVLEN.QWK";
    // With no copy anywhere the path still points into the program directory, so a returned path
    // is no proof that the file exists.
    QTest::newRow("neither") << QStringList{} << QStringList{} << "<home>/RAVLEN.QWK";
}

void TestPaths::programFileFallsBackToTheDataDir() {
    QFETCH(QStringList, own);
    QFETCH(QStringList, shipped);
    QFETCH(QString, expected);
    for (const QString &file : own)
        Touch(HomePath() + '/' + file);
    for (const QString &file : shipped)
        Touch(DataPath() + '/' + file);
    expected.replace(QLatin1String("<home>"), HomePath()).replace(QLatin1String("<data>"), DataPath());
    // The program directory is passed in, while the data directory is taken from the environment.
    QCOMPARE(ProgramFile(HomePath(), QStringLiteral("RAVLEN.QWK")), expected);
}

void TestPaths::dataDirAndToolPath() {
    QCOMPARE(DataDir(), DataPath());
    // Without the variable the data directory is derived from the executable's place: a program in
    // /opt/ravlen/bin gets /opt/ravlen/share/ravlen, with the ".." already resolved.
    qunsetenv("RAVLEN_DATA");
    QCOMPARE(DataDir(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/ravlen"));
    QCOMPARE(ToolPath("rvlzip"), QCoreApplication::applicationDirPath() + "/rvlzip");
}

void TestPaths::stripsTrailingSeparators_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Stripping the root would leave an empty path, so its slash must stay.
    QTest::newRow("root stays") << "/"
                                << "/";
    QTest::newRow("one slash") << "/home/ann/"
                               << "/home/ann";
    QTest::newRow("several slashes") << "/home/ann//"
                                     << "/home/ann";
    // A backslash counts as a separator as well, whatever platform the test runs on.
    QTest::newRow("backslash") << "C:\\RAVLEN\\"
                               << "C:\\RAVLEN";
    QTest::newRow("none") << "/home/ann"
                          << "/home/ann";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPaths::stripsTrailingSeparators() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(StripTrailingSeparator(path), expected);
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
