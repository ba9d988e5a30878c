/*
 * Turns message bytes into lines of coloured and styled runs that can be drawn without further
 * parsing. AddLine and AddText expand tabs and pass each line to Build, which cuts it into words
 * and chooses the runs, leaving words with an at sign to AddColourWord in colour mode; Append then
 * stores the result. Runs are fixed once built, so colours, highlight entries, macros and switches
 * must be set before lines are added. In colour mode CurFore and CurBg carry over from line to
 * line, so lines must be added in reading order.
 */
#include "read/display_lines.h"

#include <algorithm>

namespace {

constexpr char kCodeStart[] = "@X";
constexpr qsizetype kCodeSize = 4; // "@X", background digit, text digit
constexpr qsizetype kShortLine = 3;
constexpr qsizetype kQuoteMarkColumns = 4;
constexpr qsizetype kHeaderScanLines = 20;
constexpr char kOem3BoxVertical = char(0xB3);
constexpr char kEmptyTextLine[] = "    ";

// Red goes into the lowest byte and blue into the third: Rgb(0x80, 0x40, 0x00) is 0x004080.
constexpr Rgb32 Rgb(quint32 r, quint32 g, quint32 b) {
    return r | (g << 8) | (b << 16);
}

constexpr Rgb32 kCodeColours[16] = {
    Rgb(0x00, 0x00, 0x00), Rgb(0x00, 0x00, 0x80), Rgb(0x00, 0x80, 0x00), Rgb(0x00, 0x80, 0x80),
    Rgb(0x80, 0x00, 0x00), Rgb(0x80, 0x00, 0x80), Rgb(0x80, 0x40, 0x00), Rgb(0xC0, 0xC0, 0xC0),
    Rgb(0x80, 0x80, 0x80), Rgb(0x00, 0x00, 0xFF), Rgb(0x00, 0xFF, 0x00), Rgb(0x00, 0xFF, 0xFF),
    Rgb(0xFF, 0x00, 0x00), Rgb(0xFF, 0x00, 0xFF), Rgb(0xFF, 0xFF, 0x00), Rgb(0xFF, 0xFF, 0xFF),
};
constexpr char kDefaultForeDigit = '7';
constexpr char kDefaultBackDigit = '0';

// Changes only a to z, so bytes above 127 stay as they are and the length never changes.
QByteArray UpperAscii(QByteArrayView text) {
    QByteArray out(text.data(), text.size());
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// First letter of each word upper case, the rest lower case; the spacing stays.
QByteArray Capitalised(QByteArrayView text) {
    // Starts from all upper case so that only the letters after the first need lowering. A space
    // alone starts a new word: "jOHN o'neil" becomes "John O'neil".
    QByteArray out = UpperAscii(text);
    bool first = true;
    for (char &c : out) {
        if (c == ' ') {
            first = true;
            continue;
        }
        if (!first)
            c = LowerAscii(c);
        first = false;
    }
    return out;
}

QByteArray FirstWord(QByteArrayView text) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] != ' ')
        ++end;
    return QByteArray(text.data() + start, end - start);
}

// The words are views into text, which must outlive the list. Runs of spaces yield no empty words.
QList<QByteArrayView> Words(QByteArrayView text) {
    QList<QByteArrayView> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const qsizetype start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.append(text.sliced(start, i - start));
    }
    return words;
}

// Empty parts are kept, so "a", two separators and "b" give three parts, and a text without the
// separator comes back as one. The separator must not be empty, or start would never move on.
QList<QByteArrayView> Split(QByteArrayView text, QByteArrayView separator) {
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0)
            break;
        parts.append(text.sliced(start, at - start));
        start = at + separator.size();
    }
    parts.append(text.sliced(start));
    return parts;
}

QByteArray Bytes(QByteArrayView text) {
    return QByteArray(text.data(), text.size());
}

QByteArray ExpandTabs(QByteArrayView text) {
    if (!text.contains('\t'))
        return Bytes(text);
    QByteArray out;
    out.reserve(text.size() + 8 * 4);
    for (const char c : text) {
        // A tab becomes a fixed number of spaces whatever column it stands in; there are no tab
        // stops.
        if (c == '\t')
            out.append(DisplayLines::kTabSpaces, ' ');
        else
            out.append(c);
    }
    return out;
}

// The prefix has to be given in upper case, since only the line's side is converted.
bool StartsWithUpper(QByteArrayView line, QByteArrayView prefix) {
    return line.size() >= prefix.size() && UpperAscii(line.first(prefix.size())) == prefix;
}

// Empty once the trailing characters up to a space are removed.
bool IsBlank(QByteArrayView line) {
    // The cast matters where char is signed: bytes above 127 would be negative there and count as
    // blank. An empty line is blank as well.
    return std::all_of(line.begin(), line.end(), [](char c) { return quint8(c) <= quint8(' '); });
}

