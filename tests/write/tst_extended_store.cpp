// Storing a reply in a packet whose door reads full fields from the top of the text, and in a
// classic packet, which stores as it always has.
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "support/test_files.h"
#include "write/header_rules.h"
#include "write/store_message.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray E = "\xE3";
// The cut after 25 bytes falls on a space, so the To read from a header is compared with the
// trimmed 24 characters.
const QByteArray kLongTo = "Someone With A Very Long Name Indeed";           // 36
const QByteArray kLongSubject = "Re: A subject that the header cannot hold"; // 41
// Fills the header field to the last byte, to show that the limit is more than 25 and not 25 or
// more.
const QByteArray kExactly25 = "Twenty-five characters ok";

// A work directory and a packet state built by hand, with no packet file or window. A test sets
// Packet.Extended, the options and the draft's To and Subject, then calls Store and reads the
// bytes of the reply file.
struct StoreWork {
    StoreWork() {
        App.ProgramDir = Dir.filePath("prog");
        App.Cfg = Config::Defaults(App.ProgramDir);
        // These options would split the text or change its lines. Tests that need splitting or the
        // addressee line turn them on again after construction.
        App.Cfg.SplitLongMessages = false;
        App.Cfg.AutoSignature = false;
        App.Cfg.AutoInternet = false;
        App.Cfg.IncludeCCList = false;
        App.Cfg.DoTextConversions = false;
        // The addressee line then looks just like the block's To line, so in storedBytes the
        // classic long To and the extended one give the same text.
        App.Cfg.InternetStyle = "To:";
        App.Run.WorkPath = Dir.filePath("work");
        QDir().mkpath(App.Run.WorkPath);
        App.Run.BbsId = "FIXTURE";
        Packet.Table.Create(2);
        const QList<ConfEntry> entries = {{"Swap Shop", 0, 12, 0}, {"REPLIES", 1, 65001, 0}};
        for (const ConfEntry &e : entries) {
            // Store writes whatever CurEntry holds into the given slot, so CurEntry has to be
            // filled first each time.
            Packet.Table.CurEntry = e;
            Packet.Table.Store(e.Index);
        }
        // Must match the index of the REPLIES entry above.
        Packet.RepliesIndex = 1;
        // A fixed time keeps the stored header from depending on the clock.
        Request.Now = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
        Request.Draft.From = "TEST USER";
        Request.Draft.RefNumber = "42";
        Request.Draft.ConfIndex = 0;
        Request.Draft.NoTagline = 1;
    }
    StoreMessageResult Store(const QStringList &lines) {
        return StoreMessage(App, Packet, Request, StoreLineList(lines));
    }
    QByteArray Replies() const { return ReadAll(App.Run.WorkPath + "/FIXTURE.TMP"); }
    // Blocks count from 1 here, as in HeaderBlocks. Block 1 is the file's leading block, so the
    // first reply's header is block 2, bytes 128 to 255.
    QwkHeader HeaderAt(qint32 block) const {
        return QwkHeader::FromBytes(Replies().mid((block - 1) * 128, 128));
    }
    // The text of the part whose header is at block (from 1), its padding gone.
    QByteArray Text(qint32 block) const {
        const QwkHeader h = HeaderAt(block);
        // As block counts from 1, block * 128 is already the first byte after the header. For
        // block 2 with Blocks 2 this takes 128 bytes from offset 256.
        QByteArray text = Replies().mid(block * 128, (h.Blocks.trimmed().toInt() - 1) * 128);
        while (text.endsWith(' '))
            text.chop(1);
        return text;
    }

    // Declared first and so destroyed last: the directory and its files outlive the other members.
    QTemporaryDir Dir;
    AppState App;
    PacketState Packet;
    StoreRequest Request;
};

} // namespace

class TestExtendedStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedBytes_data();
    void storedBytes();
    void everyPartBeginsWithTheFields();
    void readBackGivesTheFullFields();
    void longToQuestion_data();
    void longToQuestion();
};

void TestExtendedStore::storedBytes_data() {
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("autoInternet");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("text");
    const QByteArray body = "Hello" + E;
    // AutoInternet is on, yet the To line appears once, because the block already carries the
    // addressee.
    QTest::newRow("extended, both long") << true << true << kLongTo << kLongSubject
                                         << "To: " + kLongTo + E + "Subject: " + kLongSubject + E + E + body;
    // SYSOP fits the header, so the block has a Subject line alone.
    QTest::newRow("extended, long subject only")
        << true << false << QByteArray("SYSOP") << kLongSubject << "Subject: " + kLongSubject + E + E + body;
    // The addressee line stays when the block does not carry the To.
    QTest::newRow("extended, long To, the addressee line left out")
        << true << true << kLongTo << QByteArray("Hi") << "To: " + kLongTo + E + E + body;
    // The address has 15 characters, so the block carries only the Subject. The addressee line
    // follows as ordinary text, with an empty line of its own.
    QTest::newRow("extended, short address keeps the addressee line")
        << true << true << QByteArray("joe@example.com") << kLongSubject
        << "Subject: " + kLongSubject + E + E + "To: joe@example.com" + E + E + body;
    QTest::newRow("extended, 25 characters need no line") << true << true << kExactly25 << kExactly25 << body;
    // Without a block the long Subject survives only as its first 25 bytes in the header, while
    // the addressee line still gives the full To.
    QTest::newRow("classic, long fields cut, addressee line")
        << false << true << kLongTo << kLongSubject << "To: " + kLongTo + E + E + body;
    QTest::newRow("classic, no internet") << false << false << kLongTo << kLongSubject << body;
}

