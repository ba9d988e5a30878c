/*
 * Lays out and reads the fixed parts of a reply file: the id block, the header of a new reply and
 * the list of header blocks. Scanning starts at kFirstMessageBlock, which leaves out the id block.
 * The index is saved through QSaveFile, so a failed write leaves an existing one as it was.
 */
#include "packet/reply_file.h"

#include <QBuffer>
#include <QSaveFile>

QByteArray ReplyIdBlock(QByteArrayView bbsId) {
    QByteArray block = bbsId.first(qMin(bbsId.size(), qsizetype(kBlockSize))).toByteArray();
    // The id was cut to at most kBlockSize above, so this count cannot be negative and the result
    // is exactly one block.
    block.append(kBlockSize - block.size(), ' ');
    return block;
}

QByteArray ReplyIdFromBlock(QByteArrayView block) {
    return TrimField(block.first(qMin(block.size(), qsizetype(kBlockSize))));
}

QwkHeader MakeReplyHeader(quint16 conference, bool isPrivate, quint16 logicalNumber) {
    QwkHeader h;
    h.Status = isPrivate ? QwkHeader::kReplyPrivate : QwkHeader::kPublic;
    // The conference goes into both the text field and the binary one, so readers of either find
    // it.
    h.SetNumber(conference);
    h.Conference = conference;
    h.LogicalNumber = logicalNumber;
    h.Active = QwkHeader::kActive;
    h.NetTag = QwkHeader::kNoNetTag;
    return h;
}

ReplyScan ScanReplyFile(QIODevice &file) {
    const MessageScan scan = ScanMessages(file, kFirstMessageBlock);
    ReplyScan result;
    result.Problem = scan.Problem;
    for (const ScannedMessage &m : scan.Messages)
        result.HeaderBlocks.append(qint32(m.Block));
    return result;
}

ReplyScan ScanReplyFile(const QByteArray &data) {
    // QBuffer wants a pointer to a non-const array.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ScanReplyFile(buffer);
}

bool WriteIndexFile(const QString &path, const QList<qint32> &blocks, QString *error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = WriteNdx(blocks);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
