/*
 * Builds a request to the mail door and stores it in the reply file the same way as a reply.
 * SendControlMessage first makes sure the door gave a control name and that the reply file is
 * open, then has ControlMessageBlocks lay out one header block and one text block. Those bytes are
 * split again into a StoredPart for WriteStoredMessage. Each failed step returns at once with its
 * own status, so the caller can tell how far the request got.
 */
#include "packet/control_message.h"

#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_session.h"
#include "packet/reply_writer.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QFile>

namespace {

constexpr char kControlStatus = '+';
constexpr int kControlBlocks = 2;
// The logical number stays blank like the rest of the header; closing the reply file numbers it.
constexpr quint16 kBlankWord = 0x2020;

bool IsQmail(QByteArrayView controlName) {
    return controlName.toByteArray().toUpper() == kQmailControlName;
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
    // The count includes the header itself, so 2 means one header block and one text block.
    header.SetBlocks(kControlBlocks);
    header.Active = QwkHeader::kActive;
    header.Conference = conference;
    header.LogicalNumber = kBlankWord;
    header.NetTag = QwkHeader::kNoNetTag;

    QByteArray text;
    if (IsQmail(controlName))
        text = command.toByteArray() + ' ' + QByteArray::number(conference) + kLineEnd;
    // Cutting before padding keeps the pad length from going negative and makes the text exactly
    // one block. For QMAIL, "ADD" and conference 12 give "ADD 12" and a line end, then spaces; for
    // other doors the block is all spaces, since the subject carries the command.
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

    const QByteArray blocks = ControlMessageBlocks(
        UnicodeToOem(run.ControlName), UnicodeToOem(run.PacketUserName), command, conference, now);
    StoredPart part;
    part.Header = QwkHeader::FromBytes(QByteArrayView(blocks).first(kBlockSize));
    part.Text = blocks.mid(kBlockSize);
    const StoreResult stored = WriteStoredMessage(state, packet, {part});
    if (!stored.Ok) {
        result.Status = ControlMessageStatus::WriteError;
        result.Error = stored.Error;
        return result;
    }
    result.Status = ControlMessageStatus::Sent;
    // value(0) gives 0, which is no valid position, if the list came back empty.
    result.HeaderBlock = stored.HeaderBlocks.value(0);
    return result;
}
