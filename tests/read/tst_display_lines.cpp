/*
 * Checks how DisplayLines turns raw message bytes into coloured, styled runs, when it reports its
 * window full, and how it cuts a block of text into lines. Apart from the digit table, the tests
 * get their object from Lines(), feed it with AddLine or AddText, then compare runs, texts or
 * counts. Colours set by a code carry over to later lines, so the order of calls within a test
 * matters, and SetColorMode starts over with no lines held.
 */
#include "read/display_lines.h"

#include <QtTest>

namespace {

// Colours outside colour mode, chosen apart from every colour-code value.
constexpr Rgb32 kText = 0x00302010;  // shown as 102030
constexpr Rgb32 kQuote = 0x00605040; // 405060
constexpr Rgb32 kBack = 0x00F0F0F0;

// "text|RRGGBB|RRGGBB|style" for every run, colours as red, green, blue.
QStringList Describe(const DisplayLine &line) {
    QStringList out;
    // Red is the low byte of an Rgb32, so kText, 0x00302010, prints as 10, 20, 30. The width of 2
    // with a '0' fill keeps leading zeros, without which the expected strings would not line up.
    const auto hex = [](Rgb32 c) {
        return QStringLiteral("%1%2%3")
            .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
            .toUpper();
    };
    for (const TextRun &run : line.Runs)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(QString::fromLatin1(run.Text), hex(run.TextColour), hex(run.BackColour))
                   .arg(run.Style);
    return out;
}

// The macro values are the user name, the board name and the city, in that order. The highlight
// list holds entries separated by tabs. SetColorMode comes last and begins an empty message in the
// wanted mode.
DisplayLines Lines(bool colour, bool effects = true, const QByteArray &highlight = {}) {
    DisplayLines lines;
    lines.SetColours(kText, kQuote, kBack);
    lines.SetEffects(effects);
    lines.SetHighlight(highlight);
    lines.SetMacros({"JOHN SMITH", "Fixture BBS", "Springfield"});
    lines.SetColorMode(colour);
    return lines;
}

QStringList TextsOf(const DisplayLines &lines) {
    QStringList out;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        out << QString::fromLatin1(lines.LineText(i));
    return out;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row its _data partner
// adds. No object is shared between tests.
class TestDisplayLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codeDigitsGiveTableColours_data();
    void codeDigitsGiveTableColours();
    void buildsRuns_data();
    void buildsRuns();
    void macroValuesAreNeverReadAgain_data();
    void macroValuesAreNeverReadAgain();
    void coloursCarryToTheNextLine();
    void quoteColourNeedsThreeCharacters();
    void addLineExpandsTabsAndKeepsLongLines();
    void windowFillsAtThirtyThousandPixels_data();
    void windowFillsAtThirtyThousandPixels();
    void addTextAppendsAfterHeldLines();
    void addTextSplitsLines_data();
    void addTextSplitsLines();
    void emptyLinesReadAsOneSpace();
};

// The digits 0 to 9 and A to F are the valid codes. The last four rows are characters outside that
// set, lower-case e included, and give black.
void TestDisplayLines::codeDigitsGiveTableColours_data() {
    QTest::addColumn<char>("digit");
    QTest::addColumn<quint32>("rgb"); // red, green, blue
    const QList<QPair<char, quint32>> rows = {
        {'0', 0x000000}, {'1', 0x000080}, {'2', 0x008000}, {'3', 0x008080}, {'4', 0x800000},
        {'5', 0x800080}, {'6', 0x804000}, {'7', 0xC0C0C0}, {'8', 0x808080}, {'9', 0x0000FF},
        {'A', 0x00FF00}, {'B', 0x00FFFF}, {'C', 0xFF0000}, {'D', 0xFF00FF}, {'E', 0xFFFF00},
        {'F', 0xFFFFFF}, {'e', 0x000000}, {'Z', 0x000000}, {'x', 0x000000}, {' ', 0x000000},
    };
    // The character itself names the row. The temporary QByteArray lives until the statement ends,
    // and newRow keeps its own copy of the name.
    for (const auto &[digit, rgb] : rows)
        QTest::newRow(QByteArray(1, digit).constData()) << digit << rgb;
}

void TestDisplayLines::codeDigitsGiveTableColours() {
    QFETCH(char, digit);
    QFETCH(quint32, rgb);
    // The table writes red first, so the outer bytes trade places to form an Rgb32. Digit 1,
    // 0x000080 in the table, becomes 0x00800000.
    const Rgb32 expected = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    QCOMPARE(CodeColour(digit), expected);
}

// The runs column uses the form Describe() prints. Style 3 is plain text, 1 italics, 2 underline
// and 4 a highlighted word.
void TestDisplayLines::buildsRuns_data() {
    QTest::addColumn<bool>("colour");
    QTest::addColumn<bool>("effects");
    QTest::addColumn<QByteArray>("highlight");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("runs");

    // These endings lack just the style digit, which each row appends. The grey one is what a
    // message starts with in colour mode, whatever SetColours was given.
    const QString t = "|102030|F0F0F0|";
    const QString q = "|405060|F0F0F0|";
    const QString grey = "|C0C0C0|000000|";

    QTest::newRow("ordinary words merge, spacing kept")
        << false << true << QByteArray() << QByteArray("  Hello   there ")
        << QStringList{"  Hello   there " + t + "3"};
    // The asterisks are removed and the word becomes a run of its own. The blank before it stays
    // with the earlier run, the blank after it opens the next.
    QTest::newRow("asterisks give italics")
        << false << true << QByteArray() << QByteArray("  a *big* deal")
        << QStringList{"  a " + t + "3", "big" + t + "1", " deal" + t + "3"};
    QTest::newRow("underscores give underline") << false << true << QByteArray() << QByteArray("_under_ line")
                                                << QStringList{"under" + t + "2", " line" + t + "3"};
    // Emphasis needs a mark at both ends of a word and text between them. The lone *, the inner
    // one of x*y, the empty ** and the unclosed *z all fail that, so one plain run remains.
    QTest::newRow("lone and inner asterisks stay")
        << false << true << QByteArray() << QByteArray("a * b x*y ** *z")
        << QStringList{"a * b x*y ** *z" + t + "3"};
    QTest::newRow("quoted line") << false << true << QByteArray() << QByteArray("> said *so*")
                                 << QStringList{"> said " + q + "3", "so" + q + "1"};
    // The mark need not open the line: two letters stand before it and the whole line still takes
    // the quote colour.
    QTest::newRow("quote mark in the fourth column")
        << false << true << QByteArray() << QByteArray("JS| text") << QStringList{"JS| text" + q + "3"};
    // Four characters before the mark are too many, so the line keeps the normal text colour.
    QTest::newRow("quote mark in the fifth column")
        << false << true << QByteArray() << QByteArray("John> text") << QStringList{"John> text" + t + "3"};
    // The blank also ends the \xB3 escape. Without it the b of "boxed" would be read as a further
    // hex digit.
    QTest::newRow("box-drawing quote mark") << false << true << QByteArray() << QByteArray("\xB3 boxed")
                                            << QStringList{QString::fromLatin1("\xB3 boxed") + q + "3"};
    QTest::newRow("codes and macros outside colour mode stay text")
        << false << true << QByteArray() << QByteArray("@X1Ehello @FIRST@")
        << QStringList{"@X1Ehello @FIRST@" + t + "3"};
    // With effects on, BIG would be highlighted and _u_ underlined; the one switch turns off both.
    QTest::newRow("effects off: one plain run")
        << false << false << QByteArray("BIG") << QByteArray("a *big* _u_")
        << QStringList{"a *big* _u_" + t + "3"};

    // The first digit after @X sets the background, the second the text: 1 gives 000080 and E
    // gives FFFF00.
    QTest::newRow("colour code") << true << true << QByteArray() << QByteArray("@X1Ehello")
                                 << QStringList{"hello|FFFF00|000080|3"};
    // A word is cut at each code in it. Its leading part, "before", is a run of its own although
    // "say " has the same colours, while "end" joins the run of the last part.
    QTest::newRow("text before the code keeps the colours in force")
        << true << true << QByteArray() << QByteArray("say before@X4Fafter@X2Anext end")
        << QStringList{"say " + grey + "3", "before" + grey + "3", "after|FFFFFF|800000|3",
                       "next end|00FF00|008000|3"};
    QTest::newRow("colour mode ignores quote colour")
        << true << true << QByteArray() << QByteArray("> quoted") << QStringList{"> quoted" + grey + "3"};
    QTest::newRow("no emphasis in colour mode")
        << true << true << QByteArray() << QByteArray("*big* _u_") << QStringList{"*big* _u_" + grey + "3"};
    QTest::newRow("code missing both digits at the word's end")
        << true << true << QByteArray() << QByteArray("abc @X") << QStringList{"abc @X" + grey + "3"};
    QTest::newRow("code missing a digit at the word's end")
        << true << true << QByteArray() << QByteArray("abc @X1") << QStringList{"abc @X1" + grey + "3"};
    QTest::newRow("at sign ending the line")
        << true << true << QByteArray() << QByteArray("mail me @") << QStringList{"mail me @" + grey + "3"};
    QTest::newRow("lower-case x is no code")
        << true << true << QByteArray() << QByteArray("@x1e text") << QStringList{"@x1e text" + grey + "3"};
    QTest::newRow("lower-case digit is black")
        << true << true << QByteArray() << QByteArray("@X1ehi") << QStringList{"hi|000000|000080|3"};
    QTest::newRow("letters beyond F are black")
        << true << true << QByteArray() << QByteArray("@XZZok") << QStringList{"ok|000000|000000|3"};
    // The blank ends the word after @X1, so the E beyond it cannot serve as the second digit.
    QTest::newRow("a code is not read past its word")
        << true << true << QByteArray() << QByteArray("@X1 Ehello") << QStringList{"@X1 Ehello" + grey + "3"};
    // The cut code stays visible, drawn in the colours the whole one set.
    QTest::newRow("cut code after a whole one")
        << true << true << QByteArray() << QByteArray("@X1Ehi@X4") << QStringList{"hi@X4|FFFF00|000080|3"};
    // The user name is held as JOHN SMITH. @FIRST@ and @USER@ show it with capital initials only,
    // whereas @FIRSTU@ in the next row keeps the capitals.
    QTest::newRow("macros") << true << true << QByteArray()
                            << QByteArray("Hello @FIRST@, @USER@ of @BOARDNAME@")
                            << QStringList{"Hello John, John Smith of Fixture BBS" + grey + "3"};
    // Lines() supplies no speed or conference, yet these macros still give 14400, Main Board and
    // 0. @CLS@ and @PAUSE@ expand to nothing, leaving just the x.
    QTest::newRow("more macros") << true << true << QByteArray()
                                 << QByteArray("@FIRSTU@ @CITY@ @BPS@ @CONFNAME@ @CONFNUM@ @CLS@@PAUSE@x")
                                 << QStringList{"JOHN Springfield 14400 Main Board 0 x" + grey + "3"};
    QTest::newRow("effects off: codes and macros as written")
        << true << false << QByteArray() << QByteArray("@X1Ehello @FIRST@")
        << QStringList{"@X1Ehello @FIRST@" + grey + "3"};

    const QString hl = "|102030|F0F0F0|4";
    // Case is ignored, and a word lights up when an entry contains it. The blank between two lit
    // words stays plain, so the phrase gives three runs, not one.
    QTest::newRow("phrase highlights each of its words")
        << false << true << QByteArray("GOOD MORNING") << QByteArray("Good morning all")
        << QStringList{"Good" + hl, " " + t + "3", "morning" + hl, " all" + t + "3"};
    // Containment works the other way too: orn lies inside "morning", and the whole word is lit.
    QTest::newRow("entry inside a word") << false << true << QByteArray("orn") << QByteArray("the morning")
                                         << QStringList{"the " + t + "3", "morning" + hl};
    QTest::newRow("second entry") << false << true << QByteArray("zzz\tall") << QByteArray("Good morning all")
                                  << QStringList{"Good morning " + t + "3", "all" + hl};
    // The entry equals the word "a", but a single letter is passed over; "cat" is lit because it
    // contains that letter.
    QTest::newRow("one-letter word is not highlighted")
        << false << true << QByteArray("A") << QByteArray("a cat") << QStringList{"a " + t + "3", "cat" + hl};
    // Doubled or trailing tabs leave empty entries. Every word contains the empty string, so the
    // whole line would light up if they were not skipped.
    QTest::newRow("empty entries match nothing")
        << false << true << QByteArray("zzz\t\tyyy\t") << QByteArray("Good morning")
        << QStringList{"Good morning" + t + "3"};
    QTest::newRow("blank entry matches nothing")
        << false << true << QByteArray("   ") << QByteArray("Good morning")
        << QStringList{"Good morning" + t + "3"};
    // The highlighted word keeps the asterisks that emphasis would have removed.
    QTest::newRow("highlight wins over emphasis")
        << false << true << QByteArray("BIG") << QByteArray("*big*") << QStringList{"*big*" + hl};
}

void TestDisplayLines::buildsRuns() {
    QFETCH(bool, colour);
    QFETCH(bool, effects);
    QFETCH(QByteArray, highlight);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, runs);
    DisplayLines lines = Lines(colour, effects, highlight);
    QVERIFY(lines.AddLine(text));
    QCOMPARE(lines.Count(), 1);
    QCOMPARE(Describe(lines.Line(0)), runs);
}

