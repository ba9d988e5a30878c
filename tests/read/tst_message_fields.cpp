/*
 * Checks where a message's full To, From and Subject come from, and which text is then shown. A
 * HEADERS.DAT section is asked first, then the kludge lines at the top of the text, and last the
 * header with its 25-byte fields; for replies the section is left out. OneMessage holds a single
 * message in memory for the field and text tests, while OpenFixture writes a whole packet to disk
 * for the tests that build message lists. Both give out a MessageSource that points into
 * themselves, so they must live as long as it is used.
 */
#include "output/message_text.h"
#include "packet/conf_table.h"
#include "packet/headers_dat.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "read/message_list.h"
#include "read/read_marks.h"
#include "read/skip_lists.h"
#include "support/packet_fixture.h"

#include <QBuffer>
#include <QtTest>

namespace {

// This byte ends a line in packet text, but in UTF-8 it also starts three-byte characters such as
// those of kHello. The UTF-8 tests turn on telling the two apart.
const QByteArray kE3 = "\xE3";
// Its first 25 bytes are "A subject well past the t", which is what the header keeps of it.
const QByteArray kLongSubject = "A subject well past the twenty-five bytes";
const QByteArray kLongName = "Bartholomew Q. Longname-Smithers";
// "こんにちは": every character begins with 0xE3.
const QByteArray kHello = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF";

// Cuts each text to 25 bytes as the header's fixed fields do, so a test can pass the full value
// and check whether the rest is recovered.
QwkHeader Header(const QByteArray &to, const QByteArray &from, const QByteArray &subject) {
    QwkHeader h;
    h.SetNumber(1);
    h.Date = "03-04-25";
    h.Time = "12:34";
    h.To = to.left(25);
    h.From = from.left(25);
    h.Subject = subject.left(25);
    h.Conference = 1;
    return h;
}

// One message at block 1 (byte offset 0x80) and, when section is given, its HEADERS.DAT section.
struct OneMessage {
    QBuffer Messages;
    QBuffer HeadersFile;
    HeadersDat Headers;
    QwkHeader Head;

