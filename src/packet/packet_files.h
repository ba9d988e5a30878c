#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Results of CopyFile, in the order the attachment window's messages follow them.
enum CopyResult {
    kCopyOk = 0,
    kCopySameName = 1,   // source and target are the same file; nothing done
    kCopyNoSource = 2,   // the source could not be opened
    kCopyNoTarget = 3,   // the target could not be created
    kCopyShortWrite = 4, // a read or write failed part way; the target is left as it was
};

// Copies in 2048-byte pieces into a new file that replaces the target only once it is whole.
int CopyFile(const QString &source, const QString &target);

// Modification time in whole seconds since the epoch; 0 for a file that does not exist.
qint64 FileTimeSeconds(const QString &path);
// Gives target the modification time of source; false when either cannot be reached.
bool CopyFileTime(const QString &source, const QString &target);

// The read-mark folder "Sav" of the program directory, and a packet's read-mark file in it.
QString ReadMarkDir(const QString &programDir);
QString ReadMarkFile(const QString &programDir, const QString &packetPath);

// Deletes the read-mark file unless it carries the packet file's date and time (a missing packet
// file counts as time 0). Returns whether a read-mark file remains.
bool CheckReadMarkDate(const QString &readMarkFile, const QString &packetFile);

// Deletes every read-mark file whose packet is no longer in qwkDir with the same date and time.
void PruneReadMarks(const QString &readMarkDir, const QString &qwkDir);

// The files of the work directory that hold the user's replies: BbsId.MSG/.TMP, the reply index,
// the two attachment lists. With an empty id any ".MSG" or ".TMP" counts.
bool IsReplyFileName(const QString &name, const QString &bbsId);

// The stored attachment names (first field, bare names only) of "Attach.Rvl" and "AttXRef.Dat".
QStringList ReplyAttachmentNames(const QString &workDir);

// The search results and the tagged list of this program ("65002.NDX", "65003.NDX", any case),
// which a received packet must not bring along.
bool IsProgramListName(const QString &name);

// After a packet could not be opened: every plain file of the work directory goes except the
// user's replies and the attachments they name. The reply index goes too (it is rebuilt from the
// reply file). Subdirectories stay. Files are removed by their names on disk, so one whose name
// is not valid in the locale's encoding goes too.
void RemovePacketKeepingReplies(const QString &workDir);

// Two regular files of dir whose names are equal ignoring case (the pair first in order, each
// sorted); empty when there are none.
QStringList FilesNamedAlike(const QString &dir);

// Moves the plain files of from into to, leaving behind those leaveOut names. A file of the same
// name (any case) in to is replaced, every spelling of it, or, with keepExisting, the new one is
// left behind. Files whose names Qt cannot open again stay in from. Each directory is read once.
// Returns the names moved.
QStringList MoveFiles(const QString &from, const QString &to,
                      const std::function<bool(const QString &)> &leaveOut, bool keepExisting);
