/*
 * Runs real stores in a temporary work directory and compares the resulting files byte by byte:
 * the reply file, its index, the attachment list and the copied attachments. A test builds a
 * StoreWork, changes its settings or request, calls Store and reads the messages back by the block
 * numbers in the result. Those numbers count 128-byte blocks from 1, and block 1 is the id block,
 * so the first message of a fresh directory has its header at block 2. Stores on one fixture add
 * up, because files and counters carry over. Refused stores are checked mainly for what must stay
 * unchanged.
 */
#include "app/settings.h"
#include "folders/folder_database.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "packet/reply_writer.h"
#include "support/test_files.h"
#include "write/store_message.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed time keeps the expected bytes constant: a header shows it as 03-04-26 and 09:05, a
// signature as 03/04/26 and 09:05AM.
const QDateTime kNow(QDate(2026, 3, 4), QTime(9, 5));
// The byte that ends a stored line in place of CR LF. The last line of a message has one too, so a
// single line of n characters takes n + 1 bytes.
const QByteArray E = "\xE3";

// Fills up to size with blanks but does not cut: for a longer text the count is negative, which
// gives an empty filler, and the result is too long. Expected fields that the store shortens must
// be passed in already shortened.
QByteArray Padded(const QByteArray &text, int size) {
    return text + QByteArray(size - int(text.size()), ' ');
}

// A packet's work directory with conferences 0 and 12 and the REPLIES entry, nothing stored yet.
struct StoreWork {
    StoreWork() {
        App.ProgramDir = Dir.filePath("prog");
        // Replaces the whole Cfg, so it has to come before the single settings. Those turn off
        // what would add, split or convert text; a test then sees just the lines it passed unless
        // it turns something on.
        App.Cfg = Config::Defaults(App.ProgramDir);
        App.Cfg.SplitLongMessages = false;
        App.Cfg.AutoSignature = false;
        App.Cfg.AutoInternet = false;
        App.Cfg.IncludeCCList = false;
        App.Cfg.DoTextConversions = false;
        App.Run.WorkPath = Dir.filePath("work");
        QDir().mkpath(App.Run.WorkPath);
        App.Run.BbsId = "FIXTURE";
        // \xFE stands here as the character with that code and means the byte of the PC set. %v
        // becomes the version and %t the tagline; the format has no effect until a test sets
        // NoTagline to 0.
        App.Data.TaglineFormat = QStringLiteral("\xFE Ravlen %v \xFE%t");
        Packet.Table.Create(3);
        const QList<ConfEntry> entries = {
            {"Main Board", 0, 0, 1}, {"Swap Shop", 1, 12, 0}, {"REPLIES", 2, 65001, 0}};
        // An entry's index is its place in the table, not its conference number: index 1 is
        // conference 12. Drafts choose by index, while headers and the name of the index file,
        // 65001.NDX for index 2, carry the number.
        for (const ConfEntry &e : entries) {
            Packet.Table.CurEntry = e;
            Packet.Table.Store(e.Index);
        }
        Packet.RepliesIndex = 2;
        Request.Now = kNow;
        Request.Draft.From = "TEST USER";
        Request.Draft.To = "SYSOP";
        Request.Draft.Subject = "Re: Hello";
        // The blanks around the number must not reach the header, where 42 is expected at the
        // start of its field.
        Request.Draft.RefNumber = "  42  ";
        Request.Draft.ConfIndex = 1;
        Request.Draft.NoTagline = 1;
    }
    // Hands over the fixture's own App and Packet, so a second call continues the files and
    // numbering of the first. A test that needs an empty reply file needs another StoreWork.
    StoreMessageResult Store(const QStringList &lines) {
        return StoreMessage(App, Packet, Request, StoreLineList(lines));
    }
    QString File(const QString &name) const { return App.Run.WorkPath + QLatin1Char('/') + name; }
    QByteArray Replies() const { return ReadAll(File("FIXTURE.TMP")); }
    // The message whose header is at block (from 1), header and text.
    QByteArray Message(qint32 block) const {
        const QByteArray all = Replies();
        const QByteArray header = all.mid((block - 1) * 128, 128);
        // The count in the header includes the header itself. A count of 2 at block 2 gives bytes
        // 128 to 383, half of them header and half text.
        const int blocks = header.mid(QwkHeader::kBlocksOffset, 6).trimmed().toInt();
        return all.mid((block - 1) * 128, blocks * 128);
    }
    // The stored lines of the message at block, without the padding.
    QList<QByteArray> Lines(qint32 block) const {
        QByteArray text = Message(block).mid(128);
        // Stops at the last 0xE3. Empty lines at the end of a message therefore survive and can be
        // compared, since they still have their end byte.
        while (text.endsWith(' '))
            text.chop(1);
        return SplitMessageLines(text);
    }

