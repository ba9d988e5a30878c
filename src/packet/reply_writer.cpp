/*
 * Appends messages to the open reply file and keeps the reply index, the attachment list, the
 * reply count and the conference table in step with it. WriteStoredMessage runs the whole store:
 * it saves the index and the list, then takes each part through AppendReplyIndex and
 * RecordReplyAttachment, and touches the packet's attachment table and the conference table only
 * once the last part has succeeded. Both helpers depend on RunState.ReplyCount, so it rises during
 * the loop and is set back before CountReplies adds the whole store.
 */
#include "packet/reply_writer.h"

#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/reply_session.h"
#include "platform/file_lookup.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace {

const QString kAttachList = QStringLiteral("Attach.Rvl");
const QString kRepliesName = QStringLiteral("REPLIES");

// Expects ReplyCount as it was before the store: a 0 there marks the first reply and gives the
// entry its name and number. With ReplyCount 0 and added 2, the entry is stored with Count 2. When
// no entry exists but replies were already counted, only RunState changes.
void CountReplies(AppState &state, PacketState &packet, int added) {
    RunState &run = state.Run;
    ConfTable &table = packet.Table;
    const ConfEntry *stored = table.Find(packet.RepliesIndex);
    const bool first = run.ReplyCount == 0;
    run.ReplyCount += added;
    if (!stored && !first)
        return;
    ConfEntry entry = stored ? *stored : ConfEntry();
    if (first) {
        entry.Name = kRepliesName.toLatin1();
        entry.Number = kRepliesConference;
    }
    entry.Count = run.ReplyCount;
    // Store writes CurEntry; the current conference stays what it was.
    const ConfEntry current = table.CurEntry;
    table.CurEntry = entry;
    table.Store(packet.RepliesIndex);
    // If the replies conference is the current one, CurEntry takes the entry just stored; putting
    // the earlier copy back would leave it with the old count.
    table.CurEntry = table.Current() == packet.RepliesIndex ? *table.Find(packet.RepliesIndex) : current;
}

// Fills the last block with blanks: 300 bytes leave a rest of 44, so 84 blanks bring them to 384,
// three blocks. Empty text and exact multiples of the block size stay as they are.
QByteArray PaddedText(QByteArray text) {
    const qsizetype rest = text.size() % kBlockSize;
    if (rest != 0)
        text.append(kBlockSize - rest, ' ');
    return text;
}

} // namespace

bool StoreFileLayer::WriteAt(QFile &file, qint64 offset, QByteArrayView bytes) {
    return file.seek(offset) && file.write(bytes.data(), bytes.size()) == bytes.size();
}

