#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

// What a scan of MESSAGES.DAT left behind.
struct IndexBuildResult {
    bool Started = false; // block 1 could be read and the old indexes were removed
    qint64 Messages = 0;  // headers walked
    qint64 Indexed = 0;   // of those, put into a conference index
    qint64 Personal = 0;
    // Why the walk ended before the end of the file, or which index could not be written.
    QString Problem;
};

// Rebuilds every conference index and "PERSONAL.NDX" from MESSAGES.DAT, into the directory of
// messagesPath. A Blocks field that is not a positive number, or a message that runs past the end
// of the file, ends the walk; what was found until then is written. The reply index stays.
IndexBuildResult BuildIndexes(const QString &messagesPath, const QByteArray &userName);

struct ReplyIndexResult {
    int Replies = 0;
    bool Written = false; // "65001.NDX" could be created
    QString Problem;      // the walk stopped at a damaged header
};

// Writes the reply index for the reply file: one record per reply header after the BBS-id block.
ReplyIndexResult RebuildReplyIndex(QIODevice &replyFile, const QString &ndxPath);