    QTemporaryDir Dir;
    AppState App;
    PacketState Packet;
    StoreRequest Request;
};

// Builds the 128 bytes a stored header should have: 1 + 7 + 8 + 5 + 3 * 25 + 12 + 8 + 6 + 1 + 2 +
// 2 + 1. Date and time go in unpadded, so they must have exactly 8 and 5 characters. number is the
// conference number as text, and blocks counts the header too.
QByteArray Header(char status, const QByteArray &number, const QByteArray &date, const QByteArray &time,
                  const QByteArray &to, const QByteArray &from, const QByteArray &subject,
                  const QByteArray &ref, int blocks, quint16 conference, quint16 logical, char netTag) {
    QByteArray h = status + Padded(number, 7) + date + time + Padded(to, 25) + Padded(from, 25) +
                   Padded(subject, 25) + QByteArray(12, ' ') + Padded(ref, 8) +
                   Padded(QByteArray::number(blocks), 6) + "\xE1";
    // Both numbers go low byte first, so conference 12 gives 0C 00. logical is the message's place
    // among the stored replies, counted from 1.
    h += char(conference & 0xFF);
    h += char(conference >> 8);
    h += char(logical & 0xFF);
    h += char(logical >> 8);
    h += netTag;
    return h;
}

// The numbers in the text let a test of splitting see a lost, repeated or misplaced line.
QStringList Numbered(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

} // namespace

// Qt Test runs the slots in the order declared and feeds a slot from the one of the same name with
// _data at its end. The tests build their own fixtures, so none depends on an earlier one.
class TestStoreMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstReplyBytes();
    void copiesToTheAutoSaveFolderUnlessAtClose_data();
    void copiesToTheAutoSaveFolderUnlessAtClose();
    void textBlocks_data();
    void textBlocks();
    void headerFields_data();
    void headerFields();
    void splitsLongMessages_data();
    void splitsLongMessages();
    void lineConversion_data();
    void lineConversion();
    void addresseeRoutingAndCcLines();
    void signatureMacros_data();
    void signatureMacros();
    void signatureAndTagline();
    void carbonCopies();
    void attachmentNames();
    void refusedAttachments_data();
    void refusedAttachments();
    void failedStoreRemovesAttachmentCopy();
    void unopenableReplyFile();
    void refusesPseudoConference();
};

void TestStoreMessage::firstReplyBytes() {
    StoreWork w;
    const StoreMessageResult r = w.Store({"Hello there", "", "Bye"});
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QCOMPARE(r.HeaderBlocks, QList<qint32>{2});
    // 11 + 1 + 1 + 3 + 1 = 17 bytes, the empty line taking just its end byte. Blanks fill the
    // block, and header and text together make the 2 in the block field.
    const QByteArray text = "Hello there" + E + E + "Bye" + E;
    QCOMPARE(w.Replies(), ReplyIdBlock("FIXTURE") +
                              Header(' ', "12", "03-04-26", "09:05", "SYSOP", "TEST USER", "Re: Hello", "42",
                                     2, 12, 1, ' ') +
                              Padded(text, 128));
    // The first four bytes are block number 2 as a Microsoft binary float: exponent 0x82 stands
    // for 2 to the power 1, and the mantissa bytes are zero. The length is given because the
    // literal would otherwise end at its first zero byte.
    QCOMPARE(ReadAll(w.File("65001.NDX")), QByteArray("\x00\x00\x00\x82\x20", 5));
    // The list gets a line for a message without an attachment too, an empty one, so line n
    // belongs to message n.
    QCOMPARE(ReadAll(w.File("Attach.Rvl")), QByteArray("\r\n"));
    QCOMPARE(w.App.Run.ReplyCount, 1);
    QCOMPARE(w.Packet.Table.Find(2)->Count, 1);

    // The second store follows the first, numbered 2.
    QVERIFY(w.Store({"again"}).Ok);
    // The first message fills blocks 2 and 3, which puts this header at block 4.
    QCOMPARE(w.Message(4).mid(QwkHeader::kLogicalNumberOffset, 2), QByteArray("\x02\x00", 2));
    QCOMPARE(ReadAll(w.File("65001.NDX")), WriteNdx({2, 4}));
    QCOMPARE(ReadAll(w.File("Attach.Rvl")), QByteArray("\r\n\r\n"));
}

