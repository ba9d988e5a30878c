// Text files with ANSI sequences come from the packet: any bytes must leave the cursor and every
// stored cell on the screen, and the next file must start clean.
#include "fuzz_check.h"
#include "read/ansi_screen.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static AnsiScreen screen; // one screen for every input, as a viewer window loads file after file
    screen.Reset();
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Fed in two pieces, so a sequence cut by a block boundary reads as one fed whole.
    const qsizetype half = bytes.size() / 2;
    screen.Feed(bytes.first(half));
    screen.Feed(bytes.sliced(half));
    Check(screen.CursorRow() >= 1 && screen.CursorRow() <= AnsiScreen::kMaxRows);
    Check(screen.CursorCol() >= 1 && screen.CursorCol() <= AnsiScreen::kColumns + 1);
    Check(screen.RowCount() >= 1 && screen.RowCount() <= AnsiScreen::kMaxRows);
    Check(screen.StoredRows() <= screen.RowCount());
    Check(!screen.RowCells(screen.RowCount() + 1) && !screen.RowCells(0));
    Check(screen.Cell(screen.CursorRow(), screen.CursorCol()).Colour <= AnsiScreen::kBrightWhite);

    AnsiScreen whole;
    whole.Feed(bytes);
    Check(whole.RowCount() == screen.RowCount() && whole.CursorRow() == screen.CursorRow() &&
          whole.CursorCol() == screen.CursorCol() && whole.StoredRows() == screen.StoredRows());
    for (int row = 1; row <= qMin(whole.RowCount(), 50); ++row)
        Check(whole.RowText(row) == screen.RowText(row));
    return 0;
}
