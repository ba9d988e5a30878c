/*
 * Turns short text items into archives through libarchive, and computes the same file contents
 * again so that a test can compare them with what was unpacked. Entry names reach libarchive as
 * given, ".." and separators included. A file entry's bytes depend on its name alone, so nothing
 * has to be remembered between building and checking. The rest mounts a tmpfs by running the mount
 * and umount programs and ties it to the life of an object.
 */
#include "support/archive_maker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

namespace {

constexpr la_int64_t kEntryTime = 1700000000;
constexpr int kFileMode = 0644;
constexpr int kDirMode = 0755;
constexpr int kLinkMode = 0777;
constexpr int kDeviceMajor = 1;
constexpr int kDeviceMinor = 3;

} // namespace

// Not empty even for an empty name, which lets MakeArchive take an empty buffer to mean an entry
// without content.
QByteArray EntryData(const QByteArray &name) {
    return "content of " + name + "\r\n";
}

QString MakeArchive(const QString &path, const QByteArray &format, const QStringList &items) {
    archive *writer = archive_write_new();
    if (format == "zip") {
        archive_write_set_format_zip(writer);
    } else {
        // A format other than "zip" lands here; unless it is "tgz" it becomes an uncompressed tar,
        // a misspelt one included.
        archive_write_set_format_pax_restricted(writer);
        if (format == "tgz")
            archive_write_add_filter_gzip(writer);
    }
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        // The text belongs to the writer, so it is copied before the writer is freed.
        const QString error = QString::fromLocal8Bit(archive_error_string(writer));
        archive_write_free(writer);
        return error;
    }
    QString error;
    for (const QString &item : items) {
        // The first colon ends the kind and later ones stay in the name: "file:C:\a" gives "file"
        // and "C:\a". Without a colon, left(-1) and mid(0) both return the whole item.
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        const QString kind = item.left(colon);
        QString name = item.mid(colon + 1);
        QString target;
        if (const qsizetype arrow = name.indexOf(QLatin1String("=>")); arrow >= 0) {
            target = name.mid(arrow + 2);
            name = name.left(arrow);
        }
        const QByteArray rawName = QFile::encodeName(name);
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, rawName.constData());
        archive_entry_set_mtime(entry, kEntryTime, 0);
        QByteArray data;
        if (kind == QLatin1String("file")) {
            data = EntryData(rawName);
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, kFileMode);
            // The header carries the size and is written before the data, so the size must be
            // known here.
            archive_entry_set_size(entry, data.size());
        } else if (kind == QLatin1String("dir")) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, kDirMode);
        } else if (kind == QLatin1String("symlink")) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, kLinkMode);
            archive_entry_set_symlink(entry, QFile::encodeName(target).constData());
        } else if (kind == QLatin1String("hardlink")) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, kFileMode);
            archive_entry_set_hardlink(entry, QFile::encodeName(target).constData());
            // A hard link refers to the target's content, so no data follows its header.
            archive_entry_set_size(entry, 0);
        } else if (kind == QLatin1String("fifo")) {
            archive_entry_set_filetype(entry, AE_IFIFO);
            archive_entry_set_perm(entry, kFileMode);
        } else if (kind == QLatin1String("chardev")) {
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_perm(entry, kFileMode);
            archive_entry_set_rdevmajor(entry, kDeviceMajor);
            archive_entry_set_rdevminor(entry, kDeviceMinor);
        } else {
            error = QStringLiteral("unknown kind of entry %1").arg(item);
        }
        // An unknown kind skips both writes. A libarchive warning counts as failure too, and so
        // does a short data write.
        if (error.isEmpty() && (archive_write_header(writer, entry) != ARCHIVE_OK ||
                                (!data.isEmpty() && archive_write_data(writer, data.constData(),
                                                                       size_t(data.size())) != data.size())))
            error = QStringLiteral("cannot add %1: %2")
                        .arg(item, QString::fromLocal8Bit(archive_error_string(writer)));
        // Freed before the break, so a failed entry does not leak.
        archive_entry_free(entry);
        if (!error.isEmpty())
            break;
    }
    // Closing writes the archive's tail, for a zip its central directory, so an error may show up
    // only now. An earlier error is kept, as it is nearer the cause.
    if (archive_write_close(writer) != ARCHIVE_OK && error.isEmpty())
        error = QString::fromLocal8Bit(archive_error_string(writer));
    archive_write_free(writer);
    return error;
}

QByteArray EntryContentFor(const QStringList &items, const QString &baseName) {
    for (const QString &item : items) {
        if (!item.startsWith(QLatin1String("file:")))
            continue;
        const QString path = item.mid(5);
        // A missing separator gives -1, so the larger value is the last separator of either kind:
        // 3 for "a/b\c.txt", leaving "c.txt". With neither, cut + 1 is 0 and the whole path is
        // compared.
        const qsizetype cut =
            std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        // The first match wins when base names repeat. The content is built from the full path, as
        // in MakeArchive, not from the base name.
        if (path.mid(cut + 1) == baseName)
            return EntryData(QFile::encodeName(path));
    }
    return "<no such entry>";
}

// Waits without a time limit. On failure the error is the program's own error output, which may be
// empty.
static bool RunQuietly(const QString &program, const QStringList &args, QString *error) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(-1)) {
        if (error)
            *error = program + QStringLiteral(": ") + process.errorString();
        return false;
    }
    process.waitForFinished(-1);
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return ok;
}

SmallDisk::SmallDisk(const QString &mountOptions) {
    QTemporaryDir dir;
    // The local QTemporaryDir ends with the constructor and would take the mount point with it;
    // the destructor removes the directory instead.
    dir.setAutoRemove(false);
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary directory for the mount point");
        return;
    }
    path = dir.path();
    mounted = RunQuietly(QStringLiteral("mount"),
                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), mountOptions,
                          QStringLiteral("tmpfs"), path},
                         &error);
    if (!mounted && error.isEmpty())
        error = QStringLiteral("mount failed");
}

SmallDisk::~SmallDisk() {
    // Unmounting comes first, since a directory with a file system mounted on it cannot be
    // removed.
    if (mounted)
        RunQuietly(QStringLiteral("umount"), {path}, nullptr);
    QDir(path).removeRecursively();
}
