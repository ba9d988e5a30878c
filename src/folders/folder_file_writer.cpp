/*
 * Wraps the disk steps of the folder database and reports success as a bool. A lasting replacement
 * needs this order: Write and Sync the new file, Rename it over the old one, then SyncDirectory.
 */
#include "folders/folder_file_writer.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool FolderFileWriter::Write(QFile &file, qint64 offset, QByteArrayView bytes) {
    if (!file.seek(offset))
        return false;
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    return file.flush();
}

bool FolderFileWriter::Resize(QFile &file, qint64 size) {
    return file.resize(size);
}

bool FolderFileWriter::Sync(QFile &file) {
    // fsync() covers just what the kernel holds, so Qt's buffer has to go first.
    if (!file.flush())
        return false;
    int rc;
    do
        rc = ::fsync(file.handle());
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool FolderFileWriter::Rename(const QString &from, const QString &to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool FolderFileWriter::SyncDirectory(const QString &dir) {
    // A renamed file's name is an entry in the directory, which needs an fsync of its own.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}

bool FolderFileWriter::Remove(const QString &path) {
    return QFile::remove(path);
}

FolderFileWriter &FolderFileWriter::Standard() {
    static FolderFileWriter writer;
    return writer;
}
