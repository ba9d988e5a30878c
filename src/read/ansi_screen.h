#pragma once
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <map>

#include "app/cfg_data.h"

// One character cell of the terminal screen: a PC character-set byte and its colours.
struct AnsiCell {
    quint8 Char = ' ';
    quint8 Colour = 0; // index into the colour table; 0 is the reset colour
    quint8 Back = 0;   // background index, kept but never drawn
    bool operator==(const AnsiCell &) const = default;
};

// An 80-column terminal screen fed by the bytes of a DOS text file with ANSI escape sequences.
// Rows are 1-based and held only once something is written to them; the cursor never leaves the
// screen, and no input, however hostile, costs more than about one row of cells per byte.
class AnsiScreen {
public:
    static constexpr int kColumns = 80;
    static constexpr int kMaxRows = 10000;
    static constexpr int kMaxParams = 10;
    static constexpr int kMaxParamValue = 9999;
    static constexpr qsizetype kMaxQuoted = 255;
    static constexpr quint8 kResetColour = 0;
    static constexpr quint8 kBrightWhite = 14;
    static constexpr char kDosEof = 0x1A;

    using Row = std::array<AnsiCell, kColumns>;

    AnsiScreen() { Reset(); }

    // Back to an empty screen and a fresh interpreter: cursor and saved cursor at 1,1, no
    // sequence pending, Bold off, the reset colour.
    void Reset();
    void Feed(QByteArrayView bytes);
    void Feed(char byte);

    int RowCount() const { return Rows; }
    int CursorRow() const { return CurRow; }
    // 1 to 80; kColumns + 1 after a character put in column 80, until the next one wraps.
    int CursorCol() const { return CurCol; }
    bool Bold() const { return IsBold; }
    // The index a character put now is given.
    quint8 CurrentColour() const;
    // A DOS end-of-file byte was met; what follows it is ignored.
    bool Ended() const { return AtEof; }

    // The cells of a row, nullptr when nothing was ever written to it (all blank).
    const Row *RowCells(int row) const;
    // A cell (1-based); blank in the reset colour where nothing was written or outside the screen.
    AnsiCell Cell(int row, int col) const;
    // Row text as PC character-set bytes, trailing blanks dropped.
    QByteArray RowText(int row) const;
    // Rows that hold cells, for checks that the screen stays bounded.
    qsizetype StoredRows() const { return qsizetype(Cells.size()); }

    // The colour an index is drawn in (0x00BBGGRR, as the settings store colours).
    static Rgb32 ColourOf(quint8 index);

private:
    enum State : quint8 {
        kText,
        kEscape,
        kBracket,    // just after "ESC ["
        kParamStart, // a parameter may begin
        kAfterQuote, // a quoted string ended
        kQuoted,
        kNumber,
        kMusic, // ANSI music: swallowed to the next 0x0E or the line end
    };

    void Put(quint8 c);
    void Store(quint8 c);
    void Command(char letter);
    void SetGraphics();
    void NextParam();
    void Blank(int row, int fromCol);
    void ClearScreen();
    void LineFeed();
    Row &Touch(int row);
    int Param(int index) const { return index < Count ? Params[size_t(index)] : 0; }

    std::map<int, Row> Cells;
    std::array<int, kMaxParams> Params{};
    QByteArray QuotedText;
    int Count = 1;
    int Rows = 1;
    int CurRow = 1;
    int CurCol = 1;
    int SavedRow = 1;
    int SavedCol = 1;
    int Colour = 0; // 0 reset, 1 to 7 for the codes 31 to 37
    char QuoteChar = 0;
    State Parser = kText;
    bool ParamsFull = false;
    bool IsBold = false;
    bool AtEof = false;
    bool PastEnd = false; // a line feed left the last row: text is cut until the cursor moves back
    Row *CachedRow = nullptr;
    int CachedIndex = 0;
};
