/*
 * Checks the request that asks a mail door to add or drop a conference, from its two raw blocks to
 * the reply packet that carries it. Apart from the block check, the tests open a small packet in a
 * session of their own, send requests and read back the reply file, the reply index, the
 * attachment list and the counts in memory. A request counts as a reply, so all of these have to
 * stay in step. The packet must be opened first, since that fills in the control name and the
 * conference table. A request that fails has to leave everything as it was.
 */
#include "packet/conf_table.h"
#include "packet/control_message.h"
#include "packet/ndx_record.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"

#include <QDir>
#include <QtTest>

namespace {

// Month, day and hour have one digit, so the expected "03-04-25" and "09:05" show that the month
// comes first and that short values get a leading zero. The 33 seconds do not appear in the
// header.
const QDateTime kNow(QDate(2025, 3, 4), QTime(9, 5, 33));

QByteArray Blanks(int n) {
    return QByteArray(n, ' ');
}

// Fills a field to its fixed width but does not cut, so a text longer than its field would shift
// everything behind it. Callers have to pass texts that fit.
QByteArray Padded(const QByteArray &text, int size) {
    return text + Blanks(size - int(text.size()));
}

// The two blocks of a request, written out field by field.
QByteArray Expected(const QByteArray &number, const QByteArray &date, const QByteArray &time,
                    const QByteArray &to, const QByteArray &from, const QByteArray &subject,
                    quint16 conference, const QByteArray &text) {
    // The widths add up to one block of 128 bytes: 1 + 7 + 8 + 5 + 3 * 25 + 12 + 8 + 6 + 1 is 123,
    // then two bytes of conference number and three blanks. The "2" is the block count, with the
    // header itself included.
    QByteArray header = "+" + Padded(number, 7) + date + time + Padded(to, 25) + Padded(from, 25) +
                        Padded(subject, 25) + Blanks(12) + Blanks(8) + Padded("2", 6) + "\xE1";
    // The conference number is binary, low byte first: 300 is 0x012C and becomes 2C 01. The
    // decimal form in the second field of the header is separate from it.
    header += char(conference & 0xFF);
    header += char(conference >> 8);
    header += "   ";
    return header + Padded(text, 128);
}

// Conference 12 sits at position 1 of the conference table, so a test can tell a conference number
// from a table index. The DOOR.ID text decides whether the session gets a control name.
PacketFixture Packet(const QByteArray &doorId) {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(0, "Main Board").AddConference(12, "Swap Shop");
    f.AddMessage({.Conference = 0, .To = "ALL", .From = "SYSOP", .Subject = "Hello", .Text = "Hi all"});
    if (!doorId.isEmpty())
        f.SetDoorId(doorId);
    return f;
}

// Opens a packet kept in the work directory, as the frame does at start-up.
bool OpenKept(SessionEnv &env, PacketFixture &f) {
    env.KeepInWork(f, env.QwkDir() + "/FIXTURE.QWK");
    return env.Session->OpenPacket();
}

QByteArray NdxBytes(const QList<qint32> &blocks) {
    return WriteNdx(blocks);
}

// Looks the reply entry up afresh on each call, so no test holds a pointer into the table across a
// request that may change it. Find gives a pointer, which has to be checked before its first use.
const ConfEntry *Replies(SessionEnv &env) {
    return env.Session->State().Table.Find(env.Session->State().RepliesIndex);
}

} // namespace

class TestControlMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocks_data();
    void blocks();
    void appendsRequestsAndIndexRecords();
    void firstRequestReplacesStaleIndex();
    void requestAfterStoredReply();
    void attachmentOfLaterReplyStaysWithIt();
    void noControlNameWritesNothing();
    void unopenableReplyFileWritesNothing();
    void attachmentListKeepsOneLinePerReply_data();
    void attachmentListKeepsOneLinePerReply();
    void unwritableFileLeavesReplyFileAsItWas_data();
    void unwritableFileLeavesReplyFileAsItWas();
};