    // A null section leaves Headers empty, as in a packet without HEADERS.DAT. An empty section
    // that is not null would still write the "[80]" line, so rows without a section must pass
    // QByteArray().
    OneMessage(const QwkHeader &header, const QByteArray &rawText, const QByteArray &section = {}) {
        Messages.setData(QByteArray(kBlockSize, ' ') + EncodeMessage(header, rawText, ' '));
        Messages.open(QIODevice::ReadOnly);
        // The header is read back from the stored bytes, so the tests see what a packet can hold.
        // If the read fails, a blank header makes the comparisons fail instead of an empty
        // optional being used.
        Head = ReadHeader(Messages, 1).value_or(QwkHeader());
        if (!section.isNull()) {
            // A section is named by the byte offset of its message header in hex: block 1 times
            // 128 is 128, or 80.
            HeadersFile.setData("[80]\r\n" + section);
            HeadersFile.open(QIODevice::ReadOnly);
            Headers = HeadersDat::Scan(HeadersFile, Messages.size());
        }
    }
    MessageSource Source() { return {QString(), &Messages, nullptr, &Headers}; }
    MessageFields Fields() { return ReadMessageFields(Source(), 1, false, Head); }
    QByteArray Lines(bool convert = false) { return ReadMessageLines(Source(), 1, false, convert).join('|'); }
};

// The order matters, because BuildMessageList is given a position in this table and not a
// conference number: 0 is conference 1 and 2 is the replies conference.
ConfTable Table() {
    ConfTable t;
    const QList<quint16> all{1, kPersonalConference, kRepliesConference};
    t.Create(int(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        t.CurEntry = ConfEntry{};
        t.CurEntry.Number = all[i];
        // The count stays at 1 although the lists below are expected to hold three messages, so it
        // does not limit them.
        t.CurEntry.Count = 1;
        t.Store(i);
    }
    return t;
}

// Cut to 25 bytes, both subjects become "Long discussion about the". In full they differ in the
// last word, and autumn sorts before spring.
const QByteArray kSpring = "Long discussion about the weather in spring";
const QByteArray kAutumn = "Long discussion about the weather in autumn";

// Three messages whose subjects agree in their first 25 bytes: two with sections, one with a
// kludge line, the reply to the first dated last.
PacketFixture ThreadFixture() {
    PacketFixture f;
    f.AddConference(1, "General");
    f.AddMessage({.Conference = 1,
                  .Number = 1,
                  .To = "ALL",
                  .From = "ANN",
                  .Subject = kSpring.left(25),
                  .Date = "03-02-25",
                  .Time = "10:00",
                  .Text = "Spring\n"});
    // This message gets no section; its full subject stands only in the first line of its text.
    f.AddMessage({.Conference = 1,
                  .Number = 2,
                  .To = "ALL",
                  .From = "BOB",
                  .Subject = kAutumn.left(25),
                  .Date = "03-03-25",
                  .Time = "10:00",
                  .Text = "Subject: " + kAutumn + "\n\nAutumn\n"});
    // "Re: " uses up four of the 25 bytes, which leaves "Re: Long discussion about". Without the
    // prefix that is shorter than the cut subject of message 1, so the two no longer match.
    f.AddMessage({.Conference = 1,
                  .Number = 3,
                  .To = "ANN",
                  .From = "CY",
                  .Subject = ("Re: " + kSpring).left(25),
                  .Date = "03-04-25",
                  .Time = "10:00",
                  .Text = "Agreed\n"});
    // Asked for after the last AddMessage, as the section names need the blocks of messages
    // already added.
    const QList<qint64> blocks = f.HeaderBlocks();
    auto name = [&blocks](int i) {
        // HeaderBlocks counts from 1, like the index records, so one is taken off: block 2 gives
        // (2 - 1) * 128 = 128 and the name "[80]".
        return "[" + QByteArray::number((blocks[i] - 1) * kBlockSize, 16) + "]\r\n";
    };
    f.AddFile("HEADERS.DAT", name(0) + "Subject: " + kSpring + "\r\n" + name(2) + "Subject: Re: " + kSpring +
                                 "\r\nIn-Reply-To: <1@x>\r\n");
    return f;
}

struct OpenFixture {
    QString Dir;
    QFile Messages;
    QFile HeadersFile;
    HeadersDat Headers;

    bool Open(PacketFixture &f) {
        // The fixture is written out here, so index records and files have to be added to it
        // before Open is called.
        Dir = f.WriteTemp();
        Messages.setFileName(Dir + "/MESSAGES.DAT");
        if (Dir.isEmpty() || !Messages.open(QIODevice::ReadOnly))
            return false;
        Headers = HeadersDat::Open(Dir + "/HEADERS.DAT", Messages.size());
        return true;
    }
    // The same file serves as packet and as reply file, so a test of the replies conference reads
    // the same bytes and only the rules differ.
    MessageSource Source() { return {Dir, &Messages, &Messages, &Headers}; }
};

QList<qint32> Numbers(const MessageList &list) {
    QList<qint32> out;
    for (qsizetype i = 0; i < list.Count(); ++i)
        out << list.At(i).Number;
    return out;
}

} // namespace

class TestMessageFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullFieldsAndShownText_data();
    void fullFieldsAndShownText();
    void kludgeLinesKeptWhenAsked();
    void repliesIgnoreTheSection();
    void utf8Text_data();
    void utf8Text();
    void fieldsDecodeByTheirMessage_data();
    void fieldsDecodeByTheirMessage();
    void headerFieldEndsAtLineEnd();
    void plainTextLeavesKludgesOut_data();
    void plainTextLeavesKludgesOut();
    void listsThreadByFullSubjects();
    void skipListsSeeFullFields();
    void repliesListUsesKludgesOnly();
};

