#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "packet/reply_writer.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kId = QStringLiteral("FIXTURE");

// A disk that takes limit bytes of the store and then stops. At the stop the work directory is
// copied as it stands, which is what a crash at that moment would leave.
class StoppingLayer : public StoreFileLayer {
public:
    StoppingLayer(qint64 limit, QString work, QString crashDir)
        : Limit(limit), Work(std::move(work)), CrashDir(std::move(crashDir)) {}

    bool WriteAt(QFile &file, qint64 offset, QByteArrayView bytes) override {
        if (Stopped)
            return false;
        const qint64 room = Limit - Written;
        if (bytes.size() <= room) {
            Written += bytes.size();
            return StoreFileLayer::WriteAt(file, offset, bytes);
        }
        StoreFileLayer::WriteAt(file, offset, bytes.first(qMax<qint64>(room, 0)));
        file.flush();
        Written = Limit;
        Stopped = true;
        Snapshot();
        return false;
    }
    bool Sync(QFile &file) override { return !Stopped && StoreFileLayer::Sync(file); }

    qint64 Limit;
    qint64 Written = 0;
    bool Stopped = false;

private:
    void Snapshot() {
        QDir().mkpath(CrashDir);
        for (const QString &name : QDir(Work).entryList(QDir::Files))
            QFile::copy(Work + QLatin1Char('/') + name, CrashDir + QLatin1Char('/') + name);
    }
    QString Work;
    QString CrashDir;
};

// A work directory whose reply file already holds two replies, opened as a packet would.
struct ReplyWork {
    explicit ReplyWork(const QString &dir, bool seed = true) {
        App.Run.WorkPath = dir;
        App.ProgramDir = dir + QStringLiteral("/home");
        App.Run.BbsId = kId;
        Before =
            ReplyIdBlock("FIXTURE") + ReplyBytes(0, "first reply", 1) + ReplyBytes(12, "second\nreply", 2);
        if (!seed)
            return;
        WriteAll(dir + "/FIXTURE.MSG", Before);
        WriteAll(dir + "/65001.NDX", WriteNdx({2, 4}));
        WriteAll(dir + "/Attach.Rvl", "\r\n\r\n");
    }
    bool Open() {
        const ReplyTakeUp up = TakeUpReplies(App, Packet, false);
        App.Run.ReplyCount = up.Replies;
        Problem = up.Problem;
        return up.Open.Ok;
    }
    QString File(const QString &name) const { return App.Run.WorkPath + QLatin1Char('/') + name; }

    AppState App;
    PacketState Packet;
    QByteArray Before;
    QString Problem;
};

// A store of two parts, the second with an attachment line.
QList<StoredPart> TwoParts() {
    QList<StoredPart> parts;
    for (int i = 0; i < 2; ++i) {
        StoredPart part;
        part.Header = MakeReplyHeader(7, false, quint16(3 + i));
        part.Header.To = "ALL";
        part.Header.From = "ME";
        part.Header.Subject = "Crash";
        part.Text = QByteArray(130 + i, 'a' + char(i)) + kLineEnd;
        parts << part;
    }
    parts[1].StoredName = "17.ATT";
    parts[1].FileName = "notes.txt";
    return parts;
}

} // namespace

class TestReplyWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storesPartsWithIndexAndAttachmentRecords();
    void stopAfterEveryByte();
    void cutsTornTailWhenOpened_data();
    void cutsTornTailWhenOpened();
    void keepsCopyOfWhatIsCut_data();
    void keepsCopyOfWhatIsCut();
    void unreadableFileStopsStoreAndStays_data();
    void unreadableFileStopsStoreAndStays();
    void replyNamesKeepTheIdsCase();
};

