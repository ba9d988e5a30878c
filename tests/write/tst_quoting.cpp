// Quoting: prefix and header-line macros, the plain, re-wrapped and no-prefix quotes, paste as
// quote, wrap paragraph and the margins they use.
#include "write/quoting.h"

#include "support/test_files.h"

#include <QTemporaryDir>
#include <QtTest>

using Lines = QList<QByteArray>;

namespace {

// The parameters run from, subject, to, but the struct is filled from, to, subject, date, time. A
// second argument therefore sets the subject, not the addressee.
QuoteFields Fields(const QByteArray &from, const QByteArray &subject = "Lunch",
                   const QByteArray &to = "Bob Smith") {
    return {from, to, subject, "01-02-26", "10:30"};
}

// Both prefix templates default to %f%l>, so with From "Jane Doe" a quoted line starts with the
// three bytes JD> and a margin of 72 leaves 69 for text. Many expected values below are counted
// from that.
QuoteOptions Options(QuoteWay way, int margin = 72, const QByteArray &header = {},
                     const QByteArray &secondary = "%f%l>") {
    QuoteOptions options;
    options.Way = way;
    options.QuotePrefix = "%f%l>";
    options.SecondaryQuotePrefix = secondary;
    options.QuoteHeader = header;
    options.RightMargin = margin;
    return options;
}

// Words of a text of n words "w0001 w0002 ...".
QByteArray NumberedWords(int n, const QByteArray &stem = "w") {
    // Numbers are padded to four digits so that lengths can be reckoned: 20 words with a
    // one-letter stem take 20 * 5 + 19 = 119 bytes. As the numbers differ, a lost, doubled or
    // swapped word shows up in a comparison.
    QByteArrayList words;
    for (int i = 1; i <= n; ++i)
        words.append(stem + QByteArray::number(i).rightJustified(4, '0'));
    return words.join(' ');
}

// The words of the quoted lines once `prefix` is taken off each non-empty one.
QByteArrayList QuotedWords(const Lines &lines, const QByteArray &prefix) {
    QByteArrayList words;
    for (const QByteArray &line : lines) {
        // A re-wrapped quote marks a paragraph break with an empty line that has no prefix, so
        // such lines must be passed over before the prefix is tested.
        if (line.isEmpty())
            continue;
        // The single marker entry makes the caller's comparison fail and shows the offending line
        // in the failure message.
        if (!line.startsWith(prefix))
            return {"<line without prefix: " + line + ">"};
        for (const QByteArray &word : line.mid(prefix.size()).split(' '))
            if (!word.isEmpty())
                words.append(word);
    }
    return words;
}

// Splits unquoted lines the way QuotedWords splits quoted ones, dropping the empty pieces that
// runs of blanks leave, so the two lists can be compared directly.
QByteArrayList WordsOf(const Lines &lines) {
    QByteArrayList words;
    for (const QByteArray &line : lines)
        for (const QByteArray &word : line.split(' '))
            if (!word.isEmpty())
                words.append(word);
    return words;
}

// Counts the prefix too, because the margin limits the whole line. An empty list gives 0, so an
// upper bound alone would not notice a missing quote; the tests check the content as well.
qsizetype Longest(const Lines &lines) {
    qsizetype longest = 0;
    for (const QByteArray &line : lines)
        longest = std::max(longest, line.size());
    return longest;
}

// Takes out blanks only; tabs and other control bytes stay. Wrapping swaps blanks for line ends,
// so without them input and joined output can be compared byte by byte, even where a long word was
// cut.
QByteArray NonBlank(const QByteArray &text) {
    QByteArray out = text;
    out.replace(' ', QByteArray());
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name. The column names and types given there must match the QFETCH calls,
// or the test aborts.
class TestQuoting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void expandsQuotePrefix_data();
    void expandsQuotePrefix();
    void expandsQuoteHeader_data();
    void expandsQuoteHeader();
    void holdsMarginsToRanges();
    void quotesPlainWay_data();
    void quotesPlainWay();
    void quotesStoredReplyWithoutPrefix();
    void rewrapsParagraphs_data();
    void rewrapsParagraphs();
    void rewrapKeepsQuoteMarksAtWidth();
    void rewrapLosesNoWord_data();
    void rewrapLosesNoWord();
    void rewrapEndsOnIdenticalLines_data();
    void rewrapEndsOnIdenticalLines();
    void rewrapSurvivesBadInput();
    void storesPrefixesInDraft();
    void writesQuoteFileAsUtf8();
    void reportsFailedQuoteFile();
    void pastesAsQuote_data();
    void pastesAsQuote();
    void wrapsParagraph_data();
    void wrapsParagraph();
    void wrapsParagraphWithQuotePrefixAtWidth();
};

// In a prefix template %f and %l stand for initials and %s for a blank. The rows also fix which
// parts of a template are copied unchanged.
void TestQuoting::expandsQuotePrefix_data() {
    QTest::addColumn<QByteArray>("tmpl");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("prefix");

    // %l is the initial of the second word, not of the last one: "John Q Public" gives JQ, not JP.
    QTest::newRow("three words") << QByteArray("%f%l>") << QByteArray("John Q Public") << QByteArray("JQ>");
    QTest::newRow("one word") << QByteArray("%f%l>") << QByteArray("Sysop") << QByteArray("S>");
    QTest::newRow("blank macro") << QByteArray("%s%f%l>%s") << QByteArray("Jane Doe") << QByteArray(" JD> ");
    // The two name macros differ on an empty From: %f stays in the text as written, while %l
    // vanishes.
    QTest::newRow("empty From keeps %f") << QByteArray("%f%l>") << QByteArray() << QByteArray("%f>");
    QTest::newRow("unknown macro stays") << QByteArray("%x%f>") << QByteArray("Jane") << QByteArray("%xJ>");
    QTest::newRow("trailing %") << QByteArray("%f>%") << QByteArray("Jane") << QByteArray("J>%");
    // A doubled % is no escape. The first one is copied because "%%" is no macro, and the scan
    // then goes on at "%f".
    QTest::newRow("lone % before a macro") << QByteArray("%%f") << QByteArray("Jane") << QByteArray("%J");
    // From "%s %x" has the initials % and %, so the template becomes "%", "l", "%". The "%l" that
    // arises this way must stay, which holds only if the scan runs once over the template and not
    // over its own output.
    QTest::newRow("inserted text is not scanned again")
        << QByteArray("%fl%l") << QByteArray("%s %x") << QByteArray("%l%");
    QTest::newRow("every occurrence") << QByteArray("%f%f%l%l") << QByteArray("Al Bo") << QByteArray("AABB");
    QTest::newRow("empty template") << QByteArray() << QByteArray("Jane") << QByteArray();
}

void TestQuoting::expandsQuotePrefix() {
    QFETCH(QByteArray, tmpl);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, prefix);
    QCOMPARE(ExpandQuotePrefix(tmpl, Fields(from)), prefix);
}