// The fields column joins To, From and Subject with '|', and the lines column joins the shown
// lines the same way, so a leading '|' there means an empty first line.
void TestMessageFields::fullFieldsAndShownText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section"); // null: no section
    QTest::addColumn<QByteArray>("fields");  // To|From|Subject
    QTest::addColumn<QByteArray>("lines");
    const QByteArray shortFields = "ALL|SYSOP|" + kLongSubject.left(25);
    QTest::newRow("no kludge, no section")
        << QByteArray("Body" + kE3) << QByteArray() << shortFields << QByteArray("Body");
    QTest::newRow("subject kludge and blank line")
        << QByteArray("Subject: " + kLongSubject + kE3 + kE3 + "Body" + kE3) << QByteArray()
        << "ALL|SYSOP|" + kLongSubject << QByteArray("Body");
    // Keys match in either case and with no blank after the colon. A header field need not be full
    // to be extended: "SYSOP" grows because the value begins with it and is longer than 25 bytes.
    // Of the two empty lines only the first goes with the kludge lines.
    QTest::newRow("any order, blank dropped once")
        << QByteArray("from: SYSOP and a long tail to go past" + kE3 + "TO:ALL of the people on this board" +
                      kE3 + kE3 + kE3 + "Body" + kE3)
        << QByteArray()
        << QByteArray("ALL of the people on this board|SYSOP and a long tail to go past|") +
               kLongSubject.left(25)
        << QByteArray("|Body");
    // The first paragraph under a From: line stays: nothing but the block goes.
    QTest::newRow("from kludge, no blank line")
        << QByteArray("From: SYSOP and a long tail to go past" + kE3 + "First paragraph" + kE3)
        << QByteArray() << "ALL|SYSOP and a long tail to go past|" + kLongSubject.left(25)
        << QByteArray("First paragraph");
    // The value does not begin with the header's subject, so it is taken for something the writer
    // typed: the field stays cut and the line stays visible.
    QTest::newRow("value not extending the field")
        << QByteArray("Subject: Something else that is long enough" + kE3 + "Body" + kE3) << QByteArray()
        << shortFields << QByteArray("Subject: Something else that is long enough|Body");
    // This value says no more than the header does, so the line is left in the text.
    QTest::newRow("value not longer than 25")
        << QByteArray("Subject: " + kLongSubject.left(25) + kE3 + "Body" + kE3) << QByteArray() << shortFields
        << "Subject: " + kLongSubject.left(25) + "|Body";
    QTest::newRow("no value") << QByteArray("To:" + kE3 + "Body" + kE3) << QByteArray() << shortFields
                              << QByteArray("To:|Body");
    // Only the first Subject: line is used and hidden; the repeated key ends the run, and from
    // there on everything is text.
    QTest::newRow("key twice ends the run")
        << QByteArray("Subject: " + kLongSubject + kE3 + "Subject: " + kLongSubject + kE3) << QByteArray()
        << "ALL|SYSOP|" + kLongSubject << "Subject: " + kLongSubject;
    // CR and LF end the kludge line here without a 0xE3, and neither of them is left in front of
    // "Body".
    QTest::newRow("cr ends a kludge line")
        << QByteArray("Subject: " + kLongSubject + "\r\nBody" + kE3) << QByteArray()
        << "ALL|SYSOP|" + kLongSubject << QByteArray("Body");
    // The section decides the subject, yet the kludge line is hidden all the same, since its value
    // is not needed in the text.
    QTest::newRow("section before kludge") << QByteArray("Subject: " + kLongSubject + kE3 + "Body" + kE3)
                                           << QByteArray("Subject: From the section\r\n")
                                           << QByteArray("ALL|SYSOP|From the section") << QByteArray("Body");
    // The section gives To, so the short To: line is taken and hidden; From comes from the header.
    QTest::newRow("section gives the field")
        << QByteArray("To: x" + kE3 + "Body" + kE3) << QByteArray("To: " + kLongName + "\r\n")
        << kLongName + "|SYSOP|" + kLongSubject.left(25) << QByteArray("Body");
    // The source is chosen for each field on its own: To from the section, From from the kludge
    // line and Subject from the header.
    QTest::newRow("section, kludge, header per field")
        << QByteArray("From: SYSOP and a long tail to go past" + kE3 + "Body" + kE3)
        << QByteArray("To: Everyone\r\n")
        << "Everyone|SYSOP and a long tail to go past|" + kLongSubject.left(25) << QByteArray("Body");
    // The line takes 9 + 41 + 200 = 250 bytes, so its end lies in the second text block and the
    // search cannot stop after the first.
    const QByteArray twoBlocks = kLongSubject + QByteArray(200, 'x');
    QTest::newRow("kludge over two text blocks")
        << QByteArray("Subject: " + twoBlocks + kE3 + kE3 + "Body" + kE3) << QByteArray()
        << "ALL|SYSOP|" + twoBlocks << QByteArray("Body");
    // The value alone is longer than the window, so the end of its line is not found there. The
    // line then counts as text and the subject stays at 25 bytes.
    const QByteArray pastWindow = kLongSubject + QByteArray(kKludgeWindow, 'x');
    QTest::newRow("past 4 KB stays text")
        << QByteArray("Subject: " + pastWindow + kE3 + "Body" + kE3) << QByteArray() << shortFields
        << "Subject: " + pastWindow + "|Body";
}

