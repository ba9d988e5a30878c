#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// What a zip file holds, read from its central directory and local headers, for tests that check the
// archive a mail door will receive.
struct ZipEntryLayout {
    QByteArray name;
    int versionNeeded = 0;
    int flags = 0;
    int method = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    bool zip64Field = false; // a zip64 extra field in the central or the local header
};

struct ZipLayout {
    bool valid = false;
    QString error;
    bool zip64EndRecord = false;
    QList<ZipEntryLayout> entries;
};

ZipLayout ReadZipLayout(const QByteArray &bytes);
ZipLayout ReadZipLayoutFile(const QString &path);

// One entry of a zip that MakeZip writes: the name's bytes go in unchanged, with the general-purpose flags
// as given (0 says the name is code page 437; kZipUtf8Flag marks it as UTF-8).
constexpr int kZipUtf8Flag = 0x800;
struct ZipFileEntry {
    QByteArray name;
    QByteArray data;
    bool deflate = false; // deflated at the best level, else stored
    int flags = 0;
    qint64 statedSize = -1; // the unpacked size the headers claim; -1: the true one
};

// A classic zip of the given entries (at most 65,535), in order, duplicates and odd names included.
QByteArray MakeZip(const QList<ZipFileEntry> &entries);
