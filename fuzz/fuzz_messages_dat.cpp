// MESSAGES.DAT and the reply file come from packets: the walk over their headers must stay inside
// the file whatever the block counts say, and every header block must write back byte for byte.
#include "fuzz_check.h"
#include "packet/messages_dat.h"
#include "packet/reply_file.h"

#include <QBuffer>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);

    const MessageScan scan = ScanMessages(file);
    const qint64 lastBlock = (qint64(size) + kBlockSize - 1) / kBlockSize;
    qint64 next = kFirstMessageBlock;
    for (const ScannedMessage &m : scan.Messages) {
        Check(m.Block == next && m.Blocks >= 1);
        Check(m.Block + m.Blocks - 1 <= lastBlock);
        const QByteArray text = ReadMessageText(file, m.Block, m.Blocks);
        Check(text.size() <= (m.Blocks - 1) * kBlockSize);
        for (const QByteArray &line : SplitMessageLines(text))
            Check(!line.contains(kLineEnd));
        next = m.Block + m.Blocks;
    }
    if (size >= size_t(kBlockSize)) {
        const QByteArray first = bytes.left(kBlockSize);
        Check(QwkHeader::FromBytes(first).ToBytes() == first);
    }
    // A block a damaged walk may resume at is also one an index record may point at.
    for (qint64 block = 1; block * kBlockSize <= qint64(size); ++block) {
        const char *b = bytes.constData() + (block - 1) * kBlockSize;
        const qint64 left = qint64(size) / kBlockSize - block + 1;
        Check(!IsPlausibleHeader(b, left) || HasIndexedHeaderShape(b));
    }
    const ReplyScan replies = ScanReplyFile(bytes);
    Check(replies.HeaderBlocks.size() == scan.Messages.size());
    return 0;
}
