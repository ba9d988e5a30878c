#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class AppState;
struct PacketState;

// The reply file of the open packet: BbsId + ".TMP" while it is open, BbsId + ".MSG" when closed.

struct ReplyFileResult {
    bool Ok = false;
    QString Error; // for the user
    // An unfinished message cut from the end of the file, or a short last block padded.
    QString Repaired;
};

// Makes the reply file usable: an existing ".MSG" becomes the open ".TMP"; a file is created (or
// re-created) only when it holds less than one block. An unfinished message at its end is cut off,
// after the whole file is kept as BbsId + ".BAD" (or a free ".Bnn"), and a short last block padded
// (Repaired says so, naming the copy). A file with content that cannot be opened is reported and
// left as it is.
ReplyFileResult OpenReplyFile(AppState &state, PacketState &packet);

// A file as it was before an operation that may have to put it back: not there, its bytes, or
// there but unreadable (an operation must not start then, nor ever remove it).
struct SavedFile {
    enum class State { Absent, Saved, Unreadable };
    QString Path;
    State Kind = State::Absent;
    QByteArray Bytes;

    static SavedFile Of(const QString &path);
    // Writes the bytes back, or removes a file that was not there; an unreadable one is left as it
    // is. False when the file could not be put back.
    bool Restore() const;
};

struct CompactResult {
    bool Ok = false; // BbsId.MSG is in place (or there was nothing to rewrite)
    int Replies = 0; // active replies in BbsId.MSG
    int Dropped = 0; // deleted replies left out
    QString Problem; // the file ended in a damaged message, which was left out
    QString Error;   // nothing was rewritten; the open file is still there
    bool Rewritten = false; // BbsId.MSG was written anew, its replies numbered from 1
    QStringList Lines;      // then: the attachment line of each kept reply, in the new order
};

// Closes the reply file and writes BbsId.MSG anew: the BBS-id block and every active reply,
// numbered from 1, with "Attach.Rvl" and "AttXRef.Dat" cut to the replies that remain. The ".TMP"
// goes only once the new file is in place.
CompactResult CloseReplyFile(AppState &state, PacketState &packet);

// The same for a given file (recovery: the ".TMP" a failed run left) into workDir/bbsId.MSG.
// Without withLists the attachment lists of workDir are neither read nor written: they belong to
// the reply file of another BBS.
CompactResult CompactReplyFile(const QString &source, const QString &workDir, const QString &bbsId,
                               bool withLists = true);

// Puts the active replies of waitingDir's BbsId.MSG (a reply packet from an earlier run, unpacked
// there with its "AttXRef.Dat" and attached files) before those of workDir's BbsId.MSG, in one
// reply file numbered anew, with attachment lists naming the attachments of both; the waiting
// packet's attached files move into workDir. When workDir's replies already begin with the waiting
// ones (they were taken up before), nothing is added twice.
CompactResult PrependWaitingReplies(const QString &waitingDir, const QString &workDir, const QString &bbsId);

// The reply files in dir: each ".MSG" or ".TMP" whose first block is the id block of the id its
// name carries, in name order.
struct ReplyFileEntry {
    QString Id; // as the id block writes it
    QString Name;
};
QList<ReplyFileEntry> ReplyFileNames(const QString &dir);
// Their ids, each once.
QStringList StrayReplyIds(const QString &dir);

// A reply's attachment: its running number, the stored name in the work directory, the user's name.
struct ReplyAttachment {
    int Reply = 0;
    QString StoredName;
    QString FileName;
};

struct ReplyTakeUp {
    ReplyFileResult Open;
    int Replies = 0;
    bool IndexWritten = false;
    QString Problem;
    QList<ReplyAttachment> Attachments;
};

// Takes up the replies of a packet being opened: opens the reply file, rebuilds "65001.NDX" and
// lays "Attach.Rvl" out with one line per reply, copying each attachment into "Attach".
// preferXref: the lines come from "AttXRef.Dat" (a reply packet was just unpacked).
ReplyTakeUp TakeUpReplies(AppState &state, PacketState &packet, bool preferXref);

// Rebuilds "65001.NDX" from the open reply file; the number of replies, -1 when it cannot be written.
int RebuildOpenReplyIndex(AppState &state, PacketState &packet, QString *problem = nullptr);

// The lines of an attachment list file, without line ends; a name that is not a bare file name
// makes its line empty.
QStringList ReadAttachmentLines(const QString &path);

// Adds the line of one more reply to "Attach.Rvl" of workDir, after making the list hold exactly
// repliesBefore lines (a missing file holds none): line i stays the attachment of reply i. The list
// is written new, then renamed; false when that failed and the old list is still there.
bool AddReplyAttachmentLine(const QString &workDir, int repliesBefore, const QString &line = QString());

// Removes the files of dir whose name is name in another case, once name itself has been written.
void RemoveOtherCaseNames(const QString &dir, const QString &name);
