#include "write/quoting.h"

#include "app/cfg_data.h"
#include "app/settings.h"
#include "platform/code_page.h"

#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace {

constexpr int kDraftPrefixChars = 100;
constexpr int kPasteMarginReserve = 3;
constexpr char kBlank = ' ';

QByteArray TrimBlanks(QByteArrayView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == kBlank || text[first] == '\0'))
        ++first;
    while (last > first && (text[last - 1] == kBlank || text[last - 1] == '\0'))
        --last;
    return text.sliced(first, last - first).toByteArray();
}

QList<QByteArray> Words(QByteArrayView text) {
    return text.toByteArray().split(kBlank);
}

// The n-th (0-based) blank-separated word, empty when there is none.
QByteArray Word(QByteArrayView text, int n) {
    int seen = 0;
    for (const QByteArray &word : Words(text)) {
        if (word.isEmpty())
            continue;
        if (seen++ == n)
            return word;
    }
    return {};
}

QByteArray First(QByteArrayView text) {
    return text.isEmpty() ? QByteArray() : QByteArray(1, text[0]);
}

// Replaces "%" + letter by what `value` gives for the letter, left to right in one pass; a letter
// it gives nothing for (std::nullopt) keeps its two characters.
template <typename Value> QByteArray ExpandMacros(QByteArrayView tmpl, Value value) {
    QByteArray out;
    out.reserve(tmpl.size());
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '%' && i + 1 < tmpl.size()) {
            if (const std::optional<QByteArray> v = value(tmpl[i + 1])) {
                out += *v;
                ++i;
                continue;
            }
        }
        out += tmpl[i];
    }
    return out;
}

// A value that stays as its macro when empty.
std::optional<QByteArray> Starred(const QByteArray &value) {
    return value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value);
}

// The prefix of a name: "%f" its first character (kept when `keepEmptyFirst` and the name is
// empty), "%l" the first character of its second word, "%s" a blank.
QByteArray ExpandNamePrefix(QByteArrayView tmpl, QByteArrayView name, bool keepEmptyFirst) {
    return ExpandMacros(tmpl, [&](char letter) -> std::optional<QByteArray> {
        switch (letter) {
        case 'f':
            if (name.isEmpty() && keepEmptyFirst)
                return std::nullopt;
            return First(name);
        case 'l':
            return First(Word(name, 1));
        case 's':
            return QByteArray(1, kBlank);
        default:
            return std::nullopt;
        }
    });
}

bool IsBlank(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == kBlank; });
}

bool IsBlankAt(const QByteArray &text, qsizetype i) {
    return text[i] == kBlank;
}
bool IsBlankAt(const QString &text, qsizetype i) {
    return text[i] == QLatin1Char(kBlank);
}

// Text not yet written. Pieces are taken off its front without moving the rest each time, so a
// message of one huge line wraps in time linear in its length.
template <typename Text> class Pending {
public:
    Pending() = default;
    explicit Pending(Text text) : All(std::move(text)) {}

    bool IsEmpty() const { return At >= All.size(); }
    qsizetype Size() const { return All.size() - At; }

    // Adds a body after one blank (none when nothing is pending).
    void Append(const Text &body) {
        if (IsEmpty()) {
            All = body;
            At = 0;
            return;
        }
        if (At > 0) {
            All.remove(0, At);
            At = 0;
        }
        All += kBlank;
        All += body;
    }

    // One piece at most `width` long ending at a word end, or the first `width` characters when
    // the first word is longer; the blanks after it go too.
    Text Take(int width) {
        const qsizetype w = std::max(1, width);
        qsizetype end = All.size();
        if (Size() > w) {
            end = -1;
            for (qsizetype p = At + w; p > At; --p) {
                if (!IsBlankAt(All, p - 1) && IsBlankAt(All, p)) {
                    end = p;
                    break;
                }
            }
            if (end < 0)
                end = At + w;
        }
        Text piece = All.sliced(At, end - At);
        while (end < All.size() && IsBlankAt(All, end))
            ++end;
        At = end;
        // A piece of blanks alone holds no word.
        while (!piece.isEmpty() && IsBlankAt(piece, piece.size() - 1))
            piece.chop(1);
        return piece;
    }

private:
    Text All;
    qsizetype At = 0;
};

