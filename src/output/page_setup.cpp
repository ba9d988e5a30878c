/*
 * Keeps the page settings in the INI file and does the arithmetic of printing. Read repairs values
 * as it loads them, and Write stores them in the form that Read expects. ComputeCapacity turns the
 * page and line heights into lines per page and a page count, and LinesOfPages uses that result to
 * turn typed page numbers into a line range. The header and wrapping functions measure text
 * through a TextWidth callback, so they work in whatever unit it and room share.
 */
#include "output/page_setup.h"

#include "platform/ini_file.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace {

const QString kSection = QStringLiteral("PageSetup");

// As the Windows profile reads numbers: leading blanks, an optional sign, then digits; anything
// else stops the number, and no digits at all give 0.
int ProfileInt(const IniFile &ini, const QString &key, int def) {
    // A marker as the default tells a missing key from an empty one: the first gives def, the
    // second 0.
    const QString missing = QStringLiteral("\x01missing");
    const QString text = ini.value(kSection, key, missing);
    if (text == missing)
        return def;
    const QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    qint64 value = 0;
    // isDigit also accepts digits of other scripts, for which subtracting u'0' would give a wrong
    // value, so only ASCII ones count.
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        value = value * 10 + (s[i].unicode() - u'0');
        // Capped at every step, so the next multiplication cannot overflow: 99999999999 ends as
        // 2147483647.
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

template <class T> T Clamped(int value) {
    // Out-of-range values stop at the limit and do not wrap: 40000 becomes 32767 as int16_t, and
    // -5 becomes 0 as uint8_t.
    return T(std::clamp<int>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

QString Text(const IniFile &ini, const QString &key, const QString &def, int limit) {
    return ini.value(kSection, key, def).left(limit);
}

// The page number as the user typed it: empty or zero is page 1, and no page is std::nullopt.
std::optional<int> PageNumber(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1;
    bool ok = false;
    const int page = t.toInt(&ok);
    // Text that is no number and numbers too large for int both end here. A negative number passes
    // and is left to LinesOfPages to refuse.
    if (!ok)
        return std::nullopt;
    return page == 0 ? 1 : page;
}

} // namespace

LogFont PageSetup::DefaultFont() {
    LogFont font;
    // A negative height means character height, not cell height. The INI file holds it without the
    // sign.
    font.lfHeight = -12;
    font.lfWeight = 400;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 49;
    font.SetFaceName(QStringLiteral("Courier New"));
    return font;
}

PageSetup PageSetup::Read(const IniFile &ini) {
    PageSetup s;
    s.Header1Left = Text(ini, QStringLiteral("Header1Left"), s.Header1Left, kMaxHeaderText);
    s.Header1Right = Text(ini, QStringLiteral("Header1Right"), s.Header1Right, kMaxHeaderText);
    s.Header2Left = Text(ini, QStringLiteral("Header2Left"), s.Header2Left, kMaxHeaderText);
    s.Header2Right = Text(ini, QStringLiteral("Header2Right"), s.Header2Right, kMaxHeaderText);
    s.PointSize = ProfileInt(ini, QStringLiteral("PointSize"), kDefaultPointSize);
    // Too small a size falls back to the default of 120, not to the minimum of 10.
    if (s.PointSize < kMinPointSize)
        s.PointSize = kDefaultPointSize;
    s.LeftMargin = std::max(0, ProfileInt(ini, QStringLiteral("LeftMargin"), kDefaultLeftMargin));

    LogFont &f = s.Font;
    const LogFont d = DefaultFont();
    // Both helpers clamp before narrowing, so a wild number in the INI file cannot turn into an
    // unrelated one.
    auto i16 = [&](const char *key, int16_t def) {
        return Clamped<int16_t>(ProfileInt(ini, QLatin1String(key), def));
    };
    auto u8 = [&](const char *key, uint8_t def) {
        return Clamped<uint8_t>(ProfileInt(ini, QLatin1String(key), def));
    };
    // Stored positive; the record holds the character-height form.
    f.lfHeight = int16_t(-std::abs(int(i16("lfHeight", int16_t(-d.lfHeight)))));
    f.lfWidth = i16("lfWidth", d.lfWidth);
    f.lfEscapement = i16("lfEscapement", d.lfEscapement);
    f.lfOrientation = i16("lfOrientation", d.lfOrientation);
    f.lfWeight = i16("lfWeight", d.lfWeight);
    f.lfItalic = u8("lfItalic", d.lfItalic);
    f.lfUnderline = u8("lfUnderline", d.lfUnderline);
    f.lfStrikeOut = u8("lfStrikeOut", d.lfStrikeOut);
    f.lfCharSet = u8("lfCharSet", d.lfCharSet);
    f.lfOutPrecision = u8("lfOutPrecision", d.lfOutPrecision);
    f.lfClipPrecision = u8("lfClipPrecision", d.lfClipPrecision);
    f.lfQuality = u8("lfQuality", d.lfQuality);
    f.lfPitchAndFamily = u8("lfPitchAndFamily", d.lfPitchAndFamily);
    f.SetFaceName(Text(ini, QStringLiteral("lfFaceName"), d.FaceName(), kMaxFaceName));
    return s;
}

void PageSetup::Write(IniFile &ini) const {
    auto set = [&](const char *key, const QString &value) {
        ini.setValue(kSection, QLatin1String(key), value);
    };
    auto num = [&](const char *key, int value) { set(key, QString::number(value)); };
    set("Header1Left", Header1Left.left(kMaxHeaderText));
    set("Header1Right", Header1Right.left(kMaxHeaderText));
    set("Header2Left", Header2Left.left(kMaxHeaderText));
    set("Header2Right", Header2Right.left(kMaxHeaderText));
    num("PointSize", PointSize);
    num("LeftMargin", LeftMargin);
    // Widened to int first, because the positive of -32768 does not fit in int16_t. A height of
    // -12 is stored as 12, and Read puts the minus back.
    num("lfHeight", std::abs(int(Font.lfHeight)));
    num("lfWidth", Font.lfWidth);
    num("lfEscapement", Font.lfEscapement);
    num("lfOrientation", Font.lfOrientation);
    num("lfWeight", Font.lfWeight);
    num("lfItalic", Font.lfItalic);
    num("lfUnderline", Font.lfUnderline);
    num("lfStrikeOut", Font.lfStrikeOut);
    num("lfCharSet", Font.lfCharSet);
    num("lfOutPrecision", Font.lfOutPrecision);
    num("lfClipPrecision", Font.lfClipPrecision);
    num("lfQuality", Font.lfQuality);
    num("lfPitchAndFamily", Font.lfPitchAndFamily);
    set("lfFaceName", Font.FaceName().left(kMaxFaceName));
}

int PageSetup::HeaderLines() const {
    const int used = int(FirstHeaderUsed()) + int(SecondHeaderUsed());
    // The empty line comes only with a header: no header takes 0 lines, one takes 2 and both take
    // 3.
    return used > 0 ? used + 1 : 0;
}

QString HeaderTime(const QTime &time) {
    const int h = time.hour();
    const bool pm = h >= 12;
    // Hours 0 and 12 both show as 12: midnight is 12:00:00am, noon 12:00:00pm, and 13:05:09 gives
    // 01:05:09pm.
    const int shown = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2:%3%4")
        .arg(shown, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(pm ? QStringLiteral("pm") : QStringLiteral("am"));
}

QString ExpandHeaderMacros(const QString &text, const QString &fileName, int page, const QDateTime &now) {
    bool done[4] = {};
    // A letter's place in this string is its case number in the switch and its index in done, so
    // the three must change together.
    const QString macros = QStringLiteral("fdtp");
    QString out;
    out.reserve(text.size() + fileName.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A % at the very end has no letter after it and stays as text, as does one before any
        // other letter, capitals included.
        const qsizetype which = i + 1 < text.size() && text[i] == u'%' ? macros.indexOf(text[i + 1]) : -1;
        // A repeated macro is copied as typed: on page 3, "%p of %p" becomes "3 of %p".
        if (which < 0 || done[which]) {
            out += text[i];
            continue;
        }
        done[which] = true;
        switch (which) {
        case 0:
            out += fileName;
            break;
        case 1:
            out += now.date().toString(QStringLiteral("MM/dd/yyyy"));
            break;
        case 2:
            out += HeaderTime(now.time());
            break;
        default:
            out += QString::number(page);
            break;
        }
        // Steps over the macro's letter; the loop itself steps over the %.
        ++i;
    }
    return out;
}

QString PageHeaderLine(const QString &left, const QString &right, int room, const TextWidth &width) {
    if (right.isEmpty())
        return left;
    const int joined = width(left + right);
    const int blank = width(QStringLiteral(" "));
    // Text that already fills the room is joined without a blank. A blank of no width would divide
    // by zero below and keep the last loop from ending.
    if (joined >= room || blank <= 0)
        return left + right;
    // The fewest blanks that reach the room, less one, so the right text ends before the edge.
    int blanks = (room - joined + blank - 1) / blank;
    // The division is an estimate, since a run of text need not be as wide as the sum of its
    // pieces. The two loops correct it by measuring the whole line.
    auto widthWith = [&](int n) { return width(left + QString(n, u' ') + right); };
    while (blanks > 1 && widthWith(blanks - 1) >= room)
        --blanks;
    while (widthWith(blanks) < room)
        ++blanks;
    // With room 100, joined 60 and a blank of 7, the estimate is 46 / 7 = 6. Six blanks reach 102
    // and five reach 95, so 6 stands and 5 are put in. The count is at least 1 here, so it cannot
    // go negative.
    return left + QString(blanks - 1, u' ') + right;
}

int PrintFontPixels(int pointSize, int verticalDpi) {
    // The inner division comes first and drops the tenths: 120 and 125 both give 12 points, which
    // at 600 dpi is 12 * 600 / 72 = 100 pixels.
    return (pointSize / 10) * verticalDpi / 72;
}

int UsableLeftMargin(int leftMargin, int printableWidth) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // At a width of 1000, a margin of 700 becomes 500.
    return std::clamp(leftMargin, 0, std::max(0, printableWidth / 2));
}

PageCapacity ComputeCapacity(const PageSetup &setup, int printableHeight, int lineHeight, int callerLines) {
    PageCapacity c;
    c.HeaderLines = setup.HeaderLines();
    // A line height of 0 or less gives no rows, which the next line raises to one line per page.
    const int rows = lineHeight > 0 ? printableHeight / lineHeight : 0;
    c.LinesPerPage = std::max(1, rows - c.HeaderLines);
    // Rounds up: 60 rows less 3 header lines leave 57, and 120 lines need (120 + 56) / 57 = 3
    // pages. No lines at all still make one page.
    c.PageCount = std::max(1, (std::max(0, callerLines) + c.LinesPerPage - 1) / c.LinesPerPage);
    return c;
}

PageRange LinesOfPages(const QString &firstPage, const QString &lastPage, const PageCapacity &capacity,
                       int callerLines) {
    PageRange r;
    const std::optional<int> first = PageNumber(firstPage);
    if (!first || *first < 0 || *first > capacity.PageCount) {
        r.Error = kMinPageWrong;
        return r;
    }
    const std::optional<int> last = PageNumber(lastPage);
    // An empty last page counts as page 1, so it is refused when the first page is 2 or more.
    if (!last || *last > capacity.PageCount || *last < *first) {
        r.Error = kMaxPageWrong;
        return r;
    }
    r.Ok = true;
    r.FirstLine = (*first - 1) * capacity.LinesPerPage + 1;
    // Multiplied as qint64, because a full last page can pass the int range before it is cut to
    // callerLines.
    r.LastLine = int(std::min<qint64>(qint64(*last) * capacity.LinesPerPage, callerLines));
    return r;
}

QStringList WrapLine(const QString &line, int room, const TextWidth &width) {
    QStringList parts;
    qsizetype start = 0;
    while (start < line.size()) {
        const QString rest = line.mid(start);
        if (width(rest) <= room) {
            parts += rest;
            break;
        }
        // The longest head of rest that fits; widths grow with length, so a binary search finds it.
        qsizetype lo = 0, hi = rest.size();
        while (lo < hi) {
            // Rounded up so that lo = mid always moves forward; rounded down, the loop would stand
            // still once hi is lo + 1.
            const qsizetype mid = (lo + hi + 1) / 2;
            if (width(rest.left(mid)) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        // A blank just past what fits may still end the part: it prints as nothing.
        const qsizetype blank = rest.left(lo + 1).lastIndexOf(u' ');
        // With room for 5 characters, "Hello world" has lo = 5 and a blank at index 5, so the
        // parts are "Hello " and "world". A blank at index 0 is passed over, as it would make a
        // part of that blank alone. At least one character is taken even if none fits, or the
        // outer loop would never end.
        qsizetype take = blank > 0 ? blank + 1 : std::max<qsizetype>(lo, 1);
        parts += rest.left(take);
        start += take;
    }
    // An empty line gives one empty part, so it still takes up a line on the page.
    if (parts.isEmpty())
        parts += QString();
    return parts;
}
