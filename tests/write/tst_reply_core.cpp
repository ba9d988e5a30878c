// Starting a reply and the header dialog's rules: routing lines, the Internet addressee, the extra
// addressee, the To split, long To, attachment names, header and status texts, ROT13 and address
// book entries.
#include "packet/qwk_header.h"
#include "write/header_rules.h"
#include "write/reply_start.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Lines = QList<QByteArray>;

namespace {

// A message of `body` lines ending with `tail`, first line `first`.
Lines Message(const QByteArray &first, const Lines &tail, int body = 6) {
    // With the default body a message has 7 lines before the tail, so it clears the minimum length
    // that FindNetLink asks for and the tail falls within the lines it looks at.
    Lines lines{first};
    for (int i = 0; i < body; ++i)
        lines.append("Body line " + QByteArray::number(i));
    return lines + tail;
}

// Puts one byte in the file and reports failure, so a test can stop early if the name cannot be
// created.
bool Touch(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

// Slots ending in _data supply the rows for the test of the same name. Enum values travel through
// the tables as int and are cast back or compared as int in the tests.
class TestReplyCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsNetLink_data();
    void findsNetLink();
    void findsInternetAddressee_data();
    void findsInternetAddressee();
    void choosesToCandidate_data();
    void choosesToCandidate();
    void preparesReplyDraft();
    void readsStoredReplyConference_data();
    void readsStoredReplyConference();
    void splitsToAtBracket_data();
    void splitsToAtBracket();
    void shortensAndQuestionsLongTo_data();
    void shortensAndQuestionsLongTo();
    void checksAttachmentPath_data();
    void checksAttachmentPath();
    void writesHeaderAndStatusTexts();
    void rot13TurnsLettersOnly_data();
    void rot13TurnsLettersOnly();
    void rot13OfLongParagraphTwiceGivesItBack();
    void splitsAndJoinsAddressEntries_data();
    void splitsAndJoinsAddressEntries();
};

void TestReplyCore::findsNetLink_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QByteArray>("netLink");
    QTest::addColumn<bool>("on");

    // An origin link is written with a leading @. The town in the first group is passed over in
    // favour of the second.
    QTest::newRow("origin with two groups gives the second")
        << Message("Hello", {" * Origin: The BBS (Springfield) (1:234/567)"}) << QByteArray("@1:234/567")
        << false;
    // Four groups follow, but counting stops at the third, so (d) is taken and (e) is not.
    QTest::newRow("origin takes the last of its first three groups")
        << Message("Hello", {" * Origin: A (b) (c) (d) (e)"}) << QByteArray("@d") << false;
    // The search is for "(#" and not for "(", since "(tm)" earlier in the line would match
    // otherwise. This kind of link is written with a leading ->.
    QTest::newRow("postlink id between (# and )")
        << Message("Hello", {"PostLink(tm) v1.0 (#1234) THE BBS"}) << QByteArray("->1234") << false;
    // Routing is switched on by the first line of the message, while the link itself still comes
    // from the line near the end.
    QTest::newRow("on when the first line is -> and a digit")
        << Message("->1234 Jane Doe", {"PostLink(tm) v1.0 (#1234) THE BBS"}) << QByteArray("->1234") << true;
    QTest::newRow("-> without a digit stays off")
        << Message("->x Jane", {"PostLink(tm) (#77)"}) << QByteArray("->77") << false;
    // The search runs from the last line upwards and stops at the first hit.
    QTest::newRow("last line first: the lower line wins")
        << Message("Hello", {" * Origin: First (1:1/1)", " * Origin: Second (2:2/2)"}) << QByteArray("@2:2/2")
        << false;
    // The first line alone would switch routing on, but without a link it must stay off.
    QTest::newRow("postlink without (# gives none")
        << Message("->1 x", {"PostLink(tm) v1.0 1234) THE BBS"}) << QByteArray() << false;
    QTest::newRow("postlink without ) gives none")
        << Message("->1 x", {"PostLink(tm) v1.0 (#1234"}) << QByteArray() << false;
    QTest::newRow("origin without ( gives none")
        << Message("Hello", {" * Origin: The BBS 1:234/567)"}) << QByteArray() << false;
    QTest::newRow("origin without ) after its ( gives none")
        << Message("Hello", {" * Origin: The BBS (1:234/567"}) << QByteArray() << false;
    // The lower origin line ends the search although it yields nothing; the usable one above it is
    // not tried.
    QTest::newRow("a found line without a link ends the search")
        << Message("Hello", {" * Origin: Upper (9:9/9)", " * Origin: no brackets"}) << QByteArray() << false;
    // The origin line itself is well formed, so only the length of the message can be the reason
    // for the empty result.
    QTest::newRow("four lines are too few")
        << Lines{"a", "b", "c", " * Origin: X (1:1/1)"} << QByteArray() << false;
    // The message has 2 + 10 = 12 lines and the origin is the second, just above the last ten.
    QTest::newRow("only the last ten lines are looked at")
        << (Lines{"Hello", " * Origin: X (1:1/1)"} + Message("a", {}, 9)) << QByteArray() << false;
    QTest::newRow("empty message") << Lines{} << QByteArray() << false;
}

