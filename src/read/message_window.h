#pragma once
#include <QByteArray>
#include <QIODevice>

// A message file seen through one message: the blocks of that message are read in one piece and
// served from memory, every other read goes to the file. Scans that read a message several times
// over (its header, its fields, its text) then cost one read of the file each.
class MessageWindowDevice : public QIODevice {
public:
    explicit MessageWindowDevice(QIODevice &file);

    // Holds the message whose header is at 0-based block: the blocks its Blocks field names, held
    // to what the file has. False when the header cannot be read.
    bool Load(qint32 block);

    bool isSequential() const override { return false; }
    qint64 size() const override { return FileSize; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QIODevice &File;
    qint64 FileSize = 0;
    qint64 Start = 0;
    QByteArray Bytes;
};
