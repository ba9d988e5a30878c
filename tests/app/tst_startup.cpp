/*
 * Checks the start-up helpers against throwaway directories, so nothing in a real installation is
 * read or changed. Each test builds its own files, calls one helper, then inspects both the return
 * value and what is left on disk. Message boxes go to a scripted prompter, which holds prepared
 * answers and records what was asked. The first-run test also goes through process-wide
 * environment variables, which must be set before the call.
 */
#include "app/settings.h"
#include "app/startup.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exitFlagIsWrittenAndConsumed();
    void workDirectoryTest_data();
    void workDirectoryTest();
    void firstRunWritesSettingsAndCopiesSample();
    void deletesOnlyTmpFiles();
    void freeMemoryIsAPercentage();
};

void TestStartup::exitFlagIsWrittenAndConsumed() {
    QTemporaryDir home;
    // The order of the calls is the test: no flag gives false, a written flag gives true once, and
    // consuming removes it, so the last call gives false again.
    QVERIFY(!ConsumeExitFlag(home.path()));
    QVERIFY(WriteExitFlag(home.path()));
    QFile flag(home.filePath("RvlExit.Rvl"));
    QVERIFY(flag.open(QIODevice::ReadOnly));
    QCOMPARE(flag.readAll().trimmed(), QByteArray("Exit Ok"));
    // Closed before it is consumed, because an open handle can block deletion on Windows.
    flag.close();
    QVERIFY(ConsumeExitFlag(home.path()));
    QVERIFY(!flag.exists());
    QVERIFY(!ConsumeExitFlag(home.path()));
}

void TestStartup::workDirectoryTest_data() {
    QTest::addColumn<QString>("parent");  // relative to the temporary directory
    QTest::addColumn<bool>("ok");
    QTest::newRow("existing writable parent") << "mail" << true;
    QTest::newRow("missing parent") << "gone/deeper" << false;
}

void TestStartup::workDirectoryTest() {
    QFETCH(QString, parent);
    QFETCH(bool, ok);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("mail"));
    AppState state;
    // Only "mail" is created, never its "Work" child, so in the passing row the check itself has
    // to make that directory.
    state.Run.WorkPath = tmp.filePath(parent) + "/Work";
    ScriptedPrompter prompter;
    if (!ok)
        prompter.Queue(PromptAnswer::Ok);
    QCOMPARE(CheckWorkDirectory(state, prompter), ok);
    QCOMPARE(prompter.Unexpected(), 0);
    if (ok) {
        QVERIFY(prompter.Boxes().empty());
        QVERIFY(QDir(state.Run.WorkPath).exists());
        // Looks in the parent, not in Work: the check must leave no file of this name there.
        QVERIFY(!QFile::exists(tmp.filePath("mail/t_e_s_t_.ing")));
    } else {
        QCOMPARE(int(prompter.Boxes().size()), 1);
        QCOMPARE(prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(prompter.Boxes()[0].icon, PromptIcon::Exclamation);
        QCOMPARE(prompter.Boxes()[0].text,
                 "The work directory:\r\n\r\n" + tmp.filePath(parent) + "\r\n\r\ndoes not exist!");
        // The test must not leave the missing directory behind.
        QVERIFY(!QDir(tmp.filePath(parent)).exists());
    }
}

void TestStartup::firstRunWritesSettingsAndCopiesSample() {
    QTemporaryDir home, data;
    qputenv("RAVLEN_HOME", home.path().toUtf8());
    qputenv("RAVLEN_DATA", data.path().toUtf8());
    QFile sample(data.filePath("RAVLEN.QWK"));
    QVERIFY(sample.open(QIODevice::WriteOnly));
    sample.write("PK sample");
    sample.close();

    AppState state;
    state.ProgramDir = home.path();
    state.Run.IniFile = home.filePath("RAVLEN.INI");
    state.Run.CfgFile = home.filePath("RAVLEN.CFG");
    QVERIFY(SetUpFirstRun(state));
    QCOMPARE(state.Data.PackCommand, QStringLiteral("Internal"));
    QCOMPARE(state.Data.UnpackCommand, QStringLiteral("Internal"));
    QCOMPARE(state.Cfg.QwkPath, home.path());
    QCOMPARE(state.Run.WorkPath, home.path() + "/Work");
    QVERIFY(QFile::exists(state.Run.CfgFile));
    // Pins the exact byte size, so any change to the length of the written configuration fails
    // here.
    QCOMPARE(QFileInfo(state.Run.CfgFile).size(), 3880);
    QVERIFY(QFile::exists(state.Run.IniFile));
    QFile copied(home.filePath("RAVLEN.QWK"));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("PK sample"));
    qunsetenv("RAVLEN_DATA");
}

void TestStartup::deletesOnlyTmpFiles() {
    QTemporaryDir home;
    // "B.TMP" proves the match ignores case, and "tmp.dat" that only the extension counts. Each
    // file closes at the end of its pass, before the deletion.
    for (const char *name : {"a.tmp", "B.TMP", "keep.txt", "tmp.dat"}) {
        QFile f(home.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    DeleteTmpFiles(home.path());
    QStringList left = QDir(home.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{"keep.txt", "tmp.dat"}));
}

void TestStartup::freeMemoryIsAPercentage() {
    const int percent = FreeMemoryPercent();
    QVERIFY(percent > 0 && percent <= 100);
    QVERIFY(FreeMemoryKb() > 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