void TestReplyCore::findsNetLink() {
    QFETCH(Lines, lines);
    QFETCH(QByteArray, netLink);
    QFETCH(bool, on);
    const NetLinkFound found = FindNetLink(lines);
    QCOMPARE(found.NetLink, netLink);
    QCOMPARE(found.NetLinkOn, on);
}

void TestReplyCore::findsInternetAddressee_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("search");
    QTest::addColumn<QByteArray>("address");

    // A Reply-To line beats a From line that stands before it. The result is in upper case and
    // without the angle brackets.
    QTest::newRow("reply-to wins over from, in upper case")
        << Lines{"From: jane@home.org (Jane)", "Reply-To: <jd@work.org>", "", "Text"} << 10
        << QByteArray("JD@WORK.ORG");
    QTest::newRow("reply-to first ends the search")
        << Lines{"REPLY-TO: first@a.org", "FROM: second@b.org"} << 10 << QByteArray("FIRST@A.ORG");
    // A From address is only provisional: the search goes on after it, so a later one replaces it.
    QTest::newRow("the last from address wins")
        << Lines{"From: one@a.org", "From: two@b.org"} << 10 << QByteArray("TWO@B.ORG");
    // Leading blanks and the case of the header name do not matter. Of the rest only the word
    // holding the @ is kept, so the name Jane is dropped.
    QTest::newRow("brackets and parentheses go")
        << Lines{"  from:   Jane (jane@x.org)  "} << 10 << QByteArray("JANE@X.ORG");
    // The limit counts lines from the top, the empty one included, so the third line is out of
    // reach.
    QTest::newRow("lines past the limit are not read")
        << Lines{"Hello", "", "From: late@x.org"} << 2 << QByteArray();
    QTest::newRow("a from line without @ gives none") << Lines{"From: Jane Doe"} << 10 << QByteArray();
    QTest::newRow("other headers are ignored")
        << Lines{"To: x@y.org", "Sender: s@y.org"} << 10 << QByteArray();
    // The result holds no @ at all, so the test for one must come before the cut; done after it,
    // this row would give none.
    QTest::newRow("an address is cut to 128")
        << Lines{"From: " + QByteArray(200, 'a') + "@x.org"} << 10 << QByteArray(128, 'A');
    QTest::newRow("a negative limit reads nothing") << Lines{"From: a@b.org"} << -5 << QByteArray();
}

void TestReplyCore::findsInternetAddressee() {
    QFETCH(Lines, lines);
    QFETCH(int, search);
    QFETCH(QByteArray, address);
    QCOMPARE(FindInternetAddressee(lines, search), address);
}

