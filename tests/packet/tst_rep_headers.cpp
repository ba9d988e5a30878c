// The reply packet of a packet that came with HEADERS.DAT carries one of its own, keyed by the
// replies' offsets in the reply file; a classic packet's carries none.
#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/headers_dat.h"
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "packet/rep_headers_dat.h"
#include "packet/reply_file.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "support/packet_fixture.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "write/store_message.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Both texts exceed the 25 bytes of a header field. The name has 36 characters and its 25th is a
// blank, so the cut form has to be trimmed before it is compared.
const QByteArray kLongTo = "Someone With A Very Long Name Indeed";
const QByteArray kLongSubject = "Re: Picnic by the lake, and who brings what";

// The kinds of packet under test differ by the extra file they carry: none, TOREADER.EXT or
// HEADERS.DAT.
enum class Door { Classic, ToReaderExt, HeadersDat };

// Two messages share the number 5 in different conferences, so an original can be found only by
// conference and number together. The third message gets no section in HEADERS.DAT, so a reply to
// it has no Message-ID to point at.
PacketFixture Fixture(Door door) {
    PacketFixture f;
    f.SetBbs("Fixture BBS", "FIXTURE").SetUser("TEST USER");
    f.AddConference(1, "General").AddConference(2, "Other");
    f.AddMessage(
        {.Conference = 1, .Number = 5, .To = "ALL", .From = "SYSOP", .Subject = "Picnic", .Text = "A\n"});
    f.AddMessage(
        {.Conference = 2, .Number = 5, .To = "ALL", .From = "SYSOP", .Subject = "Picnic too", .Text = "B\n"});
    f.AddMessage(
        {.Conference = 1, .Number = 6, .To = "ALL", .From = "SYSOP", .Subject = "Unknown", .Text = "C\n"});
    const QList<qint64> blocks = f.HeaderBlocks();
    // Turns a header block counted from 1 into the section name, its byte offset in hexadecimal:
    // block 2 gives (2 - 1) * 128 = 128, written [80].
    auto name = [&blocks](int i) {
        return "[" + QByteArray::number((blocks[i] - 1) * kBlockSize, 16) + "]\r\n";
    };
    if (door == Door::HeadersDat)
        f.AddFile("HEADERS.DAT", name(0) + "Message-ID: <5.1@fixture>\r\n" + name(1) +
                                     "Subject: Picnic too\r\nMessage-ID: <5.2@fixture>\r\n");
    if (door == Door::ToReaderExt)
        f.AddFile("TOREADER.EXT", "AREA 1 aO\r\n");
    return f;
}

// Reference is the number of the original as text, and an empty one marks a message that answers
// nothing.
struct Reply {
    quint16 Conference;
    QByteArray Reference;
    QByteArray To;
    QByteArray Subject;
};

// Stores the replies in the open packet, each one line of text; the header block (from 1) of each.
QList<qint32> StoreReplies(SessionEnv &env, const QList<Reply> &replies) {
    QList<qint32> blocks;
    PacketState &state = env.Session->State();
    for (const Reply &reply : replies) {
        StoreRequest request;
        request.Now = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
        request.Draft.From = "TEST USER";
        request.Draft.To = reply.To;
        request.Draft.Subject = reply.Subject;
        request.Draft.RefNumber = reply.Reference;
        // The draft wants the position in the conference table and not the conference number, so
        // it is looked up first.
        request.Draft.ConfIndex = state.Table.IndexOf(reply.Conference);
        request.Draft.NoTagline = 1;
        const StoreMessageResult r = StoreMessage(env.App, state, request, StoreLineList({"Text"}));
        // A failed store discards the blocks gathered so far, and the caller notices by the size
        // of the list.
        if (!r.Ok)
            return {};
        blocks << r.HeaderBlocks;
    }
    return blocks;
}

// Has to run before the packet is opened. Signatures, splitting and conversions are off so that
// each reply stays one short message of predictable size, and ImportRep is on because the test
// reopens the packet and expects its replies back.
void Configure(SessionEnv &env) {
    Config &cfg = env.App.Cfg;
    cfg.AutoSignature = false;
    cfg.AutoInternet = false;
    cfg.SplitLongMessages = false;
    cfg.DoTextConversions = false;
    cfg.ImportRep = true;
}

} // namespace

// The first test feeds hand-made files straight to the functions that collect and format the
// sections. The second drives a whole session: open, store replies, close, unpack the result and
// open again.
class TestRepHeaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sectionsOfAReplyFile();
    void packedReplyPacket_data();
    void packedReplyPacket();
};