void TestDisplayLines::macroValuesAreNeverReadAgain_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("runs");
    const QString grey = "|C0C0C0|000000|3";
    // The first word of this name is the macro itself, so expanding the result again would yield
    // the same macro each time.
    QTest::newRow("name that is a macro")
        << QByteArray("@FIRSTU@ X") << QByteArray("Hi @FIRSTU@") << QStringList{"Hi @FIRSTU@" + grey};
    QTest::newRow("name holding a colour code")
        << QByteArray("@X4F") << QByteArray("Hi @FIRSTU@!") << QStringList{"Hi @X4F!" + grey};
    // The @X has no digits in the line as written, so it stays text. Looking for codes after
    // expansion would take @X14 as one and show only 400.
    QTest::newRow("code completed by a value")
        << QByteArray("A") << QByteArray("@X@BPS@") << QStringList{"@X14400" + grey};
    QTest::newRow("code beside a value keeps working") << QByteArray("JOHN") << QByteArray("@FIRST@@X1Eok")
                                                       << QStringList{"John" + grey, "ok|FFFF00|000080|3"};
}

void TestDisplayLines::macroValuesAreNeverReadAgain() {
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, runs);
    DisplayLines lines = Lines(true);
    lines.SetMacros({user, {}, {}});
    lines.AddLine(text);
    QCOMPARE(Describe(lines.Line(0)), runs);
}

