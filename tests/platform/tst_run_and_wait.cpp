/*
 * Runs small /bin/sh scripts through RunAndWait and checks the RunResult that comes back. Each
 * test makes its own temporary directory and uses it as the script's working directory, so files
 * left there show what the program saw and did. The tests cover exit codes, argument passing,
 * start failures, cancelling, death by signal and the kept tail of standard error. Several scripts
 * would run for ever if the wait went wrong, so a fault there shows up as a hang and not as a
 * failed check.
 */
#include "platform/run_and_wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString kShell = QStringLiteral("/bin/sh");

// The marker text keeps a file that was not written apart from one that is empty; both would
// otherwise compare as an empty array.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// With "sh -c script sh args", the word after the script becomes $0, so the first entry of extra
// arrives as $1.
RunResult RunScript(const QString &script, const QString &workDir, const QStringList &extra = {},
                    const std::function<bool()> &cancel = {}) {
    return RunAndWait(kShell, QStringList{"-c", script, "sh"} + extra, workDir, cancel);
}

} // namespace

// Qt Test calls these slots in the order declared, and runs a slot once for each row of the slot
// with the same name plus _data.
class TestRunAndWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exitCodeIsReported_data();
    void exitCodeIsReported();
    void argumentArrivesAsOneWordUnchanged_data();
    void argumentArrivesAsOneWordUnchanged();
    void runsInTheGivenDirectory();
    void programReadingStdinDoesNotHang();
    void programThatCannotStartEndsTheWaitAtOnce_data();
    void programThatCannotStartEndsTheWaitAtOnce();
    void eventLoopTurnsWhileWaiting();
    void cancelKillsTheProgram();
    void programKilledBySignalIsCrashed();
    void keepsTheEndOfStandardError_data();
    void keepsTheEndOfStandardError();
};

void TestRunAndWait::exitCodeIsReported_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << "exit 0" << 0;
    QTest::newRow("failure") << "exit 3" << 3;
    // Two million bytes are more than a pipe usually holds, so a program whose output was piped
    // but left unread would block here and not reach its exit 7.
    QTest::newRow("output is discarded") << "yes | head -c 2000000; exit 7" << 7;
}

void TestRunAndWait::exitCodeIsReported() {
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const RunResult r = RunScript(script, dir.path());
    QVERIFY(r.started);
    QVERIFY(!r.crashed);
    QVERIFY(!r.cancelled);
    QCOMPARE(r.exitCode, exitCode);
    // A non-zero exit code is a normal result: rows 3 and 7 must leave the error text empty too.
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
}

void TestRunAndWait::argumentArrivesAsOneWordUnchanged_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("blanks") << "My Packets/BBS ONE.QWK";
    QTest::newRow("quotes") << "it's \"quoted\"";
    // If a shell parsed the argument again, one of the touch commands would leave a file in the
    // working directory, which the test looks for.
    QTest::newRow("semicolon and command") << "a; touch hacked; $(touch hacked2) `touch hacked3`";
    QTest::newRow("wildcards and variables") << "*.QWK $HOME ${PATH} %1";
    QTest::newRow("leading dash") << "-rf";
}

void TestRunAndWait::argumentArrivesAsOneWordUnchanged() {
    QFETCH(QString, argument);
    QTemporaryDir dir;
    // The count before the bar exposes splitting: "My Packets/BBS ONE.QWK" broken at its blanks
    // would give "3|My" instead of "1|" and the whole name.
    const RunResult r = RunScript(R"(printf '%s|%s' "$#" "$1" > got.txt)", dir.path(), {argument});
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(ReadAll(dir.filePath("got.txt"))), QStringLiteral("1|") + argument);
    QVERIFY(!QFile::exists(dir.filePath("hacked")));
    QVERIFY(!QFile::exists(dir.filePath("hacked2")));
    QVERIFY(!QFile::exists(dir.filePath("hacked3")));
}

void TestRunAndWait::runsInTheGivenDirectory() {
    QTemporaryDir a;
    QTemporaryDir b;
    const RunResult r = RunScript("pwd -P > where.txt", b.path());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!QFile::exists(a.filePath("where.txt")));
    // pwd -P prints the path with links resolved, so the expected side must be canonical as well,
    // in case the temporary directory is reached through a link.
    QCOMPARE(QString::fromUtf8(ReadAll(b.filePath("where.txt"))).trimmed(),
             QFileInfo(b.path()).canonicalFilePath());
}

void TestRunAndWait::programReadingStdinDoesNotHang() {
    QTemporaryDir dir;
    const RunResult r = RunScript("cat > in.txt; echo done >> in.txt", dir.path());
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, 0);
    // cat ends at end of input, so a bare "done" proves that it met the end at once and read
    // nothing.
    QCOMPARE(ReadAll(dir.filePath("in.txt")), QByteArray("done\n"));
}

