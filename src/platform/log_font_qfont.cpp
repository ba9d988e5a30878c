/*
 * Translates LogFont records to QFont and back. Width has no direct counterpart in QFont, so it
 * travels as a stretch percentage of the font's natural average width, measured by NaturalWidth in
 * both directions. The two ways are not exact inverses: the character set is ignored going to
 * QFont, and a height always comes back as zero or negative.
 */
#include "platform/log_font_qfont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QtGlobal>

static constexpr int kMinWeight = 1;
static constexpr int kMaxWeight = 1000;
static constexpr int kMinStretch = 1;
static constexpr int kMaxStretch = 4000;
static constexpr int kAnsiCharset = 0;

// Average character width of the font without any stretch: the base for lfWidth <-> stretch.
static int NaturalWidth(QFont font) {
    // The font is a copy, so dropping the stretch does not touch the caller's.
    font.setStretch(QFont::AnyStretch);
    return QFontMetrics(font).averageCharWidth();
}

static QFont::StyleHint StyleHintForFamily(uint8_t family) {
    switch (family) {
    case LogFont::kFamilyRoman:
        return QFont::Serif;
    case LogFont::kFamilySwiss:
        return QFont::SansSerif;
    case LogFont::kFamilyModern:
        return QFont::TypeWriter;
    case LogFont::kFamilyScript:
        return QFont::Cursive;
    case LogFont::kFamilyDecorative:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

static uint8_t FamilyForStyleHint(QFont::StyleHint hint) {
    switch (hint) {
    case QFont::Serif:
        return LogFont::kFamilyRoman;
    case QFont::SansSerif:
        return LogFont::kFamilySwiss;
    // Both hints share one family, so a Monospace hint comes back from a LogFont as TypeWriter.
    case QFont::TypeWriter:
    case QFont::Monospace:
        return LogFont::kFamilyModern;
    case QFont::Cursive:
        return LogFont::kFamilyScript;
    case QFont::Decorative:
        return LogFont::kFamilyDecorative;
    default:
        return 0;
    }
}

QFont LogFontToQFont(const LogFont &logFont) {
    QFont font;
    const QString face = logFont.FaceName();
    if (!face.isEmpty())
        font.setFamily(face);
    const bool fixed = (logFont.lfPitchAndFamily & LogFont::kPitchMask) == LogFont::kFixedPitch;
    QFont::StyleHint hint = StyleHintForFamily(logFont.lfPitchAndFamily & LogFont::kFamilyMask);
    // The pitch only decides when the family gives no hint; a fixed-pitch roman font keeps Serif.
    if (fixed && hint == QFont::AnyStyle)
        hint = QFont::Monospace;
    font.setStyleHint(hint);
    font.setFixedPitch(fixed);
    // Zero leaves QFont's default size, as a pixel size must be positive. The sign is dropped, and
    // widening to int first lets -32768 be negated without overflow.
    if (logFont.lfHeight != 0)
        font.setPixelSize(qAbs(int(logFont.lfHeight)));
    if (logFont.lfWeight != 0)
        font.setWeight(static_cast<QFont::Weight>(qBound(kMinWeight, int(logFont.lfWeight), kMaxWeight)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    // This comes last because the natural width depends on the family, size, weight and style set
    // above.
    if (logFont.lfWidth != 0) {
        const int natural = NaturalWidth(font);
        if (natural > 0) {
            // For a width of 6 and a natural width of 8 the stretch is 75; the way back computes 8
            // * 75 / 100 = 6.
            const int stretch = qRound(100.0 * qAbs(int(logFont.lfWidth)) / natural);
            font.setStretch(qBound(kMinStretch, stretch, kMaxStretch));
        }
    }
    return font;
}

LogFont QFontToLogFont(const QFont &font) {
    LogFont logFont;
    logFont.SetFaceName(font.family());
    // pixelSize() is -1 for a font sized in points; QFontInfo then tells the size really used.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // In a LOGFONT a negative height means character height rather than cell height.
    logFont.lfHeight = static_cast<int16_t>(-qBound(0, pixels, 32767));
    const int stretch = font.stretch();
    // Without a stretch the width stays 0, which LogFontToQFont in turn reads as no stretch.
    if (stretch != QFont::AnyStretch)
        logFont.lfWidth =
            static_cast<int16_t>(qBound(0, qRound(NaturalWidth(font) * stretch / 100.0), 32767));
    logFont.lfWeight = static_cast<int16_t>(font.weight());
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    logFont.lfCharSet = kAnsiCharset;
    const bool fixed = font.fixedPitch() || QFontInfo(font).fixedPitch();
    logFont.lfPitchAndFamily = static_cast<uint8_t>((fixed ? LogFont::kFixedPitch : LogFont::kVariablePitch) |
                                                    FamilyForStyleHint(font.styleHint()));
    return logFont;
}