// The control name decides the layout. For QMAIL the subject is the fixed word CONFIG and the text
// holds the command and the number, closed by 0xE3. For the other names the subject is the command
// and the text block is 128 blanks, without even a line end.
void TestControlMessage::blocks_data() {
    QTest::addColumn<QByteArray>("controlName");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("conference");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("QMAIL drop for conference 12")
        << QByteArray("QMAIL") << QByteArray("DROP") << 12 << kNow
        << Expected("12", "03-04-25", "09:05", "QMAIL", "TEST USER", "CONFIG", 12, "DROP 12\xE3");
    QTest::newRow("QMAIL add") << QByteArray("QMAIL") << QByteArray("ADD") << 300 << kNow
                               << Expected("300", "03-04-25", "09:05", "QMAIL", "TEST USER", "CONFIG", 300,
                                           "ADD 300\xE3");
    QTest::newRow("other door: subject is the command, text blank")
        << QByteArray("MARKMAIL") << QByteArray("ADD") << 7 << kNow
        << Expected("7", "03-04-25", "09:05", "MARKMAIL", "TEST USER", "ADD", 7, "");
    QTest::newRow("other door drop") << QByteArray("SBBS") << QByteArray("DROP") << 1007 << kNow
                                     << Expected("1007", "03-04-25", "09:05", "SBBS", "TEST USER", "DROP",
                                                 1007, "");
    // The name has 30 characters and the To field 25, so it ends at Y. Without the cut, the five
    // extra bytes would move the From field and all that follows.
    QTest::newRow("control name cut to the To field")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123") << QByteArray("ADD") << 5 << kNow
        << Expected("5", "03-04-25", "09:05", "ABCDEFGHIJKLMNOPQRSTUVWXY", "TEST USER", "ADD", 5, "");
    // The year is cut to two digits, so 2000 has to give "00" and not a single 0 or "100".
    // Conference 0 is a real conference and is written as "0", not left blank.
    QTest::newRow("year 2000") << QByteArray("QMAIL") << QByteArray("ADD") << 0
                               << QDateTime(QDate(2000, 1, 1), QTime(0, 0))
                               << Expected("0", "01-01-00", "00:00", "QMAIL", "TEST USER", "CONFIG", 0,
                                           "ADD 0\xE3");
    QTest::newRow("year 1999") << QByteArray("QMAIL") << QByteArray("DROP") << 65
                               << QDateTime(QDate(1999, 12, 31), QTime(23, 59))
                               << Expected("65", "12-31-99", "23:59", "QMAIL", "TEST USER", "CONFIG", 65,
                                           "DROP 65\xE3");
}

void TestControlMessage::blocks() {
    QFETCH(QByteArray, controlName);
    QFETCH(QByteArray, command);
    QFETCH(int, conference);
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, expected);
    const QByteArray bytes =
        ControlMessageBlocks(controlName, "TEST USER", command, quint16(conference), now);
    // The size is compared first, so a wrong block count shows up as a plain number before the
    // bytes are compared.
    QCOMPARE(bytes.size(), 256);
    QCOMPARE(bytes, expected);
}

