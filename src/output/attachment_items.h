#pragma once
// The lines of the attachment window: each received file that is in "Attach", with the message
// it came with.
#include <QList>
#include <QString>

class AppState;
struct PacketState;

struct AttachmentItem {
    QString Path;     // the file in "Attach"
    QString FileName; // its name for the user
    qint64 Size = 0;
    QString From;
    QString Subject;
    QString ConfText; // "(" + number + ") " + the conference's name
    qint32 Number = 0;
    quint16 Conference = 0;
};

// Places every received entry of the packet's table into "Attach" and gives an item for each
// whose file is there and whose message its conference's index lists; each index is read once.
QList<AttachmentItem> ListAttachmentItems(const AppState &state, const PacketState &packet);

// The window's two lines of an item.
QString AttachmentItemFirstLine(const AttachmentItem &item);
QString AttachmentItemSecondLine(const AttachmentItem &item);
