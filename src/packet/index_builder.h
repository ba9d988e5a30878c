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
    qint64 SkippedBlocks = 0; // blocks passed over because they were neither a message nor its text
    // The first damage the walk met or why it ended early, or which index could not be written.
    QString Problem;
};

// Rebuilds every conference index and "PERSONAL.NDX" from MESSAGES.DAT, into the directory of
// messagesPath. A header whose Blocks field is not plain digits above 0, that runs past the end
// of the file, or whose date or time is not shaped as a header's is no message: the walk counts it
// as skipped and goes on at the next block that looks like a header in every field. The reply
// index stays.
IndexBuildResult BuildIndexes(const QString &messagesPath, const QByteArray &userName);

// Records of the packet's index files in workDir (PERSONAL.NDX included, the reply index left
// out, since it points into the reply file) whose block lies past the end of a MESSAGES.DAT of
// messagesSize bytes. Only the index files are read.
qint64 CountRecordsPastEnd(const QString &workDir, qint64 messagesSize);

// What the user is told after an open that met damage, or nothing: built is the index build of
// this open (a default one when the packet's own indexes were used).
QString DamageNote(const IndexBuildResult &built, qint64 recordsPastEnd);

struct ReplyIndexResult {
    int Replies = 0;
    bool Written = false; // "65001.NDX" could be created
    QString Problem;      // the walk stopped at a damaged header
};

// Writes the reply index for the reply file: one record per reply header after the BBS-id block.
ReplyIndexResult RebuildReplyIndex(QIODevice &replyFile, const QString &ndxPath);
