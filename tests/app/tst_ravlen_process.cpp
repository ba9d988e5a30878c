// Runs the real program the way a user or a script does.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QProcessEnvironment Env(const QString &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RAVLEN_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

QString Program() {
    return QStringLiteral(RAVLEN_BIN_DIR "/ravlen");
}

} // namespace

class TestRavlenProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenshotRunSavesPictureAndExitsInOrder();
    void secondCopyCreatesNoWindow();
    void unusableHomeIsReportedNotFatal();
};

void TestRavlenProcess::screenshotRunSavesPictureAndExitsInOrder() {
    QTemporaryDir home;
    QProcess p;
    p.setProcessEnvironment(Env(home.path()));
    const QString shot = home.filePath("shot.png");
    p.start(Program(), {"--screenshot", shot});
    QVERIFY(p.waitForFinished(-1));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QImage image(shot);
    QVERIFY2(!image.isNull(), p.readAllStandardError().constData());
    QVERIFY(image.width() >= 400 && image.height() >= 300);
    // The screenshot file was taken for the picture, never for a packet to open.
    QVERIFY(QFile::exists(home.filePath("RvlExit.Rvl")));
    QFile ini(home.filePath("RAVLEN.INI"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("Version=1.42"));
}

void TestRavlenProcess::secondCopyCreatesNoWindow() {
    QTemporaryDir home;
    QProcess first;
    first.setProcessEnvironment(Env(home.path()));
    first.start(Program(), {});
    QVERIFY(first.waitForStarted());
    // The first copy has claimed its place once it wrote its first-run settings.
    while (!QFile::exists(home.filePath("RAVLEN.CFG"))) {
        QVERIFY2(first.state() == QProcess::Running, first.readAllStandardError().constData());
        first.waitForReadyRead(100);
    }

    QProcess second;
    second.setProcessEnvironment(Env(home.path()));
    second.start(Program(), {});
    QVERIFY(second.waitForFinished(-1));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("already running"));
    QCOMPARE(first.state(), QProcess::Running);

    // A copy with its own home is a different user's program and runs on its own.
    QTemporaryDir other;
    QProcess third;
    third.setProcessEnvironment(Env(other.path()));
    third.start(Program(), {"--screenshot", other.filePath("s.png")});
    QVERIFY(third.waitForFinished(-1));
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(!third.readAllStandardError().contains("already running"));
    QVERIFY(QFile::exists(other.filePath("s.png")));

    first.terminate();
    QVERIFY(first.waitForFinished(-1));
}

void TestRavlenProcess::unusableHomeIsReportedNotFatal() {
    QTemporaryDir tmp;
    QFile blocker(tmp.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Nothing can be created below a plain file, whoever runs the test.
    const QString home = tmp.filePath("file/home");
    QProcess p;
    p.setProcessEnvironment(Env(home));
    p.start(Program(), {"--screenshot", tmp.filePath("shot.png")});
    QVERIFY(p.waitForFinished(-1));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QByteArray err = p.readAllStandardError();
    // The unattended run writes each box as "[caption] text -> answer".
    QVERIFY2(err.contains("[Error] The work directory:"), err.constData());
    QVERIFY(err.contains(home.toUtf8() + "\r\n\r\ndoes not exist!"));
    QVERIFY(QFile::exists(tmp.filePath("shot.png")));
}

QTEST_GUILESS_MAIN(TestRavlenProcess)
#include "tst_ravlen_process.moc"
