#include "read/message_list.h"

#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"
#include "read/read_marks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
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

bool IsPadding(char c) { return c == ' ' || c == '\0'; }

// Blanks and NULs off both ends, as the header fields are read.
QByteArrayView Trimmed(QByteArrayView field) {
    qsizetype begin = 0;
    qsizetype end = field.size();
    while (begin < end && IsPadding(field[begin]))
        ++begin;
    while (end > begin && IsPadding(field[end - 1]))
        --end;
    return field.sliced(begin, end - begin);
}

bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[i]) != prefix[i])
            return false;
    return true;
}

// A decimal number with an optional sign; nothing when the text is not one or is out of range.
std::optional<qint32> Decimal(QByteArrayView text) {
    text = Trimmed(text);
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (!text.isEmpty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9' || value > std::numeric_limits<qint32>::max())
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(value);
}

int TwoDigits(QByteArrayView text, int at) {
    const char hi = text[at];
    const char lo = text[at + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
        return -1;
    return (hi - '0') * 10 + (lo - '0');
}

QByteArrayView Field(const char *block, int offset, int size) { return QByteArrayView(block + offset, size); }

// One copy of each text of a list build: addressees, authors and subjects repeat, and the entries
// share the copy instead of holding one each. Open addressing over the texts' hashes.
class TextPool {
public:
    TextPool() : Slots(kFirstSlots, -1) {}

    QByteArray Take(QByteArrayView view) {
        if (view.isEmpty())
            return {};
        const quint32 hash = Hash(view);
        const size_t mask = Slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const qint32 at = Slots[slot];
            if (at < 0)
                break;
            if (Hashes[size_t(at)] == hash && Texts[at] == view)
                return Texts[at];
        }
        Texts.append(view.toByteArray());
        Hashes.push_back(hash);
        if (Texts.size() * 2 > qsizetype(Slots.size()))
            Grow();
        else
            Place(qint32(Texts.size() - 1));
        return Texts.back();
    }

private:
    static constexpr size_t kFirstSlots = 1024;

    static quint32 Hash(QByteArrayView view) {
        quint32 h = 2166136261u;
        for (const char c : view)
            h = (h ^ quint8(c)) * 16777619u;
        return h;
    }
    void Place(qint32 at) {
        const size_t mask = Slots.size() - 1;
        size_t slot = Hashes[size_t(at)] & mask;
        while (Slots[slot] >= 0)
            slot = (slot + 1) & mask;
        Slots[slot] = at;
    }
    void Grow() {
        Slots.assign(Slots.size() * 2, -1);
        for (qint32 at = 0; at < qint32(Texts.size()); ++at)
            Place(at);
    }

    std::vector<qint32> Slots;
    std::vector<quint32> Hashes;
    QList<QByteArray> Texts;
};

QByteArrayView SortText(const MessageEntry &e, int mode) {
    switch (mode) {
    case kSortByThread:
        return e.Subject;
    case kSortByWhoTo:
        return e.To;
    case kSortByWhoFrom:
        return e.From;
    default:
        return {};
    }
}

// The place of each entry's sort text among all the texts, folded to upper case, equal folded
// texts sharing a place. Entries of one build share their texts, so each text is folded and
// compared once however many entries carry it.
std::vector<qint32> TextRanks(const QList<MessageEntry> &entries, int mode) {
    struct Distinct {
        QByteArrayView Text;
        qsizetype FoldedAt = 0;
    };
    std::vector<Distinct> distinct;
    std::vector<qint32> which(size_t(entries.size()));
    {
        // Open addressing on the texts' addresses.
        std::vector<qint32> slots(8, -1);
        auto slotOf = [&slots](const char *p) {
            return (quintptr(p) * 0x9E3779B97F4A7C15ull >> 20) & (slots.size() - 1);
        };
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QByteArrayView text = SortText(entries[i], mode);
            size_t slot = slotOf(text.data());
            for (;; slot = (slot + 1) & (slots.size() - 1)) {
                const qint32 at = slots[slot];
                if (at < 0 || (distinct[size_t(at)].Text.data() == text.data() &&
                                distinct[size_t(at)].Text.size() == text.size()))
                    break;
            }
            if (slots[slot] < 0) {
                slots[slot] = qint32(distinct.size());
                distinct.push_back({text, 0});
                if (distinct.size() * 2 > slots.size()) {
                    slots.assign(slots.size() * 4, -1);
                    for (qint32 d = 0; d < qint32(distinct.size()); ++d) {
                        size_t s = slotOf(distinct[size_t(d)].Text.data());
                        while (slots[s] >= 0)
                            s = (s + 1) & (slots.size() - 1);
                        slots[s] = d;
                    }
                    slot = size_t(-1);
                }
            }
            if (slot == size_t(-1)) {
                which[size_t(i)] = qint32(distinct.size()) - 1;
            } else {
                which[size_t(i)] = slots[slot];
            }
        }
    }
    qsizetype foldedSize = 0;
    for (const Distinct &d : distinct)
        foldedSize += d.Text.size();
    QByteArray folded(foldedSize, Qt::Uninitialized);
    qsizetype at = 0;
    for (Distinct &d : distinct) {
        d.FoldedAt = at;
        for (const char c : d.Text)
            folded[at++] = AsciiUpper(c);
    }
    std::vector<qint32> order(distinct.size());
    for (size_t d = 0; d < order.size(); ++d)
        order[d] = qint32(d);
    const char *base = folded.constData();
    auto compare = [&distinct, base](qint32 a, qint32 b) {
        const Distinct &da = distinct[size_t(a)];
        const Distinct &db = distinct[size_t(b)];
        const size_t common = size_t(qMin(da.Text.size(), db.Text.size()));
        const int byBytes = std::memcmp(base + da.FoldedAt, base + db.FoldedAt, common);
        if (byBytes != 0)
            return byBytes;
        return da.Text.size() == db.Text.size() ? 0 : (da.Text.size() < db.Text.size() ? -1 : 1);
    };
    std::sort(order.begin(), order.end(), [&compare](qint32 a, qint32 b) { return compare(a, b) < 0; });
    std::vector<qint32> rankOfDistinct(distinct.size());
    qint32 rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++rank;
        rankOfDistinct[size_t(order[i])] = rank;
    }
    for (qint32 &w : which)
        w = rankOfDistinct[size_t(w)];
    return which;
}

