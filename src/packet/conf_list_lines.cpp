/*
 * Turns conference table entries into the fixed-width text lines of the conference list and
 * chooses which table indexes get a line. Both parts tell pseudo-conferences from real ones by
 * number, from kFirstPseudoConference up.
 */
#include "packet/conf_list_lines.h"

#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"

int ConfNameWidth(int maxConfNameLen) {
    return qBound(0, maxConfNameLen, kConfNameWidthMax);
}

QString ConfListLine(const ConfEntry &entry, int maxConfNameLen) {
    const int width = ConfNameWidth(maxConfNameLen);
    const QString number =
        entry.Number >= kFirstPseudoConference
            ? QString(kConfNumberWidth, QLatin1Char(' '))
            : QString::number(entry.Number).rightJustified(kConfNumberWidth, QLatin1Char(' '));
    // Cutting and then padding gives the name exactly width characters, which keeps the counts in
    // one column. With width 14 and a count of 12 the line has 5 + 1 + 14 + 5 + 5 = 30 characters.
    const QString name = OemToUnicode(entry.Name).left(width).leftJustified(width, QLatin1Char(' '));
    const QString count = QString::number(entry.Count).rightJustified(kConfCountWidth, QLatin1Char(' '));
    return number + QLatin1Char(' ') + name + count + QStringLiteral(" Msgs");
}

ConfListRows SelectConfListRows(const PacketState &packet, int lastConfIndex, bool showAll) {
    ConfListRows rows;
    const ConfTable &table = packet.Table;
    const int pseudo[] = {packet.PersonalIndex, packet.RepliesIndex, packet.SearchIndex, packet.TaggedIndex};
    for (const int index : pseudo) {
        const ConfEntry *entry = table.Find(index);
        const bool listed = entry && entry->Number >= kFirstPseudoConference && entry->Count > 0;
        if (listed)
            rows.Indexes.append(index);
        if (index == packet.RepliesIndex)
            rows.RepliesHaveMessages = listed;
    }
    for (int index = 0; index <= lastConfIndex; ++index) {
        const ConfEntry *entry = table.Find(index);
        // Pseudo-conferences are left out here even with showAll, since the loop above has already
        // listed those that hold messages.
        if (entry && (showAll || entry->Count > 0) && entry->Number < kFirstPseudoConference &&
            !entry->Name.isEmpty())
            rows.Indexes.append(index);
    }
    return rows;
}
