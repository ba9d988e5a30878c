/*
 * Feeds byte strings with ANSI escape sequences to an AnsiScreen and checks the cells, colours,
 * cursor and row count that result. One table covers single sequences and edge positions, one
 * checks that Reset drops every kind of half-finished state, and one feeds ten megabytes of
 * awkward input to prove that storage stays bounded. Rows and columns count from 1 throughout.
 * Colours are compared as table indexes, and only the last test turns the indexes into RGB values.
 */
#include "read/ansi_screen.h"

#include <QtTest>

namespace {

QByteArray Esc(const char *rest) {
    return QByteArray("\x1b[") + rest;
}

QByteArray Repeat(char c, int n) {
    return QByteArray(n, c);
}

// Every held cell and the cursor lie on the screen, and the row count covers every held row.
bool StaysOnScreen(const AnsiScreen &s) {
    // Column kColumns + 1 is allowed: the cursor rests there after a character in the last column,
    // and the wrap waits for the next character.
    if (s.CursorRow() < 1 || s.CursorRow() > AnsiScreen::kMaxRows || s.CursorCol() < 1 ||
        s.CursorCol() > AnsiScreen::kColumns + 1 || s.RowCount() < 1 || s.RowCount() > AnsiScreen::kMaxRows)
        return false;
    if (s.StoredRows() > s.RowCount())
        return false;
    // Looks at no more than three rows below the count, clipped to kMaxRows, which keeps the check
    // cheap while still catching a row held past the end.
    for (int row = s.RowCount() + 1; row <= qMin(s.RowCount() + 3, AnsiScreen::kMaxRows); ++row)
        if (s.RowCells(row))
            return false;
    return true;
}

} // namespace

class TestAnsiScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void interpretsSequences_data();
    void interpretsSequences();
    void startsEachFileAfresh_data();
    void startsEachFileAfresh();
    void keepsHostileInputBounded_data();
    void keepsHostileInputBounded();
    void drawsTheTableColours();
};