// In a header template %f and %l give whole words and %s gives the subject, unlike in the prefix
// template, where the same letters mean initials and a blank.
void TestQuoting::expandsQuoteHeader_data() {
    QTest::addColumn<QByteArray>("tmpl");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("header");

    // %n becomes CR LF inside the expanded text; it is BuildQuote that later turns this into
    // separate lines.
    QTest::newRow("wrote and a line break") << QByteArray("%f wrote:%n") << QByteArray("Jane Doe")
                                            << QByteArray("Lunch") << QByteArray("Jane wrote:\r\n");
    QTest::newRow("empty subject keeps %s")
        << QByteArray("About %s") << QByteArray("Jane Doe") << QByteArray() << QByteArray("About %s");
    // %i and %a are the first and second word of To, here the default "Bob Smith" from Fields.
    QTest::newRow("every macro") << QByteArray("On %d at %t %f %l wrote to %i %a about %s")
                                 << QByteArray("Jane Doe") << QByteArray("Lunch")
                                 << QByteArray(
                                        "On 01-02-26 at 10:30 Jane Doe wrote to Bob Smith about Lunch");
    // The same rule as for the prefix: an empty From leaves %f standing and makes %l empty.
    QTest::newRow("empty From keeps %f, %l empty")
        << QByteArray("[%f][%l]") << QByteArray() << QByteArray("x") << QByteArray("[%f][]");
    // The subject comes from a received message and may hold any text, so macros in it must come
    // out as plain characters.
    QTest::newRow("a subject holding macros is not scanned again")
        << QByteArray("%s!") << QByteArray("Jane") << QByteArray("%f %n") << QByteArray("%f %n!");
    QTest::newRow("unknown macro and trailing %")
        << QByteArray("%q %f %") << QByteArray("Jane") << QByteArray("x") << QByteArray("%q Jane %");
}