// The code on the first line also colours the second, which has none. CurText() and CurBack() give
// the colours left in force after the last line.
void TestDisplayLines::coloursCarryToTheNextLine() {
    DisplayLines lines = Lines(true);
    lines.AddLine("@X1Ehello");
    lines.AddLine("next line");
    QCOMPARE(Describe(lines.Line(1)), QStringList{"next line|FFFF00|000080|3"});
    QCOMPARE(lines.CurText(), CodeColour('E'));
    QCOMPARE(lines.CurBack(), CodeColour('1'));

    // A new message starts from light grey on black again.
    lines.SetColorMode(true);
    // Setting the mode drops the held lines even when the mode is unchanged, so the next line is
    // index 0 again.
    QCOMPARE(lines.Count(), 0);
    lines.AddLine("fresh");
    QCOMPARE(Describe(lines.Line(0)), QStringList{"fresh|C0C0C0|000000|3"});

    // Outside colour mode each line starts on the background.
    lines.SetColorMode(false);
    lines.AddLine("plain");
    QCOMPARE(Describe(lines.Line(0)), QStringList{"plain|102030|F0F0F0|3"});
}

// Two characters in all, as in ">a", keep the text colour; a third brings the quote colour.
void TestDisplayLines::quoteColourNeedsThreeCharacters() {
    DisplayLines lines = Lines(false);
    lines.AddLine(">a");
    lines.AddLine(">ab");
    QCOMPARE(lines.Line(0).Runs.at(0).TextColour, kText);
    QCOMPARE(lines.Line(1).Runs.at(0).TextColour, kQuote);
}

