#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class AppState;

// ---- "BBSIDS.RVL": one 83-byte record per opened packet ------------------------------------------

// Every text field is NUL-terminated inside its fixed size; an empty BbsId marks a deleted record.
struct BbsRecord {
    static constexpr int kSize = 83;
    static constexpr int kBbsIdOffset = 0;
    static constexpr int kBbsIdField = 9;
    static constexpr int kBbsNameOffset = 9;
    static constexpr int kBbsNameField = 39;
    static constexpr int kPacketNameOffset = 48;
    static constexpr int kPacketNameField = 9;
    static constexpr int kUserNameOffset = 57;
    static constexpr int kUserNameField = 26;

    // Code page 437 bytes, each already cut to its field's size less the terminator.
    QByteArray BbsId;
    QByteArray BbsName;
    QByteArray PacketName;
    QByteArray UserName;

    // Texts as the program holds them; each is converted and cut exactly as the file keeps it.
    static BbsRecord Make(const QString &packetName, const QString &bbsId, const QString &bbsName,
                          const QString &userName);
    // One record from exactly kSize bytes.
    static BbsRecord FromBytes(QByteArrayView record);
    // Exactly kSize bytes, zero-filled after each terminator.
    QByteArray ToBytes() const;

    bool IsDeleted() const { return BbsId.isEmpty(); }
};

// The file's place: "BBSIDS.RVL" in the program directory.
QString BbsIdsFile(const QString &programDir);

// The whole records of the file in file order; a partial record at the end is left out.
// opened tells whether the file could be read at all.
QList<BbsRecord> ReadBbsRecords(const QString &file, bool *opened = nullptr);

// The PacketName field a packet name (file name without directory and extension) is kept and
// compared as.
QByteArray PacketNameField(const QString &packetName);

// Appends the record of an opened packet unless a live record of the same packet name is already
// there; a record an empty packet of the same id left is replaced by it. The file is rewritten whole (new
// file, then rename) so a torn tail never shifts the records after it. Returns whether a record was added.
bool RecordPacket(const QString &programDir, const QString &packetName, const QString &bbsId,
                  const QString &bbsName, const QString &userName);

// Records a packet made empty in the work directory, with no packet name (no lookup matches it),
// unless a live record already holds its id. A real packet of that id later takes its place.
bool RecordPreparedPacket(const QString &programDir, const QString &bbsId, const QString &bbsName,
                          const QString &userName);

// The records of one list fill, for the BBS name and id of each listed packet.
class BbsLookup {
public:
    static constexpr int kMaxBbsName = 37;

    static BbsLookup Load(const QString &file);

    // First live record of that packet name (same cut, case ignored); empty when none.
    QString LookupBbsName(const QString &packetName) const;
    QString LookupBbsId(const QString &packetName) const;

    bool Loaded() const { return IsLoaded; }
    const QList<BbsRecord> &Records() const { return All; }

private:
    const BbsRecord *Find(const QString &packetName) const;

    QList<BbsRecord> All;
    QHash<QByteArray, qsizetype> FirstByName; // lower-case PacketName -> first live record
    bool IsLoaded = false;
};

// ---- the packet list ---------------------------------------------------------------------------

// One listed packet file.
struct PacketEntry {
    QString FileName; // the whole name on disk, however long
    QString BbsName;  // at most 37 characters; empty when unknown
    qint64 Size = 0;
    QDateTime Stamp; // modification time, whole seconds
    QString Flags;   // "R" or " ", then " nnn%" when a read-mark file tells
    QString BbsId;   // empty when unknown
};

// The three orders; the value is the one CfgData.PacketListOption keeps.
enum class PacketOrder { OldestFirst = 0, NewestFirst = 1, ByName = 2 };

// PacketListOption as an order: 1 and 2 as they are, anything else oldest first.
PacketOrder PacketOrderFromOption(int option);

// Inserts entry where the order puts it: before any entries it compares equal to.
void InsertPacketEntry(QList<PacketEntry> &list, const PacketEntry &entry, PacketOrder order);

// The date the age test uses for a file dated year-month-day and seen on today: impossible or
// future parts are brought back to today, and the day is held to the month's length.
QDate RepairPacketDate(int year, int month, int day, const QDate &today);

// Complete 24-hour periods between now and the repaired stamp, whichever is later.
qint64 PacketAgeDays(const QDateTime &stamp, const QDateTime &now);

// Only plain files with a three-letter extension starting with Q may be pruned by age: a disk
// image "disk.qcow2" or a link in the same directory is never touched.
bool MayPruneByAge(const QString &path);

// The reply packet of a listed packet: its BBS id, or its file name without extension when the id
// is unknown or not a usable file name, plus ".REP".
QString ReplyPacketName(const PacketEntry &entry);

// The percentage part of the flags: " nnn%" held to 0-100, empty without a readable read-mark file.
QString PercentFlag(const QString &readMarkFile);

// The list line of an entry as it stands (BbsName already filled in as the fill does).
QString PacketLine(const PacketEntry &entry, bool useFileNames);

// What one fill of the list needs.
struct PacketListRequest {
    QString Dir;
    QString ProgramDir;
    QString RepPath;
    int DaysToKeep = 0;
    bool KeepFlag = false;
    bool UseFileNames = false;
    PacketOrder Order = PacketOrder::OldestFirst;
    QDateTime Now;

    // The settings of state for dir in order, seen now.
    static PacketListRequest FromState(const AppState &state, const QString &dir, PacketOrder order,
                                       const QDateTime &now = QDateTime::currentDateTime());
};

struct PacketListResult {
    QList<PacketEntry> Entries; // in list order, flags and BBS names filled in
    QStringList Lines;          // one per entry
    QStringList Pruned;         // files deleted by the age rule
};

// Lists the packet files of the directory, prunes the old ones, sorts and formats the rest.
PacketListResult FillPacketList(const PacketListRequest &request);

// ---- renaming ----------------------------------------------------------------------------------

// The free name the automatic renaming gives path: its last character replaced by A, B, ... Z (K
// skipped); the name ending in Z when every one exists.
QString AutoRenameName(const QString &path);

// Renames the packet file and its read-mark file in programDir's "Sav" with it. Never replaces
// another file: a target that exists (case ignored) fails the rename. True when the packet file
// was renamed.
bool RenamePacket(const QString &programDir, const QString &packetPath, const QString &newPath);

// Whether the packet manager would rename this packet on open (RenameQWK on, name ending in K,
// keep flag off).
bool WantsAutoRename(const AppState &state, const QString &packetPath, bool keepFlagChecked);

// The automatic renaming of a received packet outside the dialog: the new path when the rename
// went through, otherwise packetPath unchanged.
QString AutoRenamePacket(const QString &programDir, const QString &packetPath);

// Records the packet that has just been opened, from the state the opening filled in.
bool RecordOpenedPacket(const AppState &state);