void TestQuoting::expandsQuoteHeader() {
    QFETCH(QByteArray, tmpl);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, header);
    QCOMPARE(ExpandQuoteHeader(tmpl, Fields(from, subject)), header);
}

// The editor margin is held to 40..120 and the manual wrap margin to 1..120. Values outside go to
// the nearest bound and are not replaced by a default.
void TestQuoting::holdsMarginsToRanges() {
    QCOMPARE(EditorRightMarginInRange(72), 72);
    QCOMPARE(EditorRightMarginInRange(0), 40);
    QCOMPARE(EditorRightMarginInRange(-3), 40);
    QCOMPARE(EditorRightMarginInRange(500), 120);
    QCOMPARE(ManualWrapMarginInRange(0), 1);
    QCOMPARE(ManualWrapMarginInRange(1), 1);
    QCOMPARE(ManualWrapMarginInRange(121), 120);

    // A margin out of range in the settings quotes as its nearest bound.
    const QByteArray line(200, 'x');
    // The margin 10 is raised to 40, and 40 less the 3 bytes of JD> leaves 37 of the 200
    // characters.
    const QuoteText quote = BuildQuote({line}, Fields("Jane Doe"), Options(QuoteWay::Plain, 10));
    QCOMPARE(quote.Lines, (Lines{"JD>" + line.left(37)}));
}

void TestQuoting::quotesPlainWay_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("secondary");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Lines>("quote");

    // 100 bytes are 16 words with their blanks (96) and the first four bytes of the 17th, so the
    // text does not end at a word boundary.
    const QByteArray hundred = NumberedWords(20).left(100);
    // The plain way cuts and does not wrap: 72 - 3 = 69 bytes are kept and the other 31 are
    // dropped. An empty line still gets its prefix, unlike in the re-wrapped quote.
    QTest::newRow("cut at 72 less the prefix")
        << QByteArray() << QByteArray("%f%l>") << Lines{"Short line", hundred, "", "Last"}
        << Lines{"JD>Short line", "JD>" + hundred.left(69), "JD>", "JD>Last"};
    // Only the first quoted line has the primary prefix; %s> expands to " >" for the ones after
    // it.
    QTest::newRow("secondary prefix after the first line")
        << QByteArray() << QByteArray("%s>") << Lines{"one", "two", "three"}
        << Lines{"JD>one", " >two", " >three"};
    QTest::newRow("empty secondary template: primary throughout")
        << QByteArray() << QByteArray() << Lines{"one", "two"} << Lines{"JD>one", "JD>two"};
    // BuildQuote adds one empty line after the header, and neither header line takes a prefix.
    QTest::newRow("header line then an empty line")
        << QByteArray("%f wrote:") << QByteArray("%f%l>") << Lines{"Hi"} << Lines{"Jane wrote:", "", "JD>Hi"};
    // The break from %n ends the header line and opens an empty one, and the usual separator
    // follows, hence two empty lines.
    QTest::newRow("header ending in a break") << QByteArray("%f wrote:%n") << QByteArray("%f%l>")
                                              << Lines{"Hi"} << Lines{"Jane wrote:", "", "", "JD>Hi"};
    // A template of blanks counts as none, so the separating empty line is left out as well.
    QTest::newRow("blank header template: no header")
        << QByteArray("   ") << QByteArray("%f%l>") << Lines{"Hi"} << Lines{"JD>Hi"};
}