void TestStoreMessage::textBlocks_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QList<QByteArray>>("stored");
    // 127 characters and the end byte fill one text block exactly. One character more, in the next
    // row, needs a second block.
    QTest::newRow("128 bytes of text")
        << QStringList{QString(127, 'x')} << 2 << QList<QByteArray>{QByteArray(127, 'x')};
    QTest::newRow("129 bytes of text")
        << QStringList{QString(128, 'x')} << 3 << QList<QByteArray>{QByteArray(128, 'x')};
    // A line of blanks or of one zero character counts as blank here, just like an empty one.
    QTest::newRow("trailing blank lines dropped")
        << QStringList{"text", "", "  ", QString(QChar(0)), "", ""} << 2 << QList<QByteArray>{"text"};
    QTest::newRow("blank lines only keep one") << QStringList{"", " ", ""} << 2 << QList<QByteArray>{""};
    QTest::newRow("no line at all stores one empty line") << QStringList{} << 2 << QList<QByteArray>{""};
    QTest::newRow("line over 255 goes out whole in pieces")
        << QStringList{QString(255, 'a') + QString(255, 'b') + "cc", "end"} << 6
        << QList<QByteArray>{QByteArray(255, 'a'), QByteArray(255, 'b'), "cc", "end"};
}

void TestStoreMessage::textBlocks() {
    QFETCH(QStringList, lines);
    QFETCH(int, blocks);
    QFETCH(QList<QByteArray>, stored);
    StoreWork w;
    QVERIFY(w.Store(lines).Ok);
    // The 1 is the id block; blocks already counts the header.
    QCOMPARE(w.Replies().size(), 128 * (1 + blocks));
    QCOMPARE(w.Message(2).mid(QwkHeader::kBlocksOffset, 6), Padded(QByteArray::number(blocks), 6));
    QCOMPARE(w.Lines(2), stored);
}

void TestStoreMessage::headerFields_data() {
    QTest::addColumn<int>("priv");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<int>("confIndex");
    QTest::addColumn<QByteArray>("header");
    // Private turns the status into '*', and index 0 is conference 0. The year has two digits, 99
    // here and 00 in the next row.
    QTest::newRow("private, 1999") << 1 << QDate(1999, 12, 31) << QByteArray("ALL") << QByteArray("ME")
                                   << QByteArray("Hi") << 0
                                   << Header('*', "0", "12-31-99", "09:05", "ALL", "ME", "Hi", "42", 2, 0, 1,
                                             ' ');
    QTest::newRow("2000") << 0 << QDate(2000, 1, 2) << QByteArray("ALL") << QByteArray("ME")
                          << QByteArray("Hi") << 1
                          << Header(' ', "12", "01-02-00", "09:05", "ALL", "ME", "Hi", "42", 2, 12, 1, ' ');
    // The fields are cut after 25 characters even where that leaves a blank at the end, as in the
    // sender's name.
    QTest::newRow("long fields cut to 25")
        << 0 << QDate(2026, 11, 30) << QByteArray("A NAME OF MORE THAN 25 CHARS")
        << QByteArray("FROM SOMEONE WITH A LONG NAME") << QByteArray("A subject that runs on and on") << 1
        << Header(' ', "12", "11-30-26", "09:05", "A NAME OF MORE THAN 25 CH", "FROM SOMEONE WITH A LONG ",
                  "A subject that runs on an", "42", 2, 12, 1, ' ');
}

