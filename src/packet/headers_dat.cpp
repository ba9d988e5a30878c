/*
 * Finds the sections of a headers file in one pass and parses a section's long fields on demand.
 * Scan runs a small state machine over the bytes and hands each finished section to AddSection,
 * which keeps just its block number, start and length. The entries are then sorted by block so
 * that Find can search them by halves. Section reads through a single cached window and passes the
 * bytes to ParseHeadersSection. The device must therefore stay open and unchanged for as long as
 * sections are asked for.
 */
#include "packet/headers_dat.h"

#include "packet/text_lines.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kScanPiece = 64 * 1024;
// Sections are read ahead in windows this large, so a list build in file order reads once.
constexpr qint64 kSectionWindow = 64 * 1024;
// A section past this size is read only this far: no door writes one, and memory stays bounded.
constexpr qint64 kSectionMax = 1024 * 1024;
constexpr int kNameDigitsMax = 16;
constexpr qint64 kHeaderSize = 128;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool EqualNoCase(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct KeyValue {
    QByteArrayView Key;
    QByteArrayView Value; // everything after the separator
};

// A line's key and raw value; nothing for continuation lines and lines without a separator.
std::optional<KeyValue> SplitLine(QByteArrayView line) {
    if (line.isEmpty() || IsBlank(line.front()))
        return std::nullopt;
    // The first of either separator wins, so "Subject: a=b" splits at the colon and keeps "a=b"
    // whole.
    qsizetype sep = -1;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == ':' || line[i] == '=') {
            sep = i;
            break;
        }
    if (sep < 0)
        return std::nullopt;
    return KeyValue{TrimBlanks(line.first(sep)), line.sliced(sep + 1)};
}

// The value ends at a line end or a zero byte. In PC bytes 0xE3 ends it too, but in UTF-8 that
// byte can begin a character, so there it is kept.
QByteArray Value(QByteArrayView raw, bool utf8) {
    qsizetype end = 0;
    while (end < raw.size()) {
        const char c = raw[end];
        if (c == '\r' || c == '\n' || c == '\0' || (!utf8 && c == char(0xE3)))
            break;
        ++end;
    }
    return CapLongField(TrimBlanks(raw.first(end)), kLongFieldMax, utf8);
}

// A last line without a line feed still counts; it runs to the end of the section.
template <typename Visit> void ForEachLine(QByteArrayView section, Visit visit) {
    qsizetype start = 0;
    while (start < section.size()) {
        qsizetype end = section.indexOf('\n', start);
        if (end < 0)
            end = section.size();
        if (const std::optional<KeyValue> kv = SplitLine(section.sliced(start, end - start)))
            visit(*kv);
        start = end + 1;
    }
}

} // namespace

QByteArray CapLongField(QByteArrayView value, int max, bool utf8) {
    if (value.size() <= max)
        return value.toByteArray();
    // value[cut] is the first byte left out, and it exists because value is longer than max. If it
    // continues a character, the cut moves back to that character's first byte. With max 4 and the
    // bytes 61 62 63 C3 A9, A9 is a continuation, so the cut moves to 3 and the whole character
    // goes.
    qsizetype cut = max;
    if (utf8)
        while (cut > 0 && (quint8(value[cut]) & 0xC0) == 0x80)
            --cut;
    return value.first(cut).toByteArray();
}

