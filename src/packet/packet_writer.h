#pragma once

#include "packet/control_dat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct PacketMessage {
    quint16 Conference = 0;
    qint64 Number = 0;
    QByteArray To{};
    QByteArray From{};
    QByteArray Subject{};
    QByteArray Date{}; // as the header holds it, "mm-dd-yy" (FormatHeaderDate)
    QByteArray Time{}; // "hh:mm"
    qint64 RefNumber = 0;
    bool Private = false;
    QByteArray Text{}; // lines separated by "\n"
    // A message a door left out of every index file.
    bool Indexed = true;
};

struct PacketFile {
    QString Name;
    QByteArray Data;
};

// Everything a packet directory holds; the conferences are those of Control.
struct PacketContent {
    ControlInfo Control;
    QByteArray DoorText; // block 1 of MESSAGES.DAT
    QList<PacketMessage> Messages;
    QByteArray DoorId; // empty: no DOOR.ID
    QList<PacketFile> ExtraFiles;
};

// How the files are laid out; the defaults are what most doors write.
struct PacketLayout {
    bool Indexes = true;
    int NdxDigits = 3;
    char Padding = ' ';
    bool LowerCaseNames = false;
};

struct PacketWriteResult {
    QString error;
    QStringList files;

    bool ok() const { return error.isEmpty(); }
};

class PacketWriter {
public:
    explicit PacketWriter(PacketContent content, PacketLayout layout = {});

    // The files in the order they are written: CONTROL.DAT, MESSAGES.DAT, the conference indexes
    // by conference number, PERSONAL.NDX, DOOR.ID, then the extra files.
    QList<PacketFile> Files() const;
    // The header block (from 1) of each message, in the order of PacketContent::Messages.
    QList<qint64> HeaderBlocks() const;

    // Creates dir when needed and writes every file into it.
    PacketWriteResult Write(const QString &dir) const;
    // The same for files already laid out; every name must be a bare file name.
    static PacketWriteResult WriteFiles(const QString &dir, const QList<PacketFile> &files);

private:
    QString FileName(const QString &name) const;
    QByteArray MessagesDat() const;

    PacketContent content_;
    PacketLayout layout_;
};
