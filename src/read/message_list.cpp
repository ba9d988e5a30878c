/*
 * Builds and keeps the sorted list of messages that a conference shows. BuildMessageList walks the
 * index records, drops those without a usable header or that the skip test refuses, and makes an
 * entry from each of the rest, with pools that let equal texts share one copy.
 * MessageList::InsertAll then leaves the entries where they lie in Store and sorts only their
 * numbers into Order. Two paths decide the order and must agree: CompareEntries for a single
 * Insert, and the number keys of SortedOrder, with text ranks from TextRanks, for bulk sorts.
 */
#include "read/message_list.h"

#include "packet/conf_table.h"
#include "packet/headers_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "read/read_marks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr QByteArrayView kReplyPrefix = "RE:";
constexpr int kMinutesPerHour = 60;

// Folds a-z only, so bytes from 0x80 up pass unchanged: they may be PC characters or parts of
// UTF-8 sequences.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

QByteArray AsciiUpper(QByteArrayView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char *to = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        to[i] = AsciiUpper(text[i]);
    return out;
}

// Bytes compare as unsigned, so those from 0x80 up come after ASCII, and a text that begins
// another comes before it. TextRanks has to give the same order.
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

int CompareValues(qint32 a, qint32 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool IsPadding(char c) {
    return c == ' ' || c == '\0';
}

// Blanks and NULs off both ends, as the header fields are read.
QByteArrayView Trimmed(QByteArrayView field) {
    qsizetype begin = 0;
    qsizetype end = field.size();
    while (begin < end && IsPadding(field[begin]))
        ++begin;
    while (end > begin && IsPadding(field[end - 1]))
        --end;
    // A view into the caller's bytes, not a copy. A field of padding alone ends with begin == end
    // and gives an empty view.
    return field.sliced(begin, end - begin);
}

// Only text is folded, so prefix must already be in upper case, as kReplyPrefix is.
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
    // Nothing is left after the optional sign: an empty text, or a sign alone.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Checking value before the next digit goes in keeps it far inside 64 bits, however many
        // digits follow: at most 2147483647 * 10 + 9.
        if (c < '0' || c > '9' || value > std::numeric_limits<qint32>::max())
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    value = negative ? -value : value;
    // The last digit can still pass the 32-bit range, and the limit depends on the sign:
    // -2147483648 is accepted, 2147483648 is not.
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(value);
}

// A view into block with no bounds check; the caller keeps offset + size within the block.
QByteArrayView Field(const char *block, int offset, int size) {
    return QByteArrayView(block + offset, size);
}

// One copy of each text of a list build, found by the raw bytes of its 25-byte header field:
// addressees, authors and subjects repeat, so most fields are neither trimmed nor folded again,
// and the entries share one copy instead of holding one each.
class FieldPool {
public:
    static constexpr int kFieldSize = 25;
    using Make = QByteArray (*)(QByteArrayView raw);

    // MakeText runs once for each distinct raw field, so its result must depend on those 25 bytes
    // alone. A pool can serve several header fields only when all of them want the same
    // conversion.
    explicit FieldPool(Make make) : MakeText(make), Slots(kFirstSlots) {}

    QByteArray Take(const char *raw) {
        Slot key;
        std::memcpy(key.Words, raw, sizeof key.Words);
        key.Last = quint8(raw[kFieldSize - 1]);
        // The mask replaces a modulo and needs a power of two as slot count: 1024 at first,
        // doubled by each Grow.
        const size_t mask = Slots.size() - 1;
        size_t slot = Hash(key) & mask;
        // The raw bytes sit in the slot itself, so a probe reads one place.
        for (; Slots[slot].Index >= 0; slot = (slot + 1) & mask) {
            const Slot &known = Slots[slot];
            if (known.Words[0] == key.Words[0] && known.Words[1] == key.Words[1] &&
                known.Words[2] == key.Words[2] && known.Last == key.Last)
                return Texts[known.Index];
        }
        key.Index = qint32(Texts.size());
        Texts.append(MakeText(QByteArrayView(raw, kFieldSize)));
        Slots[slot] = key;
        // Keeps at least half of the slots free, so the probe loop above always meets a free one
        // and ends. With 1024 slots the 513th text triggers the growth.
        if (Texts.size() * 2 > qsizetype(Slots.size()))
            Grow();
        return Texts.back();
    }

private:
    static constexpr size_t kFirstSlots = 1024;
    struct Slot {
        quint64 Words[3] = {};
        quint8 Last = 0;
        // Negative marks a free slot; otherwise the place of the made text in Texts.
        qint32 Index = -1;
    };
    // The three words and Last cover the whole field, so equal slots mean equal raw fields and a
    // probe never has to look at the text itself.
    static_assert(sizeof(Slot::Words) + 1 == kFieldSize);