// Two passes are needed because the Utf8 line may come after the fields whose reading depends on
// it. The first Utf8 line decides.
LongFields ParseHeadersSection(QByteArrayView section) {
    LongFields fields;
    bool utf8Seen = false;
    ForEachLine(section, [&](const KeyValue &kv) {
        if (!utf8Seen && EqualNoCase(kv.Key, "Utf8")) {
            utf8Seen = true;
            fields.Utf8 = EqualNoCase(Value(kv.Value, true), "true");
        }
    });
    // One flag for each slot. Sender and From share slot 1, so whichever line comes first fills
    // the field. An empty first value also takes the slot, and a later line can't replace it.
    bool seen[5] = {};
    ForEachLine(section, [&](const KeyValue &kv) {
        struct Target {
            QByteArrayView Key;
            int Slot;
            QByteArray *Field;
        };
        const Target targets[] = {
            {"To", 0, &fields.To},
            {"Sender", 1, &fields.From},
            {"From", 1, &fields.From},
            {"Subject", 2, &fields.Subject},
            {"Message-ID", 3, &fields.MessageId},
            {"In-Reply-To", 4, &fields.InReplyTo},
        };
        for (const Target &t : targets)
            if (EqualNoCase(kv.Key, t.Key)) {
                if (!seen[t.Slot]) {
                    seen[t.Slot] = true;
                    *t.Field = Value(kv.Value, fields.Utf8);
                }
                return;
            }
    });
    return fields;
}

HeadersDat::HeadersDat() = default;
HeadersDat::~HeadersDat() = default;
// Device survives a move because it points to the heap object held by Owned or to the caller's
// device, never into this object.
HeadersDat::HeadersDat(HeadersDat &&) noexcept = default;
HeadersDat &HeadersDat::operator=(HeadersDat &&) noexcept = default;

HeadersDat HeadersDat::Open(const QString &path, qint64 messagesSize) {
    if (path.isEmpty())
        return {};
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return {};
    HeadersDat dat = Scan(*file, messagesSize);
    if (dat.IsEmpty())
        return {};
    // Moving the pointer leaves the file at the same address, so the Device set by Scan stays
    // right.
    dat.Owned = std::move(file);
    return dat;
}

// State is kept outside the read loop, so a name or line may straddle two pieces. pos is the file
// offset of the current piece, which makes pos + i the offset of the byte at hand.
HeadersDat HeadersDat::Scan(QIODevice &device, qint64 messagesSize) {
    HeadersDat dat;
    if (!device.isOpen() || !device.seek(0))
        return dat;
    enum class State { LineStart, Name, Line };
    State state = State::LineStart;
    qint64 pos = 0;
    qint64 name = 0;
    int digits = 0;
    bool nameBad = false;
    qint64 pendingName = -1; // the name line just read, whose body starts after its line end
    bool awaitingBody = false;
    qint64 current = -1; // the section being read, -1 when none counts
    qint64 currentStart = 0;
    QByteArray piece;
    for (;;) {
        piece = device.read(kScanPiece);
        if (piece.isEmpty())
            break;
        const char *data = piece.constData();
        const qsizetype size = piece.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            switch (state) {
            case State::LineStart:
                if (c == '[') {
                    // A bracket at the start of a line closes the section before it, even if the
                    // new name turns out bad. Lines under a bad name therefore belong to no
                    // section, not to the previous one.
                    dat.AddSection(current, currentStart, pos + i, messagesSize);
                    current = -1;
                    name = 0;
                    digits = 0;
                    nameBad = false;
                    state = State::Name;
                } else if (c != '\n') {
                    state = State::Line;
                    // Skip to the end of an ordinary line in one search.
                    const void *lf = std::memchr(data + i, '\n', size_t(size - i));
                    // Stops one byte short so that the loop's ++i lands on the line feed in state
                    // Line: with the feed at 20, i becomes 19. Without a feed the rest of the
                    // piece is skipped.
                    i = lf ? qsizetype(static_cast<const char *>(lf) - data) - 1 : size - 1;
                }
                break;
            case State::Name:
                if (c == ']') {
                    // "[80]" gives 128, the header at block 1. A bad or empty name becomes -1,
                    // which AddSection drops.
                    pendingName = nameBad || digits == 0 ? -1 : name;
                    awaitingBody = true;
                    state = State::Line;
                } else if (c == '\n') {
                    state = State::LineStart;
                } else if (!IsHexDigit(c) || digits == kNameDigitsMax) {
                    nameBad = true;
                } else {
                    // 16 hex digits can pass the signed range; such offsets are past any file.
                    if (name > (std::numeric_limits<qint64>::max() >> 4))
                        nameBad = true;
                    else
                        name = name * 16 + HexValue(c);
                    ++digits;
                }
                break;
            case State::Line:
                if (c == '\n') {
                    if (awaitingBody) {
                        current = pendingName;
                        currentStart = pos + i + 1;
                        awaitingBody = false;
                    }
                    state = State::LineStart;
                }
                break;
            }
        }
        pos += size;
    }
    // The file ended on a name line without a line feed, so its section is empty.
    if (awaitingBody) {
        current = pendingName;
        currentStart = pos;
    }
    // No bracket follows the last section, so it is closed here.
    dat.AddSection(current, currentStart, pos, messagesSize);
    // The first section of an offset counts.
    std::stable_sort(dat.Entries.begin(), dat.Entries.end(),
                     [](const Entry &a, const Entry &b) { return a.Block < b.Block; });
    // unique compares neighbours only and keeps the first, so it depends on the stable sort above.
    dat.Entries.erase(std::unique(dat.Entries.begin(), dat.Entries.end(),
                                  [](const Entry &a, const Entry &b) { return a.Block == b.Block; }),
                      dat.Entries.end());
    dat.Entries.shrink_to_fit();
    if (!dat.Entries.empty())
        dat.Device = &device;
    return dat;
}