void TestStoreMessage::headerFields() {
    QFETCH(int, priv);
    QFETCH(QDate, date);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, subject);
    QFETCH(int, confIndex);
    QFETCH(QByteArray, header);
    StoreWork w;
    w.Request.Now = QDateTime(date, QTime(9, 5));
    w.Request.Draft.Private = priv;
    w.Request.Draft.To = to;
    w.Request.Draft.From = from;
    w.Request.Draft.Subject = subject;
    w.Request.Draft.ConfIndex = confIndex;
    QVERIFY(w.Store({"x"}).Ok);
    QCOMPARE(w.Message(2).left(128), header);
}

void TestStoreMessage::splitsLongMessages_data() {
    QTest::addColumn<bool>("split");
    QTest::addColumn<QList<int>>("textLines");
    // The notice at the head of a part counts towards the limit, with its empty line: the second
    // part has 93 + 2 = 95. The third gets the rest, 200 - 95 - 93 = 12. The closing notice,
    // signature and tagline come on top.
    QTest::newRow("split at 95") << true << QList<int>{95, 93, 12};
    QTest::newRow("splitting off") << false << QList<int>{200};
}

void TestStoreMessage::splitsLongMessages() {
    QFETCH(bool, split);
    QFETCH(QList<int>, textLines);
    StoreWork w;
    w.App.Cfg.SplitLongMessages = split;
    w.App.Cfg.SplitMsgPos = 95;
    w.App.Cfg.AutoSignature = true;
    w.App.Data.Signature = "Sig";
    w.Request.Draft.NoTagline = 0;
    w.Request.Draft.Tagline = "Tag";
    w.Request.Draft.Attachment = w.Dir.filePath("file.txt");
    QVERIFY(WriteAll(w.Request.Draft.Attachment, "attached"));
    // Fixes the number that names the copied attachment, 321.ATT.
    w.Request.Random = [] { return 321u; };
    const StoreMessageResult r = w.Store(Numbered(200));
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QCOMPARE(r.Parts(), int(textLines.size()));
    QCOMPARE(w.App.Run.ReplyCount, r.Parts());
    QList<qint32> blocks = r.HeaderBlocks;
    QCOMPARE(ReadAll(w.File("65001.NDX")), WriteNdx(blocks));
    // Runs on across the parts, so the comparison also shows that no line is lost or repeated at a
    // break.
    int next = 1;
    for (int p = 0; p < r.Parts(); ++p) {
        const QByteArray header = w.Message(blocks[p]).left(128);
        // The parts are numbered as messages of their own. The attachment goes with the first part
        // alone, so the others have a blank for the '*'.
        QCOMPARE(header.mid(QwkHeader::kLogicalNumberOffset, 2), QByteArray(1, char(p + 1)) + '\0');
        QCOMPARE(header.at(QwkHeader::kNetTagOffset), p == 0 ? '*' : ' ');
        QList<QByteArray> lines = w.Lines(blocks[p]);
        QList<QByteArray> expected;
        if (p > 0)
            expected << "(Continued from previous message...)"
                     << "";
        for (int i = 0; i < textLines[p]; ++i)
            expected << "line " + QByteArray::number(next++);
        if (p + 1 < r.Parts())
            expected << ""
                     << "(Continued next message...)";
        expected << ""
                 << "Sig"
                 << ""
                 << "\xFE Ravlen 1.42 \xFE"
                    "Tag";
        QCOMPARE(lines, expected);
    }
    QCOMPARE(ReadAll(w.File("Attach.Rvl")),
             "321.ATT,file.txt\r\n" + QByteArray("\r\n").repeated(r.Parts() - 1));
}

void TestStoreMessage::lineConversion_data() {
    QTest::addColumn<bool>("conversions");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("stored");
    // In the PC set é is 0x82, ½ is 0xAB and ─ is 0xC4. A character that cannot be converted
    // becomes one '?', so the line keeps its length.
    const QString text = QStringLiteral("caf\u00e9 \u2500 \u00bd \u20ac");
    // Through ANSI: the box line is not in it; straight to the PC set it is, the euro is in neither.
    QTest::newRow("through ANSI") << true << text << QByteArray("caf\x82 ? \xAB ?");
    QTest::newRow("straight to the PC set") << false << text << QByteArray("caf\x82 \xC4 \xAB ?");
}

