#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// One item of a "ToolBarData" resource: a button, or a gap when BitmapId is 0 (Command is then its width).
struct ToolBarEntry {
    quint16 BitmapId = 0;
    quint16 Command = 0;

    bool IsGap() const { return BitmapId == 0; }
    bool operator==(const ToolBarEntry &) const = default;
};

// The result of reading a toolbar description: the entries, or an error and no entries.
struct ToolBarData {
    QList<ToolBarEntry> Entries;
    QString Error;

    bool Ok() const { return Error.isEmpty(); }
};

// Binary layout, little-endian: Count (uint16), then Count pairs of BitmapId (uint16) and Command (uint16).
constexpr int kToolBarCountSize = 2;
constexpr int kToolBarEntrySize = 4;
constexpr int kToolBarBitmapOffset = 0;
constexpr int kToolBarCommandOffset = 2;

// Reads the binary resource. Bytes after the last entry are ignored (resources may be padded);
// fewer bytes than Count claims is an error, and nothing past the end is read.
ToolBarData ParseToolBarData(QByteArrayView data);

// Writes the binary resource for the entries.
QByteArray WriteToolBarData(const QList<ToolBarEntry> &entries);

// A named toolbar out of a text table.
struct ToolBarTable {
    QString Name;
    QList<ToolBarEntry> Entries;
};

struct ToolBarTables {
    QList<ToolBarTable> Tables;
    QString Error;

    bool Ok() const { return Error.isEmpty(); }
};

// Reads the readable source of the toolbars:
//   [Name]              starts a toolbar
//   <bitmap> <command>  a button (decimal numbers, bitmap 1..65535, command 1..65535)
//   gap <pixels>        a gap (1..65535 pixels)
// '#' starts a comment; blank lines are ignored. Errors name the line.
ToolBarTables ParseToolBarTables(const QString &text);