    static quint64 Mix(quint64 h, quint64 w) {
        h ^= w * 0x9E3779B97F4A7C15ull;
        // A rotation by 31 bits; no bit is lost, as 31 + 33 = 64.
        h = (h << 31) | (h >> 33);
        return h * 0xC2B2AE3D27D4EB4Full;
    }
    static quint32 Hash(const Slot &r) {
        quint64 h = Mix(Mix(Mix(Mix(0, r.Words[0]), r.Words[1]), r.Words[2]), r.Last);
        // Folds the high bits down, because the mask in Take and Grow looks at the low bits only.
        h ^= h >> 29;
        return quint32(h ^ (h >> 32));
    }
    void Grow() {
        // After the swap old holds the filled slots and Slots the new empty ones. Each slot moves
        // to the place its hash gives under the wider mask; no comparison is needed, since the
        // stored fields already differ. Texts and its indexes stay as they are.
        std::vector<Slot> old(Slots.size() * 2);
        old.swap(Slots);
        const size_t mask = Slots.size() - 1;
        for (const Slot &s : old) {
            if (s.Index < 0)
                continue;
            size_t slot = Hash(s) & mask;
            while (Slots[slot].Index >= 0)
                slot = (slot + 1) & mask;
            Slots[slot] = s;
        }
    }