void TestStoreMessage::lineConversion() {
    QFETCH(bool, conversions);
    QFETCH(QString, line);
    QFETCH(QByteArray, stored);
    StoreWork w;
    w.App.Cfg.DoTextConversions = conversions;
    QVERIFY(w.Store({line}).Ok);
    QCOMPARE(w.Lines(2), QList<QByteArray>{stored});
}

void TestStoreMessage::addresseeRoutingAndCcLines() {
    StoreWork w;
    w.App.Cfg.AutoInternet = true;
    w.App.Cfg.InternetStyle = "TO:";
    w.App.Cfg.IncludeCCList = true;
    w.Request.Draft.To = "bob@example.org";
    w.Request.Draft.NetLink = "-1:2/3";
    w.Request.Draft.NetLinkOn = true;
    // Adds the "<-" at the end of the routing line.
    w.Request.Draft.ReturnMark = true;
    // A bracketed part with an @ takes the place of the name, even when the closing bracket is
    // missing. Dave's has no @, so it is dropped and the name stays.
    w.Request.CcList = {"Alice", "Bob [bob@x.org", "Carol [carol@y.org]", "Dave [1:2/4]"};
    QVERIFY(w.Store({"body"}).Ok);
    QCOMPARE(w.Lines(2), (QList<QByteArray>{"TO: bob@example.org", "", "-1:2/3<-", "", "CC: Alice",
                                            "    bob@x.org", "    carol@y.org", "    Dave", "", "body"}));
    QCOMPARE(w.Message(2).mid(QwkHeader::kToOffset, 25), Padded("bob@example.org", 25));

    // A stored reply edited again gets none of these lines.
    StoreWork again;
    again.App.Cfg = w.App.Cfg;
    again.Request = w.Request;
    // The list is emptied, so missing CC lines prove nothing here. The addressee and routing lines
    // are still switched on, and it is EditingStored that holds them back.
    again.Request.CcList.clear();
    again.Request.EditingStored = true;
    QVERIFY(again.Store({"body"}).Ok);
    QCOMPARE(again.Lines(2), QList<QByteArray>{"body"});
}

void TestStoreMessage::signatureMacros_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QByteArray>("expanded");
    // The hours after midnight and after noon both read 12. The literals are split after \xE3
    // because a hex escape would take in the digits of the time that follow it.
    QTest::newRow("after midnight") << QTime(0, 15)
                                    << QByteArray("03/04/26 12:15AM|"
                                                  "\xE3"
                                                  "12:15AM");
    QTest::newRow("morning") << QTime(9, 5)
                             << QByteArray("03/04/26 09:05AM|"
                                           "\xE3"
                                           "09:05AM");
    QTest::newRow("noon") << QTime(12, 30)
                          << QByteArray("03/04/26 12:30PM|"
                                        "\xE3"
                                        "12:30PM");
    // The hour after noon has no leading zero, 1:07PM, while the morning row keeps it, 09:05AM.
    QTest::newRow("afternoon") << QTime(13, 7)
                               << QByteArray("03/04/26 1:07PM|"
                                             "\xE3"
                                             "1:07PM");
    QTest::newRow("late") << QTime(23, 59)
                          << QByteArray("03/04/26 11:59PM|"
                                        "\xE3"
                                        "11:59PM");
}

void TestStoreMessage::signatureMacros() {
    QFETCH(QTime, time);
    QFETCH(QByteArray, expanded);
    // The CR LF inside the signature becomes a single 0xE3, and %t is replaced in both places.
    QCOMPARE(ExpandSignature("%d %t|\r\n%t", QDateTime(QDate(2026, 3, 4), time)), expanded);
}

