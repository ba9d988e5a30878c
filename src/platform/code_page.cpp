#include "platform/code_page.h"

#include "platform/cp437_table.h"

#include <QHash>
#include <array>

namespace {

constexpr int kTableSize = 256;
constexpr int kHighStart = 0x80;
constexpr int kControlEnd = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char16_t kHouse = 0x2302;
constexpr char kUnmappable = '?';

// clang-format off
// Windows-1252, bytes 0x80-0x9F; 0xA0-0xFF equal their Latin-1 code points. Unassigned bytes pass through.
constexpr std::array<char16_t, 0x20> kAnsiC1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// OEM 0x80-0xFF to ANSI: exact where ANSI has the character, else the nearest look-alike.
constexpr std::array<unsigned char, kTableSize - kHighStart> kOemToAnsiHigh = {
    // 0x80: accented letters
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    // 0x90: letters, currency; the peseta sign becomes 'P'
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P', 0x83,
    // 0xA0: letters and punctuation; the reversed not sign becomes the not sign
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    // 0xB0: shades and box drawing: verticals become the broken bar, corners '+'
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, '+', '+', 0xA6, 0xA6, '+', '+', '+', '+', '+',
    // 0xC0
    '+', '-', '-', '+', '-', '+', 0xA6, 0xA6, '+', '+', '-', '-', 0xA6, '-', '+', '-',
    // 0xD0: more box drawing, then the blocks
    '-', '-', '-', '+', '+', '+', '+', '+', '+', '+', '+', 0xA6, '_', 0xA6, 0xA6, 0xAF,
    // 0xE0: Greek and mathematics
    'a', 0xDF, 'G', 'p', 'S', 's', 0xB5, 't', 'F', 'T', 'O', 'd', '8', 'f', 'e', 'n',
    // 0xF0
    '=', 0xB1, '=', '=', '(', ')', 0xF7, 0x98, 0xB0, 0xB7, 0xB7, 'v', 'n', 0xB2, 0xA6, 0xA0,
};

// ANSI 0x80-0xFF to OEM: exact where OEM has the character (including the PC symbols at 0x07, 0x0F,
// 0x14, 0x15), else the letter without its accent or a look-alike, else '?'.
constexpr std::array<unsigned char, kTableSize - kHighStart> kAnsiToOemHigh = {
    // 0x80: euro, low quotes, dagger, circumflex, per mille, S caron, angle quote, OE, Z caron
    '?', '?', ',', 0x9F, '"', '.', '+', '+', '^', '%', 'S', '<', 'O', '?', 'Z', '?',
    // 0x90: curly quotes, bullet, dashes, tilde, trade mark, s caron, angle quote, oe, z caron, Y diaeresis
    '?', '\'', '\'', '"', '"', 0x07, '-', '-', '~', 'T', 's', '>', 'o', '?', 'z', 'Y',
    // 0xA0: no-break space, inverted exclamation, cent, pound, currency, yen, broken bar, section, ...
    0xFF, 0xAD, 0x9B, 0x9C, 0x0F, 0x9D, '|', 0x15, '"', 'c', 0xA6, 0xAE, 0xAA, '-', 'R', '-',
    // 0xB0: degree, plus-minus, superscripts, acute, micro, pilcrow, middle dot, cedilla, ...
    0xF8, 0xF1, 0xFD, '3', '\'', 0xE6, 0x14, 0xFA, ',', '1', 0xA7, 0xAF, 0xAC, 0xAB, '?', 0xA8,
    // 0xC0: capital letters
    'A', 'A', 'A', 'A', 0x8E, 0x8F, 0x92, 0x80, 'E', 0x90, 'E', 'E', 'I', 'I', 'I', 'I',
    // 0xD0
    'D', 0xA5, 'O', 'O', 'O', 'O', 0x99, 'x', 'O', 'U', 'U', 'U', 0x9A, 'Y', '?', 0xE1,
    // 0xE0: small letters
    0x85, 0xA0, 0x83, 'a', 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    // 0xF0
    'd', 0xA4, 0x95, 0xA2, 0x93, 'o', 0x94, 0xF6, 'o', 0x97, 0xA3, 0x96, 0x81, 'y', '?', 0x98,
};

// clang-format on

char16_t OemChar(unsigned char b, bool pcGlyphsForControls) {
    if (b >= kHighStart)
        return kCp437High[b - kHighStart];
    if (b == kDelete)
        return kHouse;
    if (b < kControlEnd && pcGlyphsForControls)
        return kCp437ControlGlyphs[b];
    return b;
}

char16_t AnsiChar(unsigned char b) {
    if (b >= kHighStart && b < kHighStart + int(kAnsiC1.size()))
        return kAnsiC1[b - kHighStart];
    return b;
}

// Unicode to OEM byte: every character the OEM table or the PC symbols show, plus look-alike letters
// that fonts use for the same PC glyphs.
const QHash<char16_t, char> &UnicodeToOemMap() {
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int b = 0; b < kHighStart; ++b)
            m.insert(char16_t(b), char(b));
        for (int b = 1; b < kControlEnd; ++b)
            m.insert(kCp437ControlGlyphs[b], char(b));
        m.insert(kHouse, char(kDelete));
        for (int b = kHighStart; b < kTableSize; ++b)
            m.insert(kCp437High[b - kHighStart], char(b));
        m.insert(0x03B2, char(0xE1)); // beta
        m.insert(0x03BC, char(0xE6)); // mu
        m.insert(0x2208, char(0xEE)); // element of
        m.insert(0x03D5, char(0xED)); // phi symbol
        m.insert(0x2205, char(0xED)); // empty set
        return m;
    }();
    return map;
}

} // namespace

// ASCII stays as it is; the upper half goes through the table.
static QByteArray MapUpperHalf(QByteArrayView text,
                               const std::array<unsigned char, kTableSize - kHighStart> &high) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        out[i] = b < kHighStart ? char(b) : char(high[b - kHighStart]);
    }
    return out;
}

QByteArray OemToAnsi(QByteArrayView oem) {
    return MapUpperHalf(oem, kOemToAnsiHigh);
}

QByteArray AnsiToOem(QByteArrayView ansi) {
    return MapUpperHalf(ansi, kAnsiToOemHigh);
}

QString OemToUnicode(QByteArrayView oem, bool pcGlyphsForControls) {
    QString out(oem.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < oem.size(); ++i)
        out[i] = QChar(OemChar(static_cast<unsigned char>(oem[i]), pcGlyphsForControls));
    return out;
}

QString AnsiToUnicode(QByteArrayView ansi) {
    QString out(ansi.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < ansi.size(); ++i)
        out[i] = QChar(AnsiChar(static_cast<unsigned char>(ansi[i])));
    return out;
}

QByteArray UnicodeToOem(const QString &text) {
    const auto &map = UnicodeToOemMap();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one unmappable character, not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(kUnmappable);
            ++i;
            continue;
        }
        out.append(map.value(c.unicode(), kUnmappable));
    }
    return out;
}