void TestMessageFields::fullFieldsAndShownText() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, lines);
    OneMessage m(Header("ALL", "SYSOP", kLongSubject), text, section);
    const MessageFields f = m.Fields();
    QCOMPARE(f.To + "|" + f.From + "|" + f.Subject, fields);
    QCOMPARE(m.Lines(), lines);
}

void TestMessageFields::kludgeLinesKeptWhenAsked() {
    const QByteArray text = "Subject: " + kLongSubject + kE3 + kE3 + "Body" + kE3;
    OneMessage m(Header("ALL", "SYSOP", kLongSubject), text);
    // The last argument asks for the kludge lines, and the blank line under them comes back too:
    // nothing is dropped.
    QCOMPARE(ReadMessageLines(m.Source(), 1, false, false, true).join('|'),
             "Subject: " + kLongSubject + "||Body");
}

void TestMessageFields::repliesIgnoreTheSection() {
    const QByteArray text = "Subject: " + kLongSubject + kE3 + "Body" + kE3;
    OneMessage m(Header("ALL", "SYSOP", kLongSubject), text, "Subject: Not for replies\r\nTo: Nobody\r\n");
    // The reply file at the same offset: only its kludge lines count.
    const MessageSource source{QString(), nullptr, &m.Messages, &m.Headers};
    // The section is named by the very offset this header has, so only the replies flag keeps it
    // out. The packet file is null, which shows that replies do not need it.
    const MessageFields f = ReadMessageFields(source, 1, true, m.Head);
    QCOMPARE(f.Subject, kLongSubject);
    QCOMPARE(f.To, QByteArray("ALL"));
    QCOMPARE(ReadMessageLines(source, 1, true, false).join('|'), QByteArray("Body"));
}

void TestMessageFields::utf8Text_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("characters stay, line ends end")
        << QByteArray(kHello + kE3 + "x" + kE3) << true << false << QByteArray(kHello + "|x");
    // The leading 0x82 would become another byte if the text were converted; in a UTF-8 message it
    // stays although conversion is asked for.
    QTest::newRow("conversion never applies")
        << QByteArray("\x82" + kHello + kE3) << true << true << QByteArray("\x82" + kHello);
    // Without the Utf8 mark the 0xE3 that starts each character is a line end. The first one ends
    // an empty line, and the other two bytes of each character are left as a line of their own.
    QTest::newRow("pc message splits at every 0xE3")
        << QByteArray(kHello.left(6) + kE3 + "x") << false << false << QByteArray("|\x81\x93|\x82\x93|x");
    // After 126 or 127 bytes the three-byte character runs over the block's end. After 125 it just
    // fills the block, and the line end is the first byte of the next one.
    for (int before : {125, 126, 127}) {
        const QByteArray pad(before, 'a');
        QTest::addRow("character cut by a block after %d bytes", before)
            << QByteArray(pad + kHello.left(3) + kE3 + "end" + kE3) << true << false
            << QByteArray(pad + kHello.left(3) + "|end");
    }
    // The last byte of a block cannot be judged alone: only the next block shows that "A" follows,
    // which continues no character, so this 0xE3 is a line end.
    QTest::newRow("0xE3 at the block's end ends the line")
        << QByteArray(QByteArray(127, 'a') + kE3 + "\x41\x41" + kE3) << true << false
        << QByteArray(QByteArray(127, 'a') + "|AA");
    QTest::newRow("bad bytes kept, 0xE3 not starting a character ends")
        << QByteArray("\xFF\xE3\x41" + kE3) << true << false << QByteArray("\xFF|A");
    // The character lacks its third byte, so its 0xE3 counts as a line end and the 0x81 is kept as
    // the text of the last line.
    QTest::newRow("0xE3 at the very end")
        << QByteArray("ab\xE3\x81") << true << false << QByteArray("ab|\x81");
}