void HeadersDat::AddSection(qint64 offset, qint64 start, qint64 end, qint64 messagesSize) {
    // Keeps offsets that are whole blocks, lie after block 0 and leave room for a full header.
    // With messagesSize 1280 the highest offset taken is 1152, block 9.
    if (offset <= 0 || offset % kHeaderSize != 0 || offset > messagesSize - kHeaderSize)
        return;
    const qint64 block = offset / kHeaderSize;
    if (block > std::numeric_limits<quint32>::max())
        return;
    // The cap also makes the length fit its 32 bits.
    Entries.push_back({quint32(block), quint32(qMin(end - start, kSectionMax)), start});
}

const HeadersDat::Entry *HeadersDat::Find(qint64 headerOffset) const {
    // The range test comes before the cast below, as a larger block number would wrap round and
    // match another message.
    if (headerOffset <= 0 || headerOffset % kHeaderSize != 0 ||
        headerOffset / kHeaderSize > std::numeric_limits<quint32>::max())
        return nullptr;
    const auto block = quint32(headerOffset / kHeaderSize);
    const auto it = std::lower_bound(Entries.begin(), Entries.end(), block,
                                     [](const Entry &e, quint32 b) { return e.Block < b; });
    return it != Entries.end() && it->Block == block ? &*it : nullptr;
}

bool HeadersDat::Has(qint64 headerOffset) const {
    return Find(headerOffset) != nullptr;
}

// Nothing means the message has no section; empty fields mean that it has one whose bytes could
// not be read.
std::optional<LongFields> HeadersDat::Section(qint64 headerOffset) {
    const Entry *entry = Find(headerOffset);
    if (!entry || !Device)
        return std::nullopt;
    const qint64 length = entry->Length;
    // The window serves only sections lying wholly inside it. One of 65536 bytes from 10000 ends
    // at 75536, so a section at 75000 with 600 bytes is read anew, and the window then starts at
    // 75000.
    if (WindowStart < 0 || entry->Start < WindowStart ||
        entry->Start + length > WindowStart + Window.size()) {
        // Marked invalid first, so that a failed seek does not leave old bytes passing for a
        // usable window.
        WindowStart = -1;
        if (!Device->seek(entry->Start))
            return LongFields{};
        Window = Device->read(qMax(kSectionWindow, length));
        WindowStart = entry->Start;
    }
    const qint64 at = entry->Start - WindowStart;
    // A read can come back shorter than the length recorded by Scan; only the bytes present are
    // parsed.
    const qint64 have = qMin(length, qint64(Window.size()) - at);
    if (have <= 0)
        return LongFields{};
    return ParseHeadersSection(QByteArrayView(Window).sliced(at, have));
}