void TestDisplayLines::addLineExpandsTabsAndKeepsLongLines() {
    DisplayLines lines = Lines(false);
    lines.AddLine("a\tb\t");
    // A tab becomes eight blanks wherever it stands. Filling up to a stop at column 8 would put
    // only seven after the a.
    QCOMPARE(lines.LineText(0), QByteArray("a" + QByteArray(8, ' ') + "b" + QByteArray(8, ' ')));

    QByteArray longLine;
    for (int i = 0; i < 100; ++i)
        longLine += "word" + QByteArray::number(i) + ' ';
    // Guards the test itself. word0 to word99 with their blanks make 10 * 6 + 90 * 7 = 690
    // characters.
    QVERIFY(longLine.size() > 255);
    lines.AddLine(longLine);
    QCOMPARE(lines.Count(), 2);
    QCOMPARE(lines.LineText(1), longLine);
    QCOMPARE(lines.LongestLine(), longLine.size());
    QCOMPARE(lines.AllText(), lines.LineText(0) + "\r\n" + longLine + "\r\n");
}

// A line is accepted while the total height, itself included, is at most 30000. At 16 px the
// 1875th line ends at exactly 30000 and fits; at 7 px 4285 lines take 29995 and one more would
// reach 30002.
void TestDisplayLines::windowFillsAtThirtyThousandPixels_data() {
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("firstRefused"); // 1-based, 0 when none is refused
    QTest::newRow("16 px") << 16 << 3000 << 1876;
    QTest::newRow("12 px") << 12 << 3000 << 2501;
    QTest::newRow("7 px") << 7 << 5000 << 4286;
    QTest::newRow("more lines than the old cap") << 1 << 20000 << 0;
}