template <typename Text> QList<Text> WrapText(Text text, int width) {
    QList<Text> pieces;
    Pending<Text> pending(std::move(text));
    while (!pending.IsEmpty()) {
        Text piece = pending.Take(width);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

QByteArray CommonBeginning(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return a.first(i).toByteArray();
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAlnum(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9');
}

// The longest beginning of a common beginning that is a mark and no text: letters and digits only
// as initials closed by ">". Lines sharing a first word or the digits of a number share no prefix.
QByteArray MarkBeginning(QByteArrayView common) {
    qsizetype keep = 0;
    qsizetype runStart = -1;
    for (qsizetype i = 0; i < common.size(); ++i) {
        const char c = common[i];
        if (IsAlnum(c)) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        if (runStart >= 0 && c != '>')
            break;
        runStart = -1;
        keep = i + 1;
    }
    return common.first(keep).toByteArray();
}

// A quote mark such as "> ", "JD> " or ">> " (blanks aside, runs of letters or digits each ended by
// ">"), which stands for no text of its own.
bool IsQuoteMark(QByteArrayView text) {
    bool any = false;
    bool needsMark = false;
    for (const char c : text) {
        if (c == kBlank)
            continue;
        if (c == '>') {
            any = true;
            needsMark = false;
        } else if (IsAlnum(c)) {
            needsMark = true;
        } else {
            return false;
        }
    }
    return any && !needsMark;
}

// The quote mark `line` shares with a neighbour, with the blanks that follow it in `line`.
QByteArray SharedMark(const QByteArray &line, const QByteArray &neighbour, int margin) {
    const QByteArray common = CommonBeginning(line, neighbour);
    if (common.size() < 2 && common != ">")
        return {};
    QByteArray mark = MarkBeginning(common);
    while (mark.size() < line.size() && line[mark.size()] == kBlank && !mark.isEmpty())
        mark += kBlank;
    // A mark that would take half the line is text shared by two lines.
    if (mark.size() > margin / 2)
        return {};
    return mark;
}

class Quoter {
public:
    Quoter(const QuoteText &quote, bool primaryOnly, int margin)
        : Primary(quote.Primary), Secondary(primaryOnly ? quote.Primary : quote.Secondary), Margin(margin) {}

    const QByteArray &Prefix() const { return Written ? Secondary : Primary; }
    void Write(const QByteArray &line) {
        Out.append(line);
        Written = true;
    }
    void WriteEmpty() { Write({}); }
    int Width(const QByteArray &detected) const {
        return std::max<int>(1, Margin - int(detected.size()) - int(Prefix().size()));
    }
    // Every piece of the carry, word-wrapped.
    void Flush(Pending<QByteArray> &carry, const QByteArray &detected) {
        while (!carry.IsEmpty()) {
            const QByteArray piece = carry.Take(Width(detected));
            if (!piece.isEmpty())
                Write(Prefix() + detected + piece);
        }
    }

    QList<QByteArray> Out;

private:
    QByteArray Primary;
    QByteArray Secondary;
    int Margin;
    bool Written = false;
};

void QuoteRewrapped(const QList<QByteArray> &lines, Quoter &q, int margin) {
    Pending<QByteArray> carry;
    QByteArray previous;
    QByteArray detected;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty()) {
            q.Flush(carry, detected);
            q.WriteEmpty();
            continue;
        }
        // A blank line, or one of a quote mark alone, keeps the mark of the paragraph it ends.
        const bool markOnly = IsQuoteMark(line);
        const bool blank = IsBlank(line) || markOnly;
        const QByteArray next = i + 1 < lines.size() ? lines[i + 1] : QByteArray();
        if (!(blank && !carry.IsEmpty())) {
            detected = SharedMark(line, previous, margin);
            if (detected.isEmpty())
                detected = SharedMark(line, next, margin);
        }
        previous = line;
        const QByteArray body = line.mid(detected.size());
        if (IsBlank(body) || markOnly) {
            if (!carry.IsEmpty()) {
                // A paragraph ends: all of it is written before the break.
                q.Flush(carry, detected);
                q.WriteEmpty();
            } else if (markOnly || IsBlank(line)) {
                q.WriteEmpty();
            } else {
                // The line matched its neighbour whole: it is text, not a mark.
                q.Write(q.Prefix() + TrimBlanks(line));
            }
            continue;
        }
        carry.Append(body);
        q.Write(q.Prefix() + detected + carry.Take(q.Width(detected)));
        while (carry.Size() > margin)
            q.Write(q.Prefix() + detected + carry.Take(q.Width(detected)));
    }
    q.Flush(carry, detected);
}

} // namespace

int EditorRightMarginInRange(int margin) {
    return std::clamp(margin, kMinEditorRightMargin, kMaxEditorRightMargin);
}

int ManualWrapMarginInRange(int margin) {
    return std::clamp(margin, kMinManualWrapMargin, kMaxManualWrapMargin);
}

QuoteFields QuoteFields::FromHeader(const QwkHeader &header) {
    return {TrimBlanks(header.From), TrimBlanks(header.To), TrimBlanks(header.Subject),
            TrimBlanks(header.Date), TrimBlanks(header.Time)};
}

QByteArray ExpandQuotePrefix(QByteArrayView tmpl, const QuoteFields &fields) {
    return ExpandNamePrefix(tmpl, fields.From, true);
}

QByteArray ExpandQuoteHeader(QByteArrayView tmpl, const QuoteFields &fields) {
    return ExpandMacros(tmpl, [&](char letter) -> std::optional<QByteArray> {
        switch (letter) {
        case 'f':
            return Starred(Word(fields.From, 0));
        case 'l':
            return Word(fields.From, 1);
        case 's':
            return Starred(fields.Subject);
        case 'n':
            return QByteArray("\r\n");
        case 'd':
            return Starred(fields.Date);
        case 't':
            return Starred(fields.Time);
        case 'i':
            return Word(fields.To, 0);
        case 'a':
            return Word(fields.To, 1);
        default:
            return std::nullopt;
        }
    });
}

