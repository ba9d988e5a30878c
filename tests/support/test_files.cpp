/*
 * Prepares and inspects files through Qt where a QString path is enough, and through POSIX calls
 * where the exact bytes of a name matter or the entry is a socket. Packing and unpacking run the
 * tools in RAVLEN_BIN_DIR as child processes. Failures show in the return value, so the calling
 * test decides what they mean.
 */
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ReadExisting(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QFile buffers writes, so a full disk may show only at the flush; a short write counts as
    // failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() &&
           file.flush();
}

bool SetTime(const QString &path, const QDateTime &time) {
    QFile file(path);
    // ReadWrite leaves the contents alone, where WriteOnly by itself would truncate them. It also
    // creates a missing file.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

QStringList FileTree(const QString &root) {
    QStringList lines;
    // Without QDir::System, sockets and broken links would be left out of the listing.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = base.relativeFilePath(info.filePath());
        // Links are tested first because isDir() follows them and would report a link to a
        // directory as the directory.
        if (info.isSymLink())
            lines << rel + QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isDir())
            lines << rel + QLatin1Char('/');
        else
            lines << rel;
    }
    lines.sort();
    return lines;
}

static bool RunTool(const QString &tool, const QStringList &args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(RAVLEN_BIN_DIR) + QLatin1Char('/') + tool, args);
    // There is no time limit. A tool that fails to start gives false here, and a crash is ruled
    // out before the exit code is read, as the code means nothing then.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool ZipFiles(const QString &archive, const QStringList &files) {
    // An archive left from before could otherwise pass for the result of a failed run.
    QFile::remove(archive);
    QDir().mkpath(QFileInfo(archive).absolutePath());
    return RunTool(QStringLiteral("rvlzip"), QStringList{archive} << files << QStringLiteral("0"));
}

bool UnzipTo(const QString &archive, const QString &dir) {
    QDir().mkpath(dir);
    return RunTool(QStringLiteral("rvlunzip"), {archive, dir});
}

bool MakeSocketFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr{};
    // The path needs room for its closing zero, which the zeroed addr supplies: with a 108-byte
    // sun_path, 107 bytes is the longest that fits.
    if (size_t(native.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // bind creates the directory entry, which stays after the descriptor is closed; it fails when
    // the path already exists.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return bound;
}

bool MakeRawFile(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "x", 1) == 1;
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    return ::close(fd) == 0 && written;
}

static QList<QByteArray> RawTreeBelow(const QByteArray &dir, const QByteArray &prefix) {
    QList<QByteArray> names;
    DIR *handle = opendir(dir.constData());
    // A directory that cannot be opened adds nothing below its own name.
    if (!handle)
        return names;
    while (const dirent *entry = readdir(handle)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info;
        // lstat looks at the link itself, so a link to a directory is listed as a plain name and
        // not entered. An entry whose lstat fails is listed the same way.
        if (lstat((dir + '/' + name).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            names << prefix + name + '/';
            names << RawTreeBelow(dir + '/' + name, prefix + name + '/');
        } else {
            names << prefix + name;
        }
    }
    closedir(handle);
    // The outermost call sorts the merged list again, giving byte order over whole paths: "a-b"
    // comes before "a/", as '-' is below '/'.
    std::sort(names.begin(), names.end());
    return names;
}

QList<QByteArray> RawTree(const QByteArray &dir) {
    return RawTreeBelow(dir, {});
}
