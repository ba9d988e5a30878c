#pragma once
// The reader's rules that need no window: the message a reply starts from, the Internet header,
// a stored reply's deleted mark, and which attachment files may go into "Attach".
#include "app/reply_draft.h"
#include "packet/qwk_header.h"
#include "read/message_fields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QFileDevice;
class QIODevice;

// The header part of CurrentMessage for the displayed message: every other field is left empty.
// In the replies conference RefNumber is the reply's own reference field, since its number field
// holds a conference number; elsewhere it is the 7-character number field.
ReplyDraft ReplyDraftFromHeader(const QwkHeader &header, int confIndex, bool replies);
// The same with To, OrigTo, From and Subject from the full fields, as PC bytes of at most 128
// characters (a character with no PC form becomes "?").
ReplyDraft ReplyDraftFromHeader(const QwkHeader &header, const MessageFields &fields, int confIndex,
                                bool replies);

// Text blocks the reader looks at to decide whether a message starts with an Internet header.
constexpr int kInternetHeaderScanBlocks = 15;

// The lines of the first text blocks of the message whose header is 0-based block headerBlock and
// spans blocks blocks, an unfinished last line included, as the reader looks at them before it
// shows the message. The file is left at the position it had.
QList<QByteArray> PrescanLines(QIODevice &file, qint32 headerBlock, qint64 blocks, bool convert,
                               qint64 skip = 0, bool utf8 = false);

// "FROM:" or "REPLY-TO:" at the start of the line, in any case.
bool IsInternetHeaderLine(QByteArrayView line);
// A line that is empty once the trailing characters up to code 32 are gone: it ends a header.
bool EndsInternetHeader(QByteArrayView line);
// The lines of the first text blocks open with an Internet header when a "FROM:" or "REPLY-TO:"
// line comes before the first empty line. The index of that empty line, which ends the header (the
// number of lines when none of them is empty); nothing when the lines have no such header.
std::optional<qsizetype> InternetHeaderEnd(const QList<QByteArray> &lines);

// Hides an Internet header while the lines of a message are shown in order: its "FROM:" and
// "REPLY-TO:" lines and the empty line ending it show, the rest of it does not. In the replies
// conference the header ends after its first line.
class InternetHeaderFilter {
public:
    // active: the message has a header (InternetHeaderEnd) and the user hides headers.
    InternetHeaderFilter(bool active, bool replies) : HidingNow(active), Replies(replies) {}
    // Whether the next line of the text shows.
    bool Show(QByteArrayView line);
    // Still inside the header.
    bool Hiding() const { return HidingNow; }

private:
    bool HidingNow;
    bool Replies;
};

struct ReplyMarkResult {
    bool Ok = false;
    bool Deleted = false; // the reply's state once the call is done
};

// Sets or clears the deleted mark of the stored reply whose header is 0-based block `block` of the
// reply file: the header's Active byte, written and flushed. Block 0 (the BBS id), a block not
// wholly in the file, a failed read and a failed write give Ok false and leave the state as it was.
ReplyMarkResult SetReplyDeleted(QFileDevice &replyFile, qint32 block, bool deleted);
// The delete command: a reply marked active becomes deleted, any other becomes active.
ReplyMarkResult ToggleReplyDeleted(QFileDevice &replyFile, qint32 block);

// What the packet's attachment table knows of a message: the name its file has in the work
// directory and the name it gets for the user.
struct AttachmentNames {
    QString StoredName;
    QString FileName;
};
// Looks a message up by its number and its conference (65000 and the reply's own number for a
// reply); nothing when the message has no attachment.
using AttachmentLookup = std::function<std::optional<AttachmentNames>(qint32 number, quint16 conference)>;

// The folder of the work directory that received attachments go to.
inline constexpr char kAttachDirName[] = "Attach";

// The files of the open packet and of the user's replies, which no attachment may take away.
bool IsPacketOwnFile(const QString &name, const QString &bbsId);

// Whether the file `name` of the work directory may be moved (or, with copy, copied) into
// "Attach": a bare file name of a regular file right in the work directory, none of the packet's
// own files, and no stored reply's attachment unless the copy is of ownReplyFile (the replies
// reader showing that very reply).
bool MayTakeIntoAttach(const QString &workDir, const QString &bbsId, const QString &name, bool copy,
                       const QString &ownReplyFile = {});

enum class AttachTakeResult {
    NoAttachment, // the lookup knows none
    Taken,        // moved or copied into "Attach"
    Refused,      // the guard said no, or the name for the user is not a bare file name
    Failed,       // "Attach" could not be made, or the move or copy failed (an existing file stays)
};

// The displayed message's attachment: when the lookup knows one, "Attach" is made when missing and
// the stored file is moved into it under its name for the user; in the replies conference it is
// copied, and the reply's own file may be.
AttachTakeResult TakeAttachment(const QString &workDir, const QString &bbsId, const AttachmentLookup &lookup,
                                qint32 number, quint16 conference, bool replies);