void TestQuoting::quotesPlainWay() {
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, secondary);
    QFETCH(Lines, lines);
    QFETCH(Lines, quote);
    const QuoteText built =
        BuildQuote(lines, Fields("Jane Doe"), Options(QuoteWay::Plain, 72, header, secondary));
    QCOMPARE(built.Lines, quote);
}

void TestQuoting::quotesStoredReplyWithoutPrefix() {
    // The user's own text, an Internet "TO:" line and a long line included, comes back whole.
    const Lines lines{"TO: someone.with.a.long.address@example.org", "", QByteArray(300, 'z'), "Bye"};
    // Margin and header template are both set here to show that the no-prefix way ignores them:
    // the 300-byte line is not cut and no "Jane wrote:" appears.
    const QuoteText built =
        BuildQuote(lines, Fields("Jane Doe"), Options(QuoteWay::NoPrefix, 72, "%f wrote:"));
    QCOMPARE(built.Lines, lines);
}

void TestQuoting::rewrapsParagraphs_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Lines>("quote");

    // At margin 40 the text has 37 bytes. "lazy dog and runs away. It comes back" is exactly 37,
    // so a full line is still allowed. The paragraph break is a truly empty line, without JD>.
    const Lines expected{"JD>The quick brown fox jumps over the", "JD>lazy dog and runs away. It comes back",
                         "JD>later.", "", "JD>Second paragraph."};
    QTest::newRow("empty line between paragraphs")
        << Lines{"The quick brown fox jumps over the lazy dog and runs away.", "It comes back later.", "",
                 "Second paragraph."}
        << expected;
    QTest::newRow("line of blanks between paragraphs")
        << Lines{"The quick brown fox jumps over the lazy dog and runs away.", "It comes back later.", "   ",
                 "Second paragraph."}
        << expected;
    // Both texts would fit on one line (5 + 30 = 35), yet they stay apart. Text flows into the
    // next line only when it was carried over from a line that was too long.
    QTest::newRow("quoted lines keep their mark") << Lines{"> alpha beta gamma", "> delta epsilon"}
                                                  << Lines{"JD>> alpha beta gamma", "JD>> delta epsilon"};
    // Both lines begin with "The ", but a shared word is no quote mark and must not be repeated on
    // each line. The carried "lazy dog and runs" takes up "The end." behind it.
    QTest::newRow("lines sharing a first word share no prefix")
        << Lines{"The quick brown fox jumps over the lazy dog and runs", "The end."}
        << Lines{"JD>The quick brown fox jumps over the", "JD>lazy dog and runs The end."};
    QTest::newRow("initials before the mark are kept")
        << Lines{"AB> one", "AB> two"} << Lines{"JD>AB> one", "JD>AB> two"};
    // JD> and the mark leave 40 - 5 = 35 bytes. The seven words take 33 and "eight" would make 39,
    // so it is carried over. The lone mark then stops it from joining "nine" and comes out as an
    // empty line.
    QTest::newRow("a line of a mark alone is a paragraph break")
        << Lines{"> one two three four five six seven eight", ">", "> nine"}
        << Lines{"JD>> one two three four five six seven", "JD>> eight", "", "JD>> nine"};
    QTest::newRow("quoted empty line is a paragraph break")
        << Lines{"> one two three four five six seven eight", "> ", "> nine"}
        << Lines{"JD>> one two three four five six seven", "JD>> eight", "", "JD>> nine"};
}

void TestQuoting::rewrapsParagraphs() {
    QFETCH(Lines, lines);
    QFETCH(Lines, quote);
    QCOMPARE(BuildQuote(lines, Fields("Jane Doe"), Options(QuoteWay::Rewrap, 40)).Lines, quote);
}

