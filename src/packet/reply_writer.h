#pragma once

#include "packet/qwk_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class AppState;
class QFile;
struct PacketState;

// Every write of a stored message goes through this layer, so that a test can make the disk stop
// after a number of bytes.
class StoreFileLayer {
public:
    virtual ~StoreFileLayer() = default;
    // Writes bytes at offset; false when not all of them went out.
    virtual bool WriteAt(QFile &file, qint64 offset, QByteArrayView bytes);
    // Flushes Qt's buffer and asks the system to put the file on the disk.
    virtual bool Sync(QFile &file);
};

// One message of a store: its header (Blocks is set from the text), its text with every line
// ended by 0xE3 (padding is added), and its attachment as stored in the work directory.
struct StoredPart {
    QwkHeader Header;
    QByteArray Text;
    QString StoredName; // empty when the message has no attachment
    QString FileName;
};

struct StoreResult {
    bool Ok = false;
    QString File;  // the file that failed
    QString Error; // for the user
    QList<qint32> HeaderBlocks;
};

// Writes the reply index record of a message whose header starts at headerOffset; the index is
// made empty first when the packet has no reply yet.
bool AppendReplyIndex(AppState &state, qint64 headerOffset, StoreFileLayer *layer = nullptr,
                      QString *error = nullptr);

// The attachment record of reply number repliesBefore + 1: one "Attach.Rvl" line, empty without
// an attachment, "stored,name" with one.
bool RecordReplyAttachment(const QString &workDir, int repliesBefore, const QString &storedName,
                           const QString &fileName);

// Appends the parts as one store to the open reply file (OpenReplyFile first): for each, a blank
// placeholder, the text, the header over the placeholder, the index record and the attachment
// record; then RunState.ReplyCount and the REPLIES entry. A failure puts the index and
// "Attach.Rvl" back and cuts the reply file to where the store began; nothing is counted, and a
// file that could not be put back is named in Error. An index or list there but unreadable stops
// the store before anything is written.
StoreResult WriteStoredMessage(AppState &state, PacketState &packet, QList<StoredPart> parts,
                               StoreFileLayer *layer = nullptr);
