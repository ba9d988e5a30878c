/*
 * Builds the rows of a list of received attachments and formats their two text lines. For each
 * received entry of the packet's table the file is placed first, then its message is looked up by
 * number in the conference's index, and sender and subject are read from that message. An entry
 * that fails at one of these steps gets no row. Listing therefore changes the disk, since placing
 * may move files into "Attach".
 */
#include "output/attachment_items.h"

#include "app/settings.h"
#include "output/attachment_table.h"
#include "packet/conf_table.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "read/message_access.h"
#include "read/message_fields.h"

#include <QFileInfo>
#include <QHash>

namespace {

QString FieldText(const QByteArray &bytes, bool utf8) {
    // The flag comes from the message's fields, so sender and subject are decoded alike within one
    // row.
    return utf8 ? QString::fromUtf8(bytes) : OemToUnicode(bytes, false);
}

// Message number -> header block for one conference, from one pass over its index.
QHash<qint64, qint32> NumberBlocks(const MessageSource &source, quint16 conference) {
    QHash<qint64, qint32> blocks;
    if (!source.Messages)
        return blocks;
    const QString index = FindFileNoCase(source.WorkDir, IndexFileName(source.WorkDir, conference));
    if (index.isEmpty())
        return blocks;
    HeaderBlockReader reader(*source.Messages);
    for (const qint32 block : ReadIndexBlocks(index)) {
        if (block < 0)
            continue;
        const char *bytes = reader.Block(block);
        if (!bytes)
            continue;
        const QwkHeader header = QwkHeader::FromBytes(QByteArrayView(bytes, kBlockSize));
        const std::optional<qint64> number = ReadNumberField(header.Number);
        // When two headers carry the same number, the block listed first in the index wins.
        if (number && !blocks.contains(*number))
            blocks.insert(*number, block);
    }
    return blocks;
}

} // namespace

QList<AttachmentItem> ListAttachmentItems(const AppState &state, const PacketState &packet) {
    QList<AttachmentItem> items;
    const MessageSource source = MessageSource::Of(packet, state.Run.WorkPath);
    QHash<quint16, QHash<qint64, qint32>> conferences;
    for (const AttachmentEntry &entry : packet.Attachments.Entries()) {
        if (entry.IsReply())
            continue;
        const QString path = PlaceAttachment(state.Run.WorkPath, state.Run.BbsId, entry, packet.Attachments);
        if (path.isEmpty())
            continue;
        // The map is stored even when it came out empty, so a conference without a readable index
        // is not tried again for its next entry.
        if (!conferences.contains(entry.Conference))
            conferences.insert(entry.Conference, NumberBlocks(source, entry.Conference));
        const auto found = conferences[entry.Conference].constFind(entry.MessageNumber);
        if (found == conferences[entry.Conference].constEnd())
            continue;
        const std::optional<QwkHeader> header = ReadHeader(source, *found, false);
        if (!header)
            continue;
        const MessageFields fields = ReadMessageFields(source, *found, false, *header);
        AttachmentItem item;
        item.Path = path;
        // The name is taken from the path, not from the entry: a file that PlaceAttachment leaves
        // in the work directory is shown under its stored name.
        item.FileName = QFileInfo(path).fileName();
        item.Size = QFileInfo(path).size();
        item.From = FieldText(fields.From, fields.Utf8);
        item.Subject = FieldText(fields.Subject, fields.Utf8);
        const int index = packet.Table.IndexOf(entry.Conference);
        const ConfEntry *conf = packet.Table.Find(index);
        // The row found must really carry this conference number before its name is used.
        // Otherwise the text ends after the number, as in "(12) ".
        const QString name =
            conf && conf->Number == entry.Conference ? OemToUnicode(conf->Name, false) : QString();
        item.ConfText = QStringLiteral("(%1) ").arg(entry.Conference) + name;
        item.Number = entry.MessageNumber;
        item.Conference = entry.Conference;
        items.append(item);
    }
    return items;
}

QString AttachmentItemFirstLine(const AttachmentItem &item) {
    return QStringLiteral("From: ") + item.From + QStringLiteral("   Subj: ") + item.Subject +
           QStringLiteral("   Msg # ") + QString::number(item.Number) + QStringLiteral("   Conf: ") +
           item.ConfText;
}

QString AttachmentItemSecondLine(const AttachmentItem &item) {
    // A file A.ZIP of 2048 bytes gives "File: A.ZIP   2048 bytes".
    return QStringLiteral("File: ") + item.FileName + QStringLiteral("   ") + QString::number(item.Size) +
           QStringLiteral(" bytes");
}
