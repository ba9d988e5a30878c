/*
 * Serves reads of one message from memory and the rest from the underlying file. Load fills the
 * window from whole blocks; readData then compares the read position with the window's start and
 * length, so an empty window sends reads to the file.
 */
#include "read/message_window.h"

#include "packet/qwk_header.h"

#include <cstring>

MessageWindowDevice::MessageWindowDevice(QIODevice &file) : File(file), FileSize(file.size()) {
    // Unbuffered, so that QIODevice keeps no copy of its own and reads reach readData.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool MessageWindowDevice::Load(qint32 block) {
    // Cleared first, so that a failed load leaves no earlier message in the window.
    Bytes.clear();
    Start = qint64(block) * kBlockSize;
    if (block < 0 || Start + kBlockSize > FileSize || !File.seek(Start))
        return false;
    QByteArray header = File.read(kBlockSize);
    if (header.size() != kBlockSize)
        return false;
    const BlocksField blocks = ReadBlocksField(QwkHeader::FromBytes(header).Blocks);
    const qint64 wanted = blocks.IsValid() ? blocks.count : 1;
    // Held to the file: a count from the packet never decides how much is read.
    const qint64 rest = qMin(wanted - 1, (FileSize - Start) / kBlockSize - 1);
    Bytes = header;
    if (rest > 0) {
        const QByteArray text = File.read(rest * kBlockSize);
        Bytes += text;
    }
    return true;
}

qint64 MessageWindowDevice::readData(char *data, qint64 maxSize) {
    const qint64 at = pos();
    if (at >= Start && at < Start + Bytes.size()) {
        const qint64 n = qMin(maxSize, Start + Bytes.size() - at);
        std::memcpy(data, Bytes.constData() + (at - Start), size_t(n));
        return n;
    }
    if (at >= FileSize)
        return 0;
    if (!File.seek(at))
        return -1;
    return File.read(data, qMin(maxSize, FileSize - at));
}

qint64 MessageWindowDevice::writeData(const char *, qint64) {
    return -1;
}