// A piece of a word after its macros were replaced; a replaced value is never read for codes.
struct Segment {
    QByteArray Text;
    bool Replaced = false;
};

} // namespace

QByteArray DisplayLine::Text() const {
    QByteArray out;
    for (const TextRun &run : Runs)
        out += run.Text;
    return out;
}

// Digits count in upper case only; a lower-case letter or any other byte gives entry 0, black.
Rgb32 CodeColour(char digit) {
    if (digit >= '0' && digit <= '9')
        return kCodeColours[digit - '0'];
    if (digit >= 'A' && digit <= 'F')
        return kCodeColours[10 + digit - 'A'];
    return kCodeColours[0];
}

DisplayLines::DisplayLines() {
    SetColorMode(false);
}

// Lines already built keep their old colours. Outside colour mode the new ones apply from the next
// line built, as Build reads Text, Quote and Back each time.
void DisplayLines::SetColours(Rgb32 text, Rgb32 quote, Rgb32 back) {
    Text = text;
    Quote = quote;
    Back = back;
}

void DisplayLines::SetHighlight(QByteArrayView highlight) {
    Entries.clear();
    for (const QByteArrayView raw : Split(highlight, "\t")) {
        // Spacing inside a phrase does not matter; an entry of no words would match every word.
        const QList<QByteArrayView> words = Words(raw);
        if (words.isEmpty())
            continue;
        QByteArray joined;
        for (const QByteArrayView w : words) {
            if (!joined.isEmpty())
                joined += ' ';
            joined += w;
        }
        // The word count tells Highlighted how many words to join for a comparison: "big   sale"
        // is stored as "BIG SALE" with 2.
        Entries.push_back({UpperAscii(joined), int(words.size())});
    }
}

// Besides emptying the lines, this resets the colours that codes leave behind, so a new message
// does not begin in the last colours of the one before. Colour mode starts with light grey on
// black.
void DisplayLines::SetColorMode(bool on) {
    Clear();
    Colour = on;
    if (on) {
        CurFore = CodeColour(kDefaultForeDigit);
        CurBg = CodeColour(kDefaultBackDigit);
    } else {
        CurFore = Text;
        CurBg = Back;
    }
}

// CurFore and CurBg are left alone, so in colour mode the next line goes on in the colours last
// set; SetColorMode is the way to reset them.
void DisplayLines::Clear() {
    Lines.clear();
    Longest = 0;
    WasFull = false;
    PhraseLeft = 0;
}

void DisplayLines::Append(DisplayLine line) {
    qsizetype length = 0;
    // Counts bytes of the finished runs, after codes and frame marks have gone, and has to do so
    // before the line is moved away.
    for (const TextRun &run : line.Runs)
        length += run.Text.size();
    Longest = std::max(Longest, length);
    Lines.push_back(std::move(line));
}

bool DisplayLines::AddLine(QByteArrayView text) {
    QByteArray line = ExpandTabs(text);
    if (line.isEmpty())
        line = " ";
    Append(Build(line));
    // The test comes after Append, so the line that passes the limit is kept although false is
    // returned. The product is formed in 64 bits so that a large line count cannot overflow an
    // int.
    if (qint64(Lines.size()) * LineHeight > kMaxPixels) {
        WasFull = true;
        return false;
    }
    return true;
}

void DisplayLines::AddText(QByteArrayView text) {
    if (text.isEmpty()) {
        Append(Build(kEmptyTextLine));
        Append(Build(kEmptyTextLine));
        return;
    }
    // The parts are views into text. "a\r\n\r\n" splits into "a" and two empty parts; dropping the
    // last leaves "a" and one blank line.
    QList<QByteArrayView> lines = Split(text, "\r\n");
    // A text ending in a line break has no line after it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();

    // The header counts only when a "FROM:" line comes before the first blank line.
    bool hiding = false;
    if (HideHeader) {
        for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), kHeaderScanLines); ++i) {
            if (IsBlank(lines[i]))
                break;
            if (StartsWithUpper(lines[i], "FROM:")) {
                hiding = true;
                break;
            }
        }
    }
    for (const QByteArrayView raw : lines) {
        // While hiding, only "FROM:" lines get through, and the blank line that ends the header is
        // itself kept. The lines "DATE: x", "FROM: y", "TO: z", a blank one and "Hi" show as
        // "FROM: y", a blank line and "Hi".
        if (hiding) {
            if (IsBlank(raw))
                hiding = false;
            else if (!StartsWithUpper(raw, "FROM:"))
                continue;
        }
        QByteArray line = ExpandTabs(raw);
        if (line.isEmpty())
            line = " ";
        Append(Build(line));
    }
}