void TestMessageFields::utf8Text() {
    QFETCH(QByteArray, text);
    QFETCH(bool, utf8);
    QFETCH(bool, convert);
    QFETCH(QByteArray, lines);
    OneMessage m(Header("ALL", "SYSOP", "Hello"), text, utf8 ? QByteArray("Utf8: true\r\n") : QByteArray());
    QCOMPARE(m.Fields().Utf8, utf8);
    QCOMPARE(m.Lines(convert), lines);
}

void TestMessageFields::fieldsDecodeByTheirMessage_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("subject");
    QTest::newRow("utf8") << QByteArray("Utf8: true\r\nSubject: " + kHello + "\r\n")
                          << QString::fromUtf8(kHello);
    // A byte that is not valid UTF-8 becomes U+FFFD and the text around it survives. The literal
    // is split so that "b" is not read as part of the \xFF escape.
    QTest::newRow("bad utf8") << QByteArray("Utf8: true\r\nSubject: a\xFF"
                                            "b\r\n")
                              << QStringLiteral("a\uFFFDb");
    // With no Utf8 line the bytes are decoded by the OEM code page, where 0x82 is an e with an
    // acute accent.
    QTest::newRow("pc bytes") << QByteArray("Subject: caf\x82\r\n") << QStringLiteral("caf\u00E9");
}

void TestMessageFields::fieldsDecodeByTheirMessage() {
    QFETCH(QByteArray, section);
    QFETCH(QString, subject);
    OneMessage m(Header("ALL", "SYSOP", "x"), "Body" + kE3, section);
    QCOMPARE(m.Fields().Text(HeaderField::Subject), subject);
}

void TestMessageFields::headerFieldEndsAtLineEnd() {
    // The 0xE3 comes well inside the 25 bytes, so it is this byte and not the field's width that
    // cuts the subject; the blank before it is trimmed.
    OneMessage m(Header("ALL", "SYSOP", "Split " + kE3 + "here"), "Body" + kE3);
    QCOMPARE(m.Fields().Subject, QByteArray("Split"));
}

void TestMessageFields::plainTextLeavesKludgesOut_data() {
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("convert");
    QTest::newRow("colour lines") << false << false;
    QTest::newRow("as stored") << true << false;
    QTest::newRow("as stored, converted") << true << true;
}

// Export, print and the plain view take their text here: the From: line that gave the full author
// is gone and the paragraph under it stays, and UTF-8 bytes are never converted.
void TestMessageFields::plainTextLeavesKludgesOut() {
    QFETCH(bool, raw);
    QFETCH(bool, convert);
    OneMessage m(Header("ALL", "SYSOP", "Hi"),
                 "From: SYSOP and a long tail to go past" + kE3 + "First paragraph" + kE3 + kHello + kE3,
                 "Utf8: true\r\n");
    MessageTextSettings s;
    s.RawQuote = raw;
    s.DoTextConversions = convert;
    // Hiding internet header lines is on as well, to show that it takes nothing more from the text
    // once the From: line is gone.
    s.HideInternetHeader = true;
    s.Headers = &m.Headers;
    QCOMPARE(PlainMessageText(m.Messages, m.Head, 1, s), "First paragraph\r\n" + kHello + "\r\n");
}

