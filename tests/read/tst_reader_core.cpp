// The reader's rules without windows: the message a reply starts from, the Internet header, a
// stored reply's deleted mark, and the guard on files going into "Attach".
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "read/reader_core.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A header as a packet holds it: written to its 128 bytes and read back.
QwkHeader StoredHeader(char status, const QByteArray &number, const QByteArray &refNumber,
                       quint16 conference) {
    // The addressee starts with two blanks and the reference may have blanks around it, so the
    // tests can see which fields the draft trims.
    QwkHeader h;
    h.Status = status;
    h.Number = number;
    h.RefNumber = refNumber;
    h.Date = "01-02-00";
    h.Time = "10:30";
    h.To = "  Bob Smith";
    h.From = "Amy Jones";
    h.Subject = "Re: Lunch";
    h.Conference = conference;
    // Two blocks are the header itself and one block of text, which is the layout ReplyFileBytes
    // builds.
    h.SetBlocks(2);
    // The trip through bytes pads the fixed fields, so a number "9" comes back as "9" and six
    // blanks.
    return QwkHeader::FromBytes(h.ToBytes());
}

// A reply file: the BBS id block, then two replies of a header and one text block each.
QByteArray ReplyFileBytes() {
    // The finished file has five blocks: the id block is 0, the first reply has its header in 1
    // and text in 2, and the second has its header in 3 and text in 4.
    QByteArray bytes = QByteArray("FIXTURE").leftJustified(kBlockSize, ' ');
    for (int reply = 1; reply <= 2; ++reply) {
        QwkHeader h = StoredHeader(' ', "7", "42", 7);
        h.LogicalNumber = quint16(reply);
        bytes += h.ToBytes();
        bytes += QByteArray("Reply text").leftJustified(kBlockSize, ' ');
    }
    return bytes;
}

// These are block numbers of the two reply headers, counted from 0 at the start of the file.
constexpr qint32 kFirstReply = 1;
constexpr qint32 kSecondReply = 3;
constexpr int kActiveByte = QwkHeader::kActiveOffset;

// The block is widened before the multiplication so that the offset is not computed in 32 bits.
// The block must lie inside the file, as at() does not allow an index past the end.
quint8 ActiveByteAt(const QByteArray &file, qint32 block) {
    return quint8(file.at(qsizetype(block) * kBlockSize + kActiveByte));
}

// The work directory of an open packet with a stored reply attachment, and a file beside it.
struct WorkDir {
    QTemporaryDir Root;
    QString Work;
    QString Outside;
    bool Ready = false;

    WorkDir() {
        Work = Root.filePath("Work");
        Outside = Root.filePath("outside.txt");
        // The directories come first because a file is later written into "sub". "folder" stays
        // empty and serves as a name that exists but is no file.
        Ready = QDir().mkpath(Work + "/sub") && QDir().mkpath(Work + "/folder") &&
                WriteAll(Outside, "not the packet's");
        // Each file holds its own name, so a moved or copied one can be recognised by its bytes.
        // Ready keeps an earlier failure, and the remaining files are still written after one.
        for (const char *name : {"CONTROL.DAT", "MESSAGES.DAT", "door.id", "001.NDX", "PERSONAL.NDX",
                                 "65001.NDX", "FIXTURE.TMP", "FIXTURE.MSG", "ATTACHED.LST", "AttXRef.Dat",
                                 "HEADERS.DAT", "SaveInfo.RVL", "photo.gif", "12345.ATT", "sub/inner.txt",
                                 // Names this file system allows but a packet's name may not be.
                                 "C:photo.gif", "sub\\inner.txt", "ctl\x01.gif"})
            Ready = WriteAll(Work + "/" + name, QByteArray("bytes of ") + name) && Ready;
        // The second reply carries 12345.ATT; the first has none.
        Ready = WriteAll(Work + "/Attach.Rvl", "\r\n12345.ATT,notes.txt\r\n") &&
                QFile::link(Outside, Work + "/link.txt") && Ready;
    }
    // The name is joined as it stands and nothing is checked, so "../outside.txt" leads to the
    // file beside the work directory. The tests use that to read it.
    QString File(const QString &name) const { return Work + "/" + name; }
};

} // namespace

class TestReaderCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replyDraftFromHeader_data();
    void replyDraftFromHeader();
    void internetHeaderEnd_data();
    void internetHeaderEnd();
    void prescanLooksAtFifteenBlocks_data();
    void prescanLooksAtFifteenBlocks();
    void internetHeaderFilter_data();
    void internetHeaderFilter();
    void deleteMarkToggles();
    void deleteMarkSetsAsAsked();
    void deleteMarkRefusals_data();
    void deleteMarkRefusals();
    void mayTakeIntoAttach_data();
    void mayTakeIntoAttach();
    void takeAttachment_data();
    void takeAttachment();
    void takeAttachmentAsksForTheMessage();
};

// In these rows refField is what the header stores and the last two columns are what the draft
// must hold. For a received message refNumber is its own number, still padded to seven characters,
// and replyRef is its trimmed reference field.
void TestReaderCore::replyDraftFromHeader_data() {
    QTest::addColumn<bool>("replies");
    QTest::addColumn<char>("status");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("refField");
    QTest::addColumn<int>("priv");
    QTest::addColumn<QByteArray>("refNumber");
    QTest::addColumn<QByteArray>("replyRef");

    // The whole reference field is kept: six characters of it would point at another message.
    QTest::newRow("private message") << false << '*' << QByteArray("1234") << QByteArray("12345678") << 1
                                     << QByteArray("1234   ") << QByteArray("12345678");
    // An empty reference field is stored as blanks and must come back as an empty reference, not
    // as a run of blanks.
    QTest::newRow("public message") << false << ' ' << QByteArray("9") << QByteArray("") << 0
                                    << QByteArray("9      ") << QByteArray("");
    // The status "-" marks a public message that was read, so the draft must not become private.
    QTest::newRow("public, read") << false << '-' << QByteArray("9") << QByteArray("77") << 0
                                  << QByteArray("9      ") << QByteArray("77");
    // A reply's number field holds its conference; what it answers is in its reference field.
    QTest::newRow("stored reply") << true << ' ' << QByteArray("7") << QByteArray("  4321  ") << 0
                                  << QByteArray("4321") << QByteArray("4321");
    // For a stored reply both references come from the reference field, and all seven digits have
    // to survive. The status "*" makes a reply private just as it does a message.
    QTest::newRow("private reply") << true << '*' << QByteArray("7") << QByteArray("1234567") << 1
                                   << QByteArray("1234567") << QByteArray("1234567");
}

void TestReaderCore::replyDraftFromHeader() {
    QFETCH(bool, replies);
    QFETCH(char, status);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, refField);
    QFETCH(int, priv);
    QFETCH(QByteArray, refNumber);
    QFETCH(QByteArray, replyRef);
    // The index 3 and the conference number 7 differ on purpose: the first is passed in and the
    // second is read from the header, so mixing them up would show.
    const ReplyDraft d = ReplyDraftFromHeader(StoredHeader(status, number, refField, 7), 3, replies);
    // The roles are swapped: the one the message was written to now writes, and its author is
    // written to. The two leading blanks of the stored name are gone.
    QCOMPARE(d.From, QByteArray("Bob Smith"));
    QCOMPARE(d.OrigTo, QByteArray("Bob Smith"));
    QCOMPARE(d.To, QByteArray("Amy Jones"));
    // The subject is taken as it is, with no second "Re:" put before it.
    QCOMPARE(d.Subject, QByteArray("Re: Lunch"));
    QCOMPARE(d.Private, priv);
    QCOMPARE(d.ConfIndex, 3);
    QCOMPARE(d.RefNumber, refNumber);
    QCOMPARE(d.ReplyRef, replyRef);
    QCOMPARE(d.OrigConfNumber, 7);
    QCOMPARE(d.OrigDate, QByteArray("01-02-00"));
    QCOMPARE(d.OrigTime, QByteArray("10:30"));
    // What the header does not give starts empty, not carried over from an earlier message.
    QVERIFY(d.Tagline.isEmpty());
    QVERIFY(d.Attachment.isEmpty());
    QVERIFY(d.NetLink.isEmpty());
    QVERIFY(!d.NetLinkOn);
    QVERIFY(d.ForwardText.isEmpty());
}