void TestDisplayLines::windowFillsAtThirtyThousandPixels() {
    QFETCH(int, lineHeight);
    QFETCH(int, lines);
    QFETCH(int, firstRefused);
    DisplayLines d = Lines(false);
    d.SetLineHeight(lineHeight);
    int refused = 0;
    int refusals = 0;
    for (int i = 1; i <= lines; ++i) {
        if (!d.AddLine("line " + QByteArray::number(i))) {
            // Keeps the first refusal only; later ones are just counted.
            refused = refused ? refused : i;
            ++refusals;
        }
    }
    QCOMPARE(refused, firstRefused);
    // Once a line is refused, the rest must be too: at 16 px that is 3000 - 1876 + 1 = 1125
    // refusals.
    QCOMPARE(refusals, firstRefused ? lines - firstRefused + 1 : 0);
    QCOMPARE(d.Full(), firstRefused != 0);
    // Refused lines are kept all the same.
    QCOMPARE(d.Count(), lines);
    QCOMPARE(d.LineText(lines - 1), "line " + QByteArray::number(lines));
    d.Clear();
    QVERIFY(!d.Full());
}

void TestDisplayLines::addTextAppendsAfterHeldLines() {
    // The deleted-reply banner: two texts, then the message's own lines.
    DisplayLines lines = Lines(true);
    // The colours of @X4F outlast the line break, so the second line starts in them without a
    // code. The break ending this text opens no extra line.
    lines.AddText("@X4F****\r\n**** @X4ETHIS MESSAGE HAS BEEN DELETED @X4F****\r\n");
    // No text follows @X07 on its line, yet it puts light grey on black in force; without it the
    // message would appear in the banner's colours.
    lines.AddText("****    ****\r\n********@X07\r\n\r\n");
    lines.AddLine("The message");
    QCOMPARE(TextsOf(lines), (QStringList{"****", "**** THIS MESSAGE HAS BEEN DELETED ****", "****    ****",
                                          "********", " ", "The message"}));
    QCOMPARE(Describe(lines.Line(0)), QStringList{"****|FFFFFF|800000|3"});
    QCOMPARE(Describe(lines.Line(1)),
             (QStringList{"**** |FFFFFF|800000|3", "THIS MESSAGE HAS BEEN DELETED |FFFF00|800000|3",
                          "****|FFFFFF|800000|3"}));
    QCOMPARE(Describe(lines.Line(5)), QStringList{"The message|C0C0C0|000000|3"});
    // AddText never reports the window full.
    QVERIFY(!lines.Full());
}

