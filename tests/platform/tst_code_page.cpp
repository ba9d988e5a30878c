/*
 * Checks the conversions between the OEM page, the ANSI page and Unicode against literal tables
 * and against each other. The row tests pass sixteen consecutive bytes to a conversion and compare
 * the whole result, so the row name of a failure tells which part of the page went wrong. The
 * later tests need no table for each byte: a character present in both pages must map across and
 * back, and UnicodeToOem must undo OemToUnicode. The test object holds no data, so each test can
 * run alone.
 */
#include "platform/code_page.h"

#include <QtTest>

namespace {

// The counter is an int because the last row ends at 0xF0 + 16 = 0x100, which an 8-bit counter
// could not reach; the loop would then never end.
QByteArray Row(int first) {
    QByteArray row;
    for (int b = first; b < first + 16; ++b)
        row.append(char(b));
    return row;
}

// Each byte equals its index, NUL included, so a mismatch at position n is a mismatch for byte n.
QByteArray AllBytes() {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    return all;
}

// Taking ints lets a table mix codes such as 0xC7 with characters such as 'P' in one braced list;
// 0xC7 as a char would be a narrowing error where char is signed.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and fills the rows
// for the slot of the same name, which reads them with QFETCH by column name and type, so both
// must change together.
class TestCodePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oemRowsShowThePcCharacterSet_data();
    void oemRowsShowThePcCharacterSet();
    void controlBytesStayControlsWithoutGlyphs();
    void ansiRowsShowWindows1252_data();
    void ansiRowsShowWindows1252();
    void oemToAnsiRows_data();
    void oemToAnsiRows();
    void ansiToOemRows_data();
    void ansiToOemRows();
    void printableAsciiIsUnchangedEverywhere();
    void lettersSharedByBothPagesRoundTripExactly();
    void unicodeToOemReversesEveryOemByte();
    void unicodeToOemMarksWhatOemLacks_data();
    void unicodeToOemMarksWhatOemLacks();
};

