/*
 * Takes text apart without copying it: SplitTextLines and TrimBlanks return views, so the bytes
 * passed in must outlive the results, while the array form of AsciiUpper builds a new array.
 */
#include "packet/text_lines.h"

namespace {

constexpr char kEndOfFile = 0x1A;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

QList<TextLine> SplitTextLines(QByteArrayView data, qsizetype maxLines) {
    const qsizetype eof = data.indexOf(kEndOfFile);
    if (eof >= 0)
        data = data.first(eof);
    QList<TextLine> lines;
    qsizetype start = 0;
    while (start < data.size() && (maxLines < 0 || lines.size() < maxLines)) {
        qsizetype end = start;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        const qsizetype length = end - start;
        // A line of 300 bytes is kept as its first 255 with Cut set, and start still moves past
        // all 300.
        lines.append({data.sliced(start, qMin(length, kMaxTextLineLength)), length > kMaxTextLineLength});
        // CR LF is stepped over as one line end; otherwise its LF would yield an empty line.
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

QByteArrayView TrimBlanks(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

QByteArray AsciiUpper(QByteArrayView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = AsciiUpper(text[i]);
    return out;
}
