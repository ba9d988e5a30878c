#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <vector>

#include "app/cfg_data.h"

// How a run is drawn.
enum RunStyle : quint8 {
    kStyleItalic = 1,    // a word written between asterisks
    kStyleUnderline = 2, // a word written between underscores
    kStylePlain = 3,
    kStyleHighlight = 4, // a search word: the highlight colours, in the font of the run before it
};

// A piece of a display line with its colours resolved. Text is message bytes (OEM, or ANSI when
// the message was converted).
struct TextRun {
    QByteArray Text;
    Rgb32 TextColour = 0;
    Rgb32 BackColour = 0;
    quint8 Style = kStylePlain;
    bool operator==(const TextRun &) const = default;
};

struct DisplayLine {
    QList<TextRun> Runs;
    // The runs' texts one after the other.
    QByteArray Text() const;
};

// What the "@" macros of a colour message are replaced with, as message bytes.
struct MacroValues {
    QByteArray UserName; // the packet's user name
    QByteArray BbsName;
    QByteArray BbsCity;
};

// The RGB value of a colour-code digit: 0-9 and upper-case A-F; any other character is black.
Rgb32 CodeColour(char digit);

// The lines of one message as the colour text window shows them, built from message bytes as they
// are added. The colours in force carry from one line to the next.
class DisplayLines {
public:
    // Lines × line height beyond this many pixels make the window full.
    static constexpr int kMaxPixels = 30000;
    // Once more than this many lines are held, the first screen is shown.
    static constexpr int kEarlyPaintLines = 55;
    static constexpr int kTabSpaces = 8;

    DisplayLines();

    // Ordinary text, quoted text and background colours outside colour mode.
    void SetColours(Rgb32 text, Rgb32 quote, Rgb32 back);
    Rgb32 TextColour() const { return Text; }
    Rgb32 QuoteColour() const { return Quote; }
    Rgb32 Background() const { return Back; }
    // Emphasis, macros, colour codes and highlighting; off gives one plain run per line.
    void SetEffects(bool on) { Effects = on; }
    bool EffectsOn() const { return Effects; }
    void SetMacros(const MacroValues &values) { Macros = values; }
    // Search text: entries separated by tabs, each a word or a phrase; empty entries are ignored.
    void SetHighlight(QByteArrayView highlight);
    bool HasHighlight() const { return !Entries.empty(); }
    // AddText shows only the "FROM:" lines of a leading internet header.
    void SetHideInternetHeader(bool on) { HideHeader = on; }
    void SetLineHeight(int pixels) { LineHeight = pixels; }
    int LineHeightPixels() const { return LineHeight; }

    // Discards every line and starts a message: colour codes and macros are read in colour mode;
    // the colours in force become light grey on black there, else the text colour on the background.
    void SetColorMode(bool on);
    bool ColorMode() const { return Colour; }
    // Discards every line; the mode and the colours in force stay.
    void Clear();

    // Tabs become 8 spaces, an empty line one space; the line is always kept. False once the lines
    // are taller than kMaxPixels (the window is full).
    bool AddLine(QByteArrayView text);
    // Appends the lines of a text with "\r\n" breaks (after the lines already held); an empty text
    // gives two lines of four spaces. A leading internet header is cut to its "FROM:" lines when
    // SetHideInternetHeader is on.
    void AddText(QByteArrayView text);
    // Whether an AddLine found the window full since the last SetColorMode or Clear.
    bool Full() const { return WasFull; }

    qsizetype Count() const { return qsizetype(Lines.size()); }
    const DisplayLine &Line(qsizetype index) const { return Lines[size_t(index)]; }
    // The text of a line, a single space when it has none; empty beyond the last line.
    QByteArray LineText(qsizetype index) const;
    // Every line's text followed by "\r\n".
    QByteArray AllText() const;
    // Characters in the longest line.
    qsizetype LongestLine() const { return Longest; }

    Rgb32 CurText() const { return CurFore; }
    Rgb32 CurBack() const { return CurBg; }

    // The display line of one text (tabs already replaced), moving the colours in force.
    DisplayLine Build(QByteArrayView text);

private:
    struct Entry {
        QByteArray Upper; // the entry in upper case
        int Words = 1;
    };

    void Append(DisplayLine line);
    bool Highlighted(const QList<QByteArrayView> &words, qsizetype at);
    void AddColourWord(QByteArrayView word, QByteArrayView spaces, QList<TextRun> &runs, TextRun &pending);

    std::vector<DisplayLine> Lines;
    std::vector<Entry> Entries;
    MacroValues Macros;
    Rgb32 Text = 0;
    Rgb32 Quote = 0;
    Rgb32 Back = CfgData::kWhite;
    Rgb32 CurFore = 0;
    Rgb32 CurBg = CfgData::kWhite;
    Rgb32 LineColour = 0;
    int LineHeight = 16;
    int PhraseLeft = 0;
    qsizetype Longest = 0;
    bool Colour = false;
    bool Effects = true;
    bool HideHeader = false;
    bool WasFull = false;
};