void TestControlMessage::appendsRequestsAndIndexRecords() {
    SessionEnv env;
    PacketFixture f = Packet("DOOR = QMAIL\r\nCONTROLNAME = QMAIL\r\n");
    QVERIFY(OpenKept(env, f));
    QCOMPARE(env.App.Run.ControlName, QString("QMAIL"));
    QCOMPARE(env.App.Run.ReplyCount, 0);
    PacketState &packet = env.Session->State();
    // Select takes a table position, not a conference number: position 1 is conference 12. The
    // checks further down need a choice that is not the reply entry.
    packet.Table.Select(1);

    const ControlMessageResult first = SendControlMessage(env.App, packet, "DROP", 12, kNow);
    QVERIFY2(first.Sent(), qPrintable(first.Error));
    // Blocks count from 1 and block 1 holds the packet id, so the first request has its header in
    // block 2 and its text in block 3. The second therefore starts at block 4.
    QCOMPARE(first.HeaderBlock, 2);
    const ControlMessageResult second = SendControlMessage(env.App, packet, "ADD", 0, kNow);
    QVERIFY2(second.Sent(), qPrintable(second.Error));
    QCOMPARE(second.HeaderBlock, 4);

    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.TMP")),
             ReplyIdBlock("FIXTURE") +
                 Expected("12", "03-04-25", "09:05", "QMAIL", "TEST USER", "CONFIG", 12, "DROP 12\xE3") +
                 Expected("0", "03-04-25", "09:05", "QMAIL", "TEST USER", "CONFIG", 0, "ADD 0\xE3"));
    // Five bytes per record, one record for each header block, 2 and 4. Spelling out the bytes
    // checks the record format itself, which a comparison with WriteNdx output would not. The
    // length 10 is needed because the literal starts with a zero byte and would otherwise give an
    // empty array.
    QCOMPARE(ReadAll(env.WorkFile("65001.NDX")), QByteArray("\x00\x00\x00\x82\x20\x00\x00\x00\x83\x20", 10));
    QCOMPARE(env.App.Run.ReplyCount, 2);
    const ConfEntry *replies = Replies(env);
    QVERIFY(replies);
    QCOMPARE(replies->Name, QByteArray("REPLIES"));
    QCOMPARE(replies->Number, kRepliesConference);
    QCOMPARE(replies->Count, 2);
    // The conference the user chose stays the current one.
    QCOMPARE(packet.Table.Current(), 1);
    QCOMPARE(packet.Table.CurEntry.Number, quint16(12));

    // Closing the packet sends both requests out in the reply packet, numbered.
    env.Session->ClosePacket();
    // No box means that closing the packet met nothing it had to report.
    QVERIFY(env.Prompter.Boxes().empty());
    QVERIFY(UnzipTo(env.RepDir() + "/FIXTURE.REP", env.Temp.filePath("rep-out")));
    const QByteArray sent = ReadAll(env.Temp.filePath("rep-out/FIXTURE.MSG"));
    // One id block and two requests of two blocks each make 640 bytes.
    QCOMPARE(sent.size(), 128 + 2 * 256);
    // Bytes 125 and 126 of a header were blanks in the work file. Closing fills in the running
    // number there, low byte first, so the requests carry 1 and 2.
    QCOMPARE(sent.mid(128 + 125, 2), QByteArray("\x01\x00", 2));
    QCOMPARE(sent.mid(128 + 256 + 125, 2), QByteArray("\x02\x00", 2));
    // Offset 256 is the start of the third block, the text of the first request, which the
    // numbering must not touch.
    QCOMPARE(sent.mid(256, 8), QByteArray("DROP 12\xE3"));
}

void TestControlMessage::firstRequestReplacesStaleIndex() {
    SessionEnv env;
    PacketFixture f = Packet("CONTROLNAME = SBBS\r\n");
    env.KeepInWork(f, env.QwkDir() + "/FIXTURE.QWK");
    // An index with three records but no reply file to go with it. It is put there before the
    // open, so the session starts with a reply count of 0 in spite of it.
    QVERIFY(WriteAll(env.WorkFile("65001.NDX"), NdxBytes({2, 9, 40})));
    QVERIFY(env.Session->OpenPacket());
    QCOMPARE(env.App.Run.ReplyCount, 0);

    QVERIFY(SendControlMessage(env.App, env.Session->State(), "ADD", 12, kNow).Sent());
    // With no replies counted, the old records belong to nothing and must go. Had the request been
    // appended, the index would hold 2, 9, 40 and 2.
    QCOMPARE(ReadAll(env.WorkFile("65001.NDX")), NdxBytes({2}));
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.TMP")).mid(128),
             Expected("12", "03-04-25", "09:05", "SBBS", "TEST USER", "ADD", 12, ""));
}

void TestControlMessage::requestAfterStoredReply() {
    SessionEnv env;
    PacketFixture f = Packet("CONTROLNAME = QMAIL\r\n");
    QVERIFY(OpenKept(env, f));
    env.StoreReply(0, "First reply\nwith two lines");
    QCOMPARE(env.App.Run.ReplyCount, 1);
    // Gives the stored reply its index record, so that the request finds an index that matches the
    // count of 1. Here the record has to be kept and the new one added behind it.
    QVERIFY(WriteAll(env.WorkFile("65001.NDX"), NdxBytes({2})));
    const qint64 before = QFileInfo(env.WorkFile("FIXTURE.TMP")).size();
    // The id block, the reply's header and one block for its short text. The next free block is
    // number 4, which is where the request must start.
    QCOMPARE(before, 3 * 128);

    const ControlMessageResult sent = SendControlMessage(env.App, env.Session->State(), "DROP", 12, kNow);
    QVERIFY(sent.Sent());
    QCOMPARE(sent.HeaderBlock, 4);
    QCOMPARE(ReadAll(env.WorkFile("65001.NDX")), NdxBytes({2, 4}));
    QCOMPARE(env.App.Run.ReplyCount, 2);
    QCOMPARE(Replies(env)->Count, 2);
}