void TestQuoting::rewrapKeepsQuoteMarksAtWidth() {
    // Lines that begin with "> " and differ after it: JD> , the mark and at most 67 characters.
    const QByteArray text = NumberedWords(60, "word");
    Lines lines;
    QByteArray line;
    for (const QByteArray &word : text.split(' ')) {
        // Words of 8 bytes and a blank fill the line in steps of 9: after eight words it holds 72,
        // and 72 + 8 passes 76. Each full input line is thus 71 bytes plus the mark, 73 in all,
        // too long for the 67 left in the quote.
        if (line.size() + word.size() > 76) {
            lines.append("> " + line.trimmed());
            line.clear();
        }
        line += word + ' ';
    }
    lines.append("> " + line.trimmed());
    const QuoteText quote = BuildQuote(lines, Fields("Jane Doe"), Options(QuoteWay::Rewrap, 72));
    // Seven words (62 bytes) fit beside JD> and the mark where the input had eight, so the same
    // text needs more lines.
    QVERIFY(quote.Lines.size() > lines.size());
    for (const QByteArray &line : quote.Lines) {
        QVERIFY2(line.startsWith("JD>> "), line.constData());
        QVERIFY2(line.size() - 5 <= 67, line.constData());
    }
    // The carried text fills the lines up to the width.
    QVERIFY(Longest(quote.Lines) >= 72 - 8);
    // Comparing the word list proves that the mark was removed before text was carried on;
    // otherwise a ">" would turn up among the words.
    QCOMPARE(QuotedWords(quote.Lines, "JD>> "), text.split(' '));
}

void TestQuoting::rewrapLosesNoWord_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("margin");

    QTest::newRow("a 1,000-character line") << Lines{NumberedWords(200).left(1000)} << 72;
    // The short first line must not be lost, and the last one must follow the carried rest of the
    // long line.
    QTest::newRow("a 1,000-character line among short ones")
        << Lines{"Start here.", NumberedWords(200).left(1000), "End."} << 72;
    // Margin 40 leaves room for six words of five bytes (35 of 37). The second stem tells the
    // words of the two lines apart at the point where they join.
    QTest::newRow("long lines at the narrowest margin")
        << Lines{NumberedWords(100), NumberedWords(50, "v")} << 40;
    // 150 bytes cannot fit in 69, so this word has to be cut, and the cut must not drop any of it.
    QTest::newRow("a word longer than the width") << Lines{"a " + QByteArray(150, 'L') + " b"} << 72;
}

void TestQuoting::rewrapLosesNoWord() {
    QFETCH(Lines, lines);
    QFETCH(int, margin);
    const QuoteText quote = BuildQuote(lines, Fields("Jane Doe"), Options(QuoteWay::Rewrap, margin));
    QVERIFY(Longest(quote.Lines) <= margin);
    QByteArray in;
    for (const QByteArray &line : lines)
        in += NonBlank(line);
    QByteArray out;
    for (const QByteArray &line : quote.Lines) {
        // No input in this table has an empty or blank line, so no paragraph break may appear and
        // each line must carry the prefix.
        QVERIFY(line.startsWith("JD>"));
        out += NonBlank(line.mid(3));
    }
    QCOMPARE(out, in);
    // Ordinary words are never cut.
    if (!lines.join(' ').contains(QByteArray(150, 'L'))) {
        // The word lists are compared only where no word exceeds the width, since a cut word would
        // count as several.
        QByteArrayList inWords = WordsOf(lines);
        QCOMPARE(QuotedWords(quote.Lines, "JD>"), inWords);
    }
}