// Colour indexes pair each code with its bold form: 31 bold is 2, 32 is 3, 33 is 5 and bold 6.
// Index 0 is the reset colour and 14 is bold with no colour set. A blank or unheld cell is
// expected to read as 0.
void TestAnsiScreen::interpretsSequences_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("row"); // where the probe text starts
    QTest::addColumn<int>("col");
    QTest::addColumn<QByteArray>("text"); // the row's text from col on, trailing blanks dropped
    QTest::addColumn<int>("colour");      // colour index of the cell at row, col
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorCol");
    QTest::addColumn<int>("rowCount");

    QTest::newRow("bold then yellow") << Esc("1;33mX") << 1 << 1 << QByteArray("X") << 6 << 1 << 2 << 1;
    QTest::newRow("yellow then bold") << Esc("33;1mX") << 1 << 1 << QByteArray("X") << 6 << 1 << 2 << 1;
    // Bold arriving in a later sequence still brightens the colour already set, so the two must be
    // kept apart and combined for each cell.
    QTest::newRow("bold after the colour")
        << Esc("33m") + Esc("1mX") << 1 << 1 << QByteArray("X") << 6 << 1 << 2 << 1;
    QTest::newRow("brown") << Esc("33mX") << 1 << 1 << QByteArray("X") << 5 << 1 << 2 << 1;
    QTest::newRow("reset is light grey")
        << Esc("1;31m") + Esc("0mX") << 1 << 1 << QByteArray("X") << 0 << 1 << 2 << 1;
    QTest::newRow("bold reset is white") << Esc("1mX") << 1 << 1 << QByteArray("X") << 14 << 1 << 2 << 1;
    // Only 32 may count: 44, 30 and 5 leave the index at 3.
    QTest::newRow("background and 30 ignored")
        << Esc("32m") + Esc("44;30;5mX") << 1 << 1 << QByteArray("X") << 3 << 1 << 2 << 1;
    QTest::newRow("backquote is escape")
        << QByteArray("`[1;31mX") << 1 << 1 << QByteArray("X") << 2 << 1 << 2 << 1;
    QTest::newRow("position") << Esc("10;5HX") << 10 << 5 << QByteArray("X") << 0 << 10 << 6 << 10;
    QTest::newRow("position f, zeros count as one")
        << Esc("0;0fX") << 1 << 1 << QByteArray("X") << 0 << 1 << 2 << 1;
    QTest::newRow("backspace") << QByteArray("abc\bX") << 1 << 1 << QByteArray("abX") << 0 << 1 << 4 << 1;
    QTest::newRow("backspace at column 1")
        << QByteArray("\bX") << 1 << 1 << QByteArray("X") << 0 << 1 << 2 << 1;
    // Stops lie at 9, 17 and so on up to 73. From column 70 the tab reaches 73, but from column 71
    // it does not move, as the next row shows.
    QTest::newRow("tab at 70") << Repeat('a', 69) + "\tX" << 1 << 73 << QByteArray("X") << 0 << 1 << 74 << 1;
    QTest::newRow("tab at 71") << Repeat('a', 70) + "\tX" << 1 << 71 << QByteArray("X") << 0 << 1 << 72 << 1;
    QTest::newRow("tab at 1") << QByteArray("\tX") << 1 << 9 << QByteArray("X") << 0 << 1 << 10 << 1;
    // The 81st character starts row 2, so twenty more leave the cursor at column 21.
    QTest::newRow("100 characters wrap")
        << Repeat('a', 80) + Repeat('b', 20) << 2 << 1 << Repeat('b', 20) << 0 << 2 << 21 << 2;
    // The wrap must wait for a character. If it came right after column 80, CR LF would move on
    // from row 2 and X would land on row 3.
    QTest::newRow("80 characters and CR LF take one row")
        << Repeat('a', 80) + "\r\nX" << 2 << 1 << QByteArray("X") << 0 << 2 << 2 << 2;
    QTest::newRow("line feed keeps the column")
        << QByteArray("ab\nX") << 2 << 3 << QByteArray("X") << 0 << 2 << 4 << 2;
    // Two line feeds made three rows; going up leaves the row count at 3.
    QTest::newRow("up stops at row 1")
        << QByteArray("\r\n\r\n") + Esc("9AX") << 1 << 1 << QByteArray("X") << 0 << 1 << 2 << 3;
    QTest::newRow("left stops at column 1")
        << "ab" + Esc("9DX") << 1 << 1 << QByteArray("Xb") << 0 << 1 << 2 << 1;
    // The move itself stops at 80, and only writing X takes the cursor on to 81.
    QTest::newRow("right stops at column 80")
        << Esc("99999CX") << 1 << 80 << QByteArray("X") << 0 << 1 << 81 << 1;
    QTest::newRow("after column 80 a character wraps")
        << Esc("99999CXY") << 2 << 1 << QByteArray("Y") << 0 << 2 << 2 << 2;
    QTest::newRow("down stops at the last row")
        << Esc("99999BX") << 10000 << 1 << QByteArray("X") << 0 << 10000 << 2 << 10000;
    // The cursor goes to row 6 but the count stays 1, because a row counts once something is
    // written there or a line feed reaches it.
    QTest::newRow("down alone adds no row") << Esc("5B") << 1 << 1 << QByteArray() << 0 << 6 << 1 << 1;
    // Landing on 9999 and not on the last row, 10000, shows that the parameter is held at a limit,
    // not just the position.
    QTest::newRow("20-digit parameter held")
        << Esc("99999999999999999999;5HX") << 9999 << 5 << QByteArray("X") << 0 << 9999 << 6 << 9999;
    // The tenth parameter, 33, still counts and gives bold yellow, 6. If the eleventh, 31, counted
    // too, the index would be 2.
    QTest::newRow("11th parameter dropped")
        << Esc("1;1;1;1;1;1;1;1;1;33;31mX") << 1 << 1 << QByteArray("X") << 6 << 1 << 2 << 1;
    // The semicolon inside the quotes must not split parameters; the 1 after the string still sets
    // bold.
    QTest::newRow("quoted string skipped")
        << Esc("\"a;b\"1mX") << 1 << 1 << QByteArray("X") << 14 << 1 << 2 << 1;
    QTest::newRow("prefix ignored") << Esc("?7hX") << 1 << 1 << QByteArray("X") << 0 << 1 << 2 << 1;
    QTest::newRow("escape without bracket")
        << QByteArray("\x1bXY") << 1 << 1 << QByteArray("XY") << 0 << 1 << 3 << 1;
    QTest::newRow("clear screen homes")
        << "abc\r\n\r\nxyz" + Esc("2JQ") << 1 << 1 << QByteArray("Q") << 0 << 1 << 2 << 1;
    // Row 3 is read after the clear to show that its old text is gone, not only that the count
    // fell to 1.
    QTest::newRow("clear screen drops old rows")
        << "abc\r\n\r\nxyz" + Esc("2J") << 3 << 1 << QByteArray() << 0 << 1 << 1 << 1;
    QTest::newRow("clear to line end")
        << "abcdef" + Esc("1;3H") + Esc("KX") << 1 << 1 << QByteArray("abX") << 0 << 1 << 4 << 1;
    QTest::newRow("J 0 blanks the row to its end")
        << "abcdef" + Esc("1;2H") + Esc("J") << 1 << 1 << QByteArray("a") << 0 << 1 << 2 << 1;
    // The literal is split because A and B are hex digits and would otherwise be taken into the
    // \x0e escape.
    QTest::newRow("music to 0x0E") << Esc("MFT225O3L8GL8G\x0e"
                                          "AB")
                                   << 1 << 1 << QByteArray("AB") << 0 << 1 << 3 << 1;
    // The carriage return ends the music and still acts, as does the line feed, so Z starts row 2
    // at column 1.
    QTest::newRow("music to the line end")
        << Esc("NCDE\r\nZ") << 2 << 1 << QByteArray("Z") << 0 << 2 << 2 << 2;
    QTest::newRow("M with parameter is no music")
        << Esc("2MAB") << 1 << 1 << QByteArray("AB") << 0 << 1 << 3 << 1;
    // Nothing after 0x1A acts, neither the clear nor the text.
    QTest::newRow("end of file") << "AB\x1a" + Esc("2J") + "SAUCE00" << 1 << 1 << QByteArray("AB") << 0 << 1
                                 << 3 << 1;
    QTest::newRow("restore before save")
        << Esc("5;5H") + Esc("uX") << 1 << 1 << QByteArray("X") << 0 << 1 << 2 << 1;
    QTest::newRow("save and restore")
        << Esc("5;5H") + Esc("s") + Esc("1;1H") + Esc("uX") << 5 << 5 << QByteArray("X") << 0 << 5 << 6 << 5;
    // Past the last row a character moves the cursor but is not stored, hence column 2 and empty
    // text.
    QTest::newRow("line feeds past the screen")
        << Repeat('\n', 20000) + "X" << 10000 << 1 << QByteArray() << 0 << 10000 << 2 << 10000;
    // The cut is not final: once the cursor is moved back up, writing works again and the row
    // count stays at 10000.
    QTest::newRow("text after the cut comes back with a move")
        << Repeat('\n', 20000) + "X" + Esc("1;1HY") << 1 << 1 << QByteArray("Y") << 0 << 1 << 2 << 10000;
}