QuoteOptions QuoteOptionsFrom(const Config &config, const CfgData &data, QuoteWay way) {
    QuoteOptions options;
    options.Way = way;
    options.QuotePrefix = AnsiToOem(config.QuotePrefix.toLatin1());
    options.SecondaryQuotePrefix = AnsiToOem(config.SecondaryQuotePrefix.toLatin1());
    options.QuoteHeader = AnsiToOem(data.QuoteHeader.toLatin1());
    options.RightMargin = config.EditorRightMargin;
    return options;
}

QuoteText BuildQuote(const QList<QByteArray> &lines, const QuoteFields &fields, const QuoteOptions &options) {
    QuoteText quote;
    const int margin = EditorRightMarginInRange(options.RightMargin);
    quote.Primary = ExpandQuotePrefix(options.QuotePrefix, fields);
    quote.Secondary = ExpandQuotePrefix(options.SecondaryQuotePrefix, fields);

    if (options.Way == QuoteWay::NoPrefix) {
        quote.Lines = lines;
        return quote;
    }
    if (!options.QuoteHeader.trimmed().isEmpty()) {
        // The header line, its own breaks, then an empty line.
        const QByteArray header = ExpandQuoteHeader(options.QuoteHeader, fields) + "\r\n\r\n";
        qsizetype start = 0;
        for (qsizetype end; (end = header.indexOf("\r\n", start)) >= 0; start = end + 2)
            quote.Lines.append(header.sliced(start, end - start));
    }
    const bool primaryOnly =
        options.Way == QuoteWay::Plain ? options.SecondaryQuotePrefix.isEmpty() : quote.Secondary.isEmpty();
    Quoter q(quote, primaryOnly, margin);
    if (options.Way == QuoteWay::Plain) {
        for (const QByteArray &line : lines) {
            const QByteArray prefix = q.Prefix();
            q.Write(prefix + line.left(std::max<qsizetype>(1, margin - prefix.size())));
        }
    } else {
        QuoteRewrapped(lines, q, margin);
    }
    quote.Lines += q.Out;
    return quote;
}

void StoreQuotePrefixes(ReplyDraft &draft, const QuoteText &quote) {
    draft.QuotePrefixText = quote.Primary.left(kDraftPrefixChars);
    draft.SecondQuotePrefixText = quote.Secondary.left(kDraftPrefixChars);
}

QuoteFileResult WriteQuoteFile(const QString &path, const QuoteText &quote, bool ansiLines) {
    QByteArray bytes;
    for (const QByteArray &line : quote.Lines) {
        QString text = ansiLines ? AnsiToUnicode(line) : OemToUnicode(line, false);
        text.remove(QChar(u'\0'));
        bytes += text.toUtf8();
        bytes += "\r\n";
    }
    QuoteFileResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        result.Error =
            QStringLiteral("The quoted text could not be written to %1: %2").arg(path, file.errorString());
        return result;
    }
    result.Ok = true;
    return result;
}

QString PasteAsQuoteText(QByteArrayView to, const QString &clipboard, int rightMargin) {
    const QString prefix = OemToUnicode(First(Word(to, 0)) + First(Word(to, 1))) + QLatin1Char('>');
    const qsizetype keep = EditorRightMarginInRange(rightMargin) - kPasteMarginReserve;
    QString text = clipboard;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (clipboard.isEmpty())
        return {};
    QString out;
    for (const QString &line : text.split(QLatin1Char('\n')))
        out += prefix + line.left(keep) + QStringLiteral("\r\n");
    return out;
}

QString WrapQuotePrefix(QByteArrayView secondaryTemplate, QByteArrayView to) {
    return OemToUnicode(ExpandNamePrefix(secondaryTemplate, TrimBlanks(to), false), false);
}

QString WrapParagraphText(const QStringList &selectedLines, const QString &prefix, int manualMargin) {
    QString joined;
    bool lastBlank = true;
    for (const QString &line : selectedLines) {
        for (const QChar c : line + QLatin1Char(' ')) {
            if (c == QLatin1Char('\n'))
                continue;
            if (c == QLatin1Char(' ') || c == QLatin1Char('\r')) {
                if (!lastBlank)
                    joined += QLatin1Char(' ');
                lastBlank = true;
                continue;
            }
            joined += c;
            lastBlank = false;
        }
    }
    const int width = std::max<int>(1, ManualWrapMarginInRange(manualMargin) - int(prefix.size()));
    QString out;
    for (const QString &piece : WrapText(joined, width))
        out += prefix + piece + QStringLiteral("\r\n");
    return out;
}

QList<QByteArray> WordWrap(QByteArrayView text, int width) {
    return WrapText(text.toByteArray(), width);
}
