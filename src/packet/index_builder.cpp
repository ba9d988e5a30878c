#include "packet/index_builder.h"

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

QByteArray AsciiUpper(QByteArray text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Old indexes of the packet go; the reply index belongs to the user's replies and stays.
void RemoveOldIndexes(const QString &dir) {
    for (const QString &name : ListWildcard(dir, QStringLiteral("*.ndx"))) {
        if (name.compare(kReplyNdxName, Qt::CaseInsensitive) != 0)
            QFile::remove(dir + QLatin1Char('/') + name);
    }
}

bool WriteWhole(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

IndexBuildResult BuildIndexes(const QString &messagesPath, const QByteArray &userName) {
    IndexBuildResult result;
    QFile file(messagesPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kBlockSize) {
        result.Problem = QStringLiteral("the packet header block of %1 cannot be read").arg(messagesPath);
        return result;
    }
    const QString dir = QFileInfo(messagesPath).absolutePath();
    RemoveOldIndexes(dir);
    result.Started = true;

    const QByteArray user = AsciiUpper(TrimField(userName));
    const qint64 fileBlocks = file.size() / kBlockSize;
    QMap<quint16, QByteArray> conferences;
    QByteArray personal;

    qint64 block = kFirstMessageBlock;
    while (block <= fileBlocks) {
        const std::optional<QwkHeader> header = ReadHeaderBlock(file, block);
        if (!header) {
            result.Problem = QStringLiteral("block %1 cannot be read").arg(block);
            break;
        }
        ++result.Messages;
        const QByteArray to = TrimField(header->To);
        // Numbers from 65000 up are this program's own lists; a packet cannot fill them.
        if (!to.isEmpty() && !TrimField(header->From).isEmpty() &&
            header->Conference < kFirstPseudoConference) {
            NdxRecord record;
            record.Block = qint32(block);
            const QByteArray bytes = record.ToBytes();
            conferences[header->Conference] += bytes;
            ++result.Indexed;
            if (!user.isEmpty() && AsciiUpper(to) == user) {
                personal += bytes;
                ++result.Personal;
            }
        }
        const BlocksField blocks = ReadBlocksField(header->Blocks);
        if (!blocks.IsValid()) {
            result.Problem = QStringLiteral("message at block %1: %2").arg(block).arg(blocks.problem);
            break;
        }
        if (blocks.count > fileBlocks - block + 1) {
            result.Problem = QStringLiteral("message at block %1 claims %2 blocks, past the end of the file")
                                 .arg(block)
                                 .arg(blocks.count);
            break;
        }
        block += blocks.count;
    }

    const auto note = [&result](const QString &name) {
        if (result.Problem.isEmpty())
            result.Problem = QStringLiteral("%1 cannot be written").arg(name);
    };
    if (!WriteWhole(dir + QLatin1Char('/') + kPersonalNdxName, personal))
        note(kPersonalNdxName);
    for (auto it = conferences.cbegin(); it != conferences.cend(); ++it) {
        const QString name = NdxFileName(it.key());
        if (!WriteWhole(dir + QLatin1Char('/') + name, it.value()))
            note(name);
    }
    return result;
}

ReplyIndexResult RebuildReplyIndex(QIODevice &replyFile, const QString &ndxPath) {
    ReplyIndexResult result;
    const ReplyScan scan = ScanReplyFile(replyFile);
    result.Problem = scan.Problem;
    result.Replies = int(scan.HeaderBlocks.size());
    result.Written = WriteIndexFile(ndxPath, scan.HeaderBlocks);
    return result;
}