// A reply file made by hand: a known original, a long subject from the text, an original in no
// section, and a reply cut short by the end of the file.
void TestRepHeaders::sectionsOfAReplyFile() {
    auto message = [](quint16 conference, const QByteArray &ref, const QByteArray &subject,
                      const QByteArray &text) {
        QwkHeader h = MakeReplyHeader(conference, false, 1);
        // In a reply the number field carries the conference, while the original in messagesDat
        // below carries its message number there.
        h.SetNumber(conference);
        h.To = "SYSOP";
        h.From = "USER";
        h.Subject = subject;
        h.RefNumber = ref;
        return EncodeMessage(h, EncodeMessageText(text));
    };
    QByteArray replyFile = QByteArray("FIXTURE").leftJustified(kBlockSize, ' ');
    replyFile += message(3, "9", "Re: Nine", "Hi");
    // The second reply's offset is taken from the file as built, so the expected section name
    // follows the encoded size of the first.
    const qint64 second = replyFile.size();
    replyFile +=
        message(3, "", "Long one that the header c", "Subject: Long one that the header cuts short\n\nBody");
    // Nothing is known about an original number 4 and the subject fits its header, so this reply
    // must yield no section.
    replyFile += message(3, "4", "Re: Four", "No section");
    // The header is complete but only 10 bytes of text follow. Its original is known, so the
    // missing section can come only from the cut.
    replyFile += message(3, "9", "Re: Nine", "Cut").left(kBlockSize + 10);
    QByteArray messagesDat = QByteArray("Produced by Qmail...").leftJustified(kBlockSize, ' ');
    QwkHeader original = MakeReplyHeader(3, false, 1);
    original.SetNumber(9);
    original.Conference = 3;
    messagesDat += EncodeMessage(original, EncodeMessageText("Nine"));
    QByteArray headersText = "[80]\r\nMessage-ID: <nine@x>\r\n";
    // QBuffer works on the array it is given and does not copy it, so the arrays are named
    // variables that outlive their buffers.
    QBuffer headersFile(&headersText);
    QVERIFY(headersFile.open(QIODevice::ReadOnly));
    HeadersDat headers = HeadersDat::Scan(headersFile, messagesDat.size());
    QBuffer replies(&replyFile);
    QBuffer messages(&messagesDat);
    QVERIFY(replies.open(QIODevice::ReadOnly));
    QVERIFY(messages.open(QIODevice::ReadOnly));
    const QList<ReplyHeaderSection> sections = CollectReplyHeaderSections(replies, messages, headers);
    // The first reply gets In-Reply-To from section 80 of the original. The second has no
    // reference, so it has a section for its long subject alone.
    QCOMPARE(FormatReplyHeadersDat(sections),
             QByteArray("[80]\r\nTo: SYSOP\r\nSubject: Re: Nine\r\nIn-Reply-To: <nine@x>\r\n\r\n[") +
                 QByteArray::number(second, 16) +
                 "]\r\nTo: SYSOP\r\nSubject: Long one that the header cuts short\r\n\r\n");
}

// Each reply takes two blocks, so the four left after the deletion start at 0x80, 0x180, 0x280 and
// 0x380. The one at 0x280 answers the message without a section and has a short subject, so the
// expected text skips it.
void TestRepHeaders::packedReplyPacket_data() {
    QTest::addColumn<int>("door");
    QTest::addColumn<QByteArray>("repHeaders"); // null: the reply packet has none
    // Offsets once the deleted first reply (two blocks) is compacted away.
    QTest::newRow("headers.dat")
        << int(Door::HeadersDat)
        << QByteArray("[80]\r\nTo: SYSOP\r\nSubject: " + kLongSubject +
                      "\r\nIn-Reply-To: <5.1@fixture>\r\n\r\n"
                      "[180]\r\nTo: SYSOP\r\nSubject: Re: Picnic too\r\nIn-Reply-To: <5.2@fixture>\r\n\r\n"
                      "[380]\r\nTo: " +
                      kLongTo + "\r\nSubject: Hello\r\n\r\n");
    QTest::newRow("toreader.ext alone") << int(Door::ToReaderExt) << QByteArray();
    QTest::newRow("classic") << int(Door::Classic) << QByteArray();
}

