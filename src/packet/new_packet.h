#pragma once
// Empty packets made in the work directory from what "BBSIDS.RVL" and "Control.Sav" remember of a
// BBS, the lists the three dialogs pick a BBS from, and the pointer-file copy.
#include "packet/packet_list.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

class AppState;

// Which dialog a list is for: every remembered BBS, those with a waiting reply packet, those with a
// saved pointer file.
enum class BbsListKind { NewPacket, ReOpenReplies, CopyPtr };

struct BbsListLine {
    QString Text;
    qsizetype Position = 0; // the record's place in "BBSIDS.RVL", counted in records
    QByteArray BbsId;
};

struct BbsListResult {
    bool Opened = false; // "BBSIDS.RVL" could be read
    QList<BbsListLine> Lines;
};

// The list of one dialog: records in file order, each id once (case ignored), deleted records and
// ids that cannot name files left out.
BbsListResult BbsList(const AppState &state, BbsListKind kind);

// The date part of a "CopyPtr" line: mm\dd\yy.
QString PointerFileDate(const QDate &date);

// The saved copies of a BBS's files in "Control.Sav": the CONTROL.DAT (the id alone), DOOR.ID
// (+ ".DAT") and pointer file (+ ".PTR"); empty when the id cannot name a file.
QString ControlSavFile(const QString &programDir, QByteArrayView bbsId, const QString &suffix = {});

// What an edit-field text of "NewPacket" makes: the id is the first 8 characters of the file-name
// part without its extension; Problem says why it cannot be used.
struct TypedBbsId {
    QByteArray BbsId;
    QString SaveInfoLine;
    QString Problem;
};
TypedBbsId ParseTypedBbsId(const QString &text);

// The record of a BBS known only by an id: "Unknown BBS", the user name of the settings.
BbsRecord UnknownBbsRecord(QByteArrayView bbsId, const QString &userName);

// Who asked for the packet. A typed id never uses the saved control files.
enum class PrepareKind { NewPacket, TypedId, ReOpenReplies, StoredReply };

struct FileWriteResult {
    enum class Outcome { Written, NotCreated, NotWritten };
    Outcome Result = Outcome::Written;
    QString Reason;
};
// Writes bytes as the whole new content of path (new file, then rename).
using PacketFileWriter = std::function<FileWriteResult(const QString &path, const QByteArray &bytes)>;
FileWriteResult WritePacketFile(const QString &path, const QByteArray &bytes);

struct PrepareResult {
    bool Ok = false;
    QString File;
    QString Reason;
    // The file could be created but not written: the dialog that asked ends.
    bool WriteFailed = false;
    // The user has already been told why (replies in the way could not be packed).
    bool Reported = false;

    QString Message() const;
};

struct PrepareRequest {
    BbsRecord Record;
    PrepareKind Kind = PrepareKind::NewPacket;
    QString SaveInfoLine; // empty: the record's id
    int Conference = -1;  // a conference the made-up CONTROL.DAT lists besides "Main Board"
};

// Lays the empty packet out in the work directory: "SaveInfo.RVL", DOOR.ID and CONTROL.DAT from
// "Control.Sav" when the BBS has them, else the made-up CONTROL.DAT, and MESSAGES.DAT. CONTROL.DAT
// comes last, so an interrupted preparation never leaves a packet to open; on failure every file
// written goes. Refuses to start while reply files of another BBS are in the work directory.
PrepareResult PrepareEmptyPacket(const AppState &state, const PrepareRequest &request,
                                 const PacketFileWriter &write = WritePacketFile);

// Marks every record of the id (case ignored) deleted, rewriting the file whole. Empty on success,
// else why the file could not be rewritten.
QString DeleteBbs(const QString &programDir, QByteArrayView bbsId);

struct CopyPtrResult {
    bool Ok = false;
    QString Target;
    QString Reason;
};
// Copies the saved pointer file of the id into targetDir under its own name, replacing a file of
// that name; a copy onto itself counts as done.
CopyPtrResult CopyPointerFile(const QString &programDir, QByteArrayView bbsId, const QString &targetDir);

// The BBS id a stored message's password field names: its first 8 characters after trimming, empty
// when the field starts with a blank or the id cannot name files.
QByteArray StoredMessageBbsId(QByteArrayView password);
// Two BBS ids name the same BBS: blanks trimmed, ASCII case ignored.
bool SameBbsId(QByteArrayView a, QByteArrayView b);

// A prepared packet's PacketPath is its bare "SaveInfo.RVL" line: it names no file.
bool IsPreparedPacketPath(const QString &packetPath);
