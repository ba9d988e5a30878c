/*
 * Walks a reply file block by block and gathers the To, Subject and reference of each active
 * reply. The originals being answered are first noted by conference and number, then resolved
 * together in one pass over the HEADERS.DAT directory, which gives the offsets to read in
 * MESSAGES.DAT. Sections that would add nothing to the reply's own header are dropped at the end.
 * The rest become text that goes to the target through QSaveFile.
 */
#include "packet/rep_headers_dat.h"

#include "packet/headers_dat.h"
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "read/message_fields.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <optional>

namespace {

// Ties a section to the message it answers until the id is looked up; Section is an index into the
// list being built, so that list may grow but must not be reordered meanwhile.
struct ReplyOriginal {
    qsizetype Section = -1;
    quint16 Conference = 0;
    qint64 Number = 0;
};

// Puts the conference in the top 16 bits and the number in the low 48: conference 2, number 5
// gives 0x0002000000000005. The mask keeps a negative number from spilling into the conference
// bits.
quint64 OriginalKey(quint16 conference, qint64 number) {
    return (quint64(conference) << 48) | (quint64(number) & 0xFFFFFFFFFFFFull);
}

// A stored reply's number field holds its conference; the binary field is the fallback.
quint16 ReplyConference(const QwkHeader &header) {
    // "12" gives conference 12; blanks, text or "70000", which is above 0xFFFF, fall back to the
    // binary field.
    bool ok = false;
    const int number = header.Number.trimmed().toInt(&ok);
    return ok && number >= 0 && number <= 0xFFFF ? quint16(number) : header.Conference;
}

// A value ends at the first byte that would end its line in the file.
QByteArray LineValue(QByteArrayView value) {
    qsizetype end = 0;
    while (end < value.size() && value[end] != '\r' && value[end] != '\n' && value[end] != '\0')
        ++end;
    return TrimField(value.first(end));
}

// Gives nothing on a failed seek or a short read, so a block cut off by the end of the file is not
// parsed as a header.
std::optional<QwkHeader> HeaderAt(QIODevice &file, qint64 offset) {
    if (!file.seek(offset))
        return std::nullopt;
    const QByteArray bytes = file.read(kBlockSize);
    if (bytes.size() != kBlockSize)
        return std::nullopt;
    return QwkHeader::FromBytes(bytes);
}

} // namespace

QList<ReplyHeaderSection> CollectReplyHeaderSections(QIODevice &replies, QIODevice &messages,
                                                     HeadersDat &headers) {
    QList<ReplyHeaderSection> sections;
    QList<ReplyOriginal> originals;
    // The division drops a partial block at the end: ten and a half blocks count as ten.
    const qint64 blocks = replies.size() / kBlockSize;
    qint64 block = 1;
    while (block < blocks) {
        const std::optional<QwkHeader> header = HeaderAt(replies, block * kBlockSize);
        if (!header)
            break;
        const BlocksField count = ReadBlocksField(header->Blocks);
        // The next header's place is worked out from this count, so a bad or overlong one ends the
        // walk. The sections found before it are kept.
        if (!count.IsValid() || block + count.count > blocks)
            break;
        if (header->IsActive()) {
            const QByteArray start = ReadTextStart(replies, qint32(block), count.count);
            const KludgeBlock kludge = ReadKludgeBlock(start, *header, nullptr);
            ReplyHeaderSection section;
            section.Offset = block * kBlockSize;
            // A value from the kludge lines in the text wins over the header's own field, which is
            // the fallback when there is none.
            section.To = LineValue(kludge.To.isEmpty() ? header->To : kludge.To);
            section.Subject = LineValue(kludge.Subject.isEmpty() ? header->Subject : kludge.Subject);
            bool ok = false;
            const qint64 reference = header->RefNumber.trimmed().toLongLong(&ok);
            const bool answers = ok && reference > 0;
            // A reply with short fields is kept for now if it answers something, since its
            // InReplyTo is not known until the lookup below.
            if (!kludge.To.isEmpty() || !kludge.Subject.isEmpty() || answers) {
                // Must come before the append: the size at this point is the index the section is
                // about to get.
                if (answers)
                    originals << ReplyOriginal{sections.size(), ReplyConference(*header), reference};
                sections << section;
            }
        }
        block += count.count;
    }

    if (!originals.isEmpty()) {
        QHash<quint64, QByteArray> ids;
        // An empty value marks an id as wanted but not yet found. Replies to the same original
        // share one entry.
        for (const ReplyOriginal &original : originals)
            ids.insert(OriginalKey(original.Conference, original.Number), QByteArray());
        for (qsizetype i = 0; i < headers.Count(); ++i) {
            const qint64 offset = headers.OffsetAt(i);
            const std::optional<QwkHeader> header = HeaderAt(messages, offset);
            if (!header)
                continue;
            bool ok = false;
            const qint64 number = header->Number.trimmed().toLongLong(&ok);
            const auto wanted = ids.find(OriginalKey(header->Conference, number));
            // The first section that gives an id wins. One whose MessageId is empty leaves the
            // entry open for a later section with the same conference and number.
            if (!ok || wanted == ids.end() || !wanted->isEmpty())
                continue;
            if (const std::optional<LongFields> fields = headers.Section(offset))
                *wanted = LineValue(fields->MessageId);
        }
        for (const ReplyOriginal &original : originals)
            sections[original.Section].InReplyTo =
                ids.value(OriginalKey(original.Conference, original.Number));
    }

    // A reply kept only for an original whose id is not known says nothing the header does not.
    QList<ReplyHeaderSection> kept;
    for (const ReplyHeaderSection &section : std::as_const(sections)) {
        // A value of exactly kShortFieldSize bytes still fits the header, so it does not count as
        // long.
        const bool longField =
            section.To.size() > kShortFieldSize || section.Subject.size() > kShortFieldSize;
        if (longField || !section.InReplyTo.isEmpty())
            kept << section;
    }
    return kept;
}

QByteArray FormatReplyHeadersDat(const QList<ReplyHeaderSection> &sections) {
    QByteArray out;
    for (const ReplyHeaderSection &section : sections) {
        // Offset 512 gives "[200]".
        out += '[' + QByteArray::number(section.Offset, 16) + "]\r\n";
        out += "To: " + section.To + "\r\n";
        out += "Subject: " + section.Subject + "\r\n";
        if (!section.InReplyTo.isEmpty())
            out += "In-Reply-To: " + section.InReplyTo + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool WriteReplyHeadersDat(const QString &repliesPath, const QString &messagesPath, const QString &headersPath,
                          const QString &target, QString *error) {
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile replies(repliesPath);
    if (!replies.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("\"%1\" cannot be read.").arg(repliesPath));
    // Without MESSAGES.DAT no original is known, but the long fields still go.
    QFile messages(messagesPath);
    HeadersDat headers =
        messages.open(QIODevice::ReadOnly) ? HeadersDat::Open(headersPath, messages.size()) : HeadersDat();
    const QList<ReplyHeaderSection> sections = CollectReplyHeaderSections(replies, messages, headers);
    // An empty error tells the caller there was nothing to send; the failures to read and to write
    // carry a text.
    if (sections.isEmpty())
        return fail(QString());
    QSaveFile out(target);
    const QByteArray text = FormatReplyHeadersDat(sections);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return fail(QStringLiteral("\"%1\" cannot be written.").arg(target));
    return true;
}
