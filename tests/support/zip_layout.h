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