void TestMessageFields::listsThreadByFullSubjects() {
    PacketFixture f = ThreadFixture();
    OpenFixture open;
    QVERIFY(open.Open(f));
    QVERIFY(!open.Headers.IsEmpty());
    const ReadMarks marks;
    const BuiltMessageList built = BuildMessageList(open.Source(), Table(), 0, kSortByThread, marks);
    // Autumn before spring; the reply threads with its original though a day later than autumn.
    QCOMPARE(Numbers(built.List), (QList<qint32>{2, 1, 3}));
    QCOMPARE(built.List.At(0).Subject, kAutumn.toUpper());
    // Messages 1 and 3 share this subject: the list holds it in upper case and without the "Re: ",
    // which is what brings the reply next to its original.
    QCOMPARE(built.List.At(1).Subject, kSpring.toUpper());
    // Repeated texts are one copy.
    QCOMPARE(built.List.At(1).Subject.constData(), built.List.At(2).Subject.constData());
    // Without the directory only the kludge line is left: the reply parts from its original.
    OpenFixture classic;
    QVERIFY(classic.Open(f));
    // An empty directory takes the place of the one Open read, so messages 1 and 3 fall back to
    // their cut header subjects.
    classic.Headers = HeadersDat();
    const BuiltMessageList cut = BuildMessageList(classic.Source(), Table(), 0, kSortByThread, marks);
    // The subjects are now "LONG DISCUSSION ABOUT" for 3, the same with " THE" for 1, and the full
    // autumn one for 2. Each is the beginning of the next, and the shorter sorts first.
    QCOMPARE(Numbers(cut.List), (QList<qint32>{3, 1, 2}));
    QCOMPARE(cut.List.At(0).Subject, QByteArray("LONG DISCUSSION ABOUT"));
}

void TestMessageFields::skipListsSeeFullFields() {
    PacketFixture f = ThreadFixture();
    OpenFixture open;
    QVERIFY(open.Open(f));
    SkipLists lists;
    // Both words lie past the header's 25 bytes.
    lists.Set({}, {}, {"AUTUMN"});
    const ReadMarks marks;
    // Message 2 is skipped by a word that stands only in its kludge line. "NOBODY" is not a name
    // used in the fixture.
    QCOMPARE(Numbers(BuildMessageList(open.Source(), Table(), 0, kSortByNumber, marks,
                                      MakeSkipTest(lists, {false, false, "NOBODY"}))
                         .List),
             (QList<qint32>{1, 3}));
    // Set replaces the earlier words, so message 2 is listed again. The lower case entry still
    // finds the subject, and it skips both 1 and 3, whose full subjects come from their sections.
    lists.Set({}, {}, {"in spring"});
    QCOMPARE(Numbers(BuildMessageList(open.Source(), Table(), 0, kSortByNumber, marks,
                                      MakeSkipTest(lists, {false, false, "NOBODY"}))
                         .List),
             (QList<qint32>{2}));
}

void TestMessageFields::repliesListUsesKludgesOnly() {
    PacketFixture f = ThreadFixture();
    // The replies conference gets index records to the same three headers; this has to happen
    // before Open writes the packet.
    for (const qint64 block : f.HeaderBlocks())
        f.AddIndexRecord(kRepliesConference, qint32(block));
    OpenFixture open;
    QVERIFY(open.Open(f));
    const ReadMarks marks;
    // Position 2 in Table() is the replies conference.
    const BuiltMessageList built = BuildMessageList(open.Source(), Table(), 2, kSortByNumber, marks);
    QCOMPARE(Numbers(built.List), (QList<qint32>{1, 2, 3}));
    // Message 1 has its full subject only in a section, which replies ignore, so the 25 header
    // bytes are all that is left. Message 2 keeps its full subject, because its kludge line is in
    // the text itself.
    QCOMPARE(built.List.At(0).Subject, kSpring.left(25).toUpper());
    QCOMPARE(built.List.At(1).Subject, kAutumn.toUpper());
}

QTEST_GUILESS_MAIN(TestMessageFields)
#include "tst_message_fields.moc"