void TestReplyCore::choosesToCandidate_data() {
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("candidate");

    // The column type is int, so the enum values are converted once here and cast back in the
    // test.
    const int none = int(ReaderSelection::None);
    const int one = int(ReaderSelection::WithinOneLine);
    const int several = int(ReaderSelection::SeveralLines);
    QTest::newRow("selection within one line") << one << "Jane Doe"
                                               << "clip" << QByteArray("Jane Doe");
    // A selection over several lines does not fall back on the clipboard, although a usable text
    // is there.
    QTest::newRow("selection over lines gives none") << several << "a\r\nb"
                                                     << "clip" << QByteArray();
    QTest::newRow("no selection takes the clipboard") << none << ""
                                                      << "Bob Smith" << QByteArray("Bob Smith");
    QTest::newRow("clipboard of 128 characters") << none << "" << QString(128, u'c') << QByteArray(128, 'c');
    // A clipboard text that is too long is refused, not cut: it is probably no name at all.
    // Compare the long selection in the last row.
    QTest::newRow("clipboard of 129 characters is none") << none << "" << QString(129, u'c') << QByteArray();
    QTest::newRow("clipboard with a line break is none") << none << ""
                                                         << "Bob\nSmith" << QByteArray();
    // Even a CR at the very end rules the clipboard out; the text is not trimmed first.
    QTest::newRow("clipboard with a CR is none") << none << ""
                                                 << "Bob\r" << QByteArray();
    // The candidate is held in the PC character set, where é is the byte 0x82.
    QTest::newRow("clipboard in the PC set")
        << none << "" << QString::fromUtf8("Ren\u00e9") << QByteArray("Ren\x82");
    // A selection was made on purpose for this field, so 300 characters are cut to 128 instead of
    // being refused.
    QTest::newRow("a long selection is cut") << one << QString(300, u's') << "" << QByteArray(128, 's');
}

void TestReplyCore::choosesToCandidate() {
    QFETCH(int, selection);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, candidate);
    QCOMPARE(ChooseToCandidate(ReaderSelection(selection), selected, clipboard), candidate);
}

void TestReplyCore::preparesReplyDraft() {
    // Serves both searches: the first line holds an Internet address within the limit of 5 and the
    // last one a routing link.
    const Lines lines = Message("From: jane@x.org", {" * Origin: The BBS (Town) (1:234/567)"});
    ReplyDraft draft;
    // The draft is filled with leftovers of an earlier reply, so the test can see which fields are
    // reset and which survive. Each case below works on its own copy.
    draft.To = "Jane Doe";
    draft.Attachment = QStringLiteral("/tmp/old.zip");
    draft.ReturnMark = true;
    draft.NetLink = "->old";
    draft.NetLinkOn = true;

    ReplyDraft off = draft;
    // With the address search off, To is kept even though the message has an address. The
    // attachment and the return mark are cleared, and the old link is replaced.
    PrepareReplyDraft(off, lines, false, 5);
    QCOMPARE(off.To, QByteArray("Jane Doe"));
    QVERIFY(off.Attachment.isEmpty());
    QVERIFY(!off.ReturnMark);
    QCOMPARE(off.NetLink, QByteArray("@1:234/567"));
    // The first line does not start with -> and a digit, so the old "on" state must go too.
    QVERIFY(!off.NetLinkOn);

    ReplyDraft on = draft;
    PrepareReplyDraft(on, lines, true, 5);
    QCOMPARE(on.To, QByteArray("JANE@X.ORG"));

    // No address found: the To of the message replied to stays.
    ReplyDraft plain = draft;
    PrepareReplyDraft(plain, Lines{"Hi"}, true, 5);
    QCOMPARE(plain.To, QByteArray("Jane Doe"));
    // A one-line message yields no link. The old "->old" must be emptied and not left in place, or
    // the reply would be routed by it.
    QVERIFY(plain.NetLink.isEmpty());
}

void TestReplyCore::readsStoredReplyConference_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<int>("conference");
    QTest::addColumn<int>("expected");
    // The field is 7 characters wide. The two columns hold different numbers, so the result shows
    // which of them was used.
    QTest::newRow("number field") << QByteArray("12     ") << 3 << 12;
    QTest::newRow("number field with blanks before") << QByteArray("    150") << 3 << 150;
    // Text that is no number leads to the binary conference field, not to conference 0.
    QTest::newRow("not a number: the conference field") << QByteArray("abc    ") << 3 << 3;
    QTest::newRow("blank: the conference field") << QByteArray("       ") << 7 << 7;
}

void TestReplyCore::readsStoredReplyConference() {
    QFETCH(QByteArray, number);
    QFETCH(int, conference);
    QFETCH(int, expected);
    QwkHeader header;
    header.Number = number;
    header.Conference = quint16(conference);
    // The header goes through its bytes and back, so the test reads the number as it would stand
    // in a stored reply, not the value just assigned.
    QCOMPARE(StoredReplyConference(QwkHeader::FromBytes(header.ToBytes())), expected);
}

