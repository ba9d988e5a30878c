#pragma once

#include "app/reply_draft.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppState;
class QFileDevice;
class StoreFileLayer;
struct PacketState;

// The text being stored, one editor line at a time.
class StoreLines {
public:
    virtual ~StoreLines() = default;
    virtual int LineCount() const = 0;
    // Line i from 0; nothing when it cannot be read.
    virtual std::optional<QString> Line(int i) const = 0;
};

class StoreLineList : public StoreLines {
public:
    explicit StoreLineList(QStringList lines) : Lines(std::move(lines)) {}
    int LineCount() const override { return int(Lines.size()); }
    std::optional<QString> Line(int i) const override { return Lines.value(i); }

private:
    QStringList Lines;
};

struct StoreRequest {
    ReplyDraft Draft;
    bool EditingStored = false;
    bool WithSignature = true;
    // The addressees of a carbon-copy store, as typed; empty otherwise.
    QStringList CcList;
    QDateTime Now;
    // Draws the number of a random attachment name (0 to 65534); the default uses the system's.
    std::function<quint32()> Random;
    StoreFileLayer *Layer = nullptr;
    // The stored name of the attachment of the reply this store replaces: a door that takes files
    // under their own names may write over that one.
    QString ReplacedAttachment;
};

struct StoreMessageResult {
    bool Ok = false;
    QString Caption; // of the box a window shows when Ok is false
    QString Error;
    QList<qint32> HeaderBlocks; // of the parts stored, from 1
    QString FolderError;        // the copy to the automatic save folder failed

    int Parts() const { return int(HeaderBlocks.size()); }
};

inline constexpr char kOpenReplyFileError[] = "Unable to open reply file...";

// Stores the lines with the draft's addressing in the reply file of the open packet, split into
// parts when the settings ask for it, with the addressee, routing, carbon-copy, signature and
// tagline lines, and the attachment copied into the work directory. In an extended packet every
// part begins with "To: " and "Subject: " lines for a field longer than the header holds.
StoreMessageResult StoreMessage(AppState &state, PacketState &packet, const StoreRequest &request,
                                const StoreLines &lines);

// Carbon copies: each addressee of the list stored from its own copy of the draft, in order;
// stops at the first failure. The list is the recipients as typed, empty entries skipped.
StoreMessageResult StoreCarbonCopies(AppState &state, PacketState &packet, const StoreRequest &request,
                                     const QStringList &recipients, const StoreLines &lines);

// The draft one carbon-copy entry is stored from.
ReplyDraft CarbonCopyDraft(const ReplyDraft &draft, const QString &entry, const QString &fidoStyle);

// One carbon-copy entry as its CC line shows it.
QString CarbonCopyLineText(const QString &entry);

// The signature with its line ends and the "%d" and "%t" macros filled in.
QByteArray ExpandSignature(QByteArrayView signature, const QDateTime &now);

// Once the new version of a stored reply is stored, its old header (block from 0 in the reply
// file) gets the deleted mark, only when that block still holds the same reply: the same bytes but
// the Active byte and the logical number. False when it was left alone.
bool MarkReplacedReply(QFileDevice &replies, qint32 block, QByteArrayView oldHeader);

// The draft's attachment copied into the work directory under a free name (the file's own name
// for doors that take it so), as a store does it; Error set and nothing left behind on failure.
struct StoreAttachmentCopy {
    QString StoredName;
    QString FileName;
    QString Path;
    QString Error;
};
StoreAttachmentCopy CopyStoreAttachment(const AppState &state, const StoreRequest &request);

// An editor line in the PC character set: through ANSI when text conversions are on.
QByteArray StoredLineBytes(const QString &line, bool textConversions);
