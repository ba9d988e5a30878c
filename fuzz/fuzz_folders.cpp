// The folder database's three files come from disk, where anything may have happened to them: the
// input is cut into Folders.Dat, Folders.Ndx and Folders.Msg; every folder and message is listed and
// rendered, then the database is packed, after which every index record names a present message.
#include "folders/folder_database.h"
#include "fuzz_check.h"
#include "fuzz_files.h"

#include <QDate>
#include <QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.size() < 4)
        return 0;
    // Two little-endian 16-bit lengths: Folders.Dat, then Folders.Ndx; the rest is Folders.Msg.
    const qsizetype rest = bytes.size() - 4;
    const qsizetype datSize = std::min<qsizetype>(quint8(bytes[0]) | quint8(bytes[1]) << 8, rest);
    const qsizetype ndxSize = std::min<qsizetype>(quint8(bytes[2]) | quint8(bytes[3]) << 8, rest - datSize);
    const QString dir = EmptyScratchDir().path();
    WriteAll(dir + "/Folders.Dat", bytes.mid(4, datSize));
    WriteAll(dir + "/Folders.Ndx", bytes.mid(4 + datSize, ndxSize));
    WriteAll(dir + "/Folders.Msg", bytes.mid(4 + datSize + ndxSize));

    FolderDatabase db(dir);
    const QList<FolderEntry> folders = db.ListFolders();
    QSet<qint32> ids;
    for (const FolderEntry &folder : folders) {
        Check(folder.record >= 1 && folder.name.size() <= FolderFormat::kNameSize);
        ids.insert(folder.id);
        for (const FolderMessage &m : db.ListMessages(folder.id)) {
            Check(m.header.size() == FolderFormat::kMsgBlockSize);
            Check(quint8(m.header[FolderFormat::kActiveOffset]) == FolderFormat::kPresent);
            const QByteArray body = db.RenderFolderMessage(m.block, false);
            Check(db.RenderFolderMessage(m.block, true).endsWith(body));
            db.MessageLines(m.block);
        }
    }
    const qint32 autoSave = folders.isEmpty() ? -1 : folders.first().id;
    if (!db.PackFolders(QDate(2024, 3, 10), 30, autoSave).Ok())
        return 0;
    qsizetype listed = 0;
    for (const qint32 id : ids)
        listed += db.ListMessages(id).size();
    Check(listed * FolderFormat::kIndexRecordSize == ReadAll(dir + "/Folders.Ndx").size());
    Check(ReadAll(dir + "/Folders.Msg").size() % FolderFormat::kMsgBlockSize == 0);
    return 0;
}