void TestAnsiScreen::interpretsSequences() {
    QFETCH(QByteArray, input);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QByteArray, text);
    AnsiScreen screen;
    screen.Feed(input);
    QCOMPARE(screen.RowText(row).mid(col - 1), text);
    QTEST(int(screen.Cell(row, col).Colour), "colour");
    QTEST(screen.CursorRow(), "cursorRow");
    QTEST(screen.CursorCol(), "cursorCol");
    QTEST(screen.RowCount(), "rowCount");
    QVERIFY(StaysOnScreen(screen));
}

// Each first input leaves one kind of state behind that would change how the second is read. In
// the first row "1;3" followed by "1mX" would make a red X if the sequence survived; after Reset
// the same bytes are plain text.
void TestAnsiScreen::startsEachFileAfresh_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("colour");
    QTest::newRow("inside a sequence") << Esc("1;3") << QByteArray("1mX") << QByteArray("1mX") << 0;
    QTest::newRow("in bold") << Esc("1m") << QByteArray("X") << QByteArray("X") << 0;
    QTest::newRow("in a colour") << Esc("36m") << QByteArray("X") << QByteArray("X") << 0;
    QTest::newRow("in music") << Esc("MABC") << QByteArray("X") << QByteArray("X") << 0;
    QTest::newRow("in a quoted string") << Esc("\"abc") << QByteArray("X") << QByteArray("X") << 0;
    QTest::newRow("after end of file") << QByteArray("\x1a") << QByteArray("X") << QByteArray("X") << 0;
    QTest::newRow("saved cursor") << Esc("9;9H") + Esc("s") << Esc("uX") << QByteArray("X") << 0;
}

