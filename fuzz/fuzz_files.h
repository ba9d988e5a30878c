#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// For targets whose parser reads files: one private directory for the whole run, emptied before
// each input, and whole-file reads and writes.

inline const QTemporaryDir &EmptyScratchDir() {
    static QTemporaryDir dir;
    QDir scratch(dir.path());
    for (const QString &name : scratch.entryList(QDir::Files | QDir::Hidden))
        scratch.remove(name);
    return dir;
}

inline QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}
