/*
 * Expands the percent macros of a stored text against a reply draft, in one pass over its
 * characters. Both public overloads end in the same Expand and differ only in where the conference
 * comes from: handed in, or looked up by the draft's ConfIndex, where a null result is allowed.
 * Names, subject, date and time are held as bytes in the PC code page and are decoded before any
 * word or case work. The clock is an argument, so the same input gives the same result.
 */
#include "write/user_text_macros.h"

#include "platform/code_page.h"

#include <QStringList>

namespace {

constexpr int kClockChars = 5;
constexpr int kDateChars = 8;

QString FromPc(QByteArrayView bytes) {
    return OemToUnicode(bytes, false);
}

QStringList Words(const QString &text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Runs of blanks count as one gap, so "  JOHN  Q SMITH" gives "John". A blank name has no words
// and gives an empty string.
QString FirstWord(const QString &text) {
    const QStringList words = Words(text);
    return words.isEmpty() ? QString() : ProperCase(words.first());
}

// For a one-word name this is the same word FirstWord gives.
QString LastWord(const QString &text) {
    const QStringList words = Words(text);
    return words.isEmpty() ? QString() : ProperCase(words.last());
}

bool IsBlank(QByteArrayView bytes) {
    return bytes.trimmed().isEmpty();
}

QString Today(const QDateTime &now) {
    return now.toString(QStringLiteral("MM/dd/yy"));
}

QString Clock(const QDateTime &now) {
    return TwelveHourClock(now.toString(QStringLiteral("HH:mm")));
}

// "mm-dd-yy" with its separators made "/"; anything not of that shape is shown as it stands.
QString OrigDateText(QByteArrayView date) {
    const QString text = FromPc(date);
    if (text.size() < kDateChars)
        return text;
    // Places 2 and 5 hold the separators and are not checked, so "03.07.95" becomes "03/07/95"
    // just as "03-07-95" does.
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7};
    for (int i : kDigits) {
        if (!text[i].isDigit())
            return text;
    }
    QString out = text.left(kDateChars);
    out[2] = QLatin1Char('/');
    out[5] = QLatin1Char('/');
    return out;
}

} // namespace

QString TwelveHourClock(const QString &hhmm) {
    // The length is tested first because hhmm[2] must exist before it is read.
    if (hhmm.size() < 3 || hhmm[2] != QLatin1Char(':'))
        return hhmm + QStringLiteral("AM");
    // A failed toInt gives 0, so without this flag "ab:15" would be taken for midnight and become
    // "12:15AM".
    bool number = false;
    const int hour = hhmm.left(2).toInt(&number);
    const QString minutes = hhmm.mid(2);
    if (number && hour >= 13 && hour <= 23)
        return QString::number(hour - 12) + minutes + QStringLiteral("PM");
    if (number && hour == 12)
        return hhmm + QStringLiteral("PM");
    if (number && hour == 0)
        return QStringLiteral("12") + minutes +
               QStringLiteral("AM"); // midnight is twelve on a twelve-hour clock
    return hhmm + QStringLiteral("AM");
}

QString ProperCase(const QString &text) {
    QString lower = text.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        // Only a blank starts a new word, so "o'neil-smith" becomes "O'neil-smith". Each inner
        // blank is copied, which keeps the spacing of the text.
        if (c == QLatin1Char(' ')) {
            wordStart = true;
            out += c;
            continue;
        }
        // A letter beyond the 16-bit range takes two QChars and has a title case only as a pair;
        // the extra step of i skips its second half.
        if (wordStart && c.isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            const char32_t title = QChar::toTitleCase(QChar::surrogateToUcs4(c, lower[i + 1]));
            out += QString::fromUcs4(&title, 1);
            ++i;
        } else if (wordStart) {
            out += c.toTitleCase();
        } else {
            out += c;
        }
        wordStart = false;
    }
    return out;
}

namespace {

QString Expand(const QString &text, const ReplyDraft &draft, const ConfEntry *conference,
               const QDateTime &now) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A "%" at the very end has no letter after it, so it is copied here before text[++i]
        // could read past the end.
        if (c != QLatin1Char('%') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // The step consumes the letter as well, so in "%%a" the first pair gives "%" and the "a"
        // is copied as plain text.
        const QChar letter = text[++i];
        switch (letter.unicode()) {
        case u'%':
            out += QLatin1Char('%');
            break;
        case u'a':
            if (conference)
                out += QString::number(conference->Number);
            break;
        case u'c':
            if (conference)
                out += FromPc(conference->Name);
            break;
        case u'f':
            out += FirstWord(FromPc(draft.From));
            break;
        case u'l':
            out += LastWord(FromPc(draft.From));
            break;
        case u'i':
            out += FirstWord(FromPc(draft.To));
            break;
        case u'b':
            out += LastWord(FromPc(draft.To));
            break;
        case u'q':
            out += ProperCase(FromPc(draft.To));
            break;
        case u's':
            out += FromPc(draft.Subject).trimmed();
            break;
        case u'd':
            out += IsBlank(draft.OrigDate) ? Today(now) : OrigDateText(draft.OrigDate);
            break;
        case u'o':
            out += Today(now);
            break;
        case u't':
            // Only the first five characters count, so "13:05:22" gives "1:05PM". A draft without
            // an original time shows the present one.
            out += IsBlank(draft.OrigTime) ? Clock(now)
                                           : TwelveHourClock(FromPc(draft.OrigTime.left(kClockChars)));
            break;
        case u'n':
            out += Clock(now);
            break;
        case u'p':
            out += Today(now) + QStringLiteral(" @ ") + Clock(now);
            break;
        default:
            break; // an unknown pair is dropped
        }
    }
    return out;
}

} // namespace

QString ExpandUserText(const QString &text, const ReplyDraft &draft, const ConfEntry &conference,
                       const QDateTime &now) {
    return Expand(text, draft, &conference, now);
}

QString ExpandUserText(const QString &text, const ReplyDraft &draft, const ConfTable &table,
                       const QDateTime &now) {
    return Expand(text, draft, table.Find(draft.ConfIndex), now);
}