void TestReaderCore::internetHeaderEnd_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("end"); // -1: no header

    using L = QList<QByteArray>;
    QTest::newRow("header then empty line") << L{"From: amy@example.org", "Subject: hi", "", "Body"} << 2;
    // The telling line need not be the first one, as long as it comes before the first empty line,
    // and its case does not matter.
    QTest::newRow("reply-to in lower case") << L{"x-mailer: y", "reply-to: b@c", "", "Body"} << 2;
    QTest::newRow("ended by a line of blanks") << L{"FROM: amy", "Date: today", "    ", "Body"} << 2;
    QTest::newRow("ended by tabs and control bytes") << L{"From: amy", "\t\x01 ", "Body"} << 1;
    // If the lines run out first, the end is their count, here 2, which is one past the last
    // index.
    QTest::newRow("no empty line in the scan") << L{"From: amy", "To: bob"} << 2;
    // A FROM: line further down is the text's own: the first paragraph stays.
    QTest::newRow("FROM: after the first paragraph") << L{"Hello Bob,", "", "FROM: amy", "", "Body"} << -1;
    // The empty first line already closes the header part, and nothing before it named a sender.
    QTest::newRow("empty first line") << L{"", "From: amy", ""} << -1;
    // The field name must start in the first column.
    QTest::newRow("indented FROM:") << L{" From: amy", ""} << -1;
    // The colon belongs to the name: words that merely begin with the same letters are plain text.
    QTest::newRow("no colon") << L{"FROMAGE", "REPLY-TO", ""} << -1;
    QTest::newRow("no lines") << L{} << -1;
}

void TestReaderCore::internetHeaderEnd() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, end);
    const std::optional<qsizetype> found = InternetHeaderEnd(lines);
    // Whether there is a header is compared first, and the value is read only when there is one,
    // since an empty optional must not be dereferenced.
    QCOMPARE(found.has_value(), end >= 0);
    if (found)
        QCOMPARE(*found, qsizetype(end));
}

void TestReaderCore::prescanLooksAtFifteenBlocks_data() {
    QTest::addColumn<int>("fromBlock"); // the text block the "FROM:" line starts, from 1
    QTest::addColumn<bool>("blankAfter");
    QTest::addColumn<int>("end"); // -1: no header

    QTest::newRow("first block, then an empty line") << 1 << true << 1;
    // The line has index 14, the last one scanned. No empty line follows within the scan, so the
    // end is the line count, 15.
    QTest::newRow("fifteenth block") << 15 << false << 15;
    // Only the first fifteen blocks are looked at.
    QTest::newRow("twentieth block") << 20 << false << -1;
    // Block 2 is made empty for this row, so the From: line in block 3 comes after the end of the
    // first paragraph.
    QTest::newRow("after the first paragraph") << 3 << true << -1;
}

