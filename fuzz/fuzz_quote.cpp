// The replied message's text comes from the packet: any bytes must quote, re-wrap and yield their
// routing line and addressee without a crash, ending, within the margin, and the re-wrap losing no
// character that is not part of a quote mark.
#include "fuzz_check.h"
#include "write/quoting.h"
#include "write/reply_start.h"

#include <array>
#include <cstdint>

namespace {

constexpr int kPrefixChars = 3; // "JD>"

QList<QByteArray> SplitLines(QByteArrayView text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == char(0xE3)) {
            lines.append(text.sliced(start, i - start).toByteArray());
            start = i + 1;
        }
    }
    return lines;
}

std::array<qsizetype, 256> NonBlankCounts(const QList<QByteArray> &lines, qsizetype skip) {
    std::array<qsizetype, 256> counts{};
    for (const QByteArray &line : lines)
        for (qsizetype i = std::min(skip, line.size()); i < line.size(); ++i)
            if (line[i] != ' ')
                ++counts[uchar(line[i])];
    return counts;
}

void QuoteAllWays(const QList<QByteArray> &lines, int margin, bool marks) {
    const QuoteFields fields{"Jane Doe", "Bob Smith", "Subject", "01-02-26", "10:30"};
    const int inRange = EditorRightMarginInRange(margin);
    for (const QuoteWay way : {QuoteWay::Plain, QuoteWay::Rewrap, QuoteWay::NoPrefix}) {
        QuoteOptions options;
        options.Way = way;
        options.QuotePrefix = "%f%l>";
        options.SecondaryQuotePrefix = "%f%l>";
        options.RightMargin = margin;
        const QuoteText quote = BuildQuote(lines, fields, options);
        if (way == QuoteWay::NoPrefix) {
            Check(quote.Lines == lines);
            continue;
        }
        for (const QByteArray &line : quote.Lines)
            Check(line.size() <= inRange && (line.isEmpty() || line.startsWith("JD>")));
        if (way == QuoteWay::Rewrap && !marks) {
            const auto in = NonBlankCounts(lines, 0);
            const auto out = NonBlankCounts(quote.Lines, kPrefixChars);
            // NUL is padding, which the quote file drops anyway.
            for (int c = 1; c < 256; ++c)
                Check(out[c] >= in[c]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int margin = int(data[0]) - 8;
    QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QList<QByteArray> lines = SplitLines(text);

    const NetLinkFound link = FindNetLink(lines);
    Check(link.NetLink.isEmpty() || link.NetLink.startsWith("->") || link.NetLink.startsWith('@'));
    Check(!link.NetLinkOn || !link.NetLink.isEmpty());
    Check(FindInternetAddressee(lines, margin).size() <= kDraftFieldChars);

    QuoteAllWays(lines, margin, true);
    // Without ">" no line is a quote mark, so every character must come through the re-wrap.
    text.replace('>', '}');
    QuoteAllWays(SplitLines(text), margin, false);
    return 0;
}