void TestReplyCore::splitsToAtBracket_data() {
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("split");
    QTest::addColumn<QByteArray>("newTo");
    QTest::addColumn<bool>("routing");
    QTest::addColumn<QByteArray>("netLink");

    // A colon and no @ mark a FidoNet address: the name stays as To, and the address becomes a
    // link with a leading @.
    QTest::newRow("FidoNet address gives FIDOStyle routing")
        << QByteArray("Jane Doe [1:234/567]") << true << QByteArray("Jane Doe") << true
        << QByteArray("@1:234/567");
    // An Internet address takes the place of the name, so "Jane Doe" is gone from the result and
    // no link is set.
    QTest::newRow("Internet address becomes To, no routing")
        << QByteArray("Jane Doe [jd@x.org]") << true << QByteArray("jd@x.org") << false << QByteArray();
    // Blanks before the bracket and inside it are trimmed; they come from the form in which
    // JoinAddressEntry writes an entry.
    QTest::newRow("address book entry with three blanks")
        << QByteArray("Jane Doe   [ 1:234/5 ]") << true << QByteArray("Jane Doe") << true
        << QByteArray("@1:234/5");
    QTest::newRow("id without colon routes by ->")
        << QByteArray("Sysop [MYBBS]") << true << QByteArray("Sysop") << true << QByteArray("->MYBBS");
    // Without a closing bracket the address runs to the end of the text.
    QTest::newRow("no closing bracket")
        << QByteArray("Bob [2:5/6") << true << QByteArray("Bob") << true << QByteArray("@2:5/6");
    // The bracket is still removed and Split is true, but an empty address must not switch routing
    // on.
    QTest::newRow("empty brackets route nowhere")
        << QByteArray("Jane []") << true << QByteArray("Jane") << false << QByteArray();
    // Split false tells this case apart from empty brackets, where To may change as well.
    QTest::newRow("no bracket: kept as it is")
        << QByteArray("Jane Doe") << false << QByteArray("Jane Doe") << false << QByteArray();
}

void TestReplyCore::splitsToAtBracket() {
    QFETCH(QByteArray, to);
    QFETCH(bool, split);
    QFETCH(QByteArray, newTo);
    QFETCH(bool, routing);
    QFETCH(QByteArray, netLink);
    const ToSplit result = SplitToAddress(to, "@");
    QCOMPARE(result.Split, split);
    QCOMPARE(result.To, newTo);
    QCOMPARE(result.RoutingOn, routing);
    QCOMPARE(result.NetLink, netLink);
}

void TestReplyCore::shortensAndQuestionsLongTo_data() {
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("asksWithAutoInternet");

    // 25 is the longest To shown whole. One more character gives 22 and three dots, which is 25
    // again, so the shown text does not grow past that width.
    const QByteArray t25 = "Abcdefghij Klmnopqrst Uvw"; // 25 characters
    const QByteArray t26 = t25 + "x";
    // Checks the hand-counted length; the rows on both sides of the limit would be meaningless if
    // it were off by one.
    QCOMPARE(t25.size(), 25);
    QTest::newRow("25 characters shown whole")
        << t25 << "  To: " + QString::fromLatin1(t25) << false << false;
    QTest::newRow("26 characters as 22 and ...")
        << t26 << "  To: " + QString::fromLatin1(t25.left(22)) + "..." << true << false;
    // The text has 29 characters with its blanks. Trimming comes before the count, both for the
    // display and for the question.
    QTest::newRow("blanks around do not count") << "  " + t25 + "  "
                                                << "  To: " + QString::fromLatin1(t25) << false << false;
    QTest::newRow("empty") << QByteArray() << QStringLiteral("  To: ") << false << false;
}

void TestReplyCore::shortensAndQuestionsLongTo() {
    QFETCH(QByteArray, to);
    QFETCH(QString, line);
    QFETCH(bool, asks);
    QFETCH(bool, asksWithAutoInternet);
    QCOMPARE(ToHeaderLine(to), line);
    QCOMPARE(NeedsLongToQuestion(to, false), asks);
    // With the second argument true the question is not asked even for a long To.
    QCOMPARE(NeedsLongToQuestion(to, true), asksWithAutoInternet);
}