QByteArray DisplayLines::LineText(qsizetype index) const {
    if (index < 0 || index >= Count())
        return {};
    QByteArray text = Lines[size_t(index)].Text();
    // A line can have runs and still no text, for example one made only of "@X1F" in colour mode.
    // The space sets it apart from an index out of range, which gives an empty result.
    return text.isEmpty() ? QByteArray(" ") : text;
}

QByteArray DisplayLines::AllText() const {
    QByteArray out;
    for (qsizetype i = 0; i < Count(); ++i) {
        out += LineText(i);
        out += "\r\n";
    }
    return out;
}

// Entries match anywhere inside a word, without regard to ASCII case. For an entry of several
// words the words from at onwards are joined by single spaces, so the gaps in the line do not
// matter. With the entry "BIG SALE", the words "big" and "sale!" match: PhraseLeft becomes 1 and
// Build marks "sale!" without testing it. Near the end of the line fewer words are joined, and
// these hold too few spaces to match.
bool DisplayLines::Highlighted(const QList<QByteArrayView> &words, qsizetype at) {
    const QByteArray word = UpperAscii(words[at]);
    for (const Entry &entry : Entries) {
        if (word.contains(entry.Upper))
            return true;
        if (entry.Words < 2)
            continue;
        QByteArray phrase;
        for (qsizetype k = at; k < std::min<qsizetype>(words.size(), at + entry.Words); ++k) {
            if (k > at)
                phrase += ' ';
            phrase += words[k];
        }
        if (UpperAscii(phrase).contains(entry.Upper)) {
            PhraseLeft = entry.Words - 1;
            return true;
        }
    }
    return false;
}