void TestRepHeaders::packedReplyPacket() {
    QFETCH(int, door);
    QFETCH(QByteArray, repHeaders);
    // Long fields are expected back for both extended doors, although only one of them gets a
    // HEADERS.DAT in its reply packet.
    const bool extended = Door(door) != Door::Classic;
    SessionEnv env;
    Configure(env);
    PacketFixture f = Fixture(Door(door));
    const QString packet = env.MakePacket(f, "FIXTURE.QWK");
    QVERIFY(!packet.isEmpty());
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    // Kept now, because the reply packet brings a file of the same name when the packet is opened
    // again.
    const QByteArray packetHeaders = ReadAll(env.WorkFile("HEADERS.DAT"));
    const QList<qint32> blocks = StoreReplies(env, {{1, "5", "SYSOP", "Re: Picnic"},
                                                    {1, "5", "SYSOP", kLongSubject},
                                                    {2, "5", "SYSOP", "Re: Picnic too"},
                                                    {1, "6", "SYSOP", "Re: Unknown"},
                                                    {1, "", kLongTo, "Hello"}});
    // Must come before the list is indexed, since a failed store returns it empty.
    QCOMPARE(blocks.size(), 5);
    QCOMPARE(blocks[1] - blocks[0], 2);
    // The first one deleted, as deleting a reply does.
    QFile &file = *env.Session->State().Replies;
    // Header blocks count from 1, so the byte to change lies at (block - 1) * 128 plus the offset
    // of the active byte.
    QVERIFY(file.seek(qint64(blocks[0] - 1) * kBlockSize + QwkHeader::kActiveOffset));
    const char deleted = char(QwkHeader::kDeleted);
    // Flushed so that the mark has left the write buffer before closing packs the replies.
    QVERIFY(file.write(&deleted, 1) == 1 && file.flush());
    QVERIFY(env.Session->ClosePacket());
    QCOMPARE(env.Prompter.Unexpected(), 0);

    const QString rep = env.RepDir() + "/FIXTURE.REP";
    const QString out = env.Temp.filePath("unpacked-reply");
    QVERIFY(UnzipTo(rep, out));
    const QStringList entries = QDir(out).entryList(QDir::Files, QDir::Name);
    // A null array means that no file is expected, which is why the table uses QByteArray() and
    // the test asks isNull.
    const QStringList expected =
        repHeaders.isNull() ? QStringList{"FIXTURE.MSG"} : QStringList{"FIXTURE.MSG", "HEADERS.DAT"};
    QCOMPARE(entries.join(","), expected.join(","));
    if (!repHeaders.isNull()) {
        QCOMPARE(ReadAll(out + "/HEADERS.DAT"), repHeaders);
        // The sections name the headers of those replies.
        const QByteArray msg = ReadAll(out + "/FIXTURE.MSG");
        // The header itself still holds the cut subject; the full one is in HEADERS.DAT.
        QCOMPARE(TrimField(QwkHeader::FromBytes(msg.mid(0x80, 128)).Subject),
                 kLongSubject.left(25).trimmed());
        QCOMPARE(TrimField(QwkHeader::FromBytes(msg.mid(0x180, 128)).Subject), QByteArray("Re: Picnic too"));
        QCOMPARE(TrimField(QwkHeader::FromBytes(msg.mid(0x380, 128)).To), kLongTo.left(25).trimmed());
    }

    // Reopened with that reply packet: the long fields come back, the packet's HEADERS.DAT stays.
    QFile repFile(rep);
    QVERIFY(repFile.open(QIODevice::ReadWrite));
    // setFileTime needs an open file. One minute ahead of the clock makes the reply packet newer
    // than the files written during the test.
    QVERIFY(repFile.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    repFile.close();
    env.Ui.Packets << packet;
    QVERIFY(env.Session->OpenPacket());
    // Five replies were stored and one was deleted.
    QCOMPARE(env.App.Run.ReplyCount, 4);
    QCOMPARE(ReadAll(env.WorkFile("HEADERS.DAT")), packetHeaders);
    const PacketState &state = env.Session->State();
    // The packet's own file has two sections and the packed reply file three, so a mix-up of the
    // two would show here.
    QCOMPARE(state.Headers->Count(), Door(door) == Door::HeadersDat ? 2 : 0);
    const MessageSource source = MessageSource::Of(state, env.Work());
    const std::optional<QwkHeader> first = ReadHeader(source, 1, true);
    QVERIFY(first);
    QCOMPARE(ReadMessageFields(source, 1, true, *first).Subject,
             extended ? kLongSubject : kLongSubject.left(25).trimmed());
    // Blocks count from 0 here, so block 7 is offset 0x380, the last reply.
    const std::optional<QwkHeader> last = ReadHeader(source, 7, true);
    QVERIFY(last);
    QCOMPARE(ReadMessageFields(source, 7, true, *last).To, extended ? kLongTo : kLongTo.left(25).trimmed());
    QCOMPARE(env.Prompter.Unexpected(), 0);
}

QTEST_GUILESS_MAIN(TestRepHeaders)
#include "tst_rep_headers.moc"
