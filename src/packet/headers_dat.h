#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The full header fields one message's section gives; an empty value is one the section lacks.
struct LongFields {
    QByteArray To;
    QByteArray From;
    QByteArray Subject;
    QByteArray MessageId;
    QByteArray InReplyTo;
    bool Utf8 = false; // the fields and the text are UTF-8, else PC bytes
};

// No long field keeps more than this many bytes.
constexpr int kLongFieldMax = 1024;

// Cuts value to at most max bytes; in UTF-8 never inside a character.
QByteArray CapLongField(QByteArrayView value, int max, bool utf8);

// One section's lines, "Key: value" or "Key = value", parsed.
LongFields ParseHeadersSection(QByteArrayView section);

// HEADERS.DAT: a directory of its sections by the byte offset of their message's header in
// MESSAGES.DAT, made in one pass; a section is read and parsed only when asked for.
class HeadersDat {
public:
    HeadersDat();
    ~HeadersDat();
    HeadersDat(HeadersDat &&) noexcept;
    HeadersDat &operator=(HeadersDat &&) noexcept;

    // The directory of the file at path; offsets at or past messagesSize are left out. A file
    // that is missing or cannot be read gives an empty directory.
    static HeadersDat Open(const QString &path, qint64 messagesSize);
    // The same over a device the directory then reads from (it must outlive the directory).
    static HeadersDat Scan(QIODevice &device, qint64 messagesSize);

    bool IsEmpty() const { return Entries.empty(); }
    qsizetype Count() const { return qsizetype(Entries.size()); }
    // The header offset of the i-th section, in ascending order.
    qint64 OffsetAt(qsizetype i) const { return qint64(Entries[size_t(i)].Block) * 128; }
    bool Has(qint64 headerOffset) const;
    // The section of the message whose header is at that byte offset; nothing when it has none.
    std::optional<LongFields> Section(qint64 headerOffset);
    // The same for a 0-based header block.
    std::optional<LongFields> SectionOfBlock(qint32 block) { return Section(qint64(block) * 128); }

private:
    struct Entry {
        quint32 Block = 0;  // header offset / 128
        quint32 Length = 0; // bytes of the section after its name line
        qint64 Start = 0;   // where those bytes begin in the file
    };
    static_assert(sizeof(Entry) == 16);

    void AddSection(qint64 offset, qint64 start, qint64 end, qint64 messagesSize);
    const Entry *Find(qint64 headerOffset) const;

    std::unique_ptr<QIODevice> Owned;
    QIODevice *Device = nullptr;
    std::vector<Entry> Entries; // by Block, one for each
    QByteArray Window;
    qint64 WindowStart = -1;
};