void TestRunAndWait::programThatCannotStartEndsTheWaitAtOnce_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("badDir");
    QTest::newRow("missing program") << "/nonexistent/rvl-no-such-program" << false;
    QTest::newRow("missing program on PATH") << "rvl-no-such-program-xyz" << false;
    QTest::newRow("not executable") << "plain.txt" << false;
    QTest::newRow("missing working directory") << kShell << true;
}

void TestRunAndWait::programThatCannotStartEndsTheWaitAtOnce() {
    QFETCH(QString, program);
    QFETCH(bool, badDir);
    QTemporaryDir dir;
    const QString workDir = badDir ? dir.filePath("gone") : dir.path();
    // The file can be made only here, since the data rows have no directory yet. It is created
    // without execute permission, and the row's bare name is replaced by its full path.
    if (program == "plain.txt") {
        QFile plain(dir.filePath(program));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("exit 0\n");
        program = plain.fileName();
    }
    // This callback refuses to cancel, so the failed start itself has to end the wait.
    const RunResult r = RunAndWait(program, {"-c", "exit 0"}, workDir, [] { return false; });
    QVERIFY(!r.started);
    QVERIFY(!r.cancelled);
    QVERIFY(!r.error.isEmpty());
}

void TestRunAndWait::eventLoopTurnsWhileWaiting() {
    // The program waits for a file that only a timer of ours creates, so it ends only if events are served.
    QTemporaryDir dir;
    const QString go = dir.filePath("go");
    QTimer::singleShot(20, [go] {
        QFile f(go);
        QVERIFY(f.open(QIODevice::WriteOnly));
    });
    const RunResult r = RunScript("while [ ! -e go ]; do sleep 0.02; done; exit 5", dir.path());
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, 5);
}

void TestRunAndWait::cancelKillsTheProgram() {
    QTemporaryDir dir;
    const QString started = dir.filePath("started");
    // Cancelling waits for the file the script touches first, so the program is certainly running
    // by then. Its loop has no end, so the kill alone can finish it, and the result is both
    // cancelled and crashed.
    const RunResult r = RunScript("touch started; while :; do sleep 0.02; done", dir.path(), {},
                                  [started] { return QFile::exists(started); });
    QVERIFY(r.started);
    QVERIFY(r.cancelled);
    QVERIFY(r.crashed);
    QVERIFY(!r.error.isEmpty());
}

void TestRunAndWait::programKilledBySignalIsCrashed() {
    QTemporaryDir dir;
    // $$ is the shell's own process id, and signal 9 cannot be caught. Unlike after a cancel,
    // crashed is set here without cancelled.
    const RunResult r = RunScript("kill -9 $$", dir.path());
    QVERIFY(r.started);
    QVERIFY(r.crashed);
    QVERIFY(!r.cancelled);
    QVERIFY(!r.error.isEmpty());
}

void TestRunAndWait::keepsTheEndOfStandardError_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("nothing on standard error") << "echo only output; exit 1"
                                               << "";
    // The last line on standard error is blank, so the line before it is expected.
    QTest::newRow("the last line with text")
        << "echo first >&2; echo 'unzip: write error (disk full?)' >&2; echo >&2; echo output; exit 9"
        << "unzip: write error (disk full?)";
    QTest::newRow("no line end") << "printf 'last words' >&2; exit 1"
                                 << "last words";
    // Each noise line has 18 bytes, so head stops 14 bytes into a line; the bare echo ends that
    // line and lets the reason stand on its own.
    QTest::newRow("a flood keeps only its tail")
        << "yes 'noise noise noise' | head -c 50000000 >&2; echo >&2; echo 'the real reason' >&2; exit 2"
        << "the real reason";
    // The escape byte becomes a blank, the bell and the space after it give a single blank, and
    // the carriage return at the end disappears.
    QTest::newRow("control characters become blanks")
        << "printf 'bad\\033]0;title\\007 end\\r\\n' >&2; exit 1"
        << "bad ]0;title end";
    // One line of 1000 letters comes back as its first 300 and three dots, 303 characters.
    QTest::newRow("a long line is cut")
        << "head -c 1000 /dev/zero | tr '\\0' x >&2; exit 1" << QString(300, 'x') + "...";
}

void TestRunAndWait::keepsTheEndOfStandardError() {
    QFETCH(QString, script);
    QFETCH(QString, lastLine);
    QTemporaryDir dir;
    const RunResult r = RunScript(script, dir.path());
    QVERIFY(r.started);
    QVERIFY(!r.crashed);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.errorTail.size() <= kErrorTailBytes, qPrintable(QString::number(r.errorTail.size())));
    // The scripts that print the word "output" send it to standard output, so finding it here
    // would mean the two streams were mixed.
    QVERIFY(!r.errorTail.contains("output"));
    QCOMPARE(LastErrorLine(r), lastLine);
}

// This main creates a QCoreApplication, which the timer test needs for its events, but asks for no
// display.
QTEST_GUILESS_MAIN(TestRunAndWait)
#include "tst_run_and_wait.moc"
