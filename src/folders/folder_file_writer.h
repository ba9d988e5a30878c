#pragma once

#include <QByteArrayView>
#include <QString>

class QFile;

// Every change the folder database makes to disk goes through one of these, so that tests can
// make the disk fail after a number of bytes or between two renames.
class FolderFileWriter {
public:
    virtual ~FolderFileWriter() = default;

    // Writes bytes at offset and hands them to the system (no user-space buffer is left behind).
    virtual bool Write(QFile &file, qint64 offset, QByteArrayView bytes);
    virtual bool Resize(QFile &file, qint64 size);
    // Waits until the file's data is on the disk.
    virtual bool Sync(QFile &file);
    // rename(2): replaces to in one step, so to never goes missing.
    virtual bool Rename(const QString &from, const QString &to);
    virtual bool SyncDirectory(const QString &dir);
    virtual bool Remove(const QString &path);

    // The writer used when none is given.
    static FolderFileWriter &Standard();
};