// Identical lines share their whole length, so a detected mark could take all the room and leave
// none for text. Each row must still come to an end, with nothing missing.
void TestQuoting::rewrapEndsOnIdenticalLines_data() {
    QTest::addColumn<Lines>("lines");
    QTest::newRow("two rules as long as the margin") << Lines{QByteArray(72, '-'), QByteArray(72, '-')};
    QTest::newRow("three rules longer than the margin")
        << Lines{QByteArray(90, '='), QByteArray(90, '='), QByteArray(90, '=')};
    QTest::newRow("short identical lines") << Lines{"== ==", "== =="};
    // The lines agree in their first 76 bytes (70 stars and " tail "), more than the 69 that fit
    // beside JD>.
    QTest::newRow("identical lines with text after")
        << Lines{QByteArray(70, '*') + " tail one", QByteArray(70, '*') + " tail two"};
}

void TestQuoting::rewrapEndsOnIdenticalLines() {
    QFETCH(Lines, lines);
    const QuoteText quote = BuildQuote(lines, Fields("Jane Doe"), Options(QuoteWay::Rewrap, 72));
    QByteArray in;
    for (const QByteArray &line : lines)
        in += NonBlank(line);
    // Every character of the input is there, each detected mark repeated at most once per line.
    QByteArray out;
    for (const QByteArray &line : quote.Lines)
        out += NonBlank(line.mid(3));
    // Line ends are gone from the joined output, so the first 60 bytes of a line are found even if
    // the quote broke them up.
    for (const QByteArray &line : lines)
        QVERIFY2(out.contains(NonBlank(line.left(60))), line.constData());
    // A mark repeated on several output lines makes the output longer than the input, so only a
    // shorter one is an error.
    QVERIFY(out.size() >= in.size());
    QVERIFY(Longest(quote.Lines) <= 72);
}

void TestQuoting::rewrapSurvivesBadInput() {
    // Bytes 1 to 31 include tab, LF and CR. None of them is a blank, so NonBlank leaves the run
    // whole for the last check.
    QByteArray control;
    for (int c = 1; c < 32; ++c)
        control += char(c);
    QByteArray longLine;
    for (int i = 0; longLine.size() < 2000; ++i)
        longLine += "tab\there " + QByteArray::number(i) + ' ';
    // Mixes a long line with tabs, raw control bytes, a line of tabs alone, an unbroken word of
    // 2000 bytes and a terminal escape behind a quote mark.
    const Lines lines{longLine, control, "\t\t", QByteArray(2000, 'x'), "> \x1b[1mbold", "no line end"};
    for (const QuoteWay way : {QuoteWay::Plain, QuoteWay::Rewrap, QuoteWay::NoPrefix}) {
        const QuoteText quote = BuildQuote(lines, Fields("Jane Doe"), Options(way, 72));
        QVERIFY(!quote.Lines.isEmpty());
        // The no-prefix way returns lines whole, so the margin is no limit there.
        if (way != QuoteWay::NoPrefix)
            QVERIFY(Longest(quote.Lines) <= 72);
    }
    const QuoteText rewrapped = BuildQuote(lines, Fields("Jane Doe"), Options(QuoteWay::Rewrap, 72));
    QByteArray out;
    for (const QByteArray &line : rewrapped.Lines)
        out += NonBlank(line.mid(3));
    // The 2000 bytes are spread over many lines; joined without prefixes they must form one
    // unbroken run again.
    QVERIFY(out.contains(NonBlank(QByteArray(2000, 'x'))));
    QVERIFY(out.contains(control));
}

void TestQuoting::storesPrefixesInDraft() {
    QuoteOptions options = Options(QuoteWay::Rewrap, 72, {}, "%s%f>");
    const QuoteText quote = BuildQuote({"Hi"}, Fields("Jane Doe"), options);
    ReplyDraft draft;
    StoreQuotePrefixes(draft, quote);
    // The draft receives the expanded texts, not the templates: "%f%l>" is stored as "JD>" and
    // "%s%f>" as " J>".
    QCOMPARE(draft.QuotePrefixText, QByteArray("JD>"));
    QCOMPARE(draft.SecondQuotePrefixText, QByteArray(" J>"));

    // An expanded secondary that is empty leaves the primary on every re-wrapped line.
    options.SecondaryQuotePrefix = "%l";
    // "Sysop" has no second word, so the template %l expands to nothing. The fallback to the
    // primary must therefore look at the expanded text and not only at the template.
    const QuoteText single = BuildQuote({"one", "", "two"}, Fields("Sysop"), options);
    QCOMPARE(single.Lines, (Lines{"S>one", "", "S>two"}));
}

