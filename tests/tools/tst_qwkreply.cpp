// qwkreply and qwkdump --rep as a user runs them: the real programs, in processes of their own.
#include "packet/conf_table.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"
#include "write/store_message.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An exitCode of -1 means the program did not start or did not end normally, which keeps those
// cases apart from the codes 0, 1 and 2 the tests expect.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks until the program ends, with no time limit of its own. The five variables all point at
// home, so a lookup through any of them lands in the test's directory and not in the real user's
// settings.
ToolRun Run(const QString &tool, const QStringList &args, const QString &home, const QByteArray &input = {},
            const QString &cwd = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"RAVLEN_HOME", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home);
    process.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        process.setWorkingDirectory(cwd);
    process.start(QStringLiteral(RAVLEN_BIN_DIR "/") + tool, args);
    ToolRun run;
    if (!process.waitForStarted(-1))
        return run;
    process.write(input);
    // Closing the channel gives the program end of file on its standard input. A program that
    // reads to the end would otherwise wait for more, and the wait below would not return.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    // After a crash QProcess has no meaningful exit code, so a crash is reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Conference 12 is added second, so its place in the table (1) differs from its number (12). A
// mix-up of the two would show in the tests.
PacketFixture Fixture() {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(0, "Main Board").AddConference(12, "Swap Shop");
    f.AddMessage({.Conference = 12, .To = "TEST USER", .From = "SYSOP", .Subject = "Hello", .Text = "Hi"});
    return f;
}

// Masks the 13 date and time bytes in the headers, so that messages stored at different moments
// compare equal. The first 128 bytes hold no header and are skipped.
QByteArray WithoutDateAndTime(QByteArray msg) {
    for (qsizetype at = 128; at + 128 <= msg.size(); at += 128) {
        const int blocks = msg.mid(at + QwkHeader::kBlocksOffset, 6).trimmed().toInt();
        msg.replace(at + QwkHeader::kDateOffset, 13, QByteArray(13, '#'));
        // The block count includes the header's own block. A count of 2 at offset 128 adds 128
        // here and the loop adds another 128, giving 384. A count that is zero or unreadable is
        // taken as 1, so the walk still moves on.
        at += qint64(qMax(blocks, 1) - 1) * 128;
    }
    return msg;
}

// Keeps the order of the output. A line that is not a JSON object, such as the empty piece after
// the last newline, parses to an empty object and is dropped.
QList<QJsonObject> Replies(const QByteArray &out) {
    QList<QJsonObject> replies;
    for (const QByteArray &line : out.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("type").toString() == "reply")
            replies << object;
    }
    return replies;
}

} // namespace

// The test functions share one packet and one home directory under Temp, both set up by
// initTestCase. Replies go to a fresh directory in each run of a test, so one case does not see
// the archive of another.
class TestQwkReply : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void storesWhatStoreMessageStores();
    void runsAccumulateAndAreListed();
    void failures_data();
    void failures();
    void listsRepliesOfOtherReaders_data();
    void listsRepliesOfOtherReaders();

private:
    QTemporaryDir Temp;
    QString Packet;
    QString Home;
};

void TestQwkReply::initTestCase() {
    SessionEnv env;
    PacketFixture f = Fixture();
    const QString made = env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(!made.isEmpty());
    Packet = Temp.filePath("FIXTURE.QWK");
    // The copy in Temp does not depend on env, which is destroyed when this function returns.
    QVERIFY(QFile::copy(made, Packet));
    Home = Temp.filePath("home");
    QDir().mkpath(Home);
}

