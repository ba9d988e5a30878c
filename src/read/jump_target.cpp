/*
 * Links stored replies and the messages they answer by comparing message number and conference.
 * Both searches walk the blocks listed in an index file, read each header through a
 * HeaderBlockReader and stop at the first match. A failure of any kind comes back as a JumpTarget
 * with Found false and the text to show.
 */
#include "read/jump_target.h"

#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"
#include "write/reply_start.h"

#include <limits>

namespace {

JumpTarget NotFound(const char *text) {
    JumpTarget t;
    t.Error = QString::fromLatin1(text);
    return t;
}

} // namespace

std::optional<qint32> MessageNumberOf(QByteArrayView field) {
    const QByteArray text = field.toByteArray().trimmed();
    // Ten digits are enough for 2147483647 and keep the sum below well inside 64 bits; the range
    // check then turns away 0 and 2147483648.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(n);
}

JumpTarget FindOriginalOfReply(const PacketState &packet, const QString &workDir, const QwkHeader &reply) {
    const std::optional<qint32> wanted = MessageNumberOf(ReferenceNumber(reply));
    if (!wanted)
        return NotFound(kNoOriginalText);
    const int confNumber = StoredReplyConference(reply);
    const ConfEntry *conf = nullptr;
    // Only an entry numbered below kFirstPseudoConference will do; its table index, not its
    // number, goes into the result.
    for (const ConfEntry &entry : packet.Table.All())
        if (entry.Number == confNumber && entry.Number < kFirstPseudoConference) {
            conf = &entry;
            break;
        }
    const MessageSource source = MessageSource::Of(packet, workDir);
    if (!conf || !source.Messages)
        return NotFound(kNoOriginalText);
    HeaderBlockReader headers(*source.Messages);
    const QString index = workDir + QLatin1Char('/') + IndexFileName(workDir, quint16(confNumber));
    for (const qint32 block : ReadIndexBlocks(index)) {
        // Records that did not convert are -1 and block 0 holds no message, so neither is read; a
        // block the reader cannot give is passed over too.
        const char *bytes = block > 0 ? headers.Block(block) : nullptr;
        if (!bytes)
            continue;
        const QwkHeader h = QwkHeader::FromBytes(QByteArrayView(bytes, kBlockSize));
        // wanted holds a value here, so a header whose number does not parse can never equal it.
        if (MessageNumberOf(h.Number) == wanted)
            return JumpTarget{true, conf->Index, block, QString()};
    }
    return NotFound(kNoOriginalText);
}

JumpTarget FindReplyToMessage(const PacketState &packet, const QString &workDir, const QwkHeader &message) {
    const std::optional<qint32> own = MessageNumberOf(message.Number);
    if (!own)
        return NotFound(kNoReplyText);
    const MessageSource source = MessageSource::Of(packet, workDir);
    const QString index = FindFileNoCase(workDir, kReplyNdxName);
    // The result names the replies conference by its table index, so that entry must exist besides
    // the reply file and its index.
    if (!source.Replies || index.isEmpty() || !packet.Table.Find(packet.RepliesIndex))
        return NotFound(kNoReplyText);
    HeaderBlockReader headers(*source.Replies);
    for (const qint32 block : ReadIndexBlocks(index)) {
        const char *bytes = block > 0 ? headers.Block(block) : nullptr;
        if (!bytes)
            continue;
        const QwkHeader h = QwkHeader::FromBytes(QByteArrayView(bytes, kBlockSize));
        // Message numbers can repeat between conferences, so the reply's stored conference has to
        // match as well as its reference.
        if (MessageNumberOf(ReferenceNumber(h)) == own && StoredReplyConference(h) == message.Conference)
            return JumpTarget{true, packet.RepliesIndex, block, QString()};
    }
    return NotFound(kNoReplyText);
}
