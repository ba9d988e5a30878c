#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class ConfTable;

// One remembered read message: its conference number and its message number.
struct ReadMark {
    quint16 Conference = 0;
    qint32 Number = 0;

    friend bool operator==(const ReadMark &, const ReadMark &) = default;
};

// The read-mark file "Sav/<packet file name>": the reader's last conference and list position,
// the percentage read (written, never trusted when loading), then 6-byte marks to the end.
struct ReadMarkFileLayout {
    static constexpr int kLastConferenceOffset = 0;
    static constexpr int kLastPositionOffset = 2;
    static constexpr int kPercentOffset = 6;
    static constexpr int kHeaderSize = 10;
    static constexpr int kRecordSize = 6;
    static constexpr int kRecordNumberOffset = 2;
};

// The marks of the open packet. Each pair is held once; the order of first marking is kept so a
// saved file lists them as they were made. Lookups go through a hash table, not a scan.
class ReadMarks {
public:
    // Forgets everything: no store, no file, LastConference 0, LastPosition -1.
    void Clear();

    // Remembers the file; unless skipLoading, reads it as far as it is whole. A missing or
    // unreadable file gives an empty store. Marks of the replies conference are dropped.
    void Load(const QString &file, bool skipLoading);
    // The same from the bytes of such a file (the remembered file name stays).
    void LoadBytes(QByteArrayView bytes);

    // Writes the store to the file given at loading (or file when not empty), new file then rename,
    // and discards the store. When no store exists nothing is written and the result is true.
    // On failure the store is kept and the result is false.
    bool Save(const ConfTable &table, const QString &file = {});
    // The file's bytes for the store as it stands, with percent in the percentage field.
    QByteArray ToBytes(qint32 percent) const;

    // Adds the pair when absent; returns whether it was already there. The replies conference never
    // takes marks: a reply's number field holds a conference number, not a message number.
    bool MarkRead(quint16 conference, qint32 number);
    bool IsRead(quint16 conference, qint32 number) const;

    // Marks against the messages of the packet's own conferences, 0-100; 0 when they hold none.
    qint32 PercentRead(const ConfTable &table) const;

    // The reader that displayed a message last: its conference number and list position (from 1).
    void SetLastPosition(quint16 conference, qint32 position);
    quint16 LastConference() const { return LastConf; }
    qint32 LastPosition() const { return LastPos; }

    // Whether a store exists (loaded, or created by the first mark).
    bool Exists() const { return StoreExists; }
    qsizetype Count() const { return Marks.size(); }
    const QList<ReadMark> &All() const { return Marks; }
    const QString &FileName() const { return File; }

private:
    static quint64 Key(quint16 conference, qint32 number) {
        return (quint64(conference) << 32) | quint32(number);
    }
    void Add(quint16 conference, qint32 number);
    bool Contains(quint64 key) const;
    void Reserve(qsizetype marks);
    void ReadHeader(QByteArrayView header);
    void AddRecords(QByteArrayView records);

    QList<ReadMark> Marks;
    // Open addressing over the keys; kNoKey marks a free slot (no key reaches 48 bits).
    static constexpr quint64 kNoKey = ~quint64(0);
    std::vector<quint64> Slots;
    int SlotBits = 0;
    QString File;
    quint16 LastConf = 0;
    qint32 LastPos = -1;
    bool StoreExists = false;
};

// The percentage the manager shows for a packet, from its read-mark file: nothing when the file is
// missing, unreadable or shorter than its header; otherwise the stored value held to 0-100.
std::optional<qint32> StoredPercentRead(const QString &readMarkFile);

// Opening a packet: drops the read-mark file when its date differs from the packet file's, then
// loads it (nothing with skipLoading). The reader position is then in marks.
void LoadPacketReadMarks(ReadMarks &marks, const QString &readMarkFile, const QString &packetFile,
                         bool skipLoading);
// Closing a packet: saves the store and gives the file the packet file's date and time.
bool SavePacketReadMarks(ReadMarks &marks, const ConfTable &table, const QString &packetFile,
                         const QString &readMarkFile = {});