// Sends one message through the program and the same one through StoreMessage, then compares the
// resulting files byte for byte apart from the date and time.
void TestQwkReply::storesWhatStoreMessageStores() {
    const QString text = QStringLiteral("Caf\u00e9 talk\n\nsecond line \u20ac\n");
    QTemporaryDir repDir;
    const ToolRun run = Run("qwkreply",
                            {"--to", "SYSOP", "--subject", "Re: Hello", "--conference", "12", "--reply-to",
                             "1", "--private", "--rep-dir", repDir.path(), Packet},
                            Home, text.toUtf8());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QFile::encodeName(repDir.path() + "/FIXTURE.REP") + "\n");
    // The euro sign has no place in the DOS character set, while the accented letter has one. That
    // makes one character to report, and the notice must stay off standard output, which was just
    // compared whole.
    QVERIFY(run.err.contains("1 characters"));
    QVERIFY(UnzipTo(repDir.path() + "/FIXTURE.REP", repDir.filePath("out")));
    QCOMPARE(QDir(repDir.filePath("out")).entryList(QDir::Files), QStringList{"FIXTURE.MSG"});
    const QByteArray sent = ReadAll(repDir.filePath("out/FIXTURE.MSG"));

    // The same message stored in the reader.
    SessionEnv env;
    PacketFixture f = Fixture();
    env.KeepInWork(f, env.QwkDir() + "/FIXTURE.QWK");
    QVERIFY(env.Session->OpenPacket());
    StoreRequest request;
    request.Now = QDateTime::currentDateTime();
    // The signature and tagline stay off because the program was asked for neither, and extra
    // lines would break the byte comparison.
    request.WithSignature = false;
    request.Draft.To = "SYSOP";
    request.Draft.From = "TEST USER";
    request.Draft.Subject = "Re: Hello";
    request.Draft.RefNumber = "1";
    request.Draft.Private = 1;
    request.Draft.NoTagline = 1;
    // This is a place in the conference table and not a conference number. The check below
    // confirms that place 1 holds conference 12.
    request.Draft.ConfIndex = 1;
    QCOMPARE(env.Session->State().Table.Find(1)->Number, quint16(12));
    // The final newline is cut before splitting, since it would otherwise yield an extra empty
    // line at the end.
    const StoreMessageResult stored =
        StoreMessage(env.App, env.Session->State(), request, StoreLineList(text.chopped(1).split('\n')));
    QVERIFY2(stored.Ok, qPrintable(stored.Error));
    // The file is read back through a separate handle, so buffered writes have to reach it first.
    env.Session->State().Replies->flush();
    const QByteArray local = ReadAll(env.WorkFile("FIXTURE.TMP"));
    // One block for the packet id, one for the header and one for the text, which is far shorter
    // than 128 bytes.
    QCOMPARE(sent.size(), 3 * 128);
    QCOMPARE(WithoutDateAndTime(sent), WithoutDateAndTime(local));
    QCOMPARE(sent.mid(128 + QwkHeader::kNumberOffset, 7), QByteArray("12     "));
    // The text starts at 2 * 128 = 256. Line ends are stored as \xE3, so the blank line shows as
    // two in a row, and the accented letter becomes the single byte \x82.
    QCOMPARE(sent.mid(256, 17), QByteArray("Caf\x82 talk\xE3\xE3second"));
}

// No --rep-dir is given, so the archive is expected in the working directory. The second run must
// add to it and keep the first reply.
void TestQwkReply::runsAccumulateAndAreListed() {
    QTemporaryDir repDir;
    const QStringList common = {"--conference", "12", Packet};
    QCOMPARE(Run("qwkreply", QStringList{"--to", "ALL", "--subject", "First"} + common, Home, "one\n",
                 repDir.path())
                 .exitCode,
             0);
    QCOMPARE(Run("qwkreply",
                 QStringList{"--to", "BOB", "--from", "ME", "--subject", "Second", "--private"} + common,
                 Home, "two\nlines\n", repDir.path())
                 .exitCode,
             0);
    const QString rep = repDir.filePath("FIXTURE.REP");
    const QByteArray before = ReadAll(rep);
    const ToolRun dump = Run("qwkdump", {"--json", "--rep", rep, Packet}, Home);
    QCOMPARE(dump.exitCode, 0);
    const QList<QJsonObject> replies = Replies(dump.out);
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies[0].value("subject").toString(), QString("First"));
    // The first run had no --from, so the sender comes from the packet's user name.
    QCOMPARE(replies[0].value("from").toString(), QString("TEST USER"));
    QCOMPARE(replies[0].value("private").toBool(), false);
    QCOMPARE(replies[0].value("lines").toInt(), 1);
    QCOMPARE(replies[1].value("to").toString(), QString("BOB"));
    QCOMPARE(replies[1].value("from").toString(), QString("ME"));
    QCOMPARE(replies[1].value("private").toBool(), true);
    QCOMPARE(replies[1].value("number").toInt(), 2);
    QCOMPARE(replies[1].value("conference").toInt(), 12);
    QCOMPARE(replies[1].value("lines").toInt(), 2);
    // Reply lines come after the packet's own.
    QVERIFY(dump.out.lastIndexOf("\"message\"") < dump.out.indexOf("\"reply\""));
    // Listing must leave the archive as it was, down to the last byte.
    QCOMPARE(ReadAll(rep), before);

    const ToolRun text = Run("qwkdump", {"--rep", rep, Packet}, Home);
    // Two tabs in a row mark an empty field, which still counts when the line is split into
    // columns.
    QVERIFY(text.out.contains("reply\t12\t1\t\tALL\tTEST USER\tFirst\tfalse\ttrue\t1\n"));
}

