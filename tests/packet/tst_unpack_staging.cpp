// Opening a packet through the staging folder: what an unpacker writes there either reaches the
// work directory as a file the program can read, or goes, whatever its name.
#include "packet/ndx_record.h"
#include "packet/packet_session.h"
#include "packet/reply_file.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray kLatin1Name = "caf\xE9.TXT";
const QByteArray kNoCharName = "\xFF\xFE.txt";

PacketFixture Basic() {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(0, "Main Board").AddConference(7, "Seven");
    f.AddMessage({.Conference = 0, .To = "ALL", .From = "SYSOP", .Subject = "Hello", .Text = "Hi all"});
    f.AddMessage(
        {.Conference = 7, .To = "TEST USER", .From = "SYSOP", .Subject = "For you", .Text = "Yours"});
    return f;
}

QString BoxesText(const ScriptedPrompter &p) {
    QStringList lines;
    for (const ScriptedPrompter::Box &b : p.Boxes())
        lines << b.caption + QStringLiteral(": ") + b.text;
    return lines.join(QLatin1Char('\n'));
}

// An outside unpacker: unzip of the packet, then the shell lines of `extra`, run with the target
// directory as $2.
void UseOutsideUnpacker(SessionEnv &env, const QByteArray &extra) {
    const QString script = env.Temp.filePath("unpack.sh");
    QVERIFY(WriteAll(script, "unzip -qq -o \"$1\" -d \"$2\" || exit 1\ncd \"$2\" || exit 1\n" + extra));
    env.App.Data.ArchiverOption = 6;
    env.App.Data.UnpackCommand = QStringLiteral("sh %1 %2 %3").arg(script, "%1", "%2");
}

} // namespace

class TestUnpackStaging : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesOutsideTheLocaleLeaveNoTrace();
    void refusesTwoFilesNamedAlike_data();
    void refusesTwoFilesNamedAlike();
    void stripsTheProgramsOwnLists();
};

void TestUnpackStaging::namesOutsideTheLocaleLeaveNoTrace() {
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("the outside unpacker of this test, unzip, is not installed");
    SessionEnv env;
    PacketFixture f = Basic();
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK") << env.MakePacket(f, "FIXTURE.QWK");
    // The unpacker also leaves a folder behind, with such a name, shut to its owner.
    UseOutsideUnpacker(env, "printf odd > \"$(printf 'caf\\351.TXT')\"\n"
                            "printf odd > \"$(printf '\\377\\376.txt')\"\n"
                            "mkdir \"$(printf 'd\\351')\" && printf odd > \"$(printf 'd\\351/\\377')\"\n"
                            "chmod 0500 \"$(printf 'd\\351')\"\n");
    QVERIFY(!QTest::currentTestFailed());

    QVERIFY2(env.Session->OpenPacket(), qPrintable(BoxesText(env.Prompter)));
    QVERIFY2(env.Prompter.Boxes().empty(), qPrintable(BoxesText(env.Prompter)));
    const QByteArray work = QFile::encodeName(env.Work());
    QVERIFY(!QFileInfo::exists(env.WorkFile(".unpack")));
    // The odd names are not moved: the program could not open them under any name it can spell.
    QList<QByteArray> left = RawTree(work);
    QVERIFY2(!left.contains(kLatin1Name) && !left.contains(kNoCharName), left.join(' '));

    // The same names written into the work directory by hand go with the packet's close.
    for (const QByteArray &name : {kLatin1Name, kNoCharName}) {
        const int fd = ::open((work + '/' + name).constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    env.Session->ClosePacket();
    left = RawTree(work);
    QVERIFY2(!left.contains(kLatin1Name) && !left.contains(kNoCharName), left.join(' '));

    // A second open finds no staging left from the first.
    QVERIFY2(env.Session->OpenPacket(), qPrintable(BoxesText(env.Prompter)));
    QVERIFY(!QFileInfo::exists(env.WorkFile(".unpack")));
}

void TestUnpackStaging::refusesTwoFilesNamedAlike_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("replyPacket"); // the clash is in the waiting reply packet
    QTest::addColumn<QString>("names");

    QTest::newRow("control file") << QByteArray("cp CONTROL.DAT control.dat\n") << false
                                  << "CONTROL.DAT and control.dat";
    QTest::newRow("messages, mixed case")
        << QByteArray("cp MESSAGES.DAT Messages.Dat\n") << false << "MESSAGES.DAT and Messages.Dat";
    QTest::newRow("reply file in the reply packet")
        << QByteArray("case \"$1\" in *.REP) cp FIXTURE.MSG fixture.msg ;; esac\n") << true
        << "FIXTURE.MSG and fixture.msg";
}

void TestUnpackStaging::refusesTwoFilesNamedAlike() {
    QFETCH(QByteArray, extra);
    QFETCH(bool, replyPacket);
    QFETCH(QString, names);
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("the outside unpacker of this test, unzip, is not installed");
    SessionEnv env;
    PacketFixture f = Basic();
    const QString packet = env.MakePacket(f, "FIXTURE.QWK");
    env.Ui.Packets << packet;
    if (replyPacket) {
        const QString msg = env.Temp.filePath("FIXTURE.MSG");
        QVERIFY(WriteAll(msg, ReplyIdBlock("FIXTURE") + ReplyBytes(0, "waiting", 1)));
        QVERIFY(ZipFiles(env.RepDir() + "/FIXTURE.REP", {msg}));
        env.App.Cfg.ImportRep = true;
    }
    UseOutsideUnpacker(env, extra);
    QVERIFY(!QTest::currentTestFailed());

    const bool opened = env.Session->OpenPacket();
    QCOMPARE(opened, replyPacket);
    QCOMPARE(int(env.Prompter.Boxes().size()), 1);
    const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
    QCOMPARE(box.caption, QString("Error"));
    QCOMPARE(box.icon, PromptIcon::Stop);
    QVERIFY2(box.text.startsWith("The packet holds two files named " + names + ","), qPrintable(box.text));
    QVERIFY(!QFileInfo::exists(env.WorkFile(".unpack")));
    const QStringList work = env.WorkFiles();
    if (replyPacket) {
        // The packet itself opened; of the reply packet nothing was taken.
        QVERIFY(work.contains("CONTROL.DAT"));
        QVERIFY2(!work.contains("FIXTURE.MSG"), qPrintable(work.join(' ')));
        QCOMPARE(env.App.Run.ReplyCount, 0);
    } else {
        QVERIFY2(work.isEmpty(), qPrintable(work.join(' ')));
        QVERIFY(!env.Session->IsOpen());
    }
}

void TestUnpackStaging::stripsTheProgramsOwnLists() {
    SessionEnv env;
    PacketFixture f = Basic();
    const QByteArray record(NdxRecord::kSize, '\x01');
    f.AddFile("65002.NDX", record).AddFile("65003.ndx", record).AddFile("65004.NDX", record);
    env.Ui.Packets << env.MakePacket(f, "FIXTURE.QWK");

    QVERIFY2(env.Session->OpenPacket(), qPrintable(BoxesText(env.Prompter)));
    const QStringList work = env.WorkFiles();
    QVERIFY2(!work.contains("65002.NDX") && !work.contains("65003.NDX"), qPrintable(work.join(' ')));
    // Only the two lists go: an index of any other number is the packet's own.
    QVERIFY(work.contains("65004.NDX"));
    QVERIFY(work.contains("007.NDX"));
}

QTEST_GUILESS_MAIN(TestUnpackStaging)
#include "tst_unpack_staging.moc"
