#include "packet/control_message.h"

#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_session.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QFile>

namespace {

constexpr char kControlStatus = '+';
constexpr int kControlBlocks = 2;
// The logical number stays blank like the rest of the header; closing the reply file numbers it.
constexpr quint16 kBlankWord = 0x2020;
const QString kAttachList = QStringLiteral("Attach.Rvl");
const QString kRepliesName = QStringLiteral("REPLIES");

bool IsQmail(QByteArrayView controlName) {
    return controlName.toByteArray().toUpper() == kQmailControlName;
}

// Puts an index file back as it was before the request: removed when the request made it, cut back to its
// old size when the record was appended.
void UndoIndex(const QString &path, bool existed, bool appended, qint64 oldSize) {
    if (!existed) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    if (appended && file.open(QIODevice::ReadWrite))
        file.resize(oldSize);
}

} // namespace

QByteArray ControlMessageBlocks(QByteArrayView controlName, QByteArrayView userName, QByteArrayView command,
                                quint16 conference, const QDateTime &now) {
    QwkHeader header;
    header.Status = kControlStatus;
    header.SetNumber(conference);
    header.Date = FormatHeaderDate(now.date());
    header.Time = FormatHeaderTime(now.time());
    header.To = controlName.toByteArray();
    header.From = userName.toByteArray();
    header.Subject = IsQmail(controlName) ? QByteArray(kQmailSubject) : command.toByteArray();
    header.SetBlocks(kControlBlocks);
    header.Active = QwkHeader::kActive;
    header.Conference = conference;
    header.LogicalNumber = kBlankWord;
    header.NetTag = QwkHeader::kNoNetTag;

    QByteArray text;
    if (IsQmail(controlName))
        text = command.toByteArray() + ' ' + QByteArray::number(conference) + kLineEnd;
    text = text.left(kBlockSize);
    text.append(kBlockSize - text.size(), ' ');
    return header.ToBytes() + text;
}

ControlMessageResult SendControlMessage(AppState &state, PacketState &packet, const QByteArray &command,
                                        quint16 conference, const QDateTime &now) {
    ControlMessageResult result;
    RunState &run = state.Run;
    if (run.ControlName.isEmpty()) {
        result.Status = ControlMessageStatus::NoControlName;
        return result;
    }
    const ReplyFileResult opened = OpenReplyFile(state, packet);
    if (!opened.Ok || !packet.Replies) {
        result.Status = ControlMessageStatus::ReplyFileError;
        result.Error = opened.Error;
        return result;
    }

    QFile &replies = *packet.Replies;
    const qint64 start = replies.size();
    const QByteArray blocks = ControlMessageBlocks(
        UnicodeToOem(run.ControlName), UnicodeToOem(run.PacketUserName), command, conference, now);
    if (!replies.seek(start) || replies.write(blocks) != blocks.size() || !replies.flush()) {
        result.Status = ControlMessageStatus::WriteError;
        result.Error = QStringLiteral("The reply file %1 cannot be written: %2")
                           .arg(replies.fileName(), replies.errorString());
        replies.resize(start);
        replies.seek(start);
        return result;
    }

    NdxRecord record;
    record.Block = qint32(start / kBlockSize + 1);
    const QString indexPath = PathNoCase(run.WorkPath, kReplyNdxName);
    QFile index(indexPath);
    const bool existed = index.exists();
    const qint64 oldSize = existed ? index.size() : 0;
    // The first reply of the packet starts the index afresh.
    const QIODevice::OpenMode mode = run.ReplyCount == 0 ? QIODevice::WriteOnly | QIODevice::Truncate
                                                         : QIODevice::WriteOnly | QIODevice::Append;
    const QByteArray bytes = record.ToBytes();
    if (!index.open(mode) || index.write(bytes) != bytes.size() || !index.flush()) {
        result.Status = ControlMessageStatus::WriteError;
        result.Error =
            QStringLiteral("The reply index %1 cannot be written: %2").arg(indexPath, index.errorString());
        index.close();
        UndoIndex(indexPath, existed, run.ReplyCount != 0, oldSize);
        replies.resize(start);
        replies.seek(start);
        return result;
    }
    index.close();

    // One line per reply, so that the attachments of later replies stay with their messages.
    if (!AddReplyAttachmentLine(run.WorkPath, run.ReplyCount)) {
        result.Status = ControlMessageStatus::WriteError;
        result.Error = QStringLiteral("The attachment list %1 cannot be written.")
                           .arg(PathNoCase(run.WorkPath, kAttachList));
        UndoIndex(indexPath, existed, run.ReplyCount != 0, oldSize);
        replies.resize(start);
        replies.seek(start);
        return result;
    }

    ConfTable &table = packet.Table;
    const ConfEntry *stored = table.Find(packet.RepliesIndex);
    const bool first = run.ReplyCount == 0;
    run.ReplyCount += 1;
    if (stored || first) {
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
        table.CurEntry = table.Current() == packet.RepliesIndex ? *table.Find(packet.RepliesIndex) : current;
    }

    result.Status = ControlMessageStatus::Sent;
    result.HeaderBlock = record.Block;
    return result;
}