void TestExtendedStore::storedBytes() {
    QFETCH(bool, extended);
    QFETCH(bool, autoInternet);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, text);
    StoreWork w;
    w.Packet.Extended = extended;
    w.App.Cfg.AutoInternet = autoInternet;
    w.Request.Draft.To = to;
    w.Request.Draft.Subject = subject;
    const StoreMessageResult r = w.Store({"Hello"});
    QVERIFY2(r.Ok, qPrintable(r.Error));
    // One part, whose header comes right after the leading block.
    QCOMPARE(r.HeaderBlocks, QList<qint32>{2});
    QCOMPARE(w.Text(2), text);
    const QByteArray header = w.Replies().mid(128, 128);
    // The header keeps the first 25 bytes whatever the text carries.
    QCOMPARE(header.mid(QwkHeader::kToOffset, 25), to.left(25).leftJustified(25, ' '));
    QCOMPARE(header.mid(QwkHeader::kSubjectOffset, 25), subject.left(25).leftJustified(25, ' '));
}

void TestExtendedStore::everyPartBeginsWithTheFields() {
    StoreWork w;
    w.Packet.Extended = true;
    w.App.Cfg.SplitLongMessages = true;
    // Five lines at four to a part give two parts, four lines and then one.
    w.App.Cfg.SplitMsgPos = 4;
    w.Request.Draft.To = kLongTo;
    w.Request.Draft.Subject = kLongSubject;
    const StoreMessageResult r = w.Store({"one", "two", "three", "four", "five"});
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QCOMPARE(r.Parts(), 2);
    const QByteArray block = "To: " + kLongTo + E + "Subject: " + kLongSubject + E + E;
    // The block is no text line: each part still holds SplitMsgPos lines of the message.
    QCOMPARE(w.Text(r.HeaderBlocks[0]), block + "one" + E + "two" + E + "three" + E + "four" + E + E +
                                            "(Continued next message...)" + E);
    // The block comes before the continuation note, so that the fields stand at the very top of
    // this part too.
    QCOMPARE(w.Text(r.HeaderBlocks[1]), block + "(Continued from previous message...)" + E + E + "five" + E);
    for (const qint32 b : r.HeaderBlocks)
        QCOMPARE(TrimField(w.HeaderAt(b).To), kLongTo.left(25).trimmed());
}

void TestExtendedStore::readBackGivesTheFullFields() {
    StoreWork w;
    w.Packet.Extended = true;
    w.Request.Draft.To = kLongTo;
    w.Request.Draft.Subject = kLongSubject;
    // The first line looks like a field on purpose. It follows the block's closing empty line, and
    // the reader must not take it for the To.
    QVERIFY(w.Store({"To: not a field, the first line of the text", "Body"}).Ok);
    QFile replies(w.App.Run.WorkPath + "/FIXTURE.TMP");
    QVERIFY(replies.open(QIODevice::ReadOnly));
    MessageSource source;
    source.WorkDir = w.App.Run.WorkPath;
    // The source keeps a plain pointer, so the file must stay open and alive through both reads
    // below.
    source.Replies = &replies;
    const QwkHeader header = w.HeaderAt(2);
    const MessageFields fields = ReadMessageFields(source, 1, true, header);
    QCOMPARE(fields.To, kLongTo);
    QCOMPARE(fields.Subject, kLongSubject);
    // The block goes, the user's own "To:" line stays text.
    QCOMPARE(ReadMessageLines(source, 1, true, false),
             (QList<QByteArray>{"To: not a field, the first line of the text", "Body"}));
}

void TestExtendedStore::longToQuestion_data() {
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("autoInternet");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("asks");
    // The one row that asks. Each of the others changes a single condition: an extended packet,
    // AutoInternet on, or a To that fits.
    QTest::newRow("classic, long") << kLongTo << false << false << true;
    QTest::newRow("extended, long") << kLongTo << false << true << false;
    // With AutoInternet the addressee line in the text carries the whole name, as the classic row
    // of storedBytes shows.
    QTest::newRow("classic, auto internet") << kLongTo << true << false << false;
    QTest::newRow("classic, 25") << kExactly25 << false << false << false;
}

void TestExtendedStore::longToQuestion() {
    QFETCH(QByteArray, to);
    QFETCH(bool, autoInternet);
    QFETCH(bool, extended);
    QFETCH(bool, asks);
    QCOMPARE(NeedsLongToQuestion(to, autoInternet, extended), asks);
}

QTEST_GUILESS_MAIN(TestExtendedStore)
#include "tst_extended_store.moc"