// Exit code 1 stands for input or a conference that is turned down, and 2 for a wrong command
// line.
void TestQwkReply::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("reason");
    const QStringList ok = {"--to", "ALL", "--subject", "S"};
    // The byte \xFF cannot occur anywhere in valid UTF-8.
    QTest::newRow("invalid UTF-8") << ok + QStringList{"--conference", "12"} << QByteArray("bad \xFF\n") << 1
                                   << QByteArray("not valid UTF-8");
    QTest::newRow("unknown conference")
        << ok + QStringList{"--conference", "13"} << QByteArray("x\n") << 1 << QByteArray("no conference 13");
    // 65001 fits in a 16-bit conference number, so a range check alone would not turn it down.
    QTest::newRow("pseudo-conference") << ok + QStringList{"--conference", "65001"} << QByteArray("x\n") << 1
                                       << QByteArray("no conference 65001");
    QTest::newRow("no subject") << QStringList{"--to", "ALL", "--conference", "12"} << QByteArray("x\n") << 2
                                << QByteArray("usage:");
    QTest::newRow("unknown option") << ok + QStringList{"--conference", "12", "--colour"} << QByteArray("x\n")
                                    << 2 << QByteArray("unknown option --colour");
    QTest::newRow("conference not a number") << ok + QStringList{"--conference", "twelve"} << QByteArray()
                                             << 2 << QByteArray("--conference needs a number");
}

void TestQwkReply::failures() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, reason);
    QTemporaryDir repDir;
    // A good reply is stored first, so that the failing run has an archive it could damage.
    QVERIFY(Run("qwkreply", {"--to", "ALL", "--subject", "Kept", "--conference", "0", Packet}, Home, "kept\n",
                repDir.path())
                .exitCode == 0);
    const QByteArray before = ReadAll(repDir.filePath("FIXTURE.REP"));
    // An old time shows a rewrite even when the archive's bytes come out the same.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    QVERIFY(SetTime(repDir.filePath("FIXTURE.REP"), old));
    // Rows that expect 2 get no packet path. The reason looked for on standard error tells which
    // complaint was made.
    const bool usage = exitCode == 2;
    const ToolRun run =
        Run("qwkreply", usage ? args : args + QStringList{Packet}, Home, input, repDir.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(reason), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(ReadAll(repDir.filePath("FIXTURE.REP")), before);
    QCOMPARE(QFileInfo(repDir.filePath("FIXTURE.REP")).lastModified(), old);
}

// Both values fill the seven bytes of the number field and differ only in where the digits start.
void TestQwkReply::listsRepliesOfOtherReaders_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("left-justified after a blank") << QByteArray(" 12    ");
    QTest::newRow("left-justified") << QByteArray("12     ");
}

void TestQwkReply::listsRepliesOfOtherReaders() {
    QFETCH(QByteArray, number);
    QTemporaryDir dir;
    // Another reader's reply: no logical number, the conference only in the number field.
    QByteArray header = " " + number +
                        "01-02-25"
                        "10:20" +
                        QByteArray("SYSOP").leftJustified(25) + QByteArray("OTHER USER").leftJustified(25) +
                        QByteArray("Elsewhere").leftJustified(25) + QByteArray(12, ' ') +
                        QByteArray("7").leftJustified(8) + QByteArray("2").leftJustified(6) + "\xE1" +
                        QByteArray(4, '\0') + " ";
    // The fields add up to 1 + 7 + 8 + 5 + 3 * 25 + 12 + 8 + 6 + 1 + 4 + 1 = 128. A field of the
    // wrong width would shift all that follow it.
    QCOMPARE(header.size(), 128);
    // The header's block count of 2 covers itself and the one text block. The blanks that pad the
    // text after the second \xE3 must not count as a third line.
    const QByteArray msg = ReplyIdBlock("FIXTURE") + header +
                           QByteArray("a\xE3"
                                      "b\xE3")
                               .leftJustified(128);
    QVERIFY(WriteAll(dir.filePath("FIXTURE.MSG"), msg));
    const QString rep = dir.filePath("FIXTURE.REP");
    QVERIFY(ZipFiles(rep, {dir.filePath("FIXTURE.MSG")}));
    const QByteArray before = ReadAll(rep);
    const ToolRun dump = Run("qwkdump", {"--json", "--rep", rep, Packet}, Home);
    QCOMPARE(dump.exitCode, 0);
    const QList<QJsonObject> replies = Replies(dump.out);
    QCOMPARE(replies.size(), 1);
    // The four bytes near the header's end are zero, so 12 can come only from the text of the
    // number field.
    QCOMPARE(replies[0].value("conference").toInt(), 12);
    QCOMPARE(replies[0].value("reference").toInt(), 7);
    QCOMPARE(replies[0].value("from").toString(), QString("OTHER USER"));
    QCOMPARE(replies[0].value("active").toBool(), true);
    QCOMPARE(replies[0].value("lines").toInt(), 2);
    QCOMPARE(ReadAll(rep), before);
}

QTEST_GUILESS_MAIN(TestQwkReply)
#include "tst_qwkreply.moc"
