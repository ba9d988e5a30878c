/*
 * Checks the steps of forwarding a message: turning a typed addressee into a To and a routing
 * line, centring the note that goes above the text, and storing the result as a reply. The
 * addressee and note tests call their functions directly. The storing tests build a ForwardWork,
 * adjust its settings or request, call Store and then read the work directory back as raw bytes. A
 * stored forward touches the reply file, its index, the attachment list, the reply count and the
 * REPLIES entry's count, so tests look at several of these together. The refusal cases check that
 * a failed store leaves no reply, count or attachment behind.
 */
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "packet/reply_writer.h"
#include "support/test_files.h"
#include "write/forward_message.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixed so that the header's date and time can be compared as "03-04-26" and "09:05".
const QDateTime kNow(QDate(2026, 3, 4), QTime(9, 5));
const QByteArray E = "\xE3";

// Fills with spaces up to size, so "42" at size 8 gets six. Nothing is cut: a text longer than
// size comes back whole and the comparison then fails.
QByteArray Padded(const QByteArray &text, int size) {
    return text + QByteArray(size - int(text.size()), ' ');
}

// A packet's work directory with conferences 0 and 12 and the REPLIES entry, nothing stored yet.
// The message being forwarded is number 42 of conference 12, written by SYSOP to ANN.
struct ForwardWork {
    ForwardWork() {
        App.ProgramDir = Dir.filePath("prog");
        App.Cfg = Config::Defaults(App.ProgramDir);
        App.Cfg.DoTextConversions = false;
        // The two styles are what ParseForwardAddressee puts in front of an address, and
        // parsesAddressee sets the same values in its own Config.
        App.Cfg.InternetStyle = QStringLiteral("TO:");
        App.Cfg.FIDOStyle = QStringLiteral("@");
        App.Cfg.UserName = QStringLiteral("Ann");
        App.Run.WorkPath = Dir.filePath("work");
        App.Run.PacketUserName = QStringLiteral("ANN");
        QDir().mkpath(App.Run.WorkPath);
        App.Run.BbsId = "FIXTURE";
        Packet.Table.Create(3);
        // The second value is the slot in the table and the third the conference number. Slot 1 is
        // thus conference 12, and slot 2 is the REPLIES entry, which cannot be forwarded to.
        const QList<ConfEntry> entries = {
            {"Main Board", 0, 0, 1}, {"Swap Shop", 1, 12, 0}, {"REPLIES", 2, 65001, 0}};
        for (const ConfEntry &e : entries) {
            // Store takes the entry from CurEntry, so it is filled before each call.
            Packet.Table.CurEntry = e;
            Packet.Table.Store(e.Index);
        }
        Packet.RepliesIndex = 2;
        Request.Now = kNow;
        Request.Draft.To = "BOB";
        Request.Draft.From = "ANN";
        Request.Draft.Subject = "Swap meet";
        // Padded to seven characters, as a reference may arrive from a header field. The stored
        // field must still read "42" and then spaces.
        Request.Draft.RefNumber = "42     ";
        // This is a conference number while ConfIndex is a table slot. Number 12 and slot 1 are
        // the same conference, so by default the forward stays where the message was and keeps its
        // reference.
        Request.Draft.OrigConfNumber = 12;
        Request.Draft.ConfIndex = 1;
        Request.Draft.ForwardText = "* note *";
        // The empty lines at the end are there to be dropped by the store.
        Request.MessageLines = {"Meet at noon.", "", ""};
    }
    StoreMessageResult Store() { return StoreForward(App, Packet, Request); }
    QString File(const QString &name) const { return App.Run.WorkPath + QLatin1Char('/') + name; }
    QByteArray Replies() const { return ReadAll(File("FIXTURE.TMP")); }
    // Blocks count from 1, so block 2 is bytes 128 to 255, the first reply's header.
    QByteArray HeaderAt(qint32 block) const { return Replies().mid((block - 1) * 128, 128); }
    QList<QByteArray> Lines(qint32 block) const {
        const QByteArray header = HeaderAt(block);
        const int blocks = header.mid(QwkHeader::kBlocksOffset, 6).trimmed().toInt();
        // The count includes the header, so one block less is text. Spaces after the last line end
        // are padding and go before the split, or they would show up as an extra line.
        QByteArray text = Replies().mid(block * 128, (blocks - 1) * 128);
        while (text.endsWith(' '))
            text.chop(1);
        return SplitMessageLines(text);
    }

    // Being the first member it is destroyed last, so the paths in App and Request stay valid for
    // as long as those exist.
    QTemporaryDir Dir;
    AppState App;
    PacketState Packet;
    ForwardRequest Request;
};

} // namespace

class TestForwardMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesAddressee_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("autoInternet");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("netLink");
        // Spaces around the name are trimmed. With no address there is no routing line, and
        // NetLinkOn must be false.
        QTest::newRow("plain name") << "  John Doe " << false << false << true << QByteArray("John Doe")
                                    << QByteArray();
        // What stands in the brackets decides the routing line. Numbers in the form 1:234/567 get
        // the FIDOStyle prefix, and the part before the bracket becomes the To.
        QTest::newRow("FidoNet address") << "John Doe [1:234/567]" << false << false << true
                                         << QByteArray("John Doe") << QByteArray("@1:234/567");
        QTest::newRow("FidoNet address alone: empty To")
            << "[2:345/6]" << false << false << true << QByteArray() << QByteArray("@2:345/6");
        // Neither a FidoNet nor an Internet address, so the line starts with "->" instead of a
        // configured style.
        QTest::newRow("other network")
            << "[SYSOP]" << true << false << true << QByteArray() << QByteArray("->SYSOP");
        // For an Internet address the To is the address itself, and the name Bob before the
        // bracket is dropped.
        QTest::newRow("Internet in brackets, AutoInternet on")
            << "Bob [bob@x.org]" << true << false << true << QByteArray("bob@x.org")
            << QByteArray("TO: bob@x.org");
        // The To is the same as in the row above, but an address in brackets gets its routing line
        // only with AutoInternet on.
        QTest::newRow("Internet in brackets, AutoInternet off")
            << "Bob [bob@x.org]" << false << false << true << QByteArray("bob@x.org") << QByteArray();
        QTest::newRow("plain Internet address routes whatever AutoInternet says")
            << "ann@y.org" << false << false << true << QByteArray("ann@y.org")
            << QByteArray("TO: ann@y.org");
        QTest::newRow("empty brackets")
            << "Bob []" << false << false << false << QByteArray() << QByteArray();
        QTest::newRow("bracket never closed")
            << "Bob [1:2/3" << false << false << false << QByteArray() << QByteArray();
        // The packet is extended here, so the 25-character limit does not apply and the refusal
        // comes from the length of 128 alone.
        QTest::newRow("longer than the box")
            << QString(128, 'x') << false << true << false << QByteArray() << QByteArray();
        // One character over the header's 25. The next row has the same name accepted whole,
        // because an extended packet can carry it in the text.
        QTest::newRow("name longer than the header")
            << QString(26, 'n') << false << false << false << QByteArray() << QByteArray();
        QTest::newRow("long name in an extended packet")
            << QString(26, 'n') << false << true << true << QByteArray(26, 'n') << QByteArray();
    }
    void parsesAddressee() {
        QFETCH(QString, typed);
        QFETCH(bool, autoInternet);
        QFETCH(bool, extended);
        QFETCH(bool, ok);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, netLink);
        Config cfg = Config::Defaults(QString());
        cfg.AutoInternet = autoInternet;
        cfg.InternetStyle = QStringLiteral("TO:");
        cfg.FIDOStyle = QStringLiteral("@");
        const ForwardAddress a = ParseForwardAddressee(typed, cfg, extended);
        QCOMPARE(a.Ok, ok);
        // Error must be empty exactly when Ok is set, so a caller can show it whenever the
        // addressee is refused.
        QCOMPARE(a.Error.isEmpty(), ok);
        // After a refusal the To and the routing line are not compared; those columns are only
        // fillers in the refused rows.
        if (!ok)
            return;
        QCOMPARE(a.To, to);
        QCOMPARE(a.NetLink, netLink);
        QCOMPARE(a.NetLinkOn, !netLink.isEmpty());
    }

    void noteIsCentred() {
        const QStringList lines =
            ForwardNote("SYSOP    ", "ANN", QStringLiteral(" Ann ")).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        // The words take 48 characters and the line is 72 wide, which leaves 24 spaces, 12 on each
        // side.
        QCOMPARE(lines[1],
                 QString(12, ' ') + "* * * and has been forwarded to you by Ann * * *" + QString(12, ' '));
        QVERIFY(lines[0].trimmed() == "* * * This message was from SYSOP to ANN * * *");
        QCOMPARE(lines[0].size(), 72);
        // 47 dashes leave 25 spaces, an odd number, and the extra one goes to the right: 12 before
        // and 13 after.
        QCOMPARE(lines[2], QString(12, ' ') + QString(47, '-') + QString(13, ' '));
        const QString wide(80, 'w');
        // Wider than 72, so it comes back unchanged, neither cut nor padded.
        QCOMPARE(CentredForwardLine(wide), wide);
    }

    void storesOneReplyByOffset_data() {
        QTest::addColumn<int>("confIndex");
        QTest::addColumn<bool>("priv");
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QByteArray>("ref");
        // The reference is a message number within conference 12, so it is kept only when the
        // forward goes to that conference.
        QTest::newRow("own conference keeps the reference")
            << 1 << false << QByteArray("12") << QByteArray("42");
        // Slot 0 is conference 0, where number 42 would point to some other message. The reference
        // field is therefore all spaces.
        QTest::newRow("another conference has none") << 0 << true << QByteArray("0") << QByteArray();
    }
    void storesOneReplyByOffset() {
        QFETCH(int, confIndex);
        QFETCH(bool, priv);
        QFETCH(QByteArray, number);
        QFETCH(QByteArray, ref);
        // The header is checked by plain byte offsets instead of the QwkHeader constants, so a
        // wrong constant cannot hide a wrong layout.
        ForwardWork w;
        w.Request.Draft.ConfIndex = confIndex;
        w.Request.Draft.Private = priv ? 1 : 0;
        w.Request.Draft.NetLink = "@1:2/3";
        w.Request.Draft.NetLinkOn = true;
        const StoreMessageResult r = w.Store();
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.HeaderBlocks, QList<qint32>{2});
        const QByteArray h = w.HeaderAt(2);
        QCOMPARE(h.at(0), priv ? '*' : ' ');
        QCOMPARE(h.mid(1, 7), Padded(number, 7));
        QCOMPARE(h.mid(8, 8), QByteArray("03-04-26"));
        QCOMPARE(h.mid(16, 5), QByteArray("09:05"));
        QCOMPARE(h.mid(21, 25), Padded("BOB", 25));
        QCOMPARE(h.mid(46, 25), Padded("ANN", 25));
        QCOMPARE(h.mid(71, 25), Padded("Swap meet", 25));
        QCOMPARE(h.mid(108, 8), Padded(ref, 8));
        // The short text fits in one block, and with the header that makes 2.
        QCOMPARE(h.mid(116, 6), Padded("2", 6));
        QCOMPARE(quint8(h.at(122)), quint8(0xE1));
        const quint16 conf = confIndex == 1 ? 12 : 0;
        // The conference number is stored low byte first: 12 gives the bytes 12 and 0.
        QCOMPARE(h.mid(123, 2), QByteArray(1, char(conf)) + QByteArray(1, 0));
        QCOMPARE(h.mid(125, 2), QByteArray("\x01\x00", 2));
        // A space here means no attachment; attachmentTakesFreeName expects '*' in the same place.
        QCOMPARE(h.at(127), ' ');
        // Trailing blank lines are dropped, then one empty line ends the text.
        QCOMPARE(w.Lines(2), (QList<QByteArray>{"@1:2/3", "", "* note *", "", "Meet at noon.", ""}));
        QCOMPARE(w.App.Run.ReplyCount, 1);
        // Slot 2 is the REPLIES entry, whose count has to go up together with App.Run.ReplyCount.
        QCOMPARE(w.Packet.Table.Find(2)->Count, 1);
        // One reply adds one index record of five bytes, in a file named after the number of the
        // REPLIES entry.
        QCOMPARE(ReadAll(w.File("65001.NDX")), QByteArray("\x00\x00\x00\x82\x20", 5));
        // A reply without an attachment still gets a line in the list, an empty one.
        QCOMPARE(ReadAll(w.File("Attach.Rvl")), QByteArray("\r\n"));
    }

    void linesAsStoreConvertsThem_data() {
        QTest::addColumn<bool>("conversions");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<QByteArray>>("stored");
        QTest::newRow("PC character set")
            << false << QStringLiteral("caf\u00e9 \u2552") << QList<QByteArray>{"caf\x82 \xd5"};
        // The accented letter exists in both character sets and survives. The box character has no
        // place in ANSI and comes out as a question mark.
        QTest::newRow("through ANSI, which has no box characters")
            << true << QStringLiteral("caf\u00e9 \u2552") << QList<QByteArray>{"caf\x82 ?"};
        // 257 characters become a line of 255 and a line of 2, so nothing is lost.
        QTest::newRow("a line over 255 goes whole in pieces")
            << false << QString(255, 'a') + "bc" << QList<QByteArray>{QByteArray(255, 'a'), "bc"};
    }
    void linesAsStoreConvertsThem() {
        QFETCH(bool, conversions);
        QFETCH(QString, line);
        QFETCH(QList<QByteArray>, stored);
        ForwardWork w;
        w.App.Cfg.DoTextConversions = conversions;
        w.Request.Draft.ForwardText.clear();
        w.Request.MessageLines = {line};
        QVERIFY(w.Store().Ok);
        // The two empty lines in front are the cleared note and the line that parts it from the
        // message. No routing line comes before them, as NetLinkOn is not set here.
        QCOMPARE(w.Lines(2), QList<QByteArray>{""} + QList<QByteArray>{""} + stored + QList<QByteArray>{""});
    }

    void extendedPacketTakesLongFieldsFromText() {
        ForwardWork w;
        w.Packet.Extended = true;
        w.Request.Draft.To = "A NAME OF MORE THAN 25 CHARS";
        w.Request.Draft.Subject = "A subject that runs on and on";
        QVERIFY(w.Store().Ok);
        const QList<QByteArray> lines = w.Lines(2);
        // Only the block is compared, two field lines and the empty line after them. The To has 28
        // characters and the Subject 29, so both are too long for the header.
        QCOMPARE(lines.mid(0, 3), (QList<QByteArray>{"To: A NAME OF MORE THAN 25 CHARS",
                                                     "Subject: A subject that runs on and on", ""}));
        QCOMPARE(w.HeaderAt(2).mid(21, 25), QByteArray("A NAME OF MORE THAN 25 CH"));
    }

    // The attachment goes in under a name no file has, with its one line in the attachment list.
    void attachmentTakesFreeName() {
        ForwardWork w;
        w.Request.Draft.Attachment = w.Dir.filePath("report.txt");
        QVERIFY(WriteAll(w.Request.Draft.Attachment, "data"));
        // The existing name ends in lower case and the new one in capitals. The search for a free
        // name must ignore case, or 7 would be taken as free.
        QVERIFY(WriteAll(w.File("7.att"), "someone else's"));
        // The first draw hits the existing file and the second is free. The list holds no third
        // number, so the store must stop after two draws.
        QList<quint32> draws = {7, 8};
        // The list is captured by reference and used up by the calls, so it has to live until
        // Store returns.
        w.Request.Random = [&draws] { return draws.takeFirst(); };
        const StoreMessageResult r = w.Store();
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(ReadAll(w.File("7.att")), QByteArray("someone else's"));
        QCOMPARE(ReadAll(w.File("8.ATT")), QByteArray("data"));
        // The line holds the stored name, a comma and then the original name without its
        // directory.
        QCOMPARE(ReadAll(w.File("Attach.Rvl")), QByteArray("8.ATT,report.txt\r\n"));
        QCOMPARE(w.HeaderAt(2).at(127), '*');
    }

    void refusalsStoreNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("attachment gone") << "missing";
        QTest::newRow("attachment name the list cannot carry") << "comma";
        QTest::newRow("writer fails") << "writer";
        QTest::newRow("pseudo-conference") << "conference";
    }
    void refusalsStoreNothing() {
        QFETCH(QString, kind);
        // Fails every write that goes through the layer. The request keeps only a pointer to the
        // object, so it is declared here, outside the branches, and lives through Store.
        class FailingLayer : public StoreFileLayer {
        public:
            bool WriteAt(QFile &, qint64, QByteArrayView) override { return false; }
        } failing;
        ForwardWork w;
        // A constant draw makes the attachment's name known in advance: any copy left behind would
        // be 9.ATT, which is looked for below.
        w.Request.Random = [] { return 9u; };
        if (kind == "missing") {
            w.Request.Draft.Attachment = w.Dir.filePath("gone.txt");
        } else if (kind == "comma") {
            // The list separates its two names with a comma, so a comma inside a file name would
            // make the line ambiguous. The file does exist, so only its name can cause the
            // refusal.
            w.Request.Draft.Attachment = w.Dir.filePath("a,b.txt");
            QVERIFY(WriteAll(w.Request.Draft.Attachment, "x"));
        } else if (kind == "writer") {
            // The attachment itself is good here, so the check for 9.ATT below shows that a
            // failing writer leaves no copy of it.
            w.Request.Draft.Attachment = w.Dir.filePath("a.txt");
            QVERIFY(WriteAll(w.Request.Draft.Attachment, "x"));
            w.Request.Layer = &failing;
        } else {
            // Slot 2 is the REPLIES entry, which has a place in the table but takes no messages
            // itself.
            w.Request.Draft.ConfIndex = 2;
        }
        const StoreMessageResult r = w.Store();
        QVERIFY(!r.Ok);
        QVERIFY(!r.Error.isEmpty());
        QCOMPARE(w.App.Run.ReplyCount, 0);
        // The leading block of 128 bytes may have been written already, but no reply header may
        // follow it.
        QVERIFY(w.Replies().size() <= 128);
        QVERIFY(!QFile::exists(w.File("9.ATT")));
        QVERIFY(ReadAll(w.File("Attach.Rvl")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestForwardMessage)
#include "tst_forward_message.moc"