void TestReplyCore::checksAttachmentPath_data() {
    QTest::addColumn<QString>("name"); // made in a fresh directory unless it is empty or "missing"
    QTest::addColumn<int>("state");

    QTest::newRow("plain name") << "report.txt" << int(AttachmentCheck::Ok);
    // The test creates this file, so the refusal is due to its name and not to a missing file.
    QTest::newRow("comma") << "a,b.txt" << int(AttachmentCheck::BadName);
    QTest::newRow("control character") << "a\x01.txt" << int(AttachmentCheck::BadName);
    QTest::newRow("non-ASCII") << QString::fromUtf8("caf\u00e9.txt") << int(AttachmentCheck::BadName);
    QTest::newRow("missing file") << "missing" << int(AttachmentCheck::NotFound);
    QTest::newRow("a directory is no file") << "dir" << int(AttachmentCheck::NotFound);
    // No attachment is a valid state: it is neither refused nor given a message.
    QTest::newRow("empty path") << "" << int(AttachmentCheck::None);
}

void TestReplyCore::checksAttachmentPath() {
    QFETCH(QString, name);
    QFETCH(int, state);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    if (name == QLatin1String("dir")) {
        path = dir.filePath(name);
        // The directory has to exist, so that the refusal shows that existence alone is not
        // enough.
        QVERIFY(QDir().mkdir(path));
    } else if (name == QLatin1String("missing")) {
        // The name is harmless and the file is not created, which leaves the missing file as the
        // only reason.
        path = dir.filePath(QStringLiteral("nothing-here.txt"));
    } else if (!name.isEmpty()) {
        path = dir.filePath(name);
        QVERIFY(Touch(path));
    }
    const AttachmentVerdict verdict = CheckAttachmentPath(path);
    QCOMPARE(int(verdict.State), state);
    // Refused() must agree with the state: true for a missing file and a bad name, false for Ok
    // and None.
    QCOMPARE(verdict.Refused(),
             state == int(AttachmentCheck::NotFound) || state == int(AttachmentCheck::BadName));
    // The message for a bad name must mention the comma rule and the name itself; the accepted
    // states must leave it empty.
    if (state == int(AttachmentCheck::NotFound))
        QCOMPARE(verdict.Message, QStringLiteral("File attachment not found!"));
    else if (state == int(AttachmentCheck::BadName))
        QVERIFY(verdict.Message.contains(QStringLiteral("comma")) && verdict.Message.contains(name));
    else
        QVERIFY(verdict.Message.isEmpty());
}

void TestReplyCore::writesHeaderAndStatusTexts() {
    // The labels, with "  To: " among them, are six characters wide, so the values line up. Blanks
    // around the value are trimmed.
    QCOMPARE(FromHeaderLine("  Amy Jones   "), QStringLiteral("From: Amy Jones"));
    // The subject arrives in the PC set, so byte 0x82 must show as é.
    QCOMPARE(SubjectHeaderLine("Re: Caf\x82 "), QString::fromUtf8("Subj: Re: Caf\u00e9"));
    QCOMPARE(ConfHeaderLine(12, " Main Board  "), QStringLiteral("Conf: (12) Main Board"));
    QCOMPARE(WriteWindowCaption(QStringLiteral("Main Board"), true), QStringLiteral("Main Board - Reply"));
    QCOMPARE(WriteWindowCaption(QStringLiteral("Main Board"), false),
             QStringLiteral("Main Board - New Message"));

    // The order of the six texts is part of the check. The two flags after the column choose
    // Insert or Overtype and Private or Public, and the time is padded to two digits.
    QCOMPARE(WriteStatusTexts(3, 17, true, false, QTime(9, 5), QString()),
             (QStringList{"Line: 3", "Col: 17", "Insert", "Stat: Public", "09:05", "Attachment: <none>"}));
    // The attachment is given as a full path, but only its file name is shown.
    QCOMPARE(
        WriteStatusTexts(1, 1, false, true, QTime(23, 59), QStringLiteral("/work/Attach/report.zip")),
        (QStringList{"Line: 1", "Col: 1", "Overtype", "Stat: Private", "23:59", "Attachment: report.zip"}));
}