void TestStoreMessage::signatureAndTagline() {
    StoreWork w;
    w.App.Cfg.AutoSignature = true;
    w.App.Data.Signature = "Bye\r\n%d";
    w.Request.Draft.NoTagline = 0;
    w.Request.Draft.Tagline = "Hello %v";
    QVERIFY(w.Store({"body"}).Ok);
    // The tagline's own "%v" stays: the format is filled in one pass.
    QCOMPARE(w.Lines(2), (QList<QByteArray>{"body", "", "Bye", "03/04/26", "",
                                            "\xFE Ravlen 1.42 \xFE"
                                            "Hello %v"}));

    StoreWork plain;
    plain.App.Cfg.AutoSignature = true;
    plain.App.Data.Signature = "Bye";
    // An empty format does not leave the tagline out: the separating empty line and an empty
    // tagline line are still stored. WithSignature false overrules AutoSignature, so "Bye" is
    // missing.
    plain.App.Data.TaglineFormat.clear();
    plain.Request.WithSignature = false;
    plain.Request.Draft.NoTagline = 0;
    QVERIFY(plain.Store({"body"}).Ok);
    QCOMPARE(plain.Lines(2), (QList<QByteArray>{"body", "", ""}));
}

void TestStoreMessage::carbonCopies() {
    StoreWork w;
    w.App.Cfg.FIDOStyle = "@";
    w.Request.Draft.To = "SYSOP";
    w.Request.Draft.NetLink = "->ROUTE";
    w.Request.Draft.NetLinkOn = true;
    w.Request.Draft.Attachment = w.Dir.filePath("a.txt");
    QVERIFY(WriteAll(w.Request.Draft.Attachment, "data"));
    quint32 draws = 0;
    w.Request.Random = [&draws] { return 100 + draws++; };
    const ReplyDraft before = w.Request.Draft;
    // The empty name is skipped, so six names give five messages. The brackets decide the routing:
    // 2:3/4 gets the FIDOStyle mark in front, NODE gets "->", and a part with an @ becomes the
    // addressee without a routing line.
    const StoreMessageResult r = StoreCarbonCopies(
        w.App, w.Packet, w.Request, {"SYSOP", "", "Bob [2:3/4]", "Carol", "Dan [dan@x.org]", "Eve [NODE]"},
        StoreLineList({"body"}));
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QCOMPARE(r.Parts(), 5);
    struct Copy {
        QByteArray To;
        QList<QByteArray> Lines;
    };
    const QList<Copy> expected = {
        {"SYSOP", {"->ROUTE", "", "body"}}, // the draft's routing for the draft's own addressee
        {"Bob", {"@2:3/4", "", "body"}},
        {"Carol", {"body"}}, // not the routing of the copy before
        {"dan@x.org", {"body"}},
        {"Eve", {"->NODE", "", "body"}},
    };
    for (int i = 0; i < 5; ++i) {
        const QByteArray header = w.Message(r.HeaderBlocks[i]).left(128);
        QCOMPARE(TrimField(QByteArrayView(header).sliced(QwkHeader::kToOffset, 25)), expected[i].To);
        QCOMPARE(w.Lines(r.HeaderBlocks[i]), expected[i].Lines);
        // Every copy carries its own copy of the attachment.
        QCOMPARE(header.at(QwkHeader::kNetTagOffset), '*');
    }
    QCOMPARE(
        ReadAll(w.File("Attach.Rvl")),
        QByteArray("100.ATT,a.txt\r\n101.ATT,a.txt\r\n102.ATT,a.txt\r\n103.ATT,a.txt\r\n104.ATT,a.txt\r\n"));
    // The addressee and routing of the single copies must not leak back into the caller's draft.
    QCOMPARE(w.Request.Draft.To, before.To);
    QCOMPARE(w.Request.Draft.NetLink, before.NetLink);
}