void TestQuoting::writesQuoteFileAsUtf8() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(kQuoteFileName));
    // The file exists beforehand with longer-lived content, so a write that appended would fail
    // the exact comparison below.
    QVERIFY(WriteAll(path, "an older quote that must go"));
    QuoteText quote;
    // The explicit size 8 is needed because the constructor from a C string would stop at the NUL
    // after three bytes.
    quote.Lines = {"JD>Caf\x82 \x01", "", QByteArray("nul\0byte", 8)};
    const QuoteFileResult result = WriteQuoteFile(path, quote);
    QVERIFY2(result.Ok, qPrintable(result.Error));
    // Byte 0x82 is é in the PC set and becomes two UTF-8 bytes. The control byte 1 is kept, the
    // NUL is dropped, and the last line ends in CR LF like the others.
    QCOMPARE(ReadAll(path), QString::fromUtf8("JD>Caf\u00e9 \x01\r\n\r\nnulbyte\r\n").toUtf8());

    // Lines the reader converted to ANSI decode as such.
    quote.Lines = {"Caf\xe9"};
    // With the third argument true the same letter is read from 0xE9, its ANSI byte. The second
    // write also replaces the first one's text.
    QVERIFY(WriteQuoteFile(path, quote, true).Ok);
    QCOMPARE(ReadAll(path), QString::fromUtf8("Caf\u00e9\r\n").toUtf8());
}

void TestQuoting::reportsFailedQuoteFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QuoteText quote;
    quote.Lines = {"JD>Hi"};
    // The directory does not exist and is not created by the call, so opening the file fails. The
    // error must name the file.
    const QuoteFileResult result =
        WriteQuoteFile(dir.filePath(QStringLiteral("no-such-dir/RvlTemp.Tmp")), quote);
    QVERIFY(!result.Ok);
    QVERIFY(result.Error.contains(QStringLiteral("RvlTemp.Tmp")));
}

void TestQuoting::pastesAsQuote_data() {
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("inserted");

    const QString hundred = QString::fromLatin1(NumberedWords(20).left(100));
    // The prefix is built from the To name here. The rest after 69 characters is dropped, and the
    // final line break in the clipboard does not add an empty quoted line.
    QTest::newRow("100 characters at 72 give the prefix and 69")
        << QByteArray("Jane Doe") << hundred + "\r\nshort\r\n"
        << 72 << "JD>" + hundred.left(69) + "\r\nJD>short\r\n";
    // A bare LF is accepted as a line end, but the inserted text uses CR LF, also after a last
    // line that had none.
    QTest::newRow("one-word To") << QByteArray("Sysop") << "a\nb" << 72 << "S>a\r\nS>b\r\n";
    QTest::newRow("empty lines are quoted too")
        << QByteArray("Jane Doe") << "a\r\n\r\nb" << 72 << "JD>a\r\nJD>\r\nJD>b\r\n";
    // 500 is held to 120, and 120 - 3 leaves 117 of the 200 characters.
    QTest::newRow("margin held to 120")
        << QByteArray("Jane Doe") << QString(200, u'q') << 500 << "JD>" + QString(117, u'q') + "\r\n";
    QTest::newRow("empty clipboard inserts nothing") << QByteArray("Jane Doe") << "" << 72 << "";
    // An empty name leaves just ">" here, whereas ExpandQuotePrefix would keep the %f.
    QTest::newRow("empty To") << QByteArray() << "x" << 72 << ">x\r\n";
}

void TestQuoting::pastesAsQuote() {
    QFETCH(QByteArray, to);
    QFETCH(QString, clipboard);
    QFETCH(int, margin);
    QFETCH(QString, inserted);
    QCOMPARE(PasteAsQuoteText(to, clipboard, margin), inserted);
}