void TestAnsiScreen::startsEachFileAfresh() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    AnsiScreen screen;
    screen.Feed(first);
    screen.Reset();
    QCOMPARE(screen.RowCount(), 1);
    // A fresh screen counts one row while holding none, so the two numbers differ even when empty.
    QCOMPARE(screen.StoredRows(), 0);
    screen.Feed(second);
    QTEST(screen.RowText(1), "text");
    QTEST(int(screen.Cell(1, 1).Colour), "colour");
}

void TestAnsiScreen::keepsHostileInputBounded_data() {
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("rowsAtMost");
    // Each unit clears the screen and then writes on row 10000. One held row at most means the
    // skipped rows take no storage.
    QTest::newRow("clear and jump down") << Esc("2J") + Esc("9999B") + "x" << 1;
    QTest::newRow("jump down and write") << Esc("9999B") + "x" + Esc("H") << 10000;
    // Ten megabytes at 80 columns would be 131072 rows, far past the limit of 10000.
    QTest::newRow("long lines") << Repeat('x', 1000) << 10000;
    QTest::newRow("long parameters") << Esc("") + Repeat('9', 1000) + ";" + Repeat('9', 1000) + "H!" << 10000;
    QTest::newRow("unclosed quoted string") << Esc("\"") + Repeat('q', 1 << 20) << 1;
    QTest::newRow("truncated sequences") << QByteArray("\x1b[1;\x1b[\x1b\x1b[=;;\x1b[99") << 1;
}

void TestAnsiScreen::keepsHostileInputBounded() {
    QFETCH(QByteArray, unit);
    QFETCH(int, rowsAtMost);
    constexpr qsizetype kTenMegabytes = 10 * 1024 * 1024;
    QByteArray input;
    // Whole units are appended until the size is reached, so the input can run over by nearly one
    // unit; the reserve allows for that.
    input.reserve(kTenMegabytes + unit.size());
    while (input.size() < kTenMegabytes)
        input += unit;
    AnsiScreen screen;
    screen.Feed(input);
    QVERIFY(StaysOnScreen(screen));
    QVERIFY2(screen.StoredRows() <= rowsAtMost, qPrintable(QString::number(screen.StoredRows())));
    // The next file is clean whatever the last one left.
    screen.Reset();
    screen.Feed("ok");
    QCOMPARE(screen.RowText(1), QByteArray("ok"));
    QCOMPARE(screen.Cell(1, 1).Colour, AnsiScreen::kResetColour);
}

// Red is the low byte: 0x000080 is dark red. Code 33 without bold is 0x004080, with half as much
// green as red, which makes it brown and not dark yellow.
void TestAnsiScreen::drawsTheTableColours() {
    // Colours as 0x00BBGGRR, index by index as the codes set them.
    const QList<QPair<QByteArray, Rgb32>> codes = {
        {Esc("31m"), 0x000080}, {Esc("1;31m"), 0x0000FF}, {Esc("32m"), 0x008000}, {Esc("1;32m"), 0x00FF00},
        {Esc("33m"), 0x004080}, {Esc("1;33m"), 0x00FFFF}, {Esc("34m"), 0x800000}, {Esc("1;34m"), 0xFF0000},
        {Esc("35m"), 0x800080}, {Esc("1;35m"), 0xFF00FF}, {Esc("36m"), 0x808000}, {Esc("1;36m"), 0xFFFF00},
        {Esc("37m"), 0xC0C0C0}, {Esc("1;37m"), 0xFFFFFF}, {Esc("0m"), 0xC0C0C0},  {Esc("1m"), 0xFFFFFF}};
    for (const auto &[code, colour] : codes) {
        // A new screen for each code keeps the bold of one from brightening the next.
        AnsiScreen screen;
        screen.Feed(code + "X");
        QCOMPARE(AnsiScreen::ColourOf(screen.Cell(1, 1).Colour), colour);
    }
    // An index outside the table falls back to the light grey of the reset colour.
    QCOMPARE(AnsiScreen::ColourOf(200), Rgb32(0xC0C0C0));
}

QTEST_APPLESS_MAIN(TestAnsiScreen)
#include "tst_ansi_screen.moc"
