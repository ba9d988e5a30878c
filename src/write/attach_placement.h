#pragma once
// Copies of the user's files into the work directory's "Attach" folder: the file a reply carries to
// a PCBoard-style door, and a stored reply's copy when it is edited. Received attachments are placed
// in the same folder, so a copy never takes a name one of them holds.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// Whether a file name of "Attach" is held by a received attachment (compared ignoring case).
using ReceivedNameTest = std::function<bool(const QString &name)>;

enum class PlacementState {
    Copied,   // Path is the fresh copy in "Attach"
    NameHeld, // a received attachment holds the name: nothing copied
    BadName,  // the name is not a bare file name
    Failed,   // "Attach" could not be made, or the copy failed
};
struct PlacementResult {
    PlacementState State = PlacementState::Failed;
    QString Path;  // the copy, when Copied
    QString Error; // what failed, when Failed
};

// Copies `source` to workDir's "Attach" (found ignoring case, made when missing) under fileName,
// replacing an earlier copy of that name; the source itself is never removed.
PlacementResult PlaceCopyInAttach(const QString &workDir, const QString &source, const QString &fileName,
                                  const ReceivedNameTest &heldByReceived = {});

// The draft's Attachment after a placement: the copy when one was made, else `fallback` (the chosen
// file, or a stored reply's own copy in the work directory).
QString AttachmentAfterPlacement(const PlacementResult &result, const QString &fallback);

// Doors that announce a reply's attachment with a line in its text: door "PCBOARD" or mail door
// "CAM-MAIL" (upper-cased, trimmed).
bool IsMarkerDoorName(const QString &doorName, const QString &mailDoorName);
// The same when the packet names its door once (RunState.DoorName, from "DOOR.ID").
bool IsMarkerDoorName(const QString &doorName);

// The line a PCBoard-style door reads: 0xFF, "@ATTACH :", the file name, blanks up to 70
// characters in all, "N", "\r\n".
QByteArray AttachMarkerLine(QByteArrayView fileName);
// Whether the text already holds such a line (a stored reply being edited).
bool HasAttachMarkerLine(const QList<QByteArray> &lines);

// The user's name of a stored reply's attachment: the second field of its "Attach.Rvl" line
// ("stored name,file name"), trimmed; empty for an empty line.
QString AttachListUserName(const QString &line);
// The first field: the stored copy's name in the work directory.
QString AttachListStoredName(const QString &line);
