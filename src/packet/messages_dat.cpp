/*
 * Walks, reads and builds files made of 128-byte blocks, where each message is a header block
 * followed by its text blocks. ScanMessages goes from header to header by adding each block count,
 * taking its headers from ReadHeaderBlock, and returns what it found up to the first damage.
 * ReadMessageText and SplitMessageLines then turn a found position into lines, while
 * EncodeMessageText followed by EncodeMessage goes the other way. Block numbers start at 1, so
 * block n begins at byte (n - 1) * kBlockSize. The readers seek before reading, so the device must
 * be random-access and its position changes.
 */
#include "packet/messages_dat.h"

#include <QBuffer>

namespace {

qint64 WholeBlocks(qint64 bytes) {
    return bytes / kBlockSize;
}

} // namespace

MessageScan ScanMessages(QIODevice &file, qint64 firstBlock) {
    MessageScan scan;
    const qint64 size = file.size();
    scan.FileBlocks = WholeBlocks(size);
    const bool partialTail = size % kBlockSize != 0;
    qint64 block = qMax<qint64>(firstBlock, 1);
    if (size < (block - 1) * kBlockSize) {
        scan.ProblemBlock = 1;
        scan.Problem =
            QStringLiteral("the file has %1 bytes, less than the %2 blocks before the first message")
                .arg(size)
                .arg(block - 1);
        return scan;
    }
    while (block <= scan.FileBlocks) {
        const std::optional<QwkHeader> header = ReadHeaderBlock(file, block);
        if (!header) {
            scan.ProblemBlock = block;
            scan.Problem = QStringLiteral("block %1 cannot be read").arg(block);
            return scan;
        }
        const BlocksField blocks = ReadBlocksField(header->Blocks);
        if (!blocks.IsValid()) {
            scan.ProblemBlock = block;
            scan.Problem = QStringLiteral("message at block %1: %2").arg(block).arg(blocks.problem);
            return scan;
        }
        // A last block cut short still counts as text; a count beyond it does not.
        const qint64 available = scan.FileBlocks - block + 1 + (partialTail ? 1 : 0);
        // With 10 whole blocks and a partial tail, a header at block 9 may claim up to 10 - 9 + 1
        // + 1 = 3 blocks.
        if (blocks.count > available) {
            scan.ProblemBlock = block;
            scan.Problem =
                QStringLiteral("message at block %1 claims %2 blocks, the file holds %3 from there")
                    .arg(block)
                    .arg(blocks.count)
                    .arg(available);
            return scan;
        }
        scan.Messages.append(ScannedMessage{block, blocks.count, *header});
        // The count includes the header block, so this lands on the next header; the loop relies
        // on a valid count being at least 1 to move forward.
        block += blocks.count;
    }
    // A last message that took in the partial block leaves block at FileBlocks + 2, so this
    // reports just a tail that belongs to no message.
    if (partialTail && block == scan.FileBlocks + 1) {
        scan.ProblemBlock = block;
        scan.Problem = QStringLiteral("the file ends in a partial block %1").arg(block);
    }
    return scan;
}

MessageScan ScanMessages(const QByteArray &data, qint64 firstBlock) {
    // QBuffer wants a pointer to a non-const array; the copy shares its bytes with data until one
    // of them is written.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ScanMessages(buffer, firstBlock);
}

std::optional<QwkHeader> ReadHeaderBlock(QIODevice &file, qint64 block) {
    if (block < 1 || block > WholeBlocks(file.size()))
        return std::nullopt;
    if (!file.seek((block - 1) * kBlockSize))
        return std::nullopt;
    const QByteArray bytes = file.read(kBlockSize);
    if (bytes.size() != kBlockSize)
        return std::nullopt;
    return QwkHeader::FromBytes(bytes);
}

QByteArray ReadMessageText(QIODevice &file, qint64 block, qint64 blocks) {
    if (block < 1 || blocks < 2)
        return {};
    // The header ends where block + 1 begins, so for block 2 the text starts at byte 256.
    const qint64 start = block * kBlockSize;
    const qint64 size = file.size();
    if (start >= size || !file.seek(start))
        return {};
    const qint64 wanted = qMin((blocks - 1) * kBlockSize, size - start);
    QByteArray text = file.read(wanted);
    qsizetype end = text.size();
    // Stops at the first byte from the end that is neither blank nor NUL, so a closing 0xE3
    // protects blanks before it.
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0'))
        --end;
    text.truncate(end);
    return text;
}

QList<QByteArray> SplitMessageLines(QByteArrayView text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        // Two line ends in a row give an empty line between them, so blank lines in a message
        // survive.
        qsizetype end = text.indexOf(kLineEnd, start);
        if (end < 0)
            end = text.size();
        lines.append(text.sliced(start, end - start).toByteArray());
        start = end + 1;
    }
    return lines;
}

QByteArray EncodeMessageText(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '\r' is dropped just in front of '\n'; one standing alone is kept as text.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += c == '\n' ? kLineEnd : c;
    }
    if (!out.isEmpty() && out.back() != kLineEnd)
        out += kLineEnd;
    return out;
}

// Rounds the text up to whole blocks: 129 bytes need 2, so Blocks becomes 3 and 127 padding bytes
// follow. Empty text gives a lone header with Blocks 1.
QByteArray EncodeMessage(QwkHeader header, QByteArrayView encodedText, char padding) {
    const qint64 textBlocks = (encodedText.size() + kBlockSize - 1) / kBlockSize;
    header.SetBlocks(1 + textBlocks);
    QByteArray out = header.ToBytes();
    out += encodedText;
    out.append(textBlocks * kBlockSize - encodedText.size(), padding);
    return out;
}
