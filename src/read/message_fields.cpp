/*
 * Works out the full To, From and Subject of a message, whose packet header has room for short
 * values only. ReadMessageFields gathers the sources, a HEADERS.DAT section and the first bytes of
 * the text, and ResolveFields picks a value for each field from the section, then the kludge
 * lines, then the header. ReadKludgeBlock also measures how many bytes those lines take, so that a
 * text reader can skip them.
 */
#include "read/message_fields.h"

#include "packet/messages_dat.h"
#include "platform/code_page.h"
#include "read/message_access.h"

namespace {

bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() &&
           text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

QByteArrayView TrimTrailingBlanks(QByteArrayView text) {
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0'))
        text.chop(1);
    return text;
}

struct TextLine {
    QByteArrayView Text;
    qsizetype Next = -1; // where the following line starts; -1 when this one never ends
};

// A line of the top of a text: it ends at 0xE3 (unless it starts a UTF-8 character) or CR,
// a LF right after the CR going with it.
TextLine LineAt(QByteArrayView text, qsizetype at, bool utf8) {
    for (qsizetype i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kLineEnd) {
            if (utf8 && IsUtf8CharAt(text, i)) {
                // With the loop's own step this passes all three bytes of the character.
                i += 2;
                continue;
            }
            return {text.sliced(at, i - at), i + 1};
        }
        if (c == '\r') {
            const qsizetype next = i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
            return {text.sliced(at, i - at), next};
        }
    }
    // No end was seen, perhaps because the text was cut off here, so callers must not take this as
    // a complete line.
    return {text.sliced(at), -1};
}

} // namespace

// Takes lines from the top of the text for as long as each is a known key, not seen before, with
// an acceptable value. The first line that fails ends the block and stays part of the message, so
// a text that merely opens with "To: Bob" keeps that line unless the section gives a To.
KludgeBlock ReadKludgeBlock(QByteArrayView textStart, const QwkHeader &header, const LongFields *section) {
    struct Kind {
        QByteArrayView Key;
        QByteArray KludgeBlock::*Field;
        const QByteArray *Short;
        QByteArray LongFields::*Given;
    };
    // Each row ties a key to the result field it fills, the header field it must extend and the
    // section field that can vouch for it, through pointers to members.
    const Kind kinds[] = {
        {"To:", &KludgeBlock::To, &header.To, &LongFields::To},
        {"From:", &KludgeBlock::From, &header.From, &LongFields::From},
        {"Subject:", &KludgeBlock::Subject, &header.Subject, &LongFields::Subject},
    };
    const bool utf8 = section && section->Utf8;
    const QByteArrayView text = textStart.first(qMin(textStart.size(), kKludgeWindow));
    KludgeBlock block;
    bool taken[3] = {};
    qsizetype at = 0;
    for (;;) {
        const TextLine line = LineAt(text, at, utf8);
        // A line that does not end inside the window may be incomplete, so it is never taken.
        if (line.Next < 0)
            break;
        int kind = -1;
        for (int k = 0; k < 3; ++k)
            if (StartsWithNoCase(line.Text, kinds[k].Key))
                kind = k;
        if (kind < 0 || taken[kind])
            break;
        QByteArrayView value = line.Text.sliced(kinds[kind].Key.size());
        // Just one blank after the colon belongs to the key; further ones stay in the value.
        if (value.startsWith(' '))
            value = value.sliced(1);
        value = TrimTrailingBlanks(value);
        const QByteArrayView shortField = TrimTrailingBlanks(TrimFieldView(*kinds[kind].Short));
        // The line must continue what the header holds: longer than a short field and starting
        // with its text, ignoring case. An empty header field is a prefix of anything, so there
        // the length alone decides.
        const bool extends = value.size() > kShortFieldSize && StartsWithNoCase(value, shortField);
        // When the section has this field, a short or differing value is accepted too, since the
        // line then repeats a known field.
        const bool given = section && !(section->*kinds[kind].Given).isEmpty();
        if (value.isEmpty() || (!extends && !given))
            break;
        taken[kind] = true;
        block.*kinds[kind].Field = CapLongField(value, kLongFieldMax, utf8);
        at = line.Next;
        // Moved on only after a line is accepted, so a rejected line is never counted.
        block.Length = at;
    }
    if (block.Length > 0) {
        // One empty line after the block is the separator and is skipped with it; a second one is
        // text.
        const TextLine blank = LineAt(text, block.Length, utf8);
        if (blank.Next >= 0 && blank.Text.isEmpty())
            block.Length = blank.Next;
    }
    return block;
}

