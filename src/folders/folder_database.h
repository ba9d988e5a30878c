#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class FolderFileWriter;

// Folders.Dat: 134-byte records; record 0 holds only the last folder ID handed out.
namespace FolderFormat {
constexpr int kFolderRecordSize = 134;
constexpr int kNameSize = 129;
constexpr int kMaxNameLength = 127;
constexpr int kIdOffset = 129;
constexpr int kInUseOffset = 133;
// Folders.Ndx: {FolderId, Block}.
constexpr int kIndexRecordSize = 8;
// Folders.Msg: 128-byte blocks, a message's header first.
constexpr int kMsgBlockSize = 128;
constexpr int kBbsIdOffset = 96;
constexpr int kBbsIdSize = 12;
constexpr int kCountOffset = 116;
constexpr int kCountSize = 6;
constexpr int kActiveOffset = 122;
constexpr quint8 kPresent = 0xE1;
constexpr quint8 kDeleted = 0xE2;
} // namespace FolderFormat

struct FolderEntry {
    int record = 0; // record number in Folders.Dat
    qint32 id = 0;
    QByteArray name; // PC character set
};

struct FolderMessage {
    qint64 indexRecord = 0; // position in Folders.Ndx
    qint32 folderId = 0;
    qint32 block = 0;  // header block in Folders.Msg
    QByteArray header; // the 128 header bytes
};

// What an operation that writes reports: nothing on success, else a sentence for the user.
struct FolderResult {
    QString error;
    bool Ok() const { return error.isEmpty(); }
};

// The folder database of one program directory. No file stays open between two calls, so a copy
// made while a window shows the folders cannot collide with it.
class FolderDatabase {
public:
    static inline const QString kDatName = QStringLiteral("Folders.Dat");
    static inline const QString kNdxName = QStringLiteral("Folders.Ndx");
    static inline const QString kMsgName = QStringLiteral("Folders.Msg");
    static inline const QString kPackMsgName = QStringLiteral("rvlfoldr.tmp");
    static inline const QString kPackNdxName = QStringLiteral("RvlNdx.Tmp");
    static inline const QString kRestoreDatName = QStringLiteral("RvlDat.Tmp");
    static inline const QString kCommitNoteName = QStringLiteral("RvlPack.Rvl");

    explicit FolderDatabase(const QString &programDir, FolderFileWriter *writer = nullptr);

    QString ProgramDir() const { return Dir; }
    QString DatPath() const;
    QString NdxPath() const;
    QString MsgPath() const;

    // A replacement whose commit note was written is finished; the leftovers of one that never
    // reached its note are removed.
    FolderResult FinishPendingCommit() const;

    // The in-use folders in file order. error (when given) tells why the list could not be read.
    QList<FolderEntry> ListFolders(QString *error = nullptr) const;
    QList<QByteArray> FolderNames() const;
    // The first in-use folder whose name matches, upper-cased and trimmed; -1 for none or empty.
    qint32 FindFolderId(QByteArrayView name) const;
    std::optional<FolderEntry> NewFolder(QByteArrayView name, QString *error);
    FolderResult RenameFolder(int record, QByteArrayView name);
    FolderResult DeleteFolder(int record);

    // The present messages of a folder, in the order they were saved.
    QList<FolderMessage> ListMessages(qint32 folderId, QString *error = nullptr) const;
    // Stores a message: its header and the text blocks its source holds (a partial last block is
    // padded). The header's count is set to the blocks stored; bbsId goes to bytes 96-107.
    FolderResult AppendFolderMessage(qint32 folderId, QByteArrayView header, QByteArrayView text,
                                     QByteArrayView bbsId);
    // Whether the folder holds this message already (saved from the same source, not deleted).
    bool HoldsMessage(qint32 folderId, QByteArrayView header, QByteArrayView text) const;
    FolderResult DeleteMessage(qint32 block);
    // The last index record naming block, with the folder it is in.
    std::optional<FolderMessage> FindIndexRecord(qint32 block) const;
    FolderResult MoveMessage(qint64 indexRecord, qint32 folderId);
    // The stored header at block, when it is wholly in the file.
    std::optional<QByteArray> ReadHeader(qint32 block) const;
    // The text with "\r\n" line ends (PC character set), with the six-line heading when asked.
    QByteArray RenderFolderMessage(qint32 block, bool withHeading) const;
    // The message's own text lines, whole (for quoting).
    QList<QByteArray> MessageLines(qint32 block) const;

    // Rebuilds Folders.Msg and Folders.Ndx without deleted folders and messages and, in the
    // folder autoSaveId when daysToKeep > 0, messages dated more than daysToKeep days from today.
    FolderResult PackFolders(QDate today, int daysToKeep, qint32 autoSaveId);
    // The database files that exist, for a backup.
    QStringList ExistingFiles() const;
    // Replaces the database with the files given (ndx and msg both empty paths for empty ones).
    FolderResult ReplaceFolders(const QString &dat, const QString &ndx, const QString &msg);

    static QByteArray HeadingLines(QByteArrayView header);
    // Bytes 0-128 as the name they hold: up to the first NUL, or the whole field.
    static QByteArray RecordName(QByteArrayView record);
    static qint64 BlockCount(QByteArrayView header);

private:
    struct NewFile {
        QString tempName;
        QString targetName;
        QByteArray bytes;
    };
    QString PathOf(const QString &name) const;
    // Writes each file under its temporary name, then replaces the targets through the note.
    FolderResult ReplaceWith(const QList<NewFile> &files) const;

    QString Dir;
    FolderFileWriter *Writer;
};