void TestStoreMessage::attachmentNames() {
    StoreWork w;
    w.Request.Draft.Attachment = w.Dir.filePath("report.txt");
    QVERIFY(WriteAll(w.Request.Draft.Attachment, "report"));
    QVERIFY(WriteAll(w.File("5.att"), "someone else's"));
    // 5.att already holds number 5, compared without regard to case, so both fives are passed over
    // and 7 is used. The isEmpty check below shows that exactly these three numbers were drawn.
    QList<quint32> draws = {5, 5, 7};
    w.Request.Random = [&draws] { return draws.takeFirst(); };
    QVERIFY(w.Store({"x"}).Ok);
    QVERIFY(draws.isEmpty());
    QCOMPARE(ReadAll(w.File("5.att")), QByteArray("someone else's"));
    QCOMPARE(ReadAll(w.File("7.ATT")), QByteArray("report"));
    QCOMPARE(ReadAll(w.File("Attach.Rvl")), QByteArray("7.ATT,report.txt\r\n"));

    // A door that takes files under their own names.
    StoreWork pcb;
    pcb.App.Run.DoorName = "PCBOARD";
    pcb.Request.Draft.Attachment = pcb.Dir.filePath("report.txt");
    QVERIFY(WriteAll(pcb.Request.Draft.Attachment, "report"));
    QVERIFY(pcb.Store({"x"}).Ok);
    QCOMPARE(ReadAll(pcb.File("report.txt")), QByteArray("report"));
    QCOMPARE(ReadAll(pcb.File("Attach.Rvl")), QByteArray("report.txt,report.txt\r\n"));
    QCOMPARE(pcb.Message(2).at(QwkHeader::kNetTagOffset), '*');

    // The new version of that reply may write over its own copy, and only over that.
    QVERIFY(WriteAll(pcb.Request.Draft.Attachment, "report, second version"));
    // Fails because report.txt from the first store is still in the work directory.
    // ReplacedAttachment matches it without regard to case, and other.txt does not match.
    QVERIFY(!pcb.Store({"x"}).Ok);
    pcb.Request.ReplacedAttachment = "REPORT.TXT";
    QVERIFY(pcb.Store({"x"}).Ok);
    QCOMPARE(ReadAll(pcb.File("report.txt")), QByteArray("report, second version"));
    pcb.Request.ReplacedAttachment = "other.txt";
    QVERIFY(!pcb.Store({"x"}).Ok);
}

void TestStoreMessage::refusedAttachments_data() {
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    // The doors of the first two rows keep the attached file's own name, which here differs from a
    // packet file's name just in case.
    QTest::newRow("own name would replace MESSAGES.DAT") << "CAM-MAIL"
                                                         << "messages.dat" << true;
    QTest::newRow("own name would replace the reply file") << "PCBOARD"
                                                           << "fixture.tmp" << true;
    QTest::newRow("file that cannot be copied") << ""
                                                << "missing.txt" << false;
    QTest::newRow("name over 255 bytes") << "" << QString(256, 'n') << false;
}

void TestStoreMessage::refusedAttachments() {
    QFETCH(QString, door);
    QFETCH(QString, name);
    QFETCH(bool, exists);
    StoreWork w;
    // Gives the refused store a reply file, an index and a count of 1 that it must leave alone.
    QVERIFY(w.Store({"first"}).Ok);
    QVERIFY(WriteAll(w.File("MESSAGES.DAT"), "messages"));
    w.App.Run.DoorName = door;
    w.Request.Draft.Attachment = w.Dir.filePath(name);
    if (exists)
        QVERIFY(WriteAll(w.Request.Draft.Attachment, "attached"));
    const QByteArray before = w.Replies();
    const QStringList files = QDir(w.App.Run.WorkPath).entryList(QDir::Files);
    const StoreMessageResult r = w.Store({"second"});
    QVERIFY(!r.Ok);
    QCOMPARE(r.Caption, QString("Error"));
    QVERIFY(!r.Error.isEmpty());
    QCOMPARE(w.Replies(), before);
    // Also shows that no partial copy of the attachment stayed behind.
    QCOMPARE(QDir(w.App.Run.WorkPath).entryList(QDir::Files), files);
    QCOMPARE(ReadAll(w.File("MESSAGES.DAT")), QByteArray("messages"));
    QCOMPARE(w.App.Run.ReplyCount, 1);
}

