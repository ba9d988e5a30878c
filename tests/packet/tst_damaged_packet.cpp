// Opening a packet whose MESSAGES.DAT is damaged: the open reads on, the conference counts show
// what was found, and the user is told once what could not be read.
#include "packet/conf_table.h"
#include "packet/index_builder.h"
#include "packet/ndx_record.h"
#include "packet/packet_session.h"
#include "packet/qwk_header.h"
#include "platform/prompt.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

constexpr int kMessages = 25;

// kMessages messages of conference 3, one text block each.
PacketFixture Conference3() {
    PacketFixture f;
    f.SetBbs("Damaged BBS", "DAMAGED").SetUser("TEST USER").AddConference(3, "Three");
    for (int i = 0; i < kMessages; ++i)
        f.AddMessage({.Conference = 3,
                      .To = "ALL",
                      .From = "SYSOP",
                      .Subject = "m" + QByteArray::number(i),
                      .Text = "text " + QByteArray::number(i)});
    return f;
}

// Lays the fixture out, keeps keepBlocks blocks of its MESSAGES.DAT (all when negative) and packs
// it into the packet directory; the packet path, or empty.
QString Pack(SessionEnv &env, PacketFixture &f, qint64 keepBlocks) {
    const QString dir = env.Temp.filePath(QStringLiteral("made"));
    QDir(dir).removeRecursively();
    if (!f.Write(dir))
        return {};
    if (keepBlocks >= 0 && !QFile::resize(dir + QStringLiteral("/MESSAGES.DAT"), keepBlocks * kBlockSize))
        return {};
    QStringList files;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        files << dir + QLatin1Char('/') + name;
    const QString packet = env.QwkDir() + QStringLiteral("/DAMAGED.QWK");
    return ZipFiles(packet, files) ? packet : QString();
}

qint32 CountOf(const PacketSession &session, quint16 number) {
    for (const ConfEntry &e : session.State().Table.All())
        if (e.Number == number)
            return e.Count;
    return -1;
}

} // namespace

class TestDamagedPacket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensAndTellsWhatWasLost_data();
    void opensAndTellsWhatWasLost();
    void noteNamesEveryKindOfDamage_data();
    void noteNamesEveryKindOfDamage();
    void countsOnlyRecordsPastTheEnd();
};

void TestDamagedPacket::opensAndTellsWhatWasLost_data() {
    QTest::addColumn<bool>("indexes");      // the packet carries its index files
    QTest::addColumn<QByteArray>("blocks"); // Blocks field of the first message; empty: as written
    QTest::addColumn<int>("keepBlocks");    // blocks of MESSAGES.DAT packed; -1: all
    QTest::addColumn<int>("extraRecords");  // records added to 003.NDX past the end of the file
    QTest::addColumn<int>("count");         // conference 3's count after the open
    QTest::addColumn<QString>("note");      // empty: no box at all

    const QString head = QStringLiteral("MESSAGES.DAT is damaged: ");
    QTest::newRow("whole packet without indexes")
        << false << QByteArray() << -1 << 0 << kMessages << QString();
    QTest::newRow("whole packet with indexes") << true << QByteArray() << -1 << 0 << kMessages << QString();
    QTest::newRow("first count 0") << false << QByteArray("0") << -1 << 0 << kMessages - 1
                                   << head + "2 blocks could not be read; 24 messages were found.";
    QTest::newRow("first count past the end") << false << QByteArray("999999") << -1 << 0 << kMessages - 1
                                              << head + "2 blocks could not be read; 24 messages were found.";
    QTest::newRow("first count 1 for two blocks")
        << false << QByteArray("1") << -1 << 0 << kMessages
        << head + "1 blocks could not be read; 25 messages were found.";
    // Counts come from the index sizes, so the records past the end still count.
    QTest::newRow("index records past the end")
        << true << QByteArray() << -1 << 2 << kMessages + 2 << head + "2 index records point past its end.";
    QTest::newRow("empty MESSAGES.DAT")
        << true << QByteArray() << 0 << 0 << kMessages << head + "25 index records point past its end.";
    // Block 1 and the first message's two blocks are kept: the other 24 records point past the end.
    QTest::newRow("MESSAGES.DAT cut short")
        << true << QByteArray() << 3 << 0 << kMessages << head + "24 index records point past its end.";
}