void TestControlMessage::attachmentOfLaterReplyStaysWithIt() {
    SessionEnv env;
    PacketFixture f = Packet("CONTROLNAME = QMAIL\r\n");
    QVERIFY(OpenKept(env, f));
    QVERIFY(SendControlMessage(env.App, env.Session->State(), "ADD", 12, kNow).Sent());
    // The line number ties an attachment to its reply, so a request, which has no attachment,
    // still takes an empty line. Without it the attachment line added below would be the first and
    // would belong to the request.
    QCOMPARE(ReadAll(env.WorkFile("Attach.Rvl")), QByteArray("\r\n"));

    // A reply with an attachment follows, recorded as storing it would: its line is the second.
    env.StoreReply(0, "See the file");
    QVERIFY(WriteAll(env.WorkFile("4711.ATT"), "attached"));
    QFile list(env.WorkFile("Attach.Rvl"));
    QVERIFY(list.open(QIODevice::Append));
    list.write("4711.ATT,notes.txt\r\n");
    // Closing writes out what QFile still buffers, so CloseReplyFile reads the complete list.
    list.close();

    // Rewriting the reply file keeps each attachment line with its reply.
    const CompactResult compact = CloseReplyFile(env.App, env.Session->State());
    QVERIFY2(compact.Ok, qPrintable(compact.Error));
    QCOMPARE(compact.Replies, 2);
    QCOMPARE(ReadAll(env.WorkFile("AttXRef.Dat")), QByteArray("\r\n4711.ATT,notes.txt\r\n"));
}

void TestControlMessage::noControlNameWritesNothing() {
    SessionEnv env;
    PacketFixture f = Packet("DOOR = SOMEDOOR\r\n");
    QVERIFY(OpenKept(env, f));
    QCOMPARE(env.App.Run.ControlName, QString());
    // The list is taken after the open, which may itself change the work directory, so a
    // difference can only come from the request.
    const QStringList before = env.WorkFiles();

    const ControlMessageResult result = SendControlMessage(env.App, env.Session->State(), "ADD", 12, kNow);
    QCOMPARE(result.Status, ControlMessageStatus::NoControlName);
    QCOMPARE(env.WorkFiles(), before);
    QCOMPARE(env.App.Run.ReplyCount, 0);
    QCOMPARE(Replies(env)->Count, 0);
}

void TestControlMessage::unopenableReplyFileWritesNothing() {
    SessionEnv env;
    PacketFixture f = Packet("CONTROLNAME = QMAIL\r\n");
    QVERIFY(OpenKept(env, f));
    // Something that is not a file stands where the reply file goes.
    QVERIFY(QDir().mkpath(env.WorkFile("FIXTURE.TMP")));
    // Taken once the directory is in place, so that it appears in both lists. The index must not
    // be created either, or it would point to a request that was never written.
    const QStringList before = env.WorkFiles();

    const ControlMessageResult result = SendControlMessage(env.App, env.Session->State(), "ADD", 12, kNow);
    QCOMPARE(result.Status, ControlMessageStatus::ReplyFileError);
    QVERIFY2(result.Error.contains("FIXTURE.TMP"), qPrintable(result.Error));
    QCOMPARE(env.WorkFiles(), before);
    QVERIFY(!QFileInfo::exists(env.WorkFile("65001.NDX")));
    QCOMPARE(env.App.Run.ReplyCount, 0);
}

