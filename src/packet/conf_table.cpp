/*
 * Keeps conference entries in one list sorted by Index, so that lookups and inserts share a single
 * binary search. Changes go through CurEntry: Select copies an entry out, the caller edits the
 * copy, and Store writes it back.
 */
#include "packet/conf_table.h"

#include <algorithm>

void ConfTable::Create(int capacity) {
    Entries.clear();
    Entries.reserve(qMax(capacity, 0));
    CurEntry = ConfEntry();
    CurrentIndex = 0;
}

void ConfTable::Dispose() {
    Entries.clear();
    Entries.squeeze();
    CurEntry = ConfEntry();
    CurrentIndex = 0;
}

static QList<ConfEntry>::const_iterator LowerBound(const QList<ConfEntry> &entries, int index) {
    return std::lower_bound(entries.cbegin(), entries.cend(), index,
                            [](const ConfEntry &e, int i) { return int(e.Index) < i; });
}

const ConfEntry *ConfTable::Find(int index) const {
    const auto it = LowerBound(Entries, index);
    return it != Entries.cend() && int(it->Index) == index ? &*it : nullptr;
}

// A miss leaves CurEntry and CurrentIndex as they were.
bool ConfTable::Select(int index) {
    const ConfEntry *entry = Find(index);
    if (!entry)
        return false;
    CurEntry = *entry;
    CurrentIndex = index;
    return true;
}

// The argument replaces CurEntry's own Index in the stored copy; it must fit 16 bits, or the list
// loses its order.
void ConfTable::Store(int index) {
    ConfEntry entry = CurEntry;
    entry.Index = quint16(index);
    const auto it = LowerBound(Entries, index);
    const qsizetype at = it - Entries.cbegin();
    if (it != Entries.cend() && int(it->Index) == index)
        Entries[at] = entry;
    else
        Entries.insert(at, entry);
}

int ConfTable::IndexOf(quint16 number) const {
    for (const ConfEntry &e : Entries)
        if (e.Number == number)
            return e.Index;
    return 0;
}
