#include "packet/packet_dir.h"

#include <QFile>

#include "platform/file_lookup.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRealDir(const QByteArray &path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Paths, not directory handles, are carried down, so a deep tree holds one directory open at a time.
bool RemoveTreeBytes(const QByteArray &dir) {
    // A directory without write or search permission keeps its entries; it is ours to remove.
    ::chmod(dir.constData(), S_IRWXU);
    bool all = true;
    for (const RawDirEntry &entry : ReadRawEntries(dir)) {
        const QByteArray path = dir + '/' + entry.Bytes;
        if (entry.Type == DT_DIR || (entry.Type == DT_UNKNOWN && IsRealDir(path))) {
            all = RemoveTreeBytes(path) && all;
        } else if (::unlink(path.constData()) != 0 && errno != ENOENT) {
            all = false;
        }
    }
    return (::rmdir(dir.constData()) == 0 || errno == ENOENT) && all;
}

} // namespace

bool ClearPacketDir(const QString &dir) {
    if (FindFileNoCase(dir, QStringLiteral("CONTROL.DAT")).isEmpty())
        return false;
    return RemoveFilesOf(dir);
}

bool RemoveFilesOf(const QString &dir) {
    bool all = true;
    const QByteArray dirBytes = QFile::encodeName(dir) + '/';
    for (const RawDirEntry &entry : ReadRawEntries(dir)) {
        const QByteArray path = dirBytes + entry.Bytes;
        if (entry.Type == DT_DIR || (entry.Type == DT_UNKNOWN && IsRealDir(path)))
            continue;
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            all = false;
    }
    return all;
}

bool RemoveDirTree(const QString &dir) {
    const QByteArray bytes = QFile::encodeName(dir);
    if (bytes.isEmpty())
        return false;
    struct stat info;
    if (lstat(bytes.constData(), &info) != 0)
        return errno == ENOENT;
    // A link in the folder's place goes itself; what it points at is not the folder's.
    if (!S_ISDIR(info.st_mode))
        return ::unlink(bytes.constData()) == 0;
    return RemoveTreeBytes(bytes);
}