// Replaces macros first and then looks for colour codes. A word without codes simply joins
// pending, so neighbouring words in the same colours stay one run; a word with codes closes
// pending and starts new runs.
void DisplayLines::AddColourWord(QByteArrayView word, QByteArrayView spaces, QList<TextRun> &runs,
                                 TextRun &pending) {
    // Value 0 removes the macro from the text. Names are matched in their exact case, and the
    // closing at sign keeps "@FIRST@" from matching the start of "@FIRSTU@".
    static const struct {
        const char *Name;
        int Value;
    } kMacros[] = {{"@USER@", 1},     {"@CLS@", 0},     {"@BOARDNAME@", 2}, {"@BPS@", 3},    {"@CITY@", 4},
                   {"@CONFNAME@", 5}, {"@CONFNUM@", 6}, {"@FIRST@", 7},     {"@FIRSTU@", 8}, {"@MORE@", 0},
                   {"@PAUSE@", 0},    {"@PON@", 0},     {"@POFF@", 0},      {"@WAIT@", 0}};
    const auto value = [this](int which) -> QByteArray {
        switch (which) {
        case 1:
            return Capitalised(Macros.UserName);
        case 2:
            return Macros.BbsName;
        case 3:
            return "14400";
        case 4:
            return Macros.BbsCity;
        case 5:
            return "Main Board";
        case 6:
            return "0";
        case 7:
            return Capitalised(FirstWord(Macros.UserName));
        case 8:
            return UpperAscii(FirstWord(Macros.UserName));
        default:
            return {};
        }
    };

    // One pass over the word: a value put in is not read again.
    std::vector<Segment> segments(1);
    for (qsizetype i = 0; i < word.size();) {
        bool replaced = false;
        if (word[i] == '@') {
            for (const auto &macro : kMacros) {
                const QByteArrayView name(macro.Name);
                if (word.sliced(i).startsWith(name)) {
                    segments.push_back({value(macro.Value), true});
                    // An empty segment follows each value so that back() is again one that takes
                    // ordinary bytes: "a@BPS@b" gives "a", the replaced "14400" and "b".
                    segments.push_back({});
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            segments.back().Text += word[i++];
    }

    // Looking at the first "@X" is enough: if fewer than two bytes follow it, no later one has
    // room either.
    const auto hasCode = [](const QByteArray &text) {
        const qsizetype at = text.indexOf(kCodeStart);
        return at >= 0 && at + kCodeSize <= text.size();
    };
    bool coded = false;
    for (const Segment &s : segments)
        coded = coded || (!s.Replaced && hasCode(s.Text));
    if (!coded) {
        for (const Segment &s : segments)
            pending.Text += s.Text;
        pending.Text += spaces;
        return;
    }

    if (!pending.Text.isEmpty())
        runs.append(pending);
    TextRun piece{{}, LineColour, CurBg, kStylePlain};
    for (const Segment &s : segments) {
        if (s.Replaced) {
            piece.Text += s.Text;
            continue;
        }
        const QByteArray &t = s.Text;
        for (qsizetype j = 0; j < t.size();) {
            // The length test comes before t[j + 1] is read and also covers both digits. In
            // "ab@X1Fcd", "ab" keeps the colours in force, while "cd" gets entry 1 as background
            // and entry 15 as text colour. The code itself is dropped.
            if (t[j] == '@' && j + kCodeSize <= t.size() && t[j + 1] == 'X') {
                if (!piece.Text.isEmpty())
                    runs.append(piece);
                CurBg = CodeColour(t[j + 2]);
                CurFore = CodeColour(t[j + 3]);
                LineColour = CurFore;
                piece = TextRun{{}, LineColour, CurBg, kStylePlain};
                j += kCodeSize;
            } else {
                piece.Text += t[j++];
            }
        }
    }
    // The last piece carries on with the ordinary words that follow it.
    pending = piece;
    pending.Text += spaces;
}

// Chooses the line's starting colours, then gathers plain words in pending and closes that run
// whenever a word needs a style or colour of its own.
DisplayLine DisplayLines::Build(QByteArrayView text) {
    DisplayLine line;
    LineColour = Text;
    // A quote mark counts within the first four bytes, so " JD> yes" is quoted through its fourth
    // byte. Texts of one or two bytes, such as a lone ">", are not treated as quotes.
    if (text.size() >= kShortLine) {
        for (qsizetype i = 0; i < std::min(text.size(), kQuoteMarkColumns); ++i) {
            const char c = text[i];
            if (c == '<' || c == '>' || c == '|' || c == kOem3BoxVertical) {
                LineColour = Quote;
                break;
            }
        }
    }
    // In colour mode the colour left by the last code takes precedence over the quote colour.
    if (Colour)
        LineColour = CurFore;
    else
        CurBg = Back;
    // Without effects the line is a single run, with codes, macros and frame marks left in the
    // text as they came.
    if (!Effects) {
        line.Runs.append({Bytes(text), LineColour, CurBg, kStylePlain});
        return line;
    }

    PhraseLeft = 0;
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Leading spaces open the first run, which keeps the indentation; a line of spaces alone ends
    // up as just this run.
    TextRun pending{QByteArray(text.data(), i), LineColour, CurBg, kStylePlain};
    // Words with the spaces that follow each.
    QList<QByteArrayView> words;
    QList<QByteArrayView> gaps;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        const qsizetype end = i;
        while (i < text.size() && text[i] == ' ')
            ++i;
        words.append(text.sliced(start, end - start));
        gaps.append(text.sliced(end, i - end));
    }

    // The spaces after a styled word begin the next plain run, so an underline or highlight does
    // not extend into the gap, even between the words of one phrase.
    const auto flushWith = [&](const TextRun &run, QByteArrayView spaces) {
        if (!pending.Text.isEmpty())
            line.Runs.append(pending);
        line.Runs.append(run);
        pending = TextRun{Bytes(spaces), LineColour, CurBg, kStylePlain};
    };
    for (qsizetype k = 0; k < words.size(); ++k) {
        const QByteArrayView word = words[k];
        const QByteArrayView spaces = gaps[k];
        bool highlight = false;
        if (PhraseLeft > 0) {
            --PhraseLeft;
            highlight = true;
        } else if (word.size() > 1 && !Entries.empty()) {
            highlight = Highlighted(words, k);
        }
        const auto framedBy = [&](char c) {
            // Three bytes are the least that leave something between the marks, so "**" stays as
            // typed. "*big*" becomes an italic "big" without its stars, while "*big*," is not
            // framed because it ends in a comma.
            return word.size() > 2 && word.front() == c && word.back() == c;
        };
        // Highlighting is tested before the frame marks, so a highlighted "*big*" keeps its stars.
        if (highlight) {
            flushWith({Bytes(word), LineColour, CurBg, kStyleHighlight}, spaces);
        } else if (word.size() < 2) {
            pending.Text += word;
            pending.Text += spaces;
        } else if (!Colour && framedBy('*')) {
            flushWith({Bytes(word.sliced(1, word.size() - 2)), LineColour, CurBg, kStyleItalic}, spaces);
        } else if (!Colour && framedBy('_')) {
            flushWith({Bytes(word.sliced(1, word.size() - 2)), LineColour, CurBg, kStyleUnderline}, spaces);
        } else if (Colour && word.contains('@')) {
            AddColourWord(word, spaces, line.Runs, pending);
        } else {
            pending.Text += word;
            pending.Text += spaces;
        }
    }
    // Guarantees at least one run for every line, even when codes or removed macros have left no
    // text.
    if (!pending.Text.isEmpty() || line.Runs.isEmpty())
        line.Runs.append(pending);
    return line;
}
