/*
 * Copies replies from a packet-format file into a folder of the folder database.
 * CopyReplyFileToAutoSaveFolder scans the file for header blocks and passes them to
 * CopyToAutoSaveFolder, which opens the file itself and handles the messages one by one. A message
 * that fails or is left out does not stop the rest.
 */
#include "folders/auto_save_folder.h"

#include "app/settings.h"
#include "folders/folder_database.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "platform/code_page.h"

#include <QDir>
#include <QFile>

AutoSaveResult CopyToAutoSaveFolder(const AppState &state, const QString &replyFile,
                                    const QList<qint32> &headerBlocks) {
    AutoSaveResult result;
    FolderDatabase db(state.ProgramDir);
    const qint32 folder = db.FindFolderId(UnicodeToOem(state.Cfg.AutoSaveFolder));
    // Tested before the file is opened, so an unreadable file is no error when there is nothing to
    // copy or nowhere to put it.
    if (folder < 0 || headerBlocks.isEmpty())
        return result;
    QFile file(replyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("The reply file %1 cannot be read to copy the replies to the folder.")
                           .arg(QDir::toNativeSeparators(replyFile));
        return result;
    }
    const qint64 blocks = file.size() / kBlockSize;
    const QByteArray bbsId = state.Run.BbsId.toLatin1();
    for (const qint32 block : headerBlocks) {
        // This also keeps the upper bound of the clamp below from going negative, which std::clamp
        // does not allow.
        if (block < 1 || block > blocks)
            continue;
        file.seek(qint64(block - 1) * kBlockSize);
        const QByteArray header = file.read(kBlockSize);
        if (header.size() != kBlockSize || quint8(header[QwkHeader::kActiveOffset]) == QwkHeader::kDeleted)
            continue;
        // Only the blocks the file really holds are copied.
        const qint64 count = FolderDatabase::BlockCount(header);
        // The header's count includes the header itself. In a file of 10 blocks, a header at block
        // 8 that counts 5 asks for 4 text blocks, but only 2 follow, so 2 are read.
        const qint64 textBlocks = std::clamp<qint64>(count - 1, 0, blocks - block);
        const QByteArray text = file.read(textBlocks * kBlockSize);
        if (db.HoldsMessage(folder, header, text)) {
            ++result.Skipped;
            continue;
        }
        const FolderResult stored = db.AppendFolderMessage(folder, header, text, bbsId);
        if (!stored.Ok()) {
            if (result.Error.isEmpty())
                result.Error = stored.error;
            continue;
        }
        ++result.Copied;
    }
    return result;
}

AutoSaveResult CopyReplyFileToAutoSaveFolder(const AppState &state, const QString &replyFile) {
    QFile file(replyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        AutoSaveResult result;
        // A reply file that does not exist means no replies and is not reported.
        if (file.exists())
            result.Error =
                QStringLiteral("The reply file %1 cannot be read to copy the replies to the folder.")
                    .arg(QDir::toNativeSeparators(replyFile));
        return result;
    }
    const ReplyScan scan = ScanReplyFile(file);
    file.close();
    return CopyToAutoSaveFolder(state, replyFile, scan.HeaderBlocks);
}