// Puts entries, taken in the order given, in front of the equal ones already in sorted: the same
// order as inserting them one by one, in one sort.
void SortIn(QList<MessageEntry> &sorted, QList<MessageEntry> entries, int mode) {
    std::reverse(entries.begin(), entries.end());
    entries.append(std::move(sorted));
    const qsizetype n = entries.size();

    // The keys of each entry in the order the mode compares them; the place in the reversed
    // sequence breaks the remaining ties.
    constexpr int kKeys = 6;
    using Keys = std::array<qint32, kKeys>;
    std::vector<Keys> keys(size_t(n));
    const bool byText = mode == kSortByThread || mode == kSortByWhoTo || mode == kSortByWhoFrom;
    const std::vector<qint32> ranks = byText ? TextRanks(entries, mode) : std::vector<qint32>();
    int used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const MessageEntry &e = entries[i];
        Keys &k = keys[size_t(i)];
        switch (mode) {
        case kSortByThread:
            k = {ranks[size_t(i)], e.Date, e.Time, e.Number, e.Ordinal, qint32(i)};
            used = 6;
            break;
        case kSortByWhoTo:
        case kSortByWhoFrom:
            k = {ranks[size_t(i)], e.Number, qint32(i), 0, 0, 0};
            used = 3;
            break;
        default:
            k = {e.Number, qint32(i), 0, 0, 0, 0};
            used = 2;
            break;
        }
    }
    std::vector<qint32> order(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        order[size_t(i)] = qint32(i);
    std::sort(order.begin(), order.end(), [&keys, used](qint32 a, qint32 b) {
        const Keys &ka = keys[size_t(a)];
        const Keys &kb = keys[size_t(b)];
        for (int i = 0; i < used; ++i)
            if (ka[size_t(i)] != kb[size_t(i)])
                return ka[size_t(i)] < kb[size_t(i)];
        return false;
    });
    QList<MessageEntry> out;
    out.reserve(n);
    for (const qint32 i : order)
        out.emplace_back(std::move(entries[i]));
    sorted = std::move(out);
}

} // namespace

