/*
 * Checks how ParseCommandLine turns an argument list into file names in a RunState, a CommandLine
 * result and message boxes. One test is a table of short argument lists with the expected outcome;
 * the other uses real paths in a temporary directory. Both set RAVLEN_HOME before parsing and hand
 * in a ScriptedPrompter, which answers from a queue filled beforehand and keeps the boxes it was
 * shown for comparison.
 */
#include "app/command_line.h"
#include "app/settings.h"
#include "support/scripted_prompter.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesOptionsAndPacket_data();
    void parsesOptionsAndPacket();
    void unusableSettingsFileIsReportedAndUsed();
};

void TestCommandLine::parsesOptionsAndPacket_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QString>("screenshot");
    QTest::addColumn<QStringList>("boxes");

    const QString refused = QStringLiteral("Invalid command line paramater specified!");
    // Four characters are the shortest form accepted: "/I:X" sets the name to X, while "-I:" in a
    // row below has three and is refused, which leaves the default RAVLEN.INI in place.
    QTest::newRow("four-character option accepted") << QStringList{"/I:X"} << "X" << "" << "" << QStringList{};
    QTest::newRow("dash form") << QStringList{"-i:other.ini"} << "other.ini" << "" << "" << QStringList{};
    QTest::newRow("bare /I refused") << QStringList{"/I"} << "RAVLEN.INI" << "" << "" << QStringList{refused};
    QTest::newRow("three characters refused") << QStringList{"-I:"} << "RAVLEN.INI" << "" << "" << QStringList{refused};
    QTest::newRow("unknown option ignored") << QStringList{"/Q:X"} << "RAVLEN.INI" << "" << "" << QStringList{};
    // The first argument that is not an option wins, so second.qwk is passed over.
    QTest::newRow("packet after an option") << QStringList{"-Q:X", "mail.qwk", "second.qwk"} << "RAVLEN.INI"
                                            << "mail.qwk" << "" << QStringList{};
    QTest::newRow("screenshot file is not the packet")
        << QStringList{"--screenshot", "shot.png", "mail.qwk"} << "RAVLEN.INI" << "mail.qwk" << "shot.png"
        << QStringList{};
    QTest::newRow("screenshot alone") << QStringList{"--screenshot", "shot.png"} << "RAVLEN.INI" << ""
                                      << "shot.png" << QStringList{};
}

void TestCommandLine::parsesOptionsAndPacket() {
    QFETCH(QStringList, args);
    QFETCH(QString, ini);
    QFETCH(QString, packet);
    QFETCH(QString, screenshot);
    QFETCH(QStringList, boxes);
    QTemporaryDir home;
    qputenv("RAVLEN_HOME", home.path().toUtf8());
    ScriptedPrompter prompter;
    // One Ok for each expected box: one in the refused rows, none in the others.
    for (int i = 0; i < boxes.size(); ++i)
        prompter.Queue(PromptAnswer::Ok);
    RunState run;
    const CommandLine cl = ParseCommandLine(args, run, prompter);
    QCOMPARE(run.IniFile, ini);
    QCOMPARE(cl.PacketArg, packet);
    QCOMPARE(cl.ScreenshotFile, screenshot);
    QStringList seen;
    for (const auto &box : prompter.Boxes()) {
        QCOMPARE(box.caption, QStringLiteral("Ravlen"));
        QCOMPARE(box.icon, PromptIcon::Stop);
        seen << box.text;
    }
    QCOMPARE(seen, boxes);
    QCOMPARE(prompter.Unexpected(), 0);
}

void TestCommandLine::unusableSettingsFileIsReportedAndUsed() {
    QTemporaryDir home;
    qputenv("RAVLEN_HOME", home.path().toUtf8());
    // An existing path that starts with "/" is the packet, not an option.
    const QString packet = home.filePath("MAIL.QWK");
    QFile f(packet);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The folder missing/dir does not exist, so a file cannot be created at this path.
    const QString badIni = home.filePath("missing/dir/x.ini");
    const QString badCfg = home.filePath("missing/dir/x.cfg");
    ScriptedPrompter prompter;
    prompter.Queue(PromptAnswer::Ok);
    prompter.Queue(PromptAnswer::Ok);
    RunState run;
    // The INI box comes before the CFG box, and both names are kept in run although each was
    // reported.
    const CommandLine cl = ParseCommandLine({packet, "-I:" + badIni, "-C:" + badCfg}, run, prompter);
    QCOMPARE(cl.PacketArg, packet);
    QCOMPARE(run.IniFile, badIni);
    QCOMPARE(run.CfgFile, badCfg);
    QCOMPARE(int(prompter.Boxes().size()), 2);
    QCOMPARE(prompter.Boxes()[0].text, QStringLiteral("Invalid INI paramater specified!"));
    QCOMPARE(prompter.Boxes()[1].text, QStringLiteral("Invalid CFG paramater specified!"));
    // A usable name is checked by creating it, and nothing is left behind.
    const QString goodIni = home.filePath("fresh.ini");
    // No answer is queued for this call. The prompter still holds the two earlier boxes, so an
    // unchanged count means that no new one appeared.
    ParseCommandLine({"-I:" + goodIni}, run, prompter);
    QCOMPARE(int(prompter.Boxes().size()), 2);
    QVERIFY(!QFile::exists(goodIni));
}

// Needs only a core application, since nothing here creates a widget.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