void TestReaderCore::prescanLooksAtFifteenBlocks() {
    QFETCH(int, fromBlock);
    QFETCH(bool, blankAfter);
    QFETCH(int, end);
    // Every line fills one block with its end byte, so line n is text block n.
    const QByteArray filler(kBlockSize - 1, 'x');
    QByteArray text;
    // Twenty-five blocks are more than the scan reads, which lets a row put its line beyond the
    // limit.
    for (int block = 1; block <= 25; ++block) {
        QByteArray line = filler;
        if (block == fromBlock)
            line = QByteArray("From: amy@example.org").leftJustified(kBlockSize - 1, ' ');
        else if (block == 2 && fromBlock == 3)
            line = QByteArray(kBlockSize - 1, ' ');
        else if (blankAfter && block == fromBlock + 1)
            line = QByteArray(kBlockSize - 1, ' ');
        // The line has one byte less than a block and 0xE3, the packet's line end, fills it up. A
        // line of any other length would shift the ones after it off their blocks.
        text += line + char(0xE3);
    }
    QwkHeader header;
    header.SetNumber(1);
    // The blank block takes the place of the packet's first block, so the message header is block
    // 1. The header and 25 blocks of text make the 26 passed below.
    QByteArray bytes = QByteArray(kBlockSize, ' ') + EncodeMessage(header, text);
    // The buffer works on this array through a pointer, so the array has to stay alive and
    // unchanged in place while it is open.
    QBuffer file(&bytes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An odd position inside a block makes it visible if the scan does not put the file back where
    // it was.
    QVERIFY(file.seek(77));
    const QList<QByteArray> lines = PrescanLines(file, 1, 26, false);
    QCOMPARE(file.pos(), qint64(77));
    // One line per block means the number of lines is the number of blocks read.
    QCOMPARE(lines.size(), kInternetHeaderScanBlocks);
    const std::optional<qsizetype> found = InternetHeaderEnd(lines);
    QCOMPARE(found.has_value(), end >= 0);
    if (found)
        QCOMPARE(*found, qsizetype(end));
}

void TestReaderCore::internetHeaderFilter_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("replies");
    QTest::addColumn<QList<QByteArray>>("shown");

    using L = QList<QByteArray>;
    // The sender lines and the subject stand in the header and another From: stands in the body,
    // so the rows show both what is hidden and where hiding stops.
    const L mail{"From: amy@example.org", "Subject: hi", "Reply-To: amy@example.net", "", "Body",
                 "From: quoted"};
    // Only Subject: is dropped here. The lines that name the sender stay, and from the empty line
    // on the text is shown as it is, quoted From: included.
    QTest::newRow("message") << mail << false
                             << L{"From: amy@example.org", "Reply-To: amy@example.net", "", "Body",
                                  "From: quoted"};
    // A reply's header is its first line, shown once; nothing of it is hidden.
    QTest::newRow("reply") << L{"From: amy@example.org", "Subject: hi", "", "Body"} << true
                           << L{"From: amy@example.org", "Subject: hi", "", "Body"};
    // With no empty line the header never ends, so "Body" is hidden as well although it looks like
    // text.
    QTest::newRow("header without end") << L{"From: amy", "To: bob", "Body"} << false << L{"From: amy"};
}

void TestReaderCore::internetHeaderFilter() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, replies);
    QFETCH(QList<QByteArray>, shown);
    // Each row must hold a header for the first filter to hide; otherwise its result would say
    // nothing.
    QVERIFY(InternetHeaderEnd(lines).has_value());
    // The filter remembers whether it has passed the header, so it takes the lines of one message
    // in order and a new one is made for the next run.
    InternetHeaderFilter filter(true, replies);
    QList<QByteArray> seen;
    for (const QByteArray &line : lines)
        if (filter.Show(line))
            seen << line;
    QCOMPARE(seen, shown);

    // Without a header to hide, every line shows.
    InternetHeaderFilter off(false, replies);
    for (const QByteArray &line : lines)
        QVERIFY(off.Show(line));
}

void TestReaderCore::deleteMarkToggles() {
    QTemporaryDir dir;
    const QString path = dir.filePath("FIXTURE.TMP");
    const QByteArray before = ReplyFileBytes();
    QVERIFY(WriteAll(path, before));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));

    ReplyMarkResult r = ToggleReplyDeleted(file, kSecondReply);
    QVERIFY(r.Ok);
    QVERIFY(r.Deleted);
    // Flushed: another reader of the file sees the mark at once, and nothing else changed.
    QByteArray after = ReadAll(path);
    // The mark of the second reply has changed while that of the first is still active, so the
    // block number was turned into the right offset.
    QCOMPARE(ActiveByteAt(after, kSecondReply), QwkHeader::kDeleted);
    QCOMPARE(ActiveByteAt(after, kFirstReply), QwkHeader::kActive);
    // The one changed byte is put back in the copy. If the copy then equals the old file, no other
    // byte was touched.
    after[qsizetype(kSecondReply) * kBlockSize + kActiveByte] = char(QwkHeader::kActive);
    QCOMPARE(after, before);

    // A second toggle undoes the first and brings back the file byte for byte.
    r = ToggleReplyDeleted(file, kSecondReply);
    QVERIFY(r.Ok);
    QVERIFY(!r.Deleted);
    QCOMPARE(ReadAll(path), before);
}

