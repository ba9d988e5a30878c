/*
 * Interprets a byte stream with ANSI escape sequences and keeps the resulting screen as a sparse
 * map of coloured cells. Feed drives a state machine one byte at a time, so a sequence may be
 * split between calls. Plain text goes through Put to Store, while a finished sequence goes to
 * Command, which moves the cursor, blanks cells or changes the colour used for later writes.
 * Parser state, cursor and colour persist until Reset.
 */
#include "read/ansi_screen.h"

#include <algorithm>

namespace {

constexpr char kEsc = 27;
constexpr char kBackquote = '`';
constexpr quint8 kMusicEnd = 0x0E;
constexpr int kTabStop = 8;
constexpr int kLastTabFrom = 71; // a tab at this column or beyond does nothing

// Swaps red and blue to get the 0x00BBGGRR order: 0x804000 becomes 0x004080.
constexpr Rgb32 FromRgb(quint32 rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Index n is drawn in kPalette[n]; odd indexes are the normal colours, even ones their bright forms.
constexpr Rgb32 kPalette[] = {
    FromRgb(0xC0C0C0), FromRgb(0x800000), FromRgb(0xFF0000), FromRgb(0x008000), FromRgb(0x00FF00),
    FromRgb(0x804000), FromRgb(0xFFFF00), FromRgb(0x000080), FromRgb(0x0000FF), FromRgb(0x800080),
    FromRgb(0xFF00FF), FromRgb(0x008080), FromRgb(0x00FFFF), FromRgb(0xC0C0C0), FromRgb(0xFFFFFF),
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

Rgb32 AnsiScreen::ColourOf(quint8 index) {
    return index < std::size(kPalette) ? kPalette[index] : kPalette[0];
}

void AnsiScreen::Reset() {
    Cells.clear();
    // Clearing the map destroys the row this points to, so the two must go together.
    CachedRow = nullptr;
    Params.fill(0);
    QuotedText.clear();
    Count = 1;
    ParamsFull = false;
    Rows = 1;
    CurRow = CurCol = 1;
    SavedRow = SavedCol = 1;
    Colour = 0;
    QuoteChar = 0;
    Parser = kText;
    IsBold = false;
    AtEof = false;
    PastEnd = false;
}

quint8 AnsiScreen::CurrentColour() const {
    // Bold brightens whatever colour is in force, the reset colour included, whichever came first.
    if (Colour == 0)
        return IsBold ? kBrightWhite : kResetColour;
    // Code 31 is stored as 1 and gives index 1, or 2 when bold; code 37 is stored as 7 and gives
    // 13 or 14.
    return quint8(Colour * 2 - 1 + (IsBold ? 1 : 0));
}

const AnsiScreen::Row *AnsiScreen::RowCells(int row) const {
    // Looks up with find, since operator[] would add a row just by reading it.
    const auto it = Cells.find(row);
    return it == Cells.end() ? nullptr : &it->second;
}

AnsiCell AnsiScreen::Cell(int row, int col) const {
    const Row *cells = RowCells(row);
    if (!cells || col < 1 || col > kColumns)
        return {};
    return (*cells)[size_t(col - 1)];
}

QByteArray AnsiScreen::RowText(int row) const {
    QByteArray text;
    if (const Row *cells = RowCells(row)) {
        for (const AnsiCell &cell : *cells)
            text.append(char(cell.Char));
        while (text.endsWith(' '))
            text.chop(1);
    }
    return text;
}

// Creates the row if needed and remembers it, which saves a map lookup for each character on the
// same row. Adding to a std::map does not move its other entries, so the pointer holds until the
// map is cleared.
AnsiScreen::Row &AnsiScreen::Touch(int row) {
    if (!CachedRow || CachedIndex != row) {
        CachedRow = &Cells[row];
        CachedIndex = row;
    }
    Rows = std::max(Rows, row);
    return *CachedRow;
}

void AnsiScreen::Feed(QByteArrayView bytes) {
    for (char c : bytes) {
        if (AtEof)
            return;
        Feed(c);
    }
}

void AnsiScreen::Feed(char c) {
    if (AtEof)
        return;
    if (c == kDosEof) {
        AtEof = true;
        return;
    }
    // A backquote acts as the escape byte everywhere, so it never reaches the screen.
    if (c == kBackquote)
        c = kEsc;
    // Line ends act in every state but end only music; any other pending sequence carries on after
    // them.
    if (c == '\r' || c == '\n') {
        if (Parser == kMusic)
            Parser = kText;
        if (c == '\r')
            CurCol = 1;
        else
            LineFeed();
        return;
    }
    // An escape drops whatever sequence was pending, even inside a quoted string or music, and
    // starts afresh.
    if (c == kEsc) {
        Parser = kEscape;
        return;
    }
    switch (Parser) {
    case kText:
        Put(quint8(c));
        return;
    case kEscape:
        if (c == '[') {
            Params.fill(0);
            Count = 1;
            ParamsFull = false;
            QuotedText.clear();
            Parser = kBracket;
        } else {
            // Without a bracket it is no sequence: the escape is lost and this character is shown
            // as text.
            Parser = kText;
            Put(quint8(c));
        }
        return;
    case kQuoted:
        if (c == QuoteChar) {
            Parser = kAfterQuote;
        } else if (QuotedText.size() < kMaxQuoted) {
            QuotedText.append(c);
        }
        return;
    case kNumber:
        if (IsDigit(c)) {
            if (!ParamsFull) {
                int &value = Params[size_t(Count - 1)];
                // The cap is applied at each digit, so the largest value worked out here is 9999 *
                // 10 + 9, well within an int.
                value = std::min(value * 10 + (c - '0'), kMaxParamValue);
            }
        } else if (c == ';') {
            NextParam();
            Parser = kAfterQuote;
        } else {
            Command(c);
        }
        return;
    case kMusic:
        if (quint8(c) == kMusicEnd)
            Parser = kText;
        return;
    case kBracket:
    case kParamStart:
    case kAfterQuote:
        // These marks count only directly after the bracket; once a parameter or separator has
        // been read, the same characters go to Command.
        if (Parser == kBracket && (c == '=' || c == '?')) {
            Parser = kParamStart;
        } else if (Parser == kBracket && (c == 'M' || c == 'N')) {
            Parser = kMusic;
        } else if (IsDigit(c)) {
            if (!ParamsFull)
                Params[size_t(Count - 1)] = c - '0';
            Parser = kNumber;
        } else if (c == ';') {
            NextParam();
            Parser = kParamStart;
        } else if (c == '"' || c == '\'') {
            QuoteChar = c;
            Parser = kQuoted;
        } else {
            Command(c);
        }
        return;
    }
}

// Each semicolon opens a parameter that stays 0 if no digits follow. "ESC [;5H" therefore gives 0
// and 5, which moves to row 1, column 5.
void AnsiScreen::NextParam() {
    // Parameters past the last one kept are read and dropped.
    if (Count < kMaxParams)
        ++Count;
    else
        ParamsFull = true;
}

void AnsiScreen::LineFeed() {
    if (CurRow >= kMaxRows) {
        PastEnd = true;
        return;
    }
    // The column is left alone, as only a carriage return resets it. The row count grows even if
    // nothing is written, so empty lines at the end still count.
    ++CurRow;
    Rows = std::max(Rows, CurRow);
}

void AnsiScreen::Put(quint8 c) {
    if (c == 8) {
        // Backspace also erases the cell it lands on; in column 1 it stays there and blanks that
        // cell.
        CurCol = std::max(CurCol - 1, 1);
        Store(' ');
        return;
    }
    if (c == 9) {
        // Stops are at 9, 17, 25 and so on: column 8 goes to 9, and column 9 to 17. The cells
        // passed over keep their contents.
        if (CurCol < kLastTabFrom)
            CurCol = (CurCol - 1) / kTabStop * kTabStop + kTabStop + 1;
        return;
    }
    // The wrap waits for the next character, so a full 80-character line followed by a line end
    // does not leave an extra blank row.
    if (CurCol > kColumns) {
        // The terminal wraps a character that no longer fits onto the next row.
        CurCol = 1;
        LineFeed();
    }
    Store(c);
    ++CurCol;
}

void AnsiScreen::Store(quint8 c) {
    if (PastEnd || CurCol > kColumns)
        return;
    Touch(CurRow)[size_t(CurCol - 1)] = {c, CurrentColour(), 0};
}

void AnsiScreen::Blank(int row, int fromCol) {
    if (PastEnd || fromCol > kColumns)
        return;
    Row &cells = Touch(row);
    // Blanked cells take the colour now in force, not the reset colour.
    const AnsiCell blank{' ', CurrentColour(), 0};
    std::fill(cells.begin() + (fromCol - 1), cells.end(), blank);
}

// Colour, bold and the saved cursor survive a clear; only Reset puts those back.
void AnsiScreen::ClearScreen() {
    Cells.clear();
    CachedRow = nullptr;
    Rows = 1;
    CurRow = CurCol = 1;
    PastEnd = false;
}

void AnsiScreen::SetGraphics() {
    // Codes apply from left to right, so "1;31" gives bright red and "1;0" ends with bold off.
    // "ESC [m" has one parameter of 0 and so resets. Codes not handled here are skipped.
    for (int i = 0; i < Count; ++i) {
        const int p = Params[size_t(i)];
        if (p == 0) {
            IsBold = false;
            Colour = 0;
        } else if (p == 1) {
            IsBold = true;
        } else if (p >= 31 && p <= 37) {
            Colour = p - 30;
        }
    }
}

void AnsiScreen::Command(char letter) {
    // Set before the switch so that an unknown letter also ends its sequence, without being shown.
    Parser = kText;
    const int p1 = Param(0);
    const int p2 = Param(1);
    // A missing or zero count moves by one.
    const int steps = std::max(p1, 1);
    switch (letter) {
    case 'A':
        CurRow = std::max(CurRow - steps, 1);
        PastEnd = false;
        break;
    case 'B':
        // PastEnd can stay as it is: it is set only on the last row, and moving down from there
        // goes nowhere.
        CurRow = std::min(CurRow + steps, kMaxRows);
        break;
    case 'C':
        // From column 81 this pulls the cursor back to 80, which cancels the waiting wrap.
        CurCol = std::min(CurCol + steps, kColumns);
        break;
    case 'D':
        CurCol = std::max(CurCol - steps, 1);
        break;
    case 'H':
    case 'f':
        // Missing parameters are 0 and clamp to 1, so a bare "ESC [H" goes to the top left corner.
        CurRow = std::clamp(p1, 1, kMaxRows);
        CurCol = std::clamp(p2, 1, kColumns);
        PastEnd = false;
        break;
    case 'J':
        if (p1 == 2)
            ClearScreen();
        else if (p1 == 0)
            Blank(CurRow, CurCol);
        break;
    case 'K':
        if (p1 == 0)
            Blank(CurRow, CurCol);
        break;
    case 'm':
        SetGraphics();
        break;
    case 's':
        SavedRow = CurRow;
        SavedCol = CurCol;
        break;
    case 'u':
        CurRow = SavedRow;
        CurCol = SavedCol;
        PastEnd = false;
        break;
    default:
        break;
    }
}