void TestReplyWriter::storesPartsWithIndexAndAttachmentRecords() {
    QTemporaryDir dir;
    ReplyWork w(dir.path());
    QVERIFY(w.Open());
    QCOMPARE(w.App.Run.ReplyCount, 2);
    const StoreResult stored = WriteStoredMessage(w.App, w.Packet, TwoParts());
    QVERIFY2(stored.Ok, qPrintable(stored.Error));
    QCOMPARE(stored.HeaderBlocks, (QList<qint32>{6, 9}));
    QCOMPARE(w.App.Run.ReplyCount, 4);

    const QByteArray file = ReadAll(w.File("FIXTURE.TMP"));
    QCOMPARE(file.size(), 128 * 11);
    QCOMPARE(file.left(w.Before.size()), w.Before);
    QCOMPARE(file.mid(5 * 128 + QwkHeader::kBlocksOffset, 6), QByteArray("3     "));
    QCOMPARE(file.mid(6 * 128, 130), QByteArray(130, 'a'));
    QCOMPARE(file.mid(6 * 128 + 130, 126), QByteArray("\xE3") + QByteArray(125, ' '));
    QCOMPARE(file.mid(8 * 128 + 127, 1), QByteArray(" "));
    QCOMPARE(ReadAll(w.File("65001.NDX")), WriteNdx({2, 4, 6, 9}));
    QCOMPARE(ReadAll(w.File("Attach.Rvl")), QByteArray("\r\n\r\n\r\n17.ATT,notes.txt\r\n"));
}

// For every byte at which the disk can stop: left as the crash left it, reopening finds every
// earlier reply byte for byte and no half message; and the store that saw the failure put every
// file back as it was.
void TestReplyWriter::stopAfterEveryByte() {
    qint64 total = 0;
    {
        QTemporaryDir dir;
        ReplyWork w(dir.path());
        QVERIFY(w.Open());
        StoppingLayer counting(std::numeric_limits<qint64>::max(), w.App.Run.WorkPath, QString());
        QVERIFY(WriteStoredMessage(w.App, w.Packet, TwoParts(), &counting).Ok);
        total = counting.Written;
    }
    // Each part: placeholder, two text blocks, the header over the placeholder, its Active byte,
    // its index record.
    QCOMPARE(total, 2 * (128 + 256 + 128 + 1 + 5));
    for (qint64 n = 0; n < total; ++n) {
        QTemporaryDir dir;
        ReplyWork w(dir.path() + "/work");
        QVERIFY(w.Open());
        const QByteArray openFile = ReadAll(w.File("FIXTURE.TMP"));
        const QByteArray openIndex = ReadAll(w.File("65001.NDX"));
        const QByteArray openList = ReadAll(w.File("Attach.Rvl"));
        StoppingLayer layer(n, w.App.Run.WorkPath, dir.path() + "/crash");
        const StoreResult stored = WriteStoredMessage(w.App, w.Packet, TwoParts(), &layer);
        QVERIFY2(!stored.Ok, qPrintable(QString::number(n)));
        QVERIFY(!stored.Error.isEmpty());
        QCOMPARE(w.App.Run.ReplyCount, 2);
        QCOMPARE(ReadAll(w.File("FIXTURE.TMP")), openFile);
        QCOMPARE(ReadAll(w.File("65001.NDX")), openIndex);
        QCOMPARE(ReadAll(w.File("Attach.Rvl")), openList);

        ReplyWork after(dir.path() + "/crash", false);
        QVERIFY(after.Open());
        const QByteArray file = ReadAll(after.File("FIXTURE.TMP"));
        QCOMPARE(file.left(w.Before.size()), w.Before);
        // A part counts once its Active byte is in; nothing of a part before that is left.
        constexpr qint64 kPart = 128 + 256 + 128 + 1;
        const int whole = (n >= kPart ? 1 : 0) + (n >= 2 * kPart + 5 ? 1 : 0);
        QCOMPARE(file.size(), w.Before.size() + whole * 3 * 128);
        QCOMPARE(after.App.Run.ReplyCount, 2 + whole);
        const QList<qint32> blocks = QList<qint32>{2, 4, 6, 9}.first(2 + whole);
        QCOMPARE(ReadAll(after.File("65001.NDX")), WriteNdx(blocks));
        QCOMPARE(ScanReplyFile(file).Problem, QString());
        // Only a stop between the stores' bytes in the reply file leaves nothing to cut.
        QCOMPARE(after.Problem.isEmpty(), n == 0 || (n >= kPart && n <= kPart + 5) || n >= 2 * kPart + 5);
    }
}

