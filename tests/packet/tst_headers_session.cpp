// Opening a packet with HEADERS.DAT or TOREADER.EXT, and a reply packet that brings a HEADERS.DAT
// of its own.
#include "packet/conf_table.h"
#include "packet/headers_dat.h"
#include "packet/messages_dat.h"
#include "packet/reply_file.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Each text fits in one 128-byte block, which puts the first header at block 2, byte offset 128 or
// 0x80. That offset is the key the [80] sections in the rows use. The extra files go in after the
// messages and leave this layout alone.
PacketFixture Fixture(const QList<PacketFile> &extra) {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE");
    f.AddConference(1, "General");
    f.AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP", .Subject = "First", .Text = "One\n"});
    f.AddMessage({.Conference = 1, .To = "ALL", .From = "SYSOP", .Subject = "Second", .Text = "Two\n"});
    for (const PacketFile &file : extra)
        f.AddFile(file.Name, file.Data);
    return f;
}

// FIXTURE.REP in the reply directory with one reply, and with a HEADERS.DAT under that name when
// it is not empty.
bool MakeReplyPacket(SessionEnv &env, const QString &headersName, const QByteArray &headers) {
    const QString parts = env.Temp.filePath("rep-parts");
    QwkHeader reply = MakeReplyHeader(1, false, 1);
    reply.To = "SYSOP";
    reply.From = "USER";
    reply.Subject = "Re: First";
    reply.Date = "03-04-25";
    reply.Time = "12:34";
    // The padded id fills block 1, so the reply's header starts at offset 0x80, just like the
    // first header in the packet. Without the padding the reply would not begin on a block
    // boundary.
    QByteArray msg = QByteArray("FIXTURE").leftJustified(kBlockSize, ' ');
    msg += EncodeMessage(reply, EncodeMessageText("Reply text"));
    QStringList files{parts + "/FIXTURE.MSG"};
    if (!WriteAll(files[0], msg))
        return false;
    // The message file is files[0], so a header file appended here is files[1]. An empty name
    // leaves the archive with the message file alone.
    if (!headersName.isEmpty()) {
        files << parts + "/" + headersName;
        if (!WriteAll(files[1], headers))
            return false;
    }
    return ZipFiles(env.RepDir() + "/FIXTURE.REP", files);
}

} // namespace

class TestHeadersSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openReadsHeadersDat_data();
    void openReadsHeadersDat();
};

void TestHeadersSession::openReadsHeadersDat_data() {
    QTest::addColumn<QList<PacketFile>>("packetFiles");
    QTest::addColumn<QString>("repHeadersName"); // empty: the reply packet has none
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QByteArray>("workHeaders"); // the work directory's HEADERS.DAT, null when none
    QTest::addColumn<int>("sections");
    // Section names are hexadecimal offsets: [80] is byte 128, the start of block 2, and the test
    // looks it up as 0x80.
    const QByteArray own = "[80]\r\nSubject: First and a long, long tail\r\n[100]\r\nTo: Everyone\r\n";
    QTest::newRow("classic") << QList<PacketFile>{} << QString() << false << QByteArray() << 0;
    QTest::newRow("headers.dat, lower case")
        << QList<PacketFile>{{"headers.dat", own}} << QString() << true << own << 2;
    // TOREADER.EXT by itself makes the packet extended, but it brings no sections and no
    // HEADERS.DAT in the work directory.
    QTest::newRow("toreader.ext alone")
        << QList<PacketFile>{{"TOREADER.EXT", "AREA 1 aO\r\n"}} << QString() << true << QByteArray() << 0;
    // The reply packet's offsets are in FIXTURE.MSG: taken for the packet's they would be wrong.
    QTest::newRow("reply packet's never enters")
        << QList<PacketFile>{} << QString("HEADERS.DAT") << false << QByteArray() << 0;
    // Both files have a section [80] with different subjects, so a mix-up shows in the subject as
    // well as in the section count.
    QTest::newRow("reply packet's, any case, beside the packet's")
        << QList<PacketFile>{{"HEADERS.DAT", own}} << QString("Headers.Dat") << true << own << 2;
}

void TestHeadersSession::openReadsHeadersDat() {
    QFETCH(QList<PacketFile>, packetFiles);
    QFETCH(QString, repHeadersName);
    QFETCH(bool, extended);
    QFETCH(QByteArray, workHeaders);
    QFETCH(int, sections);
    SessionEnv env;
    // The ReplyCount check below proves that the reply packet was really imported. Without it, the
    // rows about the reply packet's HEADERS.DAT would also pass if that packet were ignored.
    env.App.Cfg.ImportRep = true;
    PacketFixture f = Fixture(packetFiles);
    const QString packet = env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(!packet.isEmpty());
    QVERIFY(MakeReplyPacket(env, repHeadersName,
                            "[80]\r\nSubject: Re: First, which the BBS keys by the reply file\r\n"));
    // Newer than the packet: no question about deleting it.
    QFile rep(env.RepDir() + "/FIXTURE.REP");
    QVERIFY(rep.open(QIODevice::ReadWrite));
    // setFileTime needs an open file, hence the open just before it.
    QVERIFY(rep.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    rep.close();
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.ReplyCount, 1);
    const PacketState &state = env.Session->State();
    QCOMPARE(state.Extended, extended);
    QCOMPARE(state.Headers->Count(), sections);
    QStringList named;
    // The compare is exact, so the lower case row is counted only if WorkFiles gives the name in
    // upper case. The file itself is opened below under the packet's own spelling.
    for (const QString &name : env.WorkFiles())
        if (name == "HEADERS.DAT")
            named << name;
    QCOMPARE(named.size(), workHeaders.isNull() ? 0 : 1);
    if (!workHeaders.isNull()) {
        // A row that expects work headers also lists a packet file, so first() has an element to
        // return.
        QFile file(QDir(env.Work()).filePath(packetFiles.first().Name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), workHeaders);
        QCOMPARE(state.Headers->Section(0x80)->Subject, QByteArray("First and a long, long tail"));
    }
    env.Session->ClosePacket();
    // Closing has to drop both the sections and the flag, or they would outlive the packet they
    // came from.
    QCOMPARE(env.Session->State().Headers->Count(), 0);
    QVERIFY(!env.Session->State().Extended);
}

QTEST_GUILESS_MAIN(TestHeadersSession)
#include "tst_headers_session.moc"