const QByteArray &MessageFields::Value(HeaderField field) const {
    switch (field) {
    case HeaderField::To:
        return To;
    case HeaderField::From:
        return From;
    // Any value other than To and From gives the subject. The reference is valid only as long as
    // this object.
    default:
        return Subject;
    }
}

QString MessageFields::Text(HeaderField field) const {
    const QByteArray &value = Value(field);
    // The bytes are either UTF-8 or still OEM; the flag from the section says which.
    return Utf8 ? QString::fromUtf8(value) : OemToUnicode(value);
}

MessageFields ResolveFields(const QwkHeader &header, const std::optional<LongFields> &section,
                            QByteArrayView textStart) {
    MessageFields fields;
    const LongFields *given = section ? &*section : nullptr;
    const KludgeBlock kludge = ReadKludgeBlock(textStart, header, given);
    auto pick = [given](const QByteArray *fromSection, const QByteArray &fromKludge,
                        const QByteArray &shortField) {
        // An empty section value counts as missing, so each field falls back on its own and the
        // three may come from different sources.
        if (fromSection && !fromSection->isEmpty())
            return *fromSection;
        if (!fromKludge.isEmpty())
            return fromKludge;
        QByteArray trimmed = TrimField(shortField);
        // A 0xE3 in a header field would end a line wherever the field is written again.
        const qsizetype end = trimmed.indexOf(kLineEnd);
        // In UTF-8 the byte can be part of a character, so the field is left whole.
        if (end >= 0 && !(given && given->Utf8))
            trimmed = TrimField(trimmed.first(end));
        return trimmed;
    };
    fields.To = pick(given ? &given->To : nullptr, kludge.To, header.To);
    fields.From = pick(given ? &given->From : nullptr, kludge.From, header.From);
    fields.Subject = pick(given ? &given->Subject : nullptr, kludge.Subject, header.Subject);
    if (given) {
        fields.MessageId = given->MessageId;
        fields.InReplyTo = given->InReplyTo;
        fields.Utf8 = given->Utf8;
    }
    // Set even when the section supplied every value, as the lines are in the text all the same.
    fields.KludgeLength = kludge.Length;
    return fields;
}

QByteArray ReadTextStart(QIODevice &file, qint32 headerBlock, qint64 blocks) {
    if (headerBlock < 1 || blocks < 2)
        return {};
    // The block count includes the header: 3 blocks leave 2 of text, or 256 bytes, unless
    // kKludgeWindow is smaller.
    const qint64 wanted = qMin((blocks - 1) * kBlockSize, qint64(kKludgeWindow));
    if (!file.seek((qint64(headerBlock) + 1) * kBlockSize))
        return {};
    return file.read(wanted);
}

MessageFields ReadMessageFields(const MessageSource &source, qint32 block, bool replies,
                                const QwkHeader &header, bool needKludge) {
    std::optional<LongFields> section;
    // Replies get no section, so their fields come from kludge lines or the header.
    if (!replies && source.Headers)
        section = source.Headers->SectionOfBlock(block);
    const bool complete =
        section && !section->To.isEmpty() && !section->From.isEmpty() && !section->Subject.isEmpty();
    QByteArray start;
    QIODevice *file = source.FileFor(replies);
    // A complete section leaves nothing for kludge lines to supply, so the read is saved unless
    // needKludge asks for their length. Without the read KludgeLength is 0, whatever the text
    // holds.
    if (file && file->isOpen() && (needKludge || !complete)) {
        const BlocksField blocks = ReadBlocksField(header.Blocks);
        if (blocks.IsValid())
            start = ReadTextStart(*file, block, blocks.count);
    }
    return ResolveFields(header, section, start);
}