    Make MakeText;
    std::vector<Slot> Slots;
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
std::vector<qint32> TextRanks(const QList<MessageEntry> &store, const std::vector<qint32> &seq, int mode) {
    // These views borrow the bytes of the entries in store, so store must not change while the
    // ranks are made.
    std::vector<QByteArrayView> distinct;
    std::vector<qint32> which(seq.size());
    // Open addressing on the texts' addresses; a slot holds the address so a probe reads one place.
    struct Slot {
        const char *Data = nullptr;
        qsizetype Size = -1;
        qint32 Index = -1;
    };
    std::vector<Slot> slots(1024);
    auto firstSlot = [&slots](const char *p) {
        // Takes the upper half of the product: its low bits depend only on the low bits of the
        // address, which vary little between aligned allocations. slots is captured by reference,
        // so the mask follows the table when it grows.
        return size_t((quint64(quintptr(p)) * 0x9E3779B97F4A7C15ull) >> 32) & (slots.size() - 1);
    };
    for (size_t i = 0; i < seq.size(); ++i) {
        const QByteArrayView text = SortText(store[seq[i]], mode);
        const size_t mask = slots.size() - 1;
        size_t slot = firstSlot(text.data());
        // Address and size together identify a text here. Equal texts at different addresses count
        // as distinct for now; they meet again below, where they get the same rank.
        while (slots[slot].Index >= 0 && (slots[slot].Data != text.data() || slots[slot].Size != text.size()))
            slot = (slot + 1) & mask;
        if (slots[slot].Index < 0) {
            slots[slot] = {text.data(), text.size(), qint32(distinct.size())};
            distinct.push_back(text);
            // Growing at half full keeps free slots for the probe to stop at. The factor of 4
            // keeps the count a power of two, which the mask needs.
            if (distinct.size() * 2 > slots.size()) {
                std::vector<Slot> old(slots.size() * 4);
                old.swap(slots);
                for (const Slot &s : old) {
                    if (s.Index < 0)
                        continue;
                    size_t at = firstSlot(s.Data);
                    while (slots[at].Index >= 0)
                        at = (at + 1) & (slots.size() - 1);
                    slots[at] = s;
                }
            }
            which[i] = qint32(distinct.size()) - 1;
        } else {
            which[i] = slots[slot].Index;
        }
    }
    // Each distinct text folded once; sorted by its first sixteen bytes as two numbers, then the rest.
    struct Folded {
        quint64 Prefix = 0;
        quint64 Prefix2 = 0;
        qsizetype At = 0;
        qint32 Size = 0;
        qint32 Index = 0;
    };
    // All folded texts lie end to end in one buffer, sized in advance, so fold stays valid while
    // it is filled; At is where each one starts.
    qsizetype foldedSize = 0;
    for (const QByteArrayView d : distinct)
        foldedSize += d.size();
    QByteArray folded(foldedSize, Qt::Uninitialized);
    char *fold = folded.data();
    std::vector<Folded> texts(distinct.size());
    qsizetype at = 0;
    for (size_t d = 0; d < distinct.size(); ++d) {
        Folded &f = texts[d];
        f.At = at;
        f.Size = qint32(distinct[d].size());
        f.Index = qint32(d);
        for (qsizetype c = 0; c < f.Size; ++c) {
            const char u = AsciiUpper(distinct[d][c]);
            fold[at++] = u;
            // The first character goes into the highest byte, so comparing the numbers compares
            // the texts from the left: "AB" gives 0x4142000000000000. Bytes past the end of a
            // short text stay 0.
            if (c < 8)
                f.Prefix |= quint64(quint8(u)) << (8 * (7 - c));
            else if (c < 16)
                f.Prefix2 |= quint64(quint8(u)) << (8 * (15 - c));
        }
    }
    const char *base = folded.constData();
    auto compare = [base](const Folded &a, const Folded &b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix ? -1 : 1;
        if (a.Prefix2 != b.Prefix2)
            return a.Prefix2 < b.Prefix2 ? -1 : 1;
        // Equal prefixes settle the first sixteen bytes, so only texts that both go beyond them
        // have more to compare.
        if (a.Size > 16 && b.Size > 16) {
            const int order =
                std::memcmp(base + a.At + 16, base + b.At + 16, size_t(qMin(a.Size, b.Size) - 16));
            if (order != 0)
                return order;
        }
        // Reached when one text is the start of the other, or when a NUL in one matched the zero
        // fill of the other's prefix; the shorter goes first, as in CompareNoCase.
        return a.Size == b.Size ? 0 : (a.Size < b.Size ? -1 : 1);
    };
    std::sort(texts.begin(), texts.end(),
              [&compare](const Folded &a, const Folded &b) { return compare(a, b) < 0; });
    std::vector<qint32> rankOfDistinct(distinct.size());
    qint32 rank = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The rank rises only where the folded text changes: "Alpha", "ALPHA" and "Beta" get 0, 0
        // and 1. Sharing a rank is what lets the later keys, such as date or number, decide
        // between equal texts.
        if (i > 0 && compare(texts[i - 1], texts[i]) != 0)
            ++rank;
        rankOfDistinct[size_t(texts[i].Index)] = rank;
    }
    for (qint32 &w : which)
        w = rankOfDistinct[size_t(w)];
    return which;
}

