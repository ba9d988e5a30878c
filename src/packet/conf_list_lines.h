#pragma once

#include "packet/control_dat.h"

#include <QList>
#include <QString>

class ConfTable;
struct PacketState;

// The lines of the conference list: which conferences it shows, in which order, and how each line reads.

// The longest line a searchable list item holds.
constexpr int kConfListLineMax = 100;
constexpr int kConfNumberWidth = 5;
constexpr int kConfCountWidth = 5;
// A name column wider than this would push the message count out of the line, so it stops here.
constexpr int kConfNameWidthMax = kConfListLineMax - kConfNumberWidth - 1 - kConfCountWidth - 5;

// The width the name column gets for the conference table's longest name plus one.
int ConfNameWidth(int maxConfNameLen);

// "    7 General        12 Msgs"; a pseudo-conference shows blanks where the number goes. The name is
// shown in the PC character set, control characters as their PC symbols.
QString ConfListLine(const ConfEntry &entry, int maxConfNameLen);

struct ConfListRows {
    // Conference table indexes, one per line, in list order.
    QList<int> Indexes;
    // The REPLIES pseudo-conference holds messages (the frame then enables saving replies).
    bool RepliesHaveMessages = false;
};

// The pseudo-conferences that hold messages (PERSONAL, REPLIES, SEARCH, TAGGED), then every real
// conference from index 0 to lastConfIndex that has a name and, unless showAll, messages.
ConfListRows SelectConfListRows(const PacketState &packet, int lastConfIndex, bool showAll);
