/*
 * Builds the text of the message list's titles and lines from packet headers. MsgListTitles and
 * MsgListLine use the same widths, and the marker stands where the titles have the blank after the
 * number, so both layouts stay aligned only while the two are changed together.
 */
#include "read/msg_list_lines.h"

#include "platform/code_page.h"

namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Pads but does not cut: a text longer than width keeps its full length and pushes the later
// columns right.
QString Padded(QByteArrayView bytes, int width) {
    return OemToUnicode(bytes, false).leftJustified(width, QLatin1Char(' '));
}

QString Title(const char *text, int width) {
    return QString::fromLatin1(text).leftJustified(width, QLatin1Char(' '));
}

} // namespace

QString MsgListTitles(bool subjectFirst) {
    const QString number = Title("MSG #", kMsgListNumberWidth);
    const QString from = Title("FROM", kMsgListNameWidth);
    const QString to = Title("TO", kMsgListNameWidth);
    const QString subject = Title("SUBJECT", kMsgListNameWidth);
    const QString blank = QStringLiteral(" ");
    if (subjectFirst)
        return subject + blank + number + blank + from + blank + to;
    return number + blank + from + blank + to + blank + subject;
}

// Only a space starts a new word, so "JOHN O'NEIL-day" becomes "John O'neil-day".
QByteArray CapitalisedWords(QByteArrayView text) {
    QByteArray out = text.toByteArray();
    bool wordStart = true;
    for (char &c : out) {
        if (c == ' ') {
            wordStart = true;
            continue;
        }
        c = wordStart ? UpperAscii(c) : LowerAscii(c);
        wordStart = false;
    }
    return out;
}

// One prefix is removed, not a chain: "Re: RE: Modem" becomes "RE: Modem". The second trim drops
// the blank left after the colon.
QByteArray MsgListSubject(QByteArrayView subject) {
    QByteArray trimmed = TrimField(subject);
    if (trimmed.size() >= 3 && UpperAscii(trimmed[0]) == 'R' && UpperAscii(trimmed[1]) == 'E' &&
        trimmed[2] == ':')
        trimmed = TrimField(QByteArrayView(trimmed).sliced(3));
    return trimmed;
}

QString MsgListLine(const QwkHeader &header, bool replies, bool read, bool subjectFirst) {
    const QString number =
        (replies ? QString::number(header.LogicalNumber) : OemToUnicode(TrimField(header.Number), false))
            .rightJustified(kMsgListNumberWidth, QLatin1Char(' '));
    const QString marker = read ? QStringLiteral("*") : QStringLiteral(" ");
    const QString from = Padded(CapitalisedWords(TrimField(header.From)), kMsgListNameWidth);
    const QString to = Padded(CapitalisedWords(TrimField(header.To)), kMsgListNameWidth);
    const QByteArray subject = MsgListSubject(header.Subject);
    const QString blank = QStringLiteral(" ");
    if (subjectFirst)
        return Padded(subject, kMsgListNameWidth) + blank + number + marker + from + blank + to;
    // The last column needs no padding, as nothing follows it.
    return number + marker + from + blank + to + blank + OemToUnicode(subject, false);
}