// Sorts keys of Words numbers compared in turn, whose last number ends in the place in seq, and
// gives the entries of seq in that order.
template <size_t Words>
std::vector<qint32> SortKeys(std::vector<std::array<quint64, Words>> &keys, const std::vector<qint32> &seq) {
    // std::sort does not keep the order of equal elements, but no two keys are equal: each ends in
    // its own place in seq, which also makes the earlier one win a tie.
    std::sort(keys.begin(), keys.end());
    std::vector<qint32> order;
    order.resize(seq.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = seq[size_t(keys[i][Words - 1] & 0xFFFFFFFFu)];
    return order;
}

// The list order of the entries of store that seq names. seq comes in order of precedence: of
// two equal entries the one earlier in seq goes first. The keys are packed into a few numbers so
// the sort runs over small records, not over entries.
std::vector<qint32> SortedOrder(const QList<MessageEntry> &store, const std::vector<qint32> &seq, int mode) {
    // Flipping the sign bit makes -1 into 0x7FFFFFFF and 0 into 0x80000000, so an entry without a
    // valid date or time still sorts before those with one.
    auto u = [](qint32 v) { return quint64(quint32(v) ^ 0x80000000u); }; // signed order as unsigned
    if (mode == kSortByThread) {
        const std::vector<qint32> ranks = TextRanks(store, seq, mode);
        std::vector<std::array<quint64, 3>> keys(seq.size());
        for (size_t i = 0; i < seq.size(); ++i) {
            const MessageEntry &e = store[seq[i]];
            // Two values share each number, the more important in the upper half. Read in turn
            // they give text, date, time, number, ordinal, the same sequence as the thread case of
            // CompareEntries, and then the place in seq.
            keys[i] = {quint64(ranks[i]) << 32 | u(e.Date), u(e.Time) << 32 | u(e.Number),
                       u(e.Ordinal) << 32 | i};
        }
        return SortKeys(keys, seq);
    }
    const bool byText = mode == kSortByWhoTo || mode == kSortByWhoFrom;
    const std::vector<qint32> ranks = byText ? TextRanks(store, seq, mode) : std::vector<qint32>();
    std::vector<std::array<quint64, 2>> keys(seq.size());
    for (size_t i = 0; i < seq.size(); ++i) {
        const MessageEntry &e = store[seq[i]];
        // In number mode the upper half stays 0 and the message number alone decides, then the
        // place in seq.
        keys[i] = {(byText ? quint64(ranks[i]) << 32 : 0) | u(e.Number), i};
    }
    return SortKeys(keys, seq);
}

// Whether a text may begin with kludge lines: only then is more of it read.
bool MayStartWithKludge(const char *firstBlock) {
    if (!firstBlock)
        return false;
    // The view spans a whole block, longer than any of the keys, so first() below stays within it.
    const QByteArrayView text(firstBlock, kBlockSize);
    for (const QByteArrayView key :
         {QByteArrayView("To:"), QByteArrayView("From:"), QByteArrayView("Subject:")})
        if (text.first(key.size()).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One copy of each full text a list build meets.
class TextPool {
public:
    // The QByteArray copies share their data, so equal texts handed out here have one address, by
    // which TextRanks folds them only once.
    QByteArray Take(const QByteArray &text) {
        if (text.isEmpty())
            return {};
        const auto known = Texts.constFind(text);
        if (known != Texts.constEnd())
            return *known;
        Texts.insert(text, text);
        return text;
    }

private:
    QHash<QByteArray, QByteArray> Texts;
};

} // namespace

QByteArray SubjectKey(QByteArrayView subject) {
    // Trimmed again after the prefix goes, and only one prefix goes: " Re: Lunch " gives "LUNCH",
    // but "Re: Re: Lunch" gives "RE: LUNCH".
    QByteArrayView key = Trimmed(subject);
    // Only a leading "RE:" marks a reply; one inside a subject ("FIRE: DRILL") is part of it.
    if (StartsWithNoCase(key, kReplyPrefix))
        key = Trimmed(key.sliced(kReplyPrefix.size()));
    return key.isEmpty() ? QByteArray() : AsciiUpper(key);
}

qint32 HeaderDateCount(QByteArrayView date) {
    // The century rule of every other reader of the field: a reply from 2000 follows its 1999 original.
    const QDate parsed = ParseHeaderDate(date);
    return parsed.isValid() ? qint32(parsed.toJulianDay()) : -1;
}

qint32 HeaderTimeCount(QByteArrayView time) {
    const QByteArrayView text = Trimmed(time);
    constexpr int kTimeLength = 5;
    // Both parts need two digits: "09:05" is accepted, "9:05" is too short and gives -1.
    if (text.size() != kTimeLength || text[2] != ':')
        return -1;
    const int hour = ReadTwoDigits(text, 0);
    const int minute = ReadTwoDigits(text, 3);
    if (hour < 0 || hour > 23 || minute < 0 || minute >= kMinutesPerHour)
        return -1;
    // "13:45" gives 13 * 60 + 45 = 825.
    return hour * kMinutesPerHour + minute;
}

// Insert searches with this order while InsertAll and Resorted use the keys of SortedOrder. A
// change to a mode's fields or their sequence must be made in both, or Insert would search a list
// sorted by another rule.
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
    // In front of the first equal entry.
    const auto at =
        std::lower_bound(Order.begin(), Order.end(), entry, [this](qint32 e, const MessageEntry &value) {
            return CompareEntries(Store[e], value, Mode) < 0;
        });
    // Taken before the append, so it is the new entry's place in Store. Entries never move there,
    // which keeps the numbers already in Order valid.
    const qint32 index = qint32(Store.size());
    Store.append(std::move(entry));
    Order.insert(at, index);
    // The insertion shifts the places of all entries behind it, so the block lookup no longer
    // holds.
    LookupValid = false;
}

void MessageList::InsertAll(QList<MessageEntry> entries) {
    const qsizetype first = Store.size();
    if (Store.isEmpty())
        Store = std::move(entries);
    else
        Store.append(std::move(entries));
    // Each entry goes in front of the equal ones before it: the last one inserted comes first.
    std::vector<qint32> seq;
    seq.reserve(size_t(Store.size()));
    // With Order holding 1, 0 and new entries 2 and 3, seq becomes 3, 2, 1, 0: newest first, then
    // the old entries in their present order, which already has the right precedence among equals.
    for (qsizetype i = Store.size() - 1; i >= first; --i)
        seq.push_back(qint32(i));
    seq.insert(seq.end(), Order.begin(), Order.end());
    Order = SortedOrder(Store, seq, Mode);
    LookupValid = false;
}

MessageList MessageList::Resorted(int sortMode) const {
    MessageList list(sortMode);
    list.Store = Store;
    // Inserting in list order would put the last entry in front of its equals, so the reversed
    // order is the precedence SortedOrder expects.
    const std::vector<qint32> seq(Order.rbegin(), Order.rend());
    list.Order = SortedOrder(list.Store, seq, sortMode);
    return list;
}

qsizetype MessageList::IndexOfBlock(qint32 block) const {
    if (!LookupValid) {
        ByBlock.clear();
        ByBlock.reserve(Count());
        // When several entries name the same block, the first in list order keeps the lookup.
        for (qsizetype i = 0; i < Count(); ++i)
            if (!ByBlock.contains(At(i).Block))
                ByBlock.insert(At(i).Block, i);
        LookupValid = true;
    }
    // The lookup also answers for blocks not in the list, with -1. The members it fills are
    // mutable, so even this const call may write to the object.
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
    // An unknown index falls back to conference 0. If that is missing too, or the message or index
    // file cannot be had, the result is an empty list that still carries the sort mode.
    if (!conference)
        conference = table.Find(0);
    if (!conference)
        return built;
    const bool replies = conference->Number == kRepliesConference;
    QIODevice *file = source.FileFor(replies);
    if (!file || !file->isOpen())
        return built;
    const QString indexPath =
        FindFileNoCase(source.WorkDir, IndexFileName(source.WorkDir, conference->Number));
    if (indexPath.isEmpty())
        return built;

    using H = QwkHeader;
    static_assert(H::kToSize == FieldPool::kFieldSize && H::kFromSize == FieldPool::kFieldSize &&
                  H::kSubjectSize == FieldPool::kFieldSize);
    HeaderBlockReader headers(*file);
    // Shared by To and From, which are both only trimmed.
    FieldPool names([](QByteArrayView raw) {
        const QByteArrayView text = Trimmed(raw);
        return text.isEmpty() ? QByteArray() : text.toByteArray();
    });
    // A pool of its own, because the same raw bytes make a different text here: upper case and
    // without the reply prefix.
    FieldPool subjects([](QByteArrayView raw) { return SubjectKey(raw); });
    TextPool fullTexts;
    QHash<quint16, qint16> indexOfNumber;
    QList<MessageEntry> entries;
    const QList<qint32> blocks = ReadIndexBlocks(indexPath);
    entries.reserve(blocks.size());
    for (const qint32 block : blocks) {
        const char *header = headers.Block(block);
        if (!header)
            continue;
        // A block count that is no count means the record points at no header; in MESSAGES.DAT a
        // block of message text also lacks a header's date and time.
        const std::optional<qint32> count = Decimal(Field(header, H::kBlocksOffset, H::kBlocksSize));
        if (!count || *count < 1 || (!replies && !HasIndexedHeaderShape(header)))
            continue;
        // The full fields, when a section or kludge lines give them; else the header's own.
        std::optional<MessageFields> full;
        std::optional<LongFields> section =
            replies || !source.Headers ? std::nullopt : source.Headers->SectionOfBlock(block);
        char copy[kBlockSize];
        // The header is copied before headers is asked for the next block and the file is read
        // again, so the rest of the loop does not depend on what those reads do to the reader's
        // memory.
        std::memcpy(copy, header, kBlockSize);
        header = copy;
        if (section || (*count > 1 && MayStartWithKludge(headers.Block(block + 1)))) {
            const QwkHeader parsed = QwkHeader::FromBytes(QByteArrayView(header, kBlockSize));
            // When the section gives all three fields, the kludge lines could add nothing the list
            // uses, so the text is not read.
            const bool complete =
                section && !section->To.isEmpty() && !section->From.isEmpty() && !section->Subject.isEmpty();
            const QByteArray start = complete ? QByteArray() : ReadTextStart(*file, block, *count);
            full = ResolveFields(parsed, section, start);
        }
        if (skip) {
            // The views point into full or the copied header and last only for this pass of the
            // loop; a skip test must not keep them.
            const ListedNames listed{
                full ? QByteArrayView(full->To) : Trimmed(Field(header, H::kToOffset, H::kToSize)),
                full ? QByteArrayView(full->From) : Trimmed(Field(header, H::kFromOffset, H::kFromSize)),
                full ? QByteArrayView(full->Subject)
                     : Trimmed(Field(header, H::kSubjectOffset, H::kSubjectSize))};
            // Comes before any counting, so a skipped message takes no ordinal and appears in
            // neither ReadCount nor FirstUnread.
            if (skip(QByteArrayView(header, kBlockSize), &listed))
                continue;
        }
        MessageEntry entry;
        // A number field that does not parse still lists the message, as number 0.
        entry.Number = Decimal(Field(header, H::kNumberOffset, H::kNumberSize)).value_or(0);
        entry.Subject =
            full ? fullTexts.Take(SubjectKey(full->Subject)) : subjects.Take(header + H::kSubjectOffset);
        // Low byte first: 0x2C then 0x01 gives 0x012C, conference 300. The casts to quint8 keep a
        // byte from 0x80 up from being widened as a negative number.
        entry.Conference =
            quint16(quint8(header[H::kConferenceOffset]) | quint8(header[H::kConferenceOffset + 1]) << 8);
        entry.Reply = replies;
        // Remembers the table index for each conference number, so the table is searched once per
        // number and not once per message.
        auto known = indexOfNumber.constFind(entry.Conference);
        if (known == indexOfNumber.constEnd())
            known = indexOfNumber.insert(entry.Conference, qint16(table.IndexOf(entry.Conference)));
        entry.ConfIndex = *known;
        // Needs Conference, Number and Reply, so they are set above. Until the first unread
        // message every listed one was read, so its ordinal is ReadCount + 1: after three read
        // ones it is 4.
        if (IsEntryRead(marks, entry))
            ++built.ReadCount;
        else if (built.FirstUnread == 0)
            built.FirstUnread = built.ReadCount + 1;
        entry.Ordinal = qint32(entries.size()) + 1;
        entry.To = full ? fullTexts.Take(full->To) : names.Take(header + H::kToOffset);
        entry.From = full ? fullTexts.Take(full->From) : names.Take(header + H::kFromOffset);
        entry.Utf8 = full && full->Utf8;
        entry.Date = HeaderDateCount(Field(header, H::kDateOffset, H::kDateSize));
        entry.Time = HeaderTimeCount(Field(header, H::kTimeOffset, H::kTimeSize));
        entry.Block = block;
        entries.append(std::move(entry));
    }
    // One sort for the whole batch. Equal entries end up with the later index record in front.
    built.List.InsertAll(std::move(entries));
    return built;
}