void TestReplyWriter::cutsTornTailWhenOpened_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<bool>("reported");
    const QByteArray whole = ReplyBytes(3, "last whole reply", 3);
    QTest::newRow("clean") << whole << whole << false;
    QTest::newRow("blank placeholder") << whole + QByteArray(128, ' ') << whole << true;
    QTest::newRow("placeholder and text")
        << whole + QByteArray(128, ' ') + QByteArray(128, 'x') << whole << true;
    QTest::newRow("partial block after it") << whole + QByteArray(50, 'y') << whole << true;
    QByteArray pastEnd = ReplyBytes(3, "too long", 4);
    pastEnd.replace(QwkHeader::kBlocksOffset, 6, "9     ");
    QTest::newRow("header runs past the end") << whole + pastEnd << whole << true;
    QTest::newRow("short last block") << whole.left(whole.size() - 40) << whole << true;
}

void TestReplyWriter::cutsTornTailWhenOpened() {
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, kept);
    QFETCH(bool, reported);
    QTemporaryDir dir;
    ReplyWork w(dir.path());
    WriteAll(w.File("FIXTURE.MSG"), w.Before + tail);
    QVERIFY(w.Open());
    QCOMPARE(ReadAll(w.File("FIXTURE.TMP")), w.Before + kept);
    QCOMPARE(w.App.Run.ReplyCount, 3);
    QCOMPARE(ReadAll(w.File("65001.NDX")), WriteNdx({2, 4, 6}));
    QCOMPARE(!w.Problem.isEmpty(), reported);

    // A store after the repair lands right after the last whole reply.
    const StoreResult stored = WriteStoredMessage(w.App, w.Packet, TwoParts().first(1));
    QVERIFY(stored.Ok);
    QCOMPARE(stored.HeaderBlocks.value(0), qint32((w.Before.size() + kept.size()) / 128 + 1));
}

// Whatever an open cuts from the reply file is first kept whole in a copy beside it; a damaged header
// may stand before whole replies.
void TestReplyWriter::keepsCopyOfWhatIsCut_data() {
    QTest::addColumn<QByteArray>("replies"); // after the id block
    QTest::addColumn<QByteArray>("kept");    // after the id block
    QTest::addColumn<QString>("copy");       // empty: no copy is made
    QTest::addColumn<bool>("nameTaken");     // "FIXTURE.BAD" is there already

    const QByteArray first = ReplyBytes(0, "first reply", 1);
    QByteArray second = ReplyBytes(7, "second reply", 2);
    second.replace(QwkHeader::kBlocksOffset, QwkHeader::kBlocksSize, "xx    ");
    const QByteArray third = ReplyBytes(0, "third reply", 3);
    QTest::newRow("bad header before a whole reply")
        << first + second + third << first << "FIXTURE.BAD" << false;
    QTest::newRow("copy name taken") << first + second + third << first << "FIXTURE.B01" << true;
    QTest::newRow("torn tail") << first + QByteArray(50, 'y') << first << "FIXTURE.BAD" << false;
    QTest::newRow("short last block padded") << first.left(first.size() - 40) << first << QString() << false;
}

