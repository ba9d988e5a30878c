/*
 * Checks the translation between LogFont and QFont in both directions. One table gives the QFont
 * properties expected from a LogFont, another sends a LogFont to QFont and back and compares the
 * fields that must survive. A last test makes sure that an unfilled LogFont leaves Qt's own
 * defaults alone. The expected sizes rely on the DejaVu families being installed, since one check
 * asks the window system for the font it really found.
 */
#include "platform/log_font_qfont.h"

#include <QFontInfo>
#include <QtTest>

// Lets a LogFont be stored in a test data column and read back with QFETCH.
Q_DECLARE_METATYPE(LogFont)

static LogFont MakeFont(int height, int width, int weight, bool italic, bool underline, bool strikeOut,
                        uint8_t pitchAndFamily, const char *face) {
    // Fields without a parameter, such as lfCharSet and lfEscapement, keep what a default LogFont
    // holds. The bools land in the byte fields as 0 or 1.
    LogFont font;
    font.lfHeight = int16_t(height);
    font.lfWidth = int16_t(width);
    font.lfWeight = int16_t(weight);
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfStrikeOut = strikeOut;
    font.lfPitchAndFamily = pitchAndFamily;
    font.SetFaceName(QString::fromLatin1(face));
    return font;
}

class TestLogFontQFont : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void convertsToQFont_data();
    void convertsToQFont();
    void convertsBack_data();
    void convertsBack();
    void zeroFontKeepsTheDefaults();
};

void TestLogFontQFont::convertsToQFont_data() {
    QTest::addColumn<LogFont>("logFont");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");
    QTest::addColumn<bool>("fixedPitch");

    // The stock font has a positive height of 12 and the rows below have negative ones such as
    // -16. In both cases the expected pixel size is the magnitude, 12 and 16.
    QTest::newRow("stock OEM fixed") << LogFont::StockOemFixed() << "DejaVu Sans Mono" << 12 << 400 << false
                                     << false << false << true;
    QTest::newRow("character height, bold italic")
        << MakeFont(-16, 0, 700, true, false, false, LogFont::kVariablePitch | LogFont::kFamilySwiss,
                    "DejaVu Sans")
        << "DejaVu Sans" << 16 << 700 << true << false << false << false;
    QTest::newRow("underline and strike-out")
        << MakeFont(-20, 0, 300, false, true, true, LogFont::kFixedPitch, "DejaVu Sans Mono")
        << "DejaVu Sans Mono" << 20 << 300 << false << true << true << true;
}

void TestLogFontQFont::convertsToQFont() {
    QFETCH(LogFont, logFont);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strikeOut);
    QFETCH(bool, fixedPitch);
    const QFont font = LogFontToQFont(logFont);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(int(font.weight()), weight);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
    QCOMPARE(font.strikeOut(), strikeOut);
    QCOMPARE(font.fixedPitch(), fixedPitch);
    // The window system really gives a font of that height.
    QCOMPARE(QFontInfo(font).pixelSize(), pixelSize);
}

void TestLogFontQFont::convertsBack_data() {
    QTest::addColumn<LogFont>("logFont");
    // QFont has no field for a character width in pixels, so widths such as 8 at height 12 must be
    // recovered from what the conversion stored. Heights are all negative here because a QFont
    // pixel size carries no sign, and the way back is expected to give the negative form.
    QTest::newRow("fixed 8 x 12") << MakeFont(
        -12, 8, 400, false, false, false, LogFont::kFixedPitch | LogFont::kFamilyModern, "DejaVu Sans Mono");
    QTest::newRow("wide bold italic") << MakeFont(
        -18, 14, 700, true, false, false, LogFont::kFixedPitch | LogFont::kFamilyModern, "DejaVu Sans Mono");
    QTest::newRow("narrow, underline, strike-out") << MakeFont(
        -14, 5, 400, false, true, true, LogFont::kVariablePitch | LogFont::kFamilySwiss, "DejaVu Sans");
    // Width 0 leaves the width to the font and must come back as 0, not as a measured width.
    QTest::newRow("proportional serif") << MakeFont(
        -24, 0, 600, false, false, false, LogFont::kVariablePitch | LogFont::kFamilyRoman, "DejaVu Serif");
}

void TestLogFontQFont::convertsBack() {
    QFETCH(LogFont, logFont);
    const LogFont back = QFontToLogFont(LogFontToQFont(logFont));
    // Only the fields listed here are held to survive the trip. Escapement, orientation, character
    // set, precisions and quality are not compared.
    QCOMPARE(back.FaceName(), logFont.FaceName());
    QCOMPARE(back.lfHeight, logFont.lfHeight);
    QCOMPARE(back.lfWidth, logFont.lfWidth);
    QCOMPARE(back.lfWeight, logFont.lfWeight);
    QCOMPARE(back.lfItalic, logFont.lfItalic);
    QCOMPARE(back.lfUnderline, logFont.lfUnderline);
    QCOMPARE(back.lfStrikeOut, logFont.lfStrikeOut);
    // This covers the family bits as well as the pitch, so Modern, Swiss and Roman must each come
    // back as they went in.
    QCOMPARE(back.lfPitchAndFamily, logFont.lfPitchAndFamily);
}

void TestLogFontQFont::zeroFontKeepsTheDefaults() {
    const QFont font = LogFontToQFont(LogFont{});
    const QFont plain;
    QCOMPARE(font.family(), plain.family());
    // QFont reports a point size of -1 once a pixel size is set, so this also catches a zero
    // height being passed on as a size.
    QCOMPARE(font.pointSizeF(), plain.pointSizeF());
    QCOMPARE(font.weight(), plain.weight());
    QCOMPARE(font.stretch(), plain.stretch());
}

// QFont needs a GUI application object, which the guiless main would not create.
QTEST_MAIN(TestLogFontQFont)
#include "tst_log_font_qfont.moc"