void TestDamagedPacket::opensAndTellsWhatWasLost() {
    QFETCH(bool, indexes);
    QFETCH(QByteArray, blocks);
    QFETCH(int, keepBlocks);
    QFETCH(int, extraRecords);
    QFETCH(int, count);
    QFETCH(QString, note);

    SessionEnv env;
    PacketFixture f = Conference3();
    if (!indexes)
        f.WithoutIndexes();
    if (!blocks.isEmpty())
        f.SetBlocksField(0, blocks);
    for (int i = 0; i < extraRecords; ++i)
        f.AddIndexRecord(3, qint32(f.BlockCount() + 1 + i));
    const QString packet = Pack(env, f, keepBlocks);
    QVERIFY(!packet.isEmpty());
    env.Ui.Packets << packet;

    QVERIFY(env.Session->OpenPacket());
    QVERIFY(env.Session->IsOpen());
    QCOMPARE(CountOf(*env.Session, 3), count);
    if (note.isEmpty()) {
        QCOMPARE(env.Prompter.Boxes().size(), size_t(0));
        return;
    }
    // Told once, after the conference list has opened.
    QCOMPARE(env.Prompter.Boxes().size(), size_t(1));
    const ScriptedPrompter::Box &box = env.Prompter.Boxes()[0];
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QCOMPARE(box.text, note);
    QCOMPARE(box.icon, PromptIcon::Exclamation);
    QVERIFY(env.Ui.Calls.contains(QStringLiteral("OpenConferenceList")));
}

void TestDamagedPacket::noteNamesEveryKindOfDamage_data() {
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("pastEnd");
    QTest::addColumn<QString>("note");

    QTest::newRow("nothing lost") << 0 << 12 << 0 << QString();
    QTest::newRow("blocks skipped")
        << 3 << 12 << 0 << "MESSAGES.DAT is damaged: 3 blocks could not be read; 12 messages were found.";
    QTest::newRow("records past the end")
        << 0 << 0 << 44 << "MESSAGES.DAT is damaged: 44 index records point past its end.";
    QTest::newRow("both")
        << 1 << 0 << 2
        << "MESSAGES.DAT is damaged: 1 blocks could not be read; 0 messages were found; 2 index "
           "records point past its end.";
}

void TestDamagedPacket::noteNamesEveryKindOfDamage() {
    QFETCH(int, skipped);
    QFETCH(int, found);
    QFETCH(int, pastEnd);
    QFETCH(QString, note);
    IndexBuildResult built;
    built.Started = true;
    built.SkippedBlocks = skipped;
    built.Messages = found;
    QCOMPARE(DamageNote(built, pastEnd), note);
}

void TestDamagedPacket::countsOnlyRecordsPastTheEnd() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 size = 10 * kBlockSize + 5; // a partial block holds no header
    // Block 10 is the last whole one; 0 and 1 are bad records of another kind, not past the end.
    QVERIFY(WriteAll(dir.filePath("001.NDX"), WriteNdx({2, 10, 11, 0, 1})));
    QVERIFY(WriteAll(dir.filePath("personal.ndx"), WriteNdx({11, 12})));
    QVERIFY(WriteAll(dir.filePath("1001.ndx"), WriteNdx({500}) + "abc")); // a torn last record
    // The reply index points into the reply file.
    QVERIFY(WriteAll(dir.filePath("65001.ndx"), WriteNdx({100, 200})));
    QVERIFY(WriteAll(dir.filePath("notes.txt"), WriteNdx({100})));
    QCOMPARE(CountRecordsPastEnd(dir.path(), size), qint64(4));
    QCOMPARE(CountRecordsPastEnd(dir.path(), 0), qint64(7));
}

QTEST_GUILESS_MAIN(TestDamagedPacket)
#include "tst_damaged_packet.moc"