void TestQuoting::wrapsParagraph_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("inserted");

    // The pieces are joined to "aaa bbb ccc ddd" first and wrapped afterwards, so the old line
    // ends, a stray CR included, have no effect on the new ones.
    QTest::newRow("blanks and breaks become one blank")
        << QStringList{"aaa   bbb", "  ccc\r", "ddd"} << "" << 8 << "aaa bbb\r\nccc ddd\r\n";
    // The margin counts the prefix: 9 - 2 = 7, which "one two" fills exactly.
    QTest::newRow("with a prefix") << QStringList{"one two three"} << "> " << 9 << "> one two\r\n> three\r\n";
    QTest::newRow("a long word is cut") << QStringList{"abcdefghij"} << "" << 4 << "abcd\r\nefgh\r\nij\r\n";
    // The prefix alone is wider than the margin. The width is then held at 1, so the wrap still
    // advances by a character per line.
    QTest::newRow("no room beside the prefix wraps at 1")
        << QStringList{"ab c"} << "JD> " << 3 << "JD> a\r\nJD> b\r\nJD> c\r\n";
    QTest::newRow("nothing selected inserts nothing") << QStringList{} << "> " << 72 << "";
    // Blank text must not leave a line holding the prefix alone.
    QTest::newRow("blank selection inserts nothing") << QStringList{"   ", ""} << "> " << 72 << "";
}

void TestQuoting::wrapsParagraph() {
    QFETCH(QStringList, selected);
    QFETCH(QString, prefix);
    QFETCH(int, margin);
    QFETCH(QString, inserted);
    QCOMPARE(WrapParagraphText(selected, prefix, margin), inserted);
}

void TestQuoting::wrapsParagraphWithQuotePrefixAtWidth() {
    const QString prefix = WrapQuotePrefix("%s%f%l>%s", "Jane Doe");
    QCOMPARE(prefix, QStringLiteral(" JD> "));
    // Like the paste, and unlike ExpandQuotePrefix, an empty name drops both macros.
    QCOMPARE(WrapQuotePrefix("%f%l>", ""), QStringLiteral(">"));
    QCOMPARE(WrapQuotePrefix("%f%l>", "Sysop"), QStringLiteral("S>"));

    const QString text = QString::fromLatin1(NumberedWords(80, "para"));
    QStringList selected;
    // Steps of 50 do not match the 9 characters of a word and its blank, so most pieces end inside
    // a word.
    for (qsizetype at = 0; at < text.size(); at += 50)
        selected.append(text.mid(at, 50));
    const QString inserted = WrapParagraphText(selected, prefix, 72);
    QVERIFY(inserted.endsWith(QStringLiteral("\r\n")));
    QStringList lines = inserted.split(QStringLiteral("\r\n"));
    // The text ends in CR LF, so the split yields an empty last element that would fail the prefix
    // check.
    lines.removeLast();
    QString words;
    int longest = 0;
    for (const QString &line : lines) {
        QVERIFY2(line.startsWith(prefix), qPrintable(line));
        const QString body = line.mid(prefix.size());
        longest = std::max<int>(longest, int(body.size()));
        // The prefix " JD> " takes 5 of the 72 columns, which leaves 67.
        QVERIFY2(body.size() <= 67, qPrintable(line));
        words += body + QLatin1Char(' ');
    }
    // Guards against a wrap that keeps the limit but breaks much too early.
    QVERIFY(longest > 60);
    // The selection was cut at every 50th character, words split: joining puts a blank there.
    QString expected;
    for (const QString &piece : selected)
        expected += piece + QLatin1Char(' ');
    // simplified() makes single blanks of the double ones that arise where a piece ended or began
    // at a blank.
    QCOMPARE(words.simplified(), expected.simplified());
}

// Builds a main with QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestQuoting)
#include "tst_quoting.moc"