void TestReplyWriter::keepsCopyOfWhatIsCut() {
    QFETCH(QByteArray, replies);
    QFETCH(QByteArray, kept);
    QFETCH(QString, copy);
    QFETCH(bool, nameTaken);
    QTemporaryDir dir;
    ReplyWork w(dir.path(), false);
    const QByteArray original = ReplyIdBlock("FIXTURE") + replies;
    QVERIFY(WriteAll(w.File("FIXTURE.MSG"), original));
    // The copy goes to the program directory, which a packet's close does not empty.
    const QString home = w.App.ProgramDir;
    if (nameTaken)
        QVERIFY(WriteAll(home + "/FIXTURE.BAD", "older copy"));
    QVERIFY(w.Open());

    QCOMPARE(ReadAll(w.File("FIXTURE.TMP")), ReplyIdBlock("FIXTURE") + kept);
    QCOMPARE(w.App.Run.ReplyCount, 1);
    if (copy.isEmpty()) {
        QCOMPARE(QDir(home).entryList({"FIXTURE.B*"}, QDir::Files), QStringList());
        return;
    }
    QCOMPARE(ReadExisting(home + "/" + copy), original);
    QCOMPARE(QDir(dir.path()).entryList({"FIXTURE.B*"}, QDir::Files), QStringList());
    QVERIFY2(w.Problem.contains(copy), qPrintable(w.Problem));
    if (nameTaken)
        QCOMPARE(ReadAll(home + "/FIXTURE.BAD"), QByteArray("older copy"));
}

// An index or attachment list that is there but cannot be read could not be put back after a
// failure: the store does not begin, and the file stays.
void TestReplyWriter::unreadableFileStopsStoreAndStays_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("reply index") << "65001.NDX";
    QTest::newRow("attachment list") << "Attach.Rvl";
}

void TestReplyWriter::unreadableFileStopsStoreAndStays() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    ReplyWork w(dir.path());
    QVERIFY(w.Open());
    const QByteArray open = ReadAll(w.File("FIXTURE.TMP"));
    QVERIFY(QFile::remove(w.File(name)));
    QVERIFY(MakeSocketFile(w.File(name)));

    const StoreResult stored = WriteStoredMessage(w.App, w.Packet, TwoParts());
    QVERIFY(!stored.Ok);
    QVERIFY2(stored.Error.contains(name), qPrintable(stored.Error));
    QCOMPARE(stored.File, w.File(name));
    QCOMPARE(w.App.Run.ReplyCount, 2);
    QCOMPARE(ReadAll(w.File("FIXTURE.TMP")), open);
    const QFileInfo after(w.File(name));
    QVERIFY(after.exists() && !after.isFile());
}

// The reply file and the reply packet are named exactly as the id is written, replacing a file of
// the same name in another case.
void TestReplyWriter::replyNamesKeepTheIdsCase() {
    SessionEnv env;
    PacketFixture f;
    f.SetBbs("Mixed BBS", "MixedId").SetUser("TEST USER");
    f.AddConference(0, "Main Board");
    f.AddMessage({.Conference = 0, .To = "ALL", .From = "SYSOP", .Subject = "Hello", .Text = "Hi"});
    env.KeepInWork(f, env.QwkDir() + "/MIXEDID.QWK");
    // A reply packet of an earlier run, under the id in upper case.
    const QString oldMsg = env.Temp.filePath("old/MIXEDID.MSG");
    QVERIFY(WriteAll(oldMsg, ReplyIdBlock("MixedId") + ReplyBytes(0, "Earlier reply", 1)));
    QVERIFY(ZipFiles(env.RepDir() + "/MIXEDID.REP", {oldMsg}));
    QVERIFY(env.Session->OpenPacket());
    env.StoreReply(0, "A reply");
    env.Session->ClosePacket();
    QCOMPARE(QDir(env.RepDir()).entryList(QDir::Files), QStringList{"MixedId.REP"});
    QVERIFY(UnzipTo(env.RepDir() + "/MixedId.REP", env.Temp.filePath("out")));
    QCOMPARE(QDir(env.Temp.filePath("out")).entryList(QDir::Files), QStringList{"MixedId.MSG"});
    const QByteArray msg = ReadAll(env.Temp.filePath("out/MixedId.MSG"));
    QCOMPARE(ScanReplyFile(msg).HeaderBlocks, (QList<qint32>{2, 4}));
    QVERIFY(msg.contains("Earlier reply"));
    QVERIFY(msg.contains("A reply"));
}

QTEST_GUILESS_MAIN(TestReplyWriter)
#include "tst_reply_writer.moc"