void TestDisplayLines::addTextSplitsLines_data() {
    QTest::addColumn<bool>("hideHeader");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    const QByteArray header = "From: a@b.c\r\nSubject: hi\r\nfrom: again\r\n\r\nBody";
    // Empty text is a case of its own: it yields two lines of four blanks.
    QTest::newRow("empty text") << false << QByteArray() << QStringList{"    ", "    "};
    QTest::newRow("trailing break adds no line") << false << QByteArray("a\r\n") << QStringList{"a"};
    QTest::newRow("blank and tabbed lines")
        << false << QByteArray("a\r\n\r\n\tb") << QStringList{"a", " ", QString(8, ' ') + "b"};
    QTest::newRow("bare line feed stays inside the line")
        << false << QByteArray("a\nb") << QStringList{"a\nb"};
    QTest::newRow("header shown when not hidden")
        << false << header << QStringList{"From: a@b.c", "Subject: hi", "from: again", " ", "Body"};
    // The header runs to the first blank line. Lines starting with From: in any case are kept,
    // Subject: goes, and the blank line stays.
    QTest::newRow("header cut to its FROM: lines")
        << true << header << QStringList{"From: a@b.c", "from: again", " ", "Body"};
    // A line of nothing but blanks ends the header as well, so X: is dropped while Z: is kept.
    QTest::newRow("header ended by a line of blanks")
        << true << QByteArray("FROM: x\r\nX: y\r\n   \r\nZ: kept")
        << QStringList{"FROM: x", "   ", "Z: kept"};
    QTest::newRow("FROM: after the first blank line is no header")
        << true << QByteArray("Hello\r\nthere\r\n\r\nFrom: me\r\nbody")
        << QStringList{"Hello", "there", " ", "From: me", "body"};
    QByteArray late;
    QStringList lateLines;
    for (int i = 0; i < 20; ++i) {
        late += "x" + QByteArray::number(i) + "\r\n";
        lateLines << "x" + QString::number(i);
    }
    QTest::newRow("FROM: past the 20th line is no header")
        << true << late + "From: me" << lateLines + QStringList{"From: me"};
    const QByteArray wide(300, 'w');
    QTest::newRow("long line kept whole") << false << wide << QStringList{QString(300, 'w')};
}

void TestDisplayLines::addTextSplitsLines() {
    QFETCH(bool, hideHeader);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    DisplayLines d = Lines(false);
    d.SetHideInternetHeader(hideHeader);
    d.AddText(text);
    QCOMPARE(TextsOf(d), lines);
}

void TestDisplayLines::emptyLinesReadAsOneSpace() {
    DisplayLines lines = Lines(true);
    lines.AddLine("");
    // @CLS@ expands to nothing, but the line still counts and reads as one blank. Index 2 is past
    // the end and gives an empty array, which tells a missing line from an empty one.
    lines.AddLine("@CLS@");
    QCOMPARE(lines.LineText(0), QByteArray(" "));
    QCOMPARE(lines.LineText(1), QByteArray(" "));
    QCOMPARE(lines.LineText(2), QByteArray());
    QCOMPARE(lines.AllText(), QByteArray(" \r\n \r\n"));
}

// Runs under QCoreApplication, so no display is needed. The class is declared in a .cpp file, so
// its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestDisplayLines)
#include "tst_display_lines.moc"