void TestStoreMessage::failedStoreRemovesAttachmentCopy() {
    class FailingLayer : public StoreFileLayer {
    public:
        bool WriteAt(QFile &, qint64, QByteArrayView) override { return false; }
    } failing;
    // Declared after failing, so the layer outlives the request that holds a pointer to it.
    StoreWork w;
    w.Request.Draft.Attachment = w.Dir.filePath("a.txt");
    QVERIFY(WriteAll(w.Request.Draft.Attachment, "data"));
    w.Request.Random = [] { return 9u; };
    w.Request.Layer = &failing;
    const StoreMessageResult r = w.Store({"x"});
    QVERIFY(!r.Ok);
    QVERIFY(r.Error.contains("FIXTURE.TMP"));
    // A copy left here would lie in the packet without a message that belongs to it.
    QVERIFY(!QFile::exists(w.File("9.ATT")));
    QCOMPARE(w.Replies(), ReplyIdBlock("FIXTURE"));
    QCOMPARE(w.App.Run.ReplyCount, 0);
}

void TestStoreMessage::unopenableReplyFile() {
    StoreWork w;
    // A directory of this name makes opening the reply file fail, even for a user with full
    // rights.
    QVERIFY(QDir().mkpath(w.File("FIXTURE.TMP")));
    const StoreMessageResult r = w.Store({"x"});
    QVERIFY(!r.Ok);
    QCOMPARE(r.Caption, QString("Error"));
    QVERIFY(r.Error.startsWith("Unable to open reply file...\r\n\r\n"));
    // The opening words and two line ends make 32 characters, so a longer error has a reason after
    // them.
    QVERIFY(r.Error.size() > 32);
    QVERIFY(!QFile::exists(w.File("65001.NDX")));
}

void TestStoreMessage::refusesPseudoConference() {
    StoreWork w;
    // 2 is the REPLIES entry itself and 7 lies outside the table of three. Both must be refused
    // before the reply file is created.
    for (int index : {2, 7}) {
        w.Request.Draft.ConfIndex = index;
        const StoreMessageResult r = w.Store({"x"});
        QVERIFY(!r.Ok);
        QCOMPARE(r.Caption, QString("Error"));
    }
    QVERIFY(!QFile::exists(w.File("FIXTURE.TMP")));
}

void TestStoreMessage::copiesToTheAutoSaveFolderUnlessAtClose_data() {
    QTest::addColumn<bool>("atClose");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("copies");
    // The folder is made as "Saved", so this row also shows that the name is matched without
    // regard to case.
    QTest::newRow("as stored") << false << "saved" << 1;
    QTest::newRow("at close instead") << true << "saved" << 0;
    // A name without a folder is no error: nothing is copied and FolderError stays empty.
    QTest::newRow("no such folder") << false << "elsewhere" << 0;
    QTest::newRow("no folder named") << false << "" << 0;
}

void TestStoreMessage::copiesToTheAutoSaveFolderUnlessAtClose() {
    QFETCH(bool, atClose);
    QFETCH(QString, folder);
    QFETCH(int, copies);
    StoreWork w;
    // The fixture creates the work directory alone. The folder database lives in the program
    // directory, and its folder must be there before the store looks for it.
    QVERIFY(QDir().mkpath(w.App.ProgramDir));
    FolderDatabase db(w.App.ProgramDir);
    QString error;
    const qint32 id = db.NewFolder("Saved", &error)->id;
    w.App.Cfg.SaveToFolderOnClose = atClose;
    w.App.Cfg.AutoSaveFolder = folder;
    const StoreMessageResult stored = w.Store({"A reply worth keeping"});
    QVERIFY(stored.Ok);
    QVERIFY(stored.FolderError.isEmpty());
    const auto messages = db.ListMessages(id);
    QCOMPARE(messages.size(), copies);
    if (copies) {
        const QByteArray reply = w.Message(stored.HeaderBlocks[0]);
        // Bytes 0 to 95 run from the status to the end of the subject, 1 + 7 + 8 + 5 + 75, and are
        // copied unchanged. The 12 bytes after them, blank in a reply, hold the BBS id in the
        // folder.
        QCOMPARE(messages[0].header.mid(0, 96), reply.left(96));
        QCOMPARE(messages[0].header.mid(96, 12), QByteArray("FIXTURE     "));
        // The database has this one message, so its text starts right after the first 128 bytes.
        QCOMPARE(ReadAll(db.MsgPath()).mid(128), reply.mid(128));
    }
}

// Makes a QCoreApplication, which is enough without widgets. The .moc include must follow the
// class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestStoreMessage)
#include "tst_store_message.moc"