bool StoreFileLayer::Sync(QFile &file) {
    // The flush comes first because fsync covers only what has already left Qt's buffer.
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool AppendReplyIndex(AppState &state, qint64 headerOffset, StoreFileLayer *layer, QString *error) {
    StoreFileLayer plain;
    StoreFileLayer &io = layer ? *layer : plain;
    const QString path = PathNoCase(state.Run.WorkPath, kReplyNdxName);
    QFile index(path);
    // The first reply of the packet starts the index afresh.
    const QIODevice::OpenMode mode =
        state.Run.ReplyCount == 0 ? QIODevice::ReadWrite | QIODevice::Truncate : QIODevice::ReadWrite;
    NdxRecord record;
    // Blocks are counted from 1, so a header at offset 128 is block 2.
    record.Block = qint32(headerOffset / kBlockSize + 1);
    if (!index.open(mode) || !io.WriteAt(index, index.size(), record.ToBytes()) || !io.Sync(index)) {
        if (error)
            *error =
                QStringLiteral("The reply index %1 cannot be written: %2").arg(path, index.errorString());
        return false;
    }
    return true;
}

bool RecordReplyAttachment(const QString &workDir, int repliesBefore, const QString &storedName,
                           const QString &fileName) {
    const QString line = storedName.isEmpty() ? QString() : storedName + QLatin1Char(',') + fileName;
    return AddReplyAttachmentLine(workDir, repliesBefore, line);
}

StoreResult WriteStoredMessage(AppState &state, PacketState &packet, QList<StoredPart> parts,
                               StoreFileLayer *layer) {
    StoreResult result;
    RunState &run = state.Run;
    if (!packet.Replies || !packet.Replies->isOpen()) {
        result.Error = QStringLiteral("The reply file is not open.");
        return result;
    }
    StoreFileLayer plain;
    StoreFileLayer &io = layer ? *layer : plain;
    QFile &replies = *packet.Replies;
    const qint64 start = replies.size();
    const SavedFile index = SavedFile::Of(PathNoCase(run.WorkPath, kReplyNdxName));
    const QString listPath = PathNoCase(run.WorkPath, kAttachList);
    const SavedFile list = SavedFile::Of(listPath);
    const int countBefore = run.ReplyCount;
    // A file that cannot be read could not be put back: nothing is stored.
    for (const SavedFile *saved : {&index, &list}) {
        if (saved->Kind == SavedFile::State::Unreadable) {
            result.File = saved->Path;
            result.Error =
                QStringLiteral("The file %1 cannot be read; the message was not stored.").arg(saved->Path);
            return result;
        }
    }

    // Undoes the store whichever step failed. The count goes back because the loop raises it for
    // each part, and the collected block numbers are dropped because they would point past the end
    // of the cut file.
    auto fail = [&](const QString &file, const QString &error) {
        QStringList notBack;
        for (const SavedFile *saved : {&index, &list})
            if (!saved->Restore())
                notBack << saved->Path;
        replies.resize(start);
        replies.seek(start);
        run.ReplyCount = countBefore;
        result.HeaderBlocks.clear();
        result.File = file;
        result.Error = error;
        if (!notBack.isEmpty())
            result.Error += QStringLiteral(" The file %1 could not be put back as it was.")
                                .arg(notBack.join(QStringLiteral(", ")));
        return result;
    };
    // Evaluated as an argument of fail, so errorString() is read before fail resizes and seeks the
    // same file.
    auto replyError = [&] {
        return QStringLiteral("The reply file %1 cannot be written: %2")
            .arg(replies.fileName(), replies.errorString());
    };

    for (StoredPart &part : parts) {
        const qint64 headerOffset = replies.size();
        const QByteArray text = PaddedText(part.Text);
        // Blanks are never a valid Blocks field, so a store cut short here leaves no message.
        const QByteArray placeholder(kBlockSize, ' ');
        // Syncing here puts the text on the disk before any header can claim it.
        if (!io.WriteAt(replies, headerOffset, placeholder) ||
            !io.WriteAt(replies, headerOffset + kBlockSize, text) || !io.Sync(replies))
            return fail(replies.fileName(), replyError());
        // Blocks counts the header too: text padded to 384 bytes gives 1 + 3 = 4.
        part.Header.SetBlocks(1 + text.size() / kBlockSize);
        QByteArray header = part.Header.ToBytes();
        const char active = header[QwkHeader::kActiveOffset];
        // The header goes in without its Active byte; that one byte, written last, makes it a
        // message, so a header cut short is never taken for one.
        header[QwkHeader::kActiveOffset] = ' ';
        if (!io.WriteAt(replies, headerOffset, header) || !io.Sync(replies) ||
            !io.WriteAt(replies, headerOffset + QwkHeader::kActiveOffset, QByteArrayView(&active, 1)) ||
            !io.Sync(replies))
            return fail(replies.fileName(), replyError());
        QString error;
        if (!AppendReplyIndex(state, headerOffset, &io, &error))
            return fail(PathNoCase(run.WorkPath, kReplyNdxName), error);
        // ReplyCount does not include this part yet, so it equals the number of lines the list
        // must hold before this one is added.
        if (!RecordReplyAttachment(run.WorkPath, run.ReplyCount, part.StoredName, part.FileName))
            return fail(listPath, QStringLiteral("The attachment list %1 cannot be written.").arg(listPath));
        // Later parts count from this one: the index and the list grow by one each.
        run.ReplyCount += 1;
        result.HeaderBlocks << qint32(headerOffset / kBlockSize + 1);
    }
    replies.seek(replies.size());
    // CountReplies adds all parts at once and knows a first reply by a count of 0, so the loop's
    // increments are taken back first.
    run.ReplyCount = countBefore;
    // Reply numbers run on from the old count: after 3 replies, the first part is reply 4.
    // Registering only now means that fail has nothing to undo in this table.
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!parts[i].StoredName.isEmpty())
            packet.Attachments.AddAttachment(
                qint32(countBefore + i + 1), kReplyAttachConference, parts[i].StoredName,
                parts[i].FileName.isEmpty() ? parts[i].StoredName : parts[i].FileName);
    CountReplies(state, packet, int(parts.size()));
    result.Ok = true;
    return result;
}
