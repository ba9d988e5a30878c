#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// DOOR.ID: lines of a key, "=" and a value, describing the mail door.
struct DoorId {
    struct Entry {
        QByteArray Key;   // text before the first "=", trimmed, upper case
        QByteArray Value; // text between the first and a second "=", trimmed, as written
    };

    // "DOOR" and "CONTROLNAME" as read: upper case, taken only up to the first CONTROLNAME line.
    QByteArray Door;
    QByteArray ControlName;
    // Every key line of the file, in order (CONTROLTYPE appears many times).
    QList<Entry> Entries;
    // Lines without "=", such as a door that writes only its name.
    QList<QByteArray> FreeText;

    QList<QByteArray> Values(QByteArrayView key) const;
};

DoorId ReadDoorId(QByteArrayView data);

// A missing file is an empty DoorId; error tells a file that exists but cannot be read.
DoorId ReadDoorIdFile(const QString &path, QString *error = nullptr);

// "KEY = value" lines, CR LF.
QByteArray FormatDoorId(const QList<DoorId::Entry> &entries);