void TestReplyCore::rot13TurnsLettersOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("turned");
    QTest::newRow("letters both cases") << "Hello, World!"
                                        << "Uryyb, Jbeyq!";
    // The turn wraps within each case: A to N and Z to M, and likewise m to z and n to a.
    QTest::newRow("alphabet ends") << "AZaz mn"
                                   << "NMnm za";
    // é and É are letters too, but only A to Z and a to z are turned.
    QTest::newRow("digits, marks and accents stay")
        << QString::fromUtf8("12 > \u00e9\u00c9 \t~") << QString::fromUtf8("12 > \u00e9\u00c9 \t~");
    QTest::newRow("empty") << ""
                           << "";
}

void TestReplyCore::rot13TurnsLettersOnly() {
    QFETCH(QString, text);
    QFETCH(QString, turned);
    QCOMPARE(Rot13(text), turned);
    // 13 + 13 = 26, so the same function also turns the text back.
    QCOMPARE(Rot13(turned), text);
}

void TestReplyCore::rot13OfLongParagraphTwiceGivesItBack() {
    QString paragraph;
    for (int i = 0; paragraph.size() < 1500; ++i)
        paragraph += QStringLiteral("Word%1 end. ").arg(i);
    // The loop stops at the first word that reaches 1500, so the excess is cut to give an exact
    // length.
    paragraph.truncate(1500);
    const QString once = Rot13(paragraph);
    QCOMPARE(once.size(), paragraph.size());
    // The tail past column 999 is turned as well, not copied.
    QVERIFY(once.mid(1000) != paragraph.mid(1000));
    // Turning a slice must equal the same slice of the turned text, which holds only if the
    // position in the paragraph has no influence.
    QCOMPARE(once.mid(1200, 20), Rot13(paragraph.mid(1200, 20)));
    QCOMPARE(Rot13(once), paragraph);
}

void TestReplyCore::splitsAndJoinsAddressEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("joined");

    // The joined form has three blanks before the bracket, so an entry already written that way
    // comes back unchanged.
    QTest::newRow("name and address") << "Jane Doe   [1:234/5]"
                                      << "Jane Doe"
                                      << "1:234/5"
                                      << "Jane Doe   [1:234/5]";
    QTest::newRow("name alone") << "Jane Doe"
                                << "Jane Doe"
                                << ""
                                << "Jane Doe";
    // Loose blanks are dropped in the split, so joining brings the entry into the standard form
    // and does not repeat the input.
    QTest::newRow("blanks inside the brackets") << "Bob [ bob@x.org ] "
                                                << "Bob"
                                                << "bob@x.org"
                                                << "Bob   [bob@x.org]";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    // Name and address are still told apart by the brackets, but with no name to set it off from,
    // the address is joined without them.
    QTest::newRow("address alone in brackets") << "[1:234/5]"
                                               << ""
                                               << "1:234/5"
                                               << "1:234/5";
    // The address runs from the first opening to the last closing bracket, so the inner "] ["
    // belongs to it and the join restores the entry.
    QTest::newRow("brackets inside the address") << "A [b] [c]"
                                                 << "A"
                                                 << "b] [c"
                                                 << "A   [b] [c]";
}

void TestReplyCore::splitsAndJoinsAddressEntries() {
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, joined);
    const AddressParts parts = SplitAddressEntry(entry);
    QCOMPARE(parts.Name, name);
    QCOMPARE(parts.Address, address);
    // Joins the parts just split, so each row checks the whole way from an entry to its parts and
    // back to text.
    QCOMPARE(JoinAddressEntry(parts.Name, parts.Address), joined);
    // An address saved without a name is stored alone.
    QCOMPARE(JoinAddressEntry(QString(), QStringLiteral("1:234/5")), QStringLiteral("1:234/5"));
    // The join never cuts: the dialog refuses an entry that is too long.
    QCOMPARE(JoinAddressEntry(QString(300, u'n'), QStringLiteral("a")), QString(300, u'n') + "   [a]");
}

// Runs without a GUI application, which suffices because the functions under test work on plain
// values and files.
QTEST_GUILESS_MAIN(TestReplyCore)
#include "tst_reply_core.moc"
