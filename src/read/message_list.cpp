#include "read/message_list.h"

#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"
#include "read/read_marks.h"

#include <algorithm>
#include <limits>

namespace {

constexpr QByteArrayView kReplyPrefix = "RE:";
constexpr int kBaseYear = 1900;
constexpr int kMinutesPerHour = 60;

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

QByteArray AsciiUpper(QByteArrayView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = AsciiUpper(text[i]);
    return out;
}

int CompareNoCase(const QByteArray &a, const QByteArray &b) {
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto ca = quint8(AsciiUpper(a[i]));
        const auto cb = quint8(AsciiUpper(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareValues(qint32 a, qint32 b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Trimming as the header fields are trimmed: blanks and NULs at both ends.
QByteArray Trimmed(QByteArrayView field) { return TrimField(field); }

qint32 NumberOf(const QwkHeader &header) {
    const std::optional<qint64> value = ReadNumberField(header.Number);
    if (!value || *value > std::numeric_limits<qint32>::max() || *value < std::numeric_limits<qint32>::min())
        return 0;
    return qint32(*value);
}

// Puts entries, taken in the order given, in front of the equal ones already in sorted.
void SortIn(QList<MessageEntry> &sorted, QList<MessageEntry> entries, int mode) {
    std::reverse(entries.begin(), entries.end());
    entries.append(std::move(sorted));
    std::stable_sort(entries.begin(), entries.end(), [mode](const MessageEntry &a, const MessageEntry &b) {
        return CompareEntries(a, b, mode) < 0;
    });
    sorted = std::move(entries);
}

} // namespace

QByteArray SubjectKey(QByteArrayView subject) {
    QByteArray key = AsciiUpper(Trimmed(subject));
    // Only a leading "RE:" marks a reply; one inside a subject ("FIRE: DRILL") is part of it.
    if (key.startsWith(kReplyPrefix))
        key = Trimmed(QByteArrayView(key).sliced(kReplyPrefix.size()));
    return key;
}

qint32 HeaderDateCount(QByteArrayView date) {
    const QDate parsed = ParseHeaderDate(date);
    if (!parsed.isValid())
        return -1;
    const QDate day(kBaseYear + parsed.year() % 100, parsed.month(), parsed.day());
    return day.isValid() ? qint32(day.toJulianDay()) : -1;
}

qint32 HeaderTimeCount(QByteArrayView time) {
    const QTime parsed = ParseHeaderTime(time);
    return parsed.isValid() ? parsed.hour() * kMinutesPerHour + parsed.minute() : -1;
}

int CompareEntries(const MessageEntry &a, const MessageEntry &b, int sortMode) {
    int order = 0;
    switch (sortMode) {
    case kSortByThread:
        order = CompareNoCase(a.Subject, b.Subject);
        if (order == 0)
            order = CompareValues(a.Date, b.Date);
        if (order == 0)
            order = CompareValues(a.Time, b.Time);
        if (order == 0)
            order = CompareValues(a.Number, b.Number);
        if (order == 0)
            order = CompareValues(a.Ordinal, b.Ordinal);
        return order;
    case kSortByWhoTo:
        order = CompareNoCase(a.To, b.To);
        return order != 0 ? order : CompareValues(a.Number, b.Number);
    case kSortByWhoFrom:
        order = CompareNoCase(a.From, b.From);
        return order != 0 ? order : CompareValues(a.Number, b.Number);
    default:
        return CompareValues(a.Number, b.Number);
    }
}

void MessageList::Insert(MessageEntry entry) {
    const auto at = std::lower_bound(Entries.begin(), Entries.end(), entry,
                                     [this](const MessageEntry &e, const MessageEntry &value) {
                                         return CompareEntries(e, value, Mode) < 0;
                                     });
    Entries.insert(at, std::move(entry));
    LookupValid = false;
}

void MessageList::InsertAll(QList<MessageEntry> entries) {
    SortIn(Entries, std::move(entries), Mode);
    LookupValid = false;
}

MessageList MessageList::Resorted(int sortMode) const {
    MessageList list(sortMode);
    list.InsertAll(Entries);
    return list;
}

qsizetype MessageList::IndexOfBlock(qint32 block) const {
    if (!LookupValid) {
        ByBlock.clear();
        ByBlock.reserve(Entries.size());
        for (qsizetype i = 0; i < Entries.size(); ++i)
            if (!ByBlock.contains(Entries[i].Block))
                ByBlock.insert(Entries[i].Block, i);
        LookupValid = true;
    }
    return ByBlock.value(block, -1);
}

bool IsEntryRead(const ReadMarks &marks, const MessageEntry &entry) {
    return !entry.Reply && marks.IsRead(entry.Conference, entry.Number);
}

bool MarkEntryRead(ReadMarks &marks, const MessageEntry &entry) {
    if (entry.Reply)
        return false;
    return marks.MarkRead(entry.Conference, entry.Number);
}

BuiltMessageList BuildMessageList(const MessageSource &source, const ConfTable &table, int confIndex,
                                  int sortMode, const ReadMarks &marks, const SkipTest &skip) {
    BuiltMessageList built{MessageList(sortMode)};
    const ConfEntry *conference = table.Find(confIndex);
    if (!conference)
        conference = table.Find(0);
    if (!conference)
        return built;
    const bool replies = conference->Number == kRepliesConference;
    const QString indexPath = FindFileNoCase(source.WorkDir, IndexFileName(source.WorkDir, conference->Number));
    if (indexPath.isEmpty())
        return built;

    QHash<quint16, qint16> indexOfNumber;
    QList<MessageEntry> entries;
    const QList<qint32> blocks = ReadIndexBlocks(indexPath);
    entries.reserve(blocks.size());
    for (const qint32 block : blocks) {
        const std::optional<QwkHeader> header = ReadHeader(source, block, replies);
        // A block count that is no count means the record points at no header.
        if (!header || !ReadBlocksField(header->Blocks).IsValid())
            continue;
        if (skip && skip(*header))
            continue;
        MessageEntry entry;
        entry.Number = NumberOf(*header);
        entry.Subject = SubjectKey(header->Subject);
        entry.Conference = header->Conference;
        entry.Reply = replies;
        auto known = indexOfNumber.constFind(entry.Conference);
        if (known == indexOfNumber.constEnd())
            known = indexOfNumber.insert(entry.Conference, qint16(table.IndexOf(entry.Conference)));
        entry.ConfIndex = *known;
        if (IsEntryRead(marks, entry))
            ++built.ReadCount;
        else if (built.FirstUnread == 0)
            built.FirstUnread = built.ReadCount + 1;
        entry.Ordinal = qint32(entries.size()) + 1;
        entry.To = Trimmed(header->To);
        entry.From = Trimmed(header->From);
        entry.Date = HeaderDateCount(header->Date);
        entry.Time = HeaderTimeCount(header->Time);
        entry.Block = block;
        entries.append(std::move(entry));
    }
    built.List.InsertAll(std::move(entries));
    return built;
}
