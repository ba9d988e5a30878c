#pragma once
#include "output/attachment_table.h"
#include "packet/control_dat.h"
#include "packet/headers_dat.h"

#include <QFile>
#include <QList>
#include <memory>

// The conference table of the open packet: entries kept in ascending Index, the packet's
// conferences first, then the four pseudo-conferences.
class ConfTable {
public:
    void Create(int capacity);
    void Dispose();

    // Copies the entry with that index into CurEntry and makes it the current one.
    bool Select(int index);
    // Writes CurEntry under that index, replacing an entry with the same index or inserting it.
    void Store(int index);
    // The Index of the first entry numbered number; 0 when none is (also when the table is empty).
    int IndexOf(quint16 number) const;

    int Size() const { return int(Entries.size()); }
    bool IsEmpty() const { return Entries.isEmpty(); }
    int Current() const { return CurrentIndex; }
    // The entry with that index, or nullptr.
    const ConfEntry *Find(int index) const;
    const QList<ConfEntry> &All() const { return Entries; }

    ConfEntry CurEntry;

private:
    QList<ConfEntry> Entries;
    int CurrentIndex = 0;
};

// Where the reader resumes: the conference number and list position the read marks remember.
struct ReadMarkPosition {
    quint16 Conference = 0;
    qint32 Position = -1;
};

// The state of the open packet that the windows share, beside the packet fields of RunState.
struct PacketState {
    ConfTable Table;
    int PersonalIndex = 0;
    int RepliesIndex = 0;
    int SearchIndex = 0;
    int TaggedIndex = 0;
    bool ConfTableReady = false;
    quint16 LastReadConf = 0;
    qint32 LastReadPos = -1;
    bool NewPacketMode = false;
    bool OpeningReader = false;
    // The attached files of the packet and of the replies; its loaded flag: "attached.lst" was read.
    AttachmentTable Attachments;

    // MESSAGES.DAT, open while the packet is; the reply file BbsId + ".TMP", open once taken up.
    std::unique_ptr<QFile> Messages;
    std::unique_ptr<QFile> Replies;
    // HEADERS.DAT's directory (empty without one), and whether the door sends full fields at all
    // (HEADERS.DAT or TOREADER.EXT came with the packet).
    std::unique_ptr<HeadersDat> Headers = std::make_unique<HeadersDat>();
    bool Extended = false;
};
