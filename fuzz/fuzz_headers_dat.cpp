// HEADERS.DAT and the top of a message text come from the packet: any bytes must give a directory
// of valid offsets, sections whose values keep the value rules, and a kludge block inside the text.
#include "fuzz_check.h"
#include "packet/headers_dat.h"
#include "packet/qwk_header.h"
#include "read/message_fields.h"

#include <QBuffer>
#include <cstdint>

namespace {

// Stands in for the size of MESSAGES.DAT: 1048576 bytes, or 8192 blocks of 128, so the last valid
// header offset is 1048448.
constexpr qint64 kMessagesSize = 1 << 20;

// Byte 0xE3 ends a line in QWK text, so it may stay only in a UTF-8 value, where it can be part of
// a longer character.
void CheckValue(const QByteArray &value, bool utf8) {
    Check(value.size() <= kLongFieldMax);
    Check(!value.contains('\r') && !value.contains('\n') && !value.contains('\0'));
    Check(utf8 || !value.contains(char(0xE3)));
    Check(!value.endsWith(' '));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    HeadersDat dat = HeadersDat::Scan(buffer, kMessagesSize);
    qint64 last = 0;
    std::optional<LongFields> first;
    for (qsizetype i = 0; i < dat.Count(); ++i) {
        const qint64 offset = dat.OffsetAt(i);
        // Because last starts at 0, the first offset is at least 128, and strict growth rules out
        // duplicates.
        Check(offset > last && offset % 128 == 0 && offset + 128 <= kMessagesSize);
        last = offset;
        const std::optional<LongFields> fields = dat.Section(offset);
        // The dereferences below rely on this check ending the run when a listed offset has no
        // section.
        Check(fields.has_value());
        for (const QByteArray *value :
             {&fields->To, &fields->From, &fields->Subject, &fields->MessageId, &fields->InReplyTo})
            CheckValue(*value, fields->Utf8);
        // Only the conversion itself is exercised here; its result is dropped.
        MessageFields shown;
        shown.Utf8 = fields->Utf8;
        shown.Subject = fields->Subject;
        (void)shown.Text(HeaderField::Subject);
        if (!first)
            first = fields;
    }
    // Both offsets lie just outside the range checked above, one before the first possible header
    // and one past the last.
    Check(!dat.Section(0).has_value() && !dat.Section(kMessagesSize).has_value());

    QwkHeader header = QwkHeader::FromBytes(bytes.left(128));
    // The kludge block is read without a section and then with the first one found; when there is
    // none, both passes get a null pointer.
    const LongFields *sections[] = {nullptr, first ? &*first : nullptr};
    for (const LongFields *section : sections) {
        const KludgeBlock block = ReadKludgeBlock(bytes, header, section);
        Check(block.Length >= 0 && block.Length <= qMin(bytes.size(), kKludgeWindow));
        // A block that takes up text must have supplied at least one field.
        Check(block.Length == 0 || !block.To.isEmpty() || !block.From.isEmpty() || !block.Subject.isEmpty());
        for (const QByteArray *value : {&block.To, &block.From, &block.Subject})
            Check(value->size() <= kLongFieldMax);
    }
    return 0;
}