// The tables hold what a PC screen shows for each byte. Byte 0x00 has no symbol and stays U+0000,
// so the first row is that character plus fifteen symbols. The last character of the 0xF0 row is a
// no-break space, written as an escape because it would look like a plain blank.
void TestCodePage::oemRowsShowThePcCharacterSet_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0x00 controls as PC symbols")
        << 0x00 << QString(QChar(0)) + QStringLiteral("☺☻♥♦♣♠•◘○◙♂♀♪♫☼");
    QTest::newRow("0x10 controls as PC symbols") << 0x10 << QStringLiteral("►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    QTest::newRow("0x70 with house at 0x7F") << 0x70 << QStringLiteral("pqrstuvwxyz{|}~⌂");
    QTest::newRow("0x80 accented letters") << 0x80 << QStringLiteral("ÇüéâäàåçêëèïîìÄÅ");
    QTest::newRow("0x90 letters and currency") << 0x90 << QStringLiteral("ÉæÆôöòûùÿÖÜ¢£¥₧ƒ");
    QTest::newRow("0xA0 letters and punctuation") << 0xA0 << QStringLiteral("áíóúñÑªº¿⌐¬½¼¡«»");
    QTest::newRow("0xB0 shades and single lines") << 0xB0 << QStringLiteral("░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
    QTest::newRow("0xC0 box drawing") << 0xC0 << QStringLiteral("└┴┬├─┼╞╟╚╔╩╦╠═╬╧");
    QTest::newRow("0xD0 box drawing and blocks") << 0xD0 << QStringLiteral("╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀");
    QTest::newRow("0xE0 Greek") << 0xE0 << QStringLiteral("αßΓπΣσµτΦΘΩδ∞φε∩");
    QTest::newRow("0xF0 mathematics") << 0xF0 << QStringLiteral("≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
}

// OemToUnicode is called without its second argument, so this also fixes the default: control
// bytes turn into symbols, 0x01 into ☺.
void TestCodePage::oemRowsShowThePcCharacterSet() {
    QFETCH(int, first);
    QFETCH(QString, expected);
    // The loop below reads expected[0] to expected[15], so a row typed one character short must
    // stop here.
    QCOMPARE(expected.size(), 16);
    const QString got = OemToUnicode(Row(first));
    // Comparing character by character lets the message name the byte: in the 0xB0 row, i = 3
    // reports byte 0xb3 with both code points.
    for (int i = 0; i < 16; ++i)
        QVERIFY2(got[i] == expected[i], qPrintable(QStringLiteral("byte 0x%1: U+%2, expected U+%3")
                                                       .arg(first + i, 2, 16, QChar(u'0'))
                                                       .arg(got[i].unicode(), 4, 16, QChar(u'0'))
                                                       .arg(expected[i].unicode(), 4, 16, QChar(u'0'))));
}

void TestCodePage::controlBytesStayControlsWithoutGlyphs() {
    QByteArray controls;
    for (int b = 0; b < 0x20; ++b)
        controls.append(char(b));
    // With false, a control byte keeps its own code: 0x09 stays a tab instead of becoming ○.
    const QString got = OemToUnicode(controls, false);
    QCOMPARE(got.size(), 0x20);
    for (int b = 0; b < 0x20; ++b)
        QCOMPARE(got[b].unicode(), char16_t(b));
    // Text lines keep their tabs and line ends.
    QCOMPARE(OemToUnicode("a\tb\r\n", false), QStringLiteral("a\tb\r\n"));
    // The high half does not depend on the choice.
    QCOMPARE(OemToUnicode(Row(0x80), false), OemToUnicode(Row(0x80), true));
}

// Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D without a character. They are expected to
// come through as the code point of the same number, so they stay distinct and no byte of the row
// is dropped.
void TestCodePage::ansiRowsShowWindows1252_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0x80") << 0x80 << QStringLiteral("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F");
    QTest::newRow("0x90") << 0x90 << QStringLiteral("\u0090‘’“”•–—˜™š›œ\u009DžŸ");
    QTest::newRow("0xA0") << 0xA0 << QStringLiteral("\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯");
    QTest::newRow("0xD0") << 0xD0 << QStringLiteral("ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß");
    QTest::newRow("0xF0") << 0xF0 << QStringLiteral("ðñòóôõö÷øùúûüýþÿ");
}

void TestCodePage::ansiRowsShowWindows1252() {
    QFETCH(int, first);
    QFETCH(QString, expected);
    QCOMPARE(AnsiToUnicode(Row(first)), expected);
}

// A character the ANSI page has must map to its exact code, and one it lacks to a single
// look-alike, so the length is kept. In the 0x90 row ¢ (0x9B) becomes 0xA2, while ₧ (0x9E) becomes
// 'P'.
void TestCodePage::oemToAnsiRows_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("0x80 letters") << 0x80
                                  << Bytes({0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8,
                                            0xEF, 0xEE, 0xEC, 0xC4, 0xC5});
    QTest::newRow("0x90 letters, peseta as P") << 0x90
                                               << Bytes({0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF,
                                                         0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P', 0x83});
    QTest::newRow("0xB0 shades and verticals as broken bar, corners as plus")
        << 0xB0
        << Bytes({0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, '+', '+', 0xA6, 0xA6, '+', '+', '+', '+', '+'});
    QTest::newRow("0xC0 horizontals as minus")
        << 0xC0 << Bytes({'+', '-', '-', '+', '-', '+', 0xA6, 0xA6, '+', '+', '-', '-', 0xA6, '-', '+', '-'});
    QTest::newRow("0xD0 lines and blocks")
        << 0xD0
        << Bytes({'-', '-', '-', '+', '+', '+', '+', '+', '+', '+', '+', 0xA6, '_', 0xA6, 0xA6, 0xAF});
    // A hex escape takes in every hex digit that follows. \xDF ends correctly here only because G
    // is not one, and \xB5 because t is not.
    QTest::newRow("0xE0 Greek as Latin look-alikes") << 0xE0 << QByteArray("a\xDFGpSs\xB5tFTOd8fen");
    // Several bytes may share one result: 0xF9 and 0xFA both give 0xB7, and ≡, ≥ and ≤ all give
    // '='. This direction therefore cannot be undone in general.
    QTest::newRow("0xF0 mathematics")
        << 0xF0
        << Bytes({'=', 0xB1, '=', '=', '(', ')', 0xF7, 0x98, 0xB0, 0xB7, 0xB7, 'v', 'n', 0xB2, 0xA6, 0xA0});
}

void TestCodePage::oemToAnsiRows() {
    QFETCH(int, first);
    QFETCH(QByteArray, expected);
    QCOMPARE(OemToAnsi(Row(first)), expected);
}

// Some results lie below 0x20, where the OEM page draws symbols: the bullet 0x95 becomes 0x07, ¤
// becomes 0x0F, ¶ 0x14 and § 0x15. Such output shows the right signs only when control bytes are
// read as symbols. A '?' marks bytes with no look-alike, such as the euro sign 0x80.
void TestCodePage::ansiToOemRows_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("0x80 typographic signs as look-alikes")
        << 0x80 << Bytes({'?', '?', ',', 0x9F, '"', '.', '+', '+', '^', '%', 'S', '<', 'O', '?', 'Z', '?'});
    QTest::newRow("0x90 quotes, bullet, dashes")
        << 0x90 << Bytes({'?', '\'', '\'', '"', '"', 0x07, '-', '-', '~', 'T', 's', '>', 'o', '?', 'z', 'Y'});
    QTest::newRow("0xA0 signs") << 0xA0
                                << Bytes({0xFF, 0xAD, 0x9B, 0x9C, 0x0F, 0x9D, '|', 0x15, '"', 'c', 0xA6, 0xAE,
                                          0xAA, '-', 'R', '-'});
    QTest::newRow("0xB0 degree, fractions, pilcrow") << 0xB0
                                                     << Bytes({0xF8, 0xF1, 0xFD, '3', '\'', 0xE6, 0x14, 0xFA,
                                                               ',', '1', 0xA7, 0xAF, 0xAC, 0xAB, '?', 0xA8});
    QTest::newRow("0xC0 capitals lose accents OEM lacks")
        << 0xC0
        << Bytes({'A', 'A', 'A', 'A', 0x8E, 0x8F, 0x92, 0x80, 'E', 0x90, 'E', 'E', 'I', 'I', 'I', 'I'});
    QTest::newRow("0xD0 capitals and sharp s")
        << 0xD0
        << Bytes({'D', 0xA5, 'O', 'O', 'O', 'O', 0x99, 'x', 'O', 'U', 'U', 'U', 0x9A, 'Y', '?', 0xE1});
    QTest::newRow("0xE0 small letters") << 0xE0
                                        << Bytes({0x85, 0xA0, 0x83, 'a', 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82,
                                                  0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B});
}

void TestCodePage::ansiToOemRows() {
    QFETCH(int, first);
    QFETCH(QByteArray, expected);
    QCOMPARE(AnsiToOem(Row(first)), expected);
}

// The range stops before 0x7F, because OemToUnicode draws that byte as a house and the ASCII
// comparison would fail.
void TestCodePage::printableAsciiIsUnchangedEverywhere() {
    QByteArray ascii;
    for (int b = 0x20; b < 0x7F; ++b)
        ascii.append(char(b));
    QCOMPARE(OemToAnsi(ascii), ascii);
    QCOMPARE(AnsiToOem(ascii), ascii);
    QCOMPARE(OemToUnicode(ascii), QString::fromLatin1(ascii));
    QCOMPARE(AnsiToUnicode(ascii), QString::fromLatin1(ascii));
    QCOMPARE(UnicodeToOem(QString::fromLatin1(ascii)), ascii);
    // Empty input gives empty output.
    QCOMPARE(OemToAnsi(QByteArray()), QByteArray());
}

void TestCodePage::lettersSharedByBothPagesRoundTripExactly() {
    // Whenever a character exists in both pages, each conversion must land on it and come back.
    int shared = 0;
    for (int oem = 0x80; oem < 0x100; ++oem) {
        // From 0x80 upward the choice between symbols and controls makes no difference, so the
        // default argument will do.
        const QChar c = OemToUnicode(QByteArray(1, char(oem)))[0];
        for (int ansi = 0x80; ansi < 0x100; ++ansi) {
            // Looking for the partner through Unicode keeps this check independent of the direct
            // OEM and ANSI tables: Ç is OEM 0x80 and ANSI 0xC7, so 0x80 must give 0xC7 and 0xC7
            // must give 0x80.
            if (AnsiToUnicode(QByteArray(1, char(ansi)))[0] != c)
                continue;
            ++shared;
            QCOMPARE(uchar(OemToAnsi(QByteArray(1, char(oem)))[0]), uchar(ansi));
            QCOMPARE(uchar(AnsiToOem(QByteArray(1, char(ansi)))[0]), uchar(oem));
        }
    }
    // The pages share 54 characters: 33 accented letters and ligatures, ß, µ, and 19 signs
    // (¢ £ ¥ ƒ ª º ¿ ¬ ½ ¼ ¡ « » ± ÷ ° · ² and the no-break space).
    QCOMPARE(shared, 54);
    // The same rule on a string of several letters, from Ç (0x80 to 0xC7) to ß (0xE1 to 0xDF).
    const QByteArray accented = OemToAnsi("\x80\x81\x82\x8E\x99\x9A\xA4\xA5\xE1");
    QCOMPARE(accented, QByteArray("\xC7\xFC\xE9\xC4\xD6\xDC\xF1\xD1\xDF"));
    QCOMPARE(AnsiToOem(accented), QByteArray("\x80\x81\x82\x8E\x99\x9A\xA4\xA5\xE1"));
}

// Both readings must lead back to the same byte, so UnicodeToOem has to accept ☺ as well as U+0001
// for 0x01.
void TestCodePage::unicodeToOemReversesEveryOemByte() {
    const QByteArray all = AllBytes();
    QCOMPARE(UnicodeToOem(OemToUnicode(all, true)), all);
    QCOMPARE(UnicodeToOem(OemToUnicode(all, false)), all);
}

// Unlike AnsiToOem, which turns Š into 'S', this conversion puts '?' for a letter the page lacks.
// One character gives one '?', even if it takes two UTF-16 units as the emoji does.
void TestCodePage::unicodeToOemMarksWhatOemLacks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("euro") << QStringLiteral("5€") << QByteArray("5?");
    QTest::newRow("letter OEM lacks") << QStringLiteral("Š") << QByteArray("?");
    QTest::newRow("Chinese") << QStringLiteral("日本") << QByteArray("??");
    QTest::newRow("emoji is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    // β is not in the page under its own code point. It shares byte 0xE1 with ß, and OemToUnicode
    // gives ß back.
    QTest::newRow("beta drawn like sharp s") << QStringLiteral("β") << QByteArray("\xE1");
    // The expected literal is split after \xE1 because the next letter, e, is a hex digit and
    // would be taken into the escape. The bytes are ü 0x81, ß 0xE1, ☺ 0x01 and ½ 0xAB.
    QTest::newRow("mixed") << QStringLiteral("Grüße ☺ 1½")
                           << QByteArray("Gr\x81\xE1"
                                         "e \x01 1\xAB");
}

void TestCodePage::unicodeToOemMarksWhatOemLacks() {
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(UnicodeToOem(text), expected);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_code_page.moc"
