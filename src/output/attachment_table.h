#pragma once
// The open packet's table of attached files: the door's list of received files ("ATTACHED.LST"),
// the files named by marker lines in received messages, and each reply's attachment (conference
// 65000, the reply's running number).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The conference number every reply's attachment is kept under.
inline constexpr quint16 kReplyAttachConference = 65000;

struct AttachmentEntry {
    quint16 Conference = 0;
    qint32 MessageNumber = 0;
    QString StoredName; // the file's name in the work directory
    QString FileName;   // the name the user sees, and the file's name in "Attach"

    bool IsReply() const { return Conference == kReplyAttachConference; }
};

// Whether a stored name from a received list may be taken at all.
using StoredNameGuard = std::function<bool(const QString &storedName)>;

// The entries of an "ATTACHED.LST" text: lines of comma-separated fields (a run of commas is one
// separator), conference, message number, stored name, name for the user; later fields ignored. A
// line with a bad number or a stored name that is not bare (or that guard refuses) is left out; an
// empty or unusable user name gives the stored one. Two different stored files under one user name
// get "(2)", "(3)"... before the extension, in list order.
QList<AttachmentEntry> ParseAttachmentList(const QByteArray &data, const StoredNameGuard &guard = {});

// The name a marker line announces, trimmed; empty when the line has no marker. The "@ATTACH" rule
// (followed by two blanks, the 12 characters after them) is tried before the "ATTACH :" rule (the
// 12 characters after the line's first colon).
QStringList AttachmentMarkerNames(QByteArrayView line);

// Doors that announce attachments with marker lines: door "PCBOARD", or mail door "CAM-MAIL"
// (upper-cased, trimmed).
bool IsMarkerDoor(const QString &doorName, const QString &mailDoorName);
// The same when the packet names its door once (RunState.DoorName, from "DOOR.ID").
inline bool IsMarkerDoor(const QString &doorName) {
    return IsMarkerDoor(doorName, doorName);
}

class AttachmentTable {
public:
    struct LoadResult {
        bool Ok = false;
        QString Error; // for the user; empty when there simply is no list
    };

    // Empties the table and reads workDir's "ATTACHED.LST"; the loaded flag says whether a list
    // was read. The packet's own files, stored reply attachments and anything but a plain file
    // are never taken.
    LoadResult LoadAttachmentList(const QString &workDir, const QString &bbsId);
    void AddAttachment(qint32 number, quint16 conference, const QString &storedName, const QString &fileName);
    bool RemoveAttachment(qint32 number, quint16 conference);
    std::optional<AttachmentEntry> FindAttachment(qint32 number, quint16 conference) const;
    // The marker lines of a received message (conference under 65000): each name that is a bare
    // name of a regular file in "Attach", or of one workDir may give up, gets one entry; true when
    // one was added.
    bool ScanAttachmentMarker(qint32 number, quint16 conference, QByteArrayView line, const QString &workDir,
                              const QString &bbsId);

    // Every reply entry goes; the replies' entries are then added again from a reply list.
    void RemoveReplyEntries();
    // The reply entries for "Attach.Rvl" lines, line i being reply i + 1.
    void AddReplyEntries(const QStringList &lines);
    // Whether a received entry holds that user name (ignoring case).
    bool ReceivedHoldsName(const QString &fileName) const;
    // Whether a reply's attachment goes out under this name (its copy may sit in "Attach").
    bool ReplyHoldsName(const QString &fileName) const;

    void Clear();
    bool Loaded() const { return ListLoaded; }
    const QList<AttachmentEntry> &Entries() const { return Table; }

private:
    QList<AttachmentEntry> Table;
    bool ListLoaded = false;
};

// Where an entry's file is for the user, placed into workDir's "Attach" first when need be:
// a received file is moved from the work directory (never replacing a file, execute bits
// cleared) once the guard lets it go, and then stays there; a reply's file is copied afresh, unless
// a received entry holds its name, when its stored copy in the work directory is the file. Empty
// when there is no file.
QString PlaceAttachment(const QString &workDir, const QString &bbsId, const AttachmentEntry &entry,
                        const AttachmentTable &table);

// The name "(n)" takes before the extension: "README.TXT", 2 gives "README(2).TXT".
QString NumberedAttachmentName(const QString &name, int n);
