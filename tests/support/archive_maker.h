#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Archives with entries no well-behaved packer would write (links, "..", devices), for tests of
// what unpacking does with them. Tests that use it link libarchive.

// Builds an archive of format "zip", "tar" or "tgz" from items "kind:name" or "kind:name=>target";
// kinds are file, dir, symlink, hardlink, fifo and chardev. A file entry holds EntryData(name).
// Returns an error text, empty on success.
QString MakeArchive(const QString &path, const QByteArray &format, const QStringList &items);

// What MakeArchive puts into the file entry named name.
QByteArray EntryData(const QByteArray &name);

// What MakeArchive put into the file entry of items whose base name (after "/" or "\") is baseName.
QByteArray EntryContentFor(const QStringList &items, const QString &baseName);

// A tmpfs mounted over a fresh temporary directory for one test, so that a small or a full disk is real;
// unmounted when it goes. Mounting needs the right to mount: when it fails, error says why.
class SmallDisk {
public:
    explicit SmallDisk(const QString &mountOptions);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool Mounted() const { return mounted; }
    QString Path() const { return path; }
    QString Error() const { return error; }

private:
    QString path;
    QString error;
    bool mounted = false;
};