void TestReaderCore::deleteMarkSetsAsAsked() {
    QTemporaryDir dir;
    const QString path = dir.filePath("FIXTURE.TMP");
    QVERIFY(WriteAll(path, ReplyFileBytes()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Each value is set twice in a row: unlike the toggle, asking again for the state a reply
    // already has leaves it alone and still succeeds.
    for (bool deleted : {true, true, false, false}) {
        const ReplyMarkResult r = SetReplyDeleted(file, kFirstReply, deleted);
        QVERIFY(r.Ok);
        QCOMPARE(r.Deleted, deleted);
        QCOMPARE(ActiveByteAt(ReadAll(path), kFirstReply),
                 deleted ? QwkHeader::kDeleted : QwkHeader::kActive);
    }
    // A mark neither active nor deleted counts as deleted, so the delete command makes it active.
    QVERIFY(file.seek(qint64(kFirstReply) * kBlockSize + kActiveByte));
    QVERIFY(file.putChar('?'));
    // The byte is flushed so that the file itself holds it before the toggle reads the mark.
    QVERIFY(file.flush());
    const ReplyMarkResult r = ToggleReplyDeleted(file, kFirstReply);
    QVERIFY(r.Ok);
    QVERIFY(!r.Deleted);
    QCOMPARE(ActiveByteAt(ReadAll(path), kFirstReply), QwkHeader::kActive);
}

void TestReaderCore::deleteMarkRefusals_data() {
    QTest::addColumn<qint32>("block");
    QTest::addColumn<int>("cut"); // bytes cut off the end of the file
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("wasDeleted");

    // Block 0 exists and can be read, but it is no reply header, so it is refused by its number.
    QTest::newRow("the BBS id block") << 0 << 0 << false << false;
    QTest::newRow("negative block") << -1 << 0 << false << false;
    // The file has blocks 0 to 4, so 5 is the first one past its end.
    QTest::newRow("past the end") << 5 << 0 << false << false;
    // This is block 4. With one byte cut off it is no longer a whole block, so it cannot be read
    // as a header.
    QTest::newRow("last block cut short") << kSecondReply + 1 << 1 << false << false;
    // The read works, the write does not: the state stays and is told as it is.
    QTest::newRow("write fails") << kSecondReply << 0 << true << false;
}

void TestReaderCore::deleteMarkRefusals() {
    QFETCH(qint32, block);
    QFETCH(int, cut);
    QFETCH(bool, readOnly);
    QFETCH(bool, wasDeleted);
    QTemporaryDir dir;
    const QString path = dir.filePath("FIXTURE.TMP");
    const QByteArray before = ReplyFileBytes().chopped(cut);
    QVERIFY(WriteAll(path, before));
    QFile file(path);
    QVERIFY(file.open(readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite));
    // Both calls have run, in this order, before the first result is checked. The toggle and the
    // plain set must refuse alike and report the same state.
    for (const ReplyMarkResult &r : {ToggleReplyDeleted(file, block), SetReplyDeleted(file, block, true)}) {
        QVERIFY(!r.Ok);
        QCOMPARE(r.Deleted, wasDeleted);
    }
    // The file is closed before its bytes are compared, and the closed object then serves for the
    // last check.
    file.close();
    QCOMPARE(ReadAll(path), before);
    // A file that is not open is refused the same way.
    QVERIFY(!ToggleReplyDeleted(file, kFirstReply).Ok);
}

void TestReaderCore::mayTakeIntoAttach_data() {
    // "copy" tells whether the file would stay in place, and "own" names the attachment of the
    // reply that asks, or is empty when there is none.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("received file") << "photo.gif" << false << "" << true;
    // The file on disk is photo.gif, so it is found whatever the case of the name asked for.
    QTest::newRow("name in another case") << "PHOTO.GIF" << false << "" << true;
    QTest::newRow("file not there") << "missing.zip" << false << "" << false;
    QTest::newRow("up and out") << "../outside.txt" << false << "" << false;
    QTest::newRow("absolute path") << "/etc/passwd" << false << "" << false;
    QTest::newRow("into a subdirectory") << "sub/inner.txt" << false << "" << false;
    // This file and the next two exist where the file system allows such names, so the refusal
    // comes from the name and not from a missing file.
    QTest::newRow("backslash") << "sub\\inner.txt" << false << "" << false;
    QTest::newRow("drive") << "C:photo.gif" << false << "" << false;
    QTest::newRow("control character") << "ctl\x01.gif" << false << "" << false;
    QTest::newRow("dot dot") << ".." << false << "" << false;
    QTest::newRow("empty") << "" << false << "" << false;
    // The name exists, but only a file can be taken.
    QTest::newRow("directory") << "folder" << false << "" << false;
    // The link sits in the work directory but its target lies outside, so looking at the name
    // alone would let it through.
    QTest::newRow("link out of the directory") << "link.txt" << false << "" << false;
    // The packet's own files are refused even for a copy, and in either case of letters.
    // FIXTURE.TMP and FIXTURE.MSG count as such through the packet name passed to the call.
    for (const char *own :
         {"CONTROL.DAT", "messages.dat", "DOOR.ID", "001.ndx", "PERSONAL.NDX", "65001.NDX", "FIXTURE.TMP",
          "fixture.msg", "ATTACHED.LST", "Attach.Rvl", "ATTXREF.DAT", "HEADERS.DAT", "SaveInfo.RVL"})
        QTest::newRow(own) << own << true << "" << false;
    // A reply's stored attachment goes out with the reply packet.
    QTest::newRow("reply attachment moved") << "12345.ATT" << false << "" << false;
    QTest::newRow("reply attachment copied for another message") << "12345.ATT" << true << "" << false;
    // A reply may copy the attachment that it names as its own, and that name is compared without
    // regard to case.
    QTest::newRow("reply copying its own file") << "12345.ATT" << true << "12345.att" << true;
    // Moving it is still refused, as the file would then be missing when the reply packet is made.
    QTest::newRow("reply moving its own file") << "12345.ATT" << false << "12345.ATT" << false;
    // Calling a packet file its own does not help a reply: the rule for packet files comes out on
    // top.
    QTest::newRow("reply naming a packet file its own") << "MESSAGES.DAT" << true << "MESSAGES.DAT" << false;
}

void TestReaderCore::mayTakeIntoAttach() {
    QFETCH(QString, name);
    QFETCH(bool, copy);
    QFETCH(QString, own);
    QFETCH(bool, allowed);
    WorkDir work;
    QVERIFY(work.Ready);
    QCOMPARE(MayTakeIntoAttach(work.Work, "FIXTURE", name, copy, own), allowed);
}

void TestReaderCore::takeAttachment_data() {
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("replies");
    QTest::addColumn<QString>("blocker"); // a file already in the work directory's way, "" for none
    QTest::addColumn<int>("result");

    // The results go through the table as plain numbers, because its column has the type int.
    const int taken = int(AttachTakeResult::Taken), refused = int(AttachTakeResult::Refused),
              failed = int(AttachTakeResult::Failed);
    QTest::newRow("received file") << true << "photo.gif"
                                   << "Holiday.gif" << false << "" << taken;
    QTest::newRow("no attachment") << false << ""
                                   << "" << false << "" << int(AttachTakeResult::NoAttachment);
    QTest::newRow("the messages file") << true << "MESSAGES.DAT"
                                       << "m.dat" << false << "" << refused;
    // The file is stored as FIXTURE.TMP, and the lower case of the asked name does not get round
    // the rule.
    QTest::newRow("the reply file") << true << "fixture.tmp"
                                    << "r.msg" << false << "" << refused;
    QTest::newRow("stored name out of the directory") << true << "../outside.txt"
                                                      << "o.txt" << false << "" << refused;
    // The stored name is fine here. The name the file would get is checked as well, since it
    // decides where the file lands.
    QTest::newRow("user name out of the directory") << true << "photo.gif"
                                                    << "../evil.gif" << false << "" << refused;
    QTest::newRow("user name into a subdirectory") << true << "photo.gif"
                                                   << "sub/evil.gif" << false << "" << refused;
    QTest::newRow("user name empty") << true << "photo.gif"
                                     << "" << false << "" << refused;
    QTest::newRow("a reply's attachment") << true << "12345.ATT"
                                          << "notes.txt" << false << "" << refused;
    QTest::newRow("reply copies its own") << true << "12345.ATT"
                                          << "notes.txt" << true << "" << taken;
    // The two names differ only in case and still count as the same target, so the file that is
    // there is not written over.
    QTest::newRow("target already there") << true << "photo.gif"
                                          << "Holiday.gif" << false << "Attach/holiday.GIF" << failed;
    // A plain file has the name of the directory in another case, so the directory cannot be made.
    // That is a failure and not a refusal, as both names were acceptable.
    QTest::newRow("Attach is a file") << true << "photo.gif"
                                      << "Holiday.gif" << false << "ATTACH" << failed;
}

void TestReaderCore::takeAttachment() {
    QFETCH(bool, known);
    QFETCH(QString, stored);
    QFETCH(QString, user);
    QFETCH(bool, replies);
    QFETCH(QString, blocker);
    QFETCH(int, result);
    WorkDir work;
    QVERIFY(work.Ready);
    if (!blocker.isEmpty())
        QVERIFY(WriteAll(work.File(blocker), "already here"));
    // The list is taken after the blocking file is written, so that file belongs to the state that
    // must not change.
    const QStringList before = FileTree(work.Root.path());
    // The bytes are read beforehand because a received file is no longer at this place once it has
    // been moved.
    const QByteArray storedBytes = ReadAll(work.File(stored));
    // The lookup answers the same for whatever message is asked about; the test after this one
    // checks the question itself. An empty optional means the message has no attachment.
    const AttachmentLookup lookup = [&](qint32, quint16) -> std::optional<AttachmentNames> {
        if (!known)
            return std::nullopt;
        return AttachmentNames{stored, user};
    };
    QCOMPARE(int(TakeAttachment(work.Work, "FIXTURE", lookup, 12, replies ? 65000 : 7, replies)), result);

    const QStringList after = FileTree(work.Root.path());
    if (result != int(AttachTakeResult::Taken)) {
        // Nothing moved, and no "Attach" was made for a file that does not go there.
        QCOMPARE(after, before);
        if (!blocker.isEmpty())
            QCOMPARE(ReadAll(work.File(blocker)), QByteArray("already here"));
        // A name that leads out of the work directory must not have moved or changed the file it
        // points at.
        QCOMPARE(ReadExisting(work.Outside), QByteArray("not the packet's"));
        return;
    }
    QCOMPARE(ReadExisting(work.File("Attach/" + user)), storedBytes);
    // A received file moves; a reply keeps its own, which goes out with the reply packet.
    QCOMPARE(QFile::exists(work.File(stored)), replies);
    // The expected tree is built from the old one: a received file leaves its place, and the
    // directory, listed with a closing slash, and the file in it are added.
    QStringList expected = before;
    if (!replies)
        expected.removeAll("Work/" + stored);
    expected << "Work/Attach/"
             << "Work/Attach/" + user;
    // The new entries were put at the end, so they are sorted into place to match the order of the
    // listing.
    expected.sort();
    QCOMPARE(after, expected);
}

void TestReaderCore::takeAttachmentAsksForTheMessage() {
    WorkDir work;
    QVERIFY(work.Ready);
    // The lookup records each question and answers that there is no attachment, so nothing is
    // moved and only the arguments count.
    QList<QPair<qint32, quint16>> asked;
    const AttachmentLookup lookup = [&](qint32 number, quint16 conference) -> std::optional<AttachmentNames> {
        asked.append({number, conference});
        return std::nullopt;
    };
    QCOMPARE(TakeAttachment(work.Work, "FIXTURE", lookup, 4321, 7, false), AttachTakeResult::NoAttachment);
    QCOMPARE(TakeAttachment(work.Work, "FIXTURE", lookup, 2, 65000, true), AttachTakeResult::NoAttachment);
    // One question per call, in order, with the message number and conference passed on unchanged
    // for received messages and replies alike.
    QCOMPARE(asked, (QList<QPair<qint32, quint16>>{{4321, 7}, {2, 65000}}));
    // Without a lookup there is nothing to take, and "Attach" is not made for nothing.
    QCOMPARE(TakeAttachment(work.Work, "FIXTURE", {}, 1, 7, false), AttachTakeResult::NoAttachment);
    QVERIFY(!QFileInfo::exists(work.File("Attach")));
}

QTEST_MAIN(TestReaderCore)
#include "tst_reader_core.moc"
