#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Files on disk as tests set them up and look at them.

// The bytes of a file; empty when it cannot be read.
QByteArray ReadAll(const QString &path);
// The bytes of a file, or "<unreadable>", so that a missing file never passes for an empty one.
QByteArray ReadExisting(const QString &path);
// Writes a whole file, making its directory first.
bool WriteAll(const QString &path, const QByteArray &data);
bool SetTime(const QString &path, const QDateTime &time);

// Every entry below root, sorted, without following links: "a/b" for a file, "a/" for a directory,
// "a -> target" for a link.
QStringList FileTree(const QString &root);

// Makes a socket at path: an entry that is there but that no one can open or read, whoever runs
// the test (a directory could not be removed, a pipe would block the open).
bool MakeSocketFile(const QString &path);
// Makes a one-byte file by the bytes of its name, as an outside unpacker would.
bool MakeRawFile(const QByteArray &path);
// Every name in dir and below it, as the bytes on disk, sorted, without following links: "sub/" for
// a directory, "sub/name" for its entries.
QList<QByteArray> RawTree(const QByteArray &dir);

// Packs files (full paths) into archive with rvlzip, stored; false when it failed.
bool ZipFiles(const QString &archive, const QStringList &files);
// Unpacks an archive with rvlunzip into dir.
bool UnzipTo(const QString &archive, const QString &dir);