void TestControlMessage::attachmentListKeepsOneLinePerReply_data() {
    QTest::addColumn<int>("stored");      // replies stored before the request
    QTest::addColumn<QByteArray>("list"); // "Attach.Rvl" before the request; "-": none
    QTest::addColumn<QByteArray>("after");
    // The list must end up with one line per reply plus one for the request. It is filled up with
    // empty lines if short: two replies and one line give one empty line for the second reply and
    // one for the request. Lines beyond the reply count are dropped, so B.ATT cannot become the
    // attachment of the new request.
    QTest::newRow("first request, no list") << 0 << QByteArray("-") << QByteArray("\r\n");
    QTest::newRow("two replies, no list") << 2 << QByteArray("-") << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("list shorter than the replies")
        << 2 << QByteArray("4711.ATT,notes.txt\r\n") << QByteArray("4711.ATT,notes.txt\r\n\r\n\r\n");
    QTest::newRow("last line without its line end")
        << 1 << QByteArray("4711.ATT,notes.txt") << QByteArray("4711.ATT,notes.txt\r\n\r\n");
    QTest::newRow("lines of replies that are not there go")
        << 1 << QByteArray("\r\nB.ATT,b.txt\r\n") << QByteArray("\r\n\r\n");
}

void TestControlMessage::attachmentListKeepsOneLinePerReply() {
    QFETCH(int, stored);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, after);
    SessionEnv env;
    PacketFixture f = Packet("CONTROLNAME = QMAIL\r\n");
    QVERIFY(OpenKept(env, f));
    for (int i = 0; i < stored; ++i)
        env.StoreReply(0, "Reply " + QByteArray::number(i + 1));
    // Clears any list left from storing the replies, so that the case starts with exactly the list
    // it names, or with none.
    QFile::remove(env.WorkFile("Attach.Rvl"));
    if (list != "-")
        QVERIFY(WriteAll(env.WorkFile("Attach.Rvl"), list));

    QVERIFY(SendControlMessage(env.App, env.Session->State(), "ADD", 12, kNow).Sent());
    QCOMPARE(ReadAll(env.WorkFile("Attach.Rvl")), after);
    QCOMPARE(env.App.Run.ReplyCount, stored + 1);
}

void TestControlMessage::unwritableFileLeavesReplyFileAsItWas_data() {
    QTest::addColumn<QString>("blocked"); // turned into a directory after the first request
    QTest::newRow("reply index") << "65001.NDX";
    QTest::newRow("attachment list") << "Attach.Rvl";
}

void TestControlMessage::unwritableFileLeavesReplyFileAsItWas() {
    QFETCH(QString, blocked);
    SessionEnv env;
    PacketFixture f = Packet("CONTROLNAME = QMAIL\r\n");
    QVERIFY(OpenKept(env, f));
    // The first request succeeds, so the three files exist with known contents and the second one
    // has something to damage.
    QVERIFY(SendControlMessage(env.App, env.Session->State(), "ADD", 12, kNow).Sent());
    const QByteArray replies = ReadAll(env.WorkFile("FIXTURE.TMP"));
    const QByteArray index = ReadAll(env.WorkFile("65001.NDX"));
    const QByteArray list = ReadAll(env.WorkFile("Attach.Rvl"));
    // A directory cannot be made while a file of that name exists, so the file goes first.
    QVERIFY(QFile::remove(env.WorkFile(blocked)));
    QVERIFY(QDir().mkpath(env.WorkFile(blocked)));

    const ControlMessageResult result = SendControlMessage(env.App, env.Session->State(), "DROP", 12, kNow);
    QCOMPARE(result.Status, ControlMessageStatus::WriteError);
    QVERIFY2(result.Error.contains(blocked), qPrintable(result.Error));
    // The failed request must be taken back out of the reply file, or the file would hold a reply
    // that neither the index nor the count knows.
    QCOMPARE(ReadAll(env.WorkFile("FIXTURE.TMP")), replies);
    // The blocked name is a directory now and has no bytes to compare. The other file must be as
    // it was, whichever of the two failed.
    for (const QString &name : {QStringLiteral("65001.NDX"), QStringLiteral("Attach.Rvl")})
        if (name != blocked)
            QCOMPARE(ReadAll(env.WorkFile(name)), name == "Attach.Rvl" ? list : index);
    QCOMPARE(env.App.Run.ReplyCount, 1);
    QCOMPARE(Replies(env)->Count, 1);
}

QTEST_GUILESS_MAIN(TestControlMessage)
#include "tst_control_message.moc"
