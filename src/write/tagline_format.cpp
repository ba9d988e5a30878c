/*
 * Builds the bytes of a tagline line from the format in one left-to-right pass, so codes inside
 * the inserted tagline are not expanded again.
 */
#include "write/tagline_format.h"

namespace {
constexpr char kLineEnd = char(0xE3);
} // namespace

QByteArray FormatTagline(QByteArrayView tagline, const QString &format) {
    const QByteArray pattern = format.toLatin1();
    QByteArray line;
    line.reserve(pattern.size() + tagline.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // The zero after the last byte lets a closing "%" be copied as it is.
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '\r' && next == '\n') {
            line += kLineEnd;
            ++i;
        } else if (c == '%' && next == 't') {
            line += tagline;
            ++i;
        } else if (c == '%' && next == 'v') {
            line += kTaglineVersionText;
            ++i;
        } else {
            line += c;
        }
    }
    return line;
}