// The subject key's text before it is put in upper case.
static QByteArrayView SubjectKeyText(QByteArrayView subject) {
    QByteArrayView key = Trimmed(subject);
    // Only a leading "RE:" marks a reply; one inside a subject ("FIRE: DRILL") is part of it.
    if (StartsWithNoCase(key, kReplyPrefix))
        key = Trimmed(key.sliced(kReplyPrefix.size()));
    return key;
}

QByteArray SubjectKey(QByteArrayView subject) {
    const QByteArrayView key = SubjectKeyText(subject);
    return key.isEmpty() ? QByteArray() : AsciiUpper(key);
}

qint32 HeaderDateCount(QByteArrayView date) {
    const QByteArrayView text = Trimmed(date);
    constexpr int kDateLength = 8;
    if (text.size() != kDateLength || (text[2] != '-' && text[2] != '/') || text[5] != text[2])
        return -1;
    const int month = TwoDigits(text, 0);
    const int day = TwoDigits(text, 3);
    const int yy = TwoDigits(text, 6);
    if (month < 0 || day < 0 || yy < 0)
        return -1;
    const QDate parsed(kBaseYear + yy, month, day);
    return parsed.isValid() ? qint32(parsed.toJulianDay()) : -1;
}

qint32 HeaderTimeCount(QByteArrayView time) {
    const QByteArrayView text = Trimmed(time);
    constexpr int kTimeLength = 5;
    if (text.size() != kTimeLength || text[2] != ':')
        return -1;
    const int hour = TwoDigits(text, 0);
    const int minute = TwoDigits(text, 3);
    if (hour < 0 || hour > 23 || minute < 0 || minute >= kMinutesPerHour)
        return -1;
    return hour * kMinutesPerHour + minute;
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
    QIODevice *file = source.FileFor(replies);
    if (!file || !file->isOpen())
        return built;
    const QString indexPath = FindFileNoCase(source.WorkDir, IndexFileName(source.WorkDir, conference->Number));
    if (indexPath.isEmpty())
        return built;

    using H = QwkHeader;
    HeaderBlockReader headers(*file);
    TextPool pool;
    char upper[H::kSubjectSize];
    QHash<quint16, qint16> indexOfNumber;
    QList<MessageEntry> entries;
    const QList<qint32> blocks = ReadIndexBlocks(indexPath);
    entries.reserve(blocks.size());
    for (const qint32 block : blocks) {
        const char *header = headers.Block(block);
        if (!header)
            continue;
        // A block count that is no count means the record points at no header.
        const std::optional<qint32> count = Decimal(Field(header, H::kBlocksOffset, H::kBlocksSize));
        if (!count || *count < 1)
            continue;
        if (skip && skip(H::FromBytes(QByteArrayView(header, kBlockSize))))
            continue;
        MessageEntry entry;
        entry.Number = Decimal(Field(header, H::kNumberOffset, H::kNumberSize)).value_or(0);
        const QByteArrayView subject = SubjectKeyText(Field(header, H::kSubjectOffset, H::kSubjectSize));
        for (qsizetype i = 0; i < subject.size(); ++i)
            upper[i] = AsciiUpper(subject[i]);
        entry.Subject = pool.Take(QByteArrayView(upper, subject.size()));
        entry.Conference = quint16(quint8(header[H::kConferenceOffset]) | quint8(header[H::kConferenceOffset + 1]) << 8);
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
        entry.To = pool.Take(Trimmed(Field(header, H::kToOffset, H::kToSize)));
        entry.From = pool.Take(Trimmed(Field(header, H::kFromOffset, H::kFromSize)));
        entry.Date = HeaderDateCount(Field(header, H::kDateOffset, H::kDateSize));
        entry.Time = HeaderTimeCount(Field(header, H::kTimeOffset, H::kTimeSize));
        entry.Block = block;
        entries.append(std::move(entry));
    }
    built.List.InsertAll(std::move(entries));
    return built;
}
