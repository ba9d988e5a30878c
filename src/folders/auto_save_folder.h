#pragma once

#include <QList>
#include <QString>

class AppState;

struct AutoSaveResult {
    int Copied = 0;
    int Skipped = 0; // already in the folder
    QString Error;   // the first failure; the rest of the messages are still tried
};

// Copies the messages whose header blocks (from 1) are given from a packet-format file (the reply
// file) to the folder AutoSaveFolder names. Nothing happens when no such folder is in use; a
// message the folder already holds is not stored again; deleted messages are left out.
AutoSaveResult CopyToAutoSaveFolder(const AppState &state, const QString &replyFile,
                                    const QList<qint32> &headerBlocks);

// Every active reply of a closed reply file, as the close copies them.
AutoSaveResult CopyReplyFileToAutoSaveFolder(const AppState &state, const QString &replyFile);
