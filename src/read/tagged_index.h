#pragma once
#include <QList>
#include <QString>

struct PacketState;

// The index of the tagged-messages conference: the messages the user picked in a quick message list.
constexpr int kMaxTaggedMessages = 500;
inline const QString kTaggedNdxName = QStringLiteral("65003.NDX");

struct TaggedIndexResult {
    bool Ok = false;
    int Written = 0; // records in the new index file
    QString Error;
};

// Writes "65003.NDX" in workDir with one record per block (0-based header blocks of MESSAGES.DAT), at
// most kMaxTaggedMessages, as a new file that replaces the old one only once it is complete.
TaggedIndexResult WriteTaggedIndex(const QString &workDir, const QList<qint32> &blocks);

// Writes the index and, when it was written, gives the tagged conference its new message count.
TaggedIndexResult StoreTaggedMessages(PacketState &packet, const QString &workDir,
                                      const QList<qint32> &blocks);
