// The reader's additions to the folder database: the shown message, or one the quick list names.
#include "read/read_window.h"

#include "app/settings.h"
#include "config/sounds.h"
#include "folders/folder_database.h"
#include "folders/folder_dialogs.h"
#include "packet/qwk_header.h"
#include "platform/prompt.h"
#include "read/message_access.h"
#include "read/message_list.h"

#include <QIODevice>

void TReadWindow::AddShownToFolder() {
    if (Empty || Pos < 1 || Pos > Messages->Count())
        return;
    // Pos counts from 1, the list from 0. The -1 makes AddBlockToFolder ask for the folder.
    AddBlockToFolder(Messages->At(Pos - 1).Block, -1);
}

// A negative folderId opens the folder dialog. The result is the folder used, which a caller can
// pass in again to skip the question, or -1 after a cancel or an error.
qint32 TReadWindow::AddBlockToFolder(qint32 block, qint32 folderId) {
    AppState &app = App();
    PlayEventSound(app, snd_SaveToFolder);
    FolderDatabase db(app.ProgramDir);
    if (folderId < 0) {
        TPickFolderDialog pick(Frame.FrameWidget(), db);
        folderId = pick.Exec();
        if (folderId < 0)
            return -1;
    }
    const qsizetype row = Messages->IndexOfBlock(block);
    // The list entry says which file holds the block; the window's own mode decides only when the
    // block is not listed.
    const bool replies = row >= 0 ? Messages->At(row).Reply : Replies;
    const MessageSource source = MessageSource::Of(Packet, app.Run.WorkPath);
    QIODevice *file = source.FileFor(replies);
    const qint64 offset = qint64(block) * kBlockSize;
    QString error;
    // The whole header block must lie inside the file before anything is read.
    if (!file || !file->isOpen() || block < 1 || offset + kBlockSize > file->size() || !file->seek(offset)) {
        error = QStringLiteral("The message could not be read to add it to the folder.");
    } else {
        const QByteArray header = file->read(kBlockSize);
        // The blocks the source really has, whatever the header counts.
        const qint64 wanted = std::max<qint64>(FolderDatabase::BlockCount(header) - 1, 0);
        // If the header promises 5 text blocks but the file has only 3 blocks from the offset on,
        // header included, 2 are read.
        const qint64 there = std::min<qint64>(wanted, (file->size() - offset) / kBlockSize - 1);
        const QByteArray text = file->read(there * kBlockSize);
        if (header.size() != kBlockSize || text.size() != there * kBlockSize)
            error = QStringLiteral("The message could not be read to add it to the folder.");
        else
            error = db.AppendFolderMessage(folderId, header, text, app.Run.BbsId.toLatin1()).error;
    }
    if (!error.isEmpty()) {
        CurrentPrompter().Ask(QStringLiteral("Error"), error, PromptIcon::Stop, PromptButtons::Ok);
        return -1;
    }
    return folderId;
}
