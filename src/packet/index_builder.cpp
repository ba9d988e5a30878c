/*
 * Walks the message file from header to header and writes one index file per conference, plus one
 * for messages addressed to the user. BuildIndexes gathers block numbers in memory and writes the
 * files only after the walk ends. Damaged blocks are skipped one at a time until a header is found
 * again, and the first damage is kept as the problem text. CountRecordsPastEnd checks existing
 * indexes against the file size, and DamageNote turns both counts into a sentence for the user.
 * The reply index is handled apart, by RebuildReplyIndex.
 */
#include "packet/index_builder.h"

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "packet/sequential_blocks.h"
#include "packet/text_lines.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>
#include <vector>

namespace {

// Index files are read in pieces of whole records.
constexpr qint64 kRecordPiece = NdxRecord::kSize * 8192;

bool HasText(const char *block, int offset, int size) {
    for (const char *p = block + offset, *end = p + size; p < end; ++p)
        if (!IsFieldPadding(*p))
            return true;
    return false;
}

// Why the block at block is no message, for the first damage the walk meets.
QString DamageAt(const char *header, qint64 block, qint64 blocksLeft) {
    const QByteArrayView field(header + QwkHeader::kBlocksOffset, QwkHeader::kBlocksSize);
    // This count decides; ReadBlocksField is used only to word the reason. A field it accepts can
    // still fail here for not being plain digits.
    const std::optional<qint64> count = PlainBlocksCount(header);
    if (!count) {
        const BlocksField read = ReadBlocksField(field);
        return QStringLiteral("message at block %1: %2")
            .arg(block)
            .arg(read.IsValid() ? QStringLiteral("block count \"%1\" is not plain digits")
                                      .arg(QString::fromLatin1(TrimField(field)))
                                : read.problem);
    }
    if (*count > blocksLeft)
        return QStringLiteral("message at block %1 claims %2 blocks, past the end of the file")
            .arg(block)
            .arg(*count);
    return QStringLiteral("block %1 is not a message header").arg(block);
}

// upperUser is already in upper case.
bool SameNameNoCase(QByteArrayView name, const QByteArray &upperUser) {
    if (name.size() != upperUser.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (AsciiUpper(name[i]) != upperUser[i])
            return false;
    return true;
}

// IndexBytes hands over uninitialized memory, so whatever is not set here would reach the file as
// it is.
void PutRecord(char *record, qint32 block) {
    const MbfBytes mbf = LongToMbf(block);
    for (int i = 0; i < 4; ++i)
        record[NdxRecord::kBlockOffset + i] = char(mbf[size_t(i)]);
    record[NdxRecord::kSpareOffset] = char(NdxRecord::kSpareValue);
}

QByteArray IndexBytes(const std::vector<qint32> &blocks) {
    QByteArray bytes(qsizetype(blocks.size()) * NdxRecord::kSize, Qt::Uninitialized);
    char *out = bytes.data();
    for (const qint32 block : blocks) {
        PutRecord(out, block);
        out += NdxRecord::kSize;
    }
    return bytes;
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
    // Unbuffered, so a full disk shows in the count write returns and not later, when the file
    // closes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace

IndexBuildResult BuildIndexes(const QString &messagesPath, const QByteArray &userName) {
    IndexBuildResult result;
    QFile file(messagesPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() < kBlockSize) {
        result.Problem = QStringLiteral("the packet header block of %1 cannot be read").arg(messagesPath);
        return result;
    }
    const QString dir = QFileInfo(messagesPath).absolutePath();
    // Comes after the checks above, so a message file that cannot be read leaves the old indexes
    // in place.
    RemoveOldIndexes(dir);
    result.Started = true;

    const QByteArray user = AsciiUpper(TrimField(userName));
    // The division drops an incomplete block at the end. Blocks are numbered from 1, so fileBlocks
    // is also the number of the last one.
    const qint64 fileBlocks = file.size() / kBlockSize;
    // One list of header blocks per conference number met, in the order the numbers are met.
    std::vector<int> slotOf(kFirstPseudoConference, -1);
    std::vector<quint16> numbers;
    std::vector<std::vector<qint32>> indexes;
    std::vector<qint32> personal;
    SequentialBlocks blocks(file);
    // Lets IsWalkableHeader know that a block follows a skipped one, where no preceding message
    // vouches for its position.
    qint64 resumeFrom = 0; // the block after the last one skipped

    qint64 block = kFirstMessageBlock;
    while (block <= fileBlocks) {
        const char *header = blocks.Block(block);
        if (!header) {
            result.Problem = QStringLiteral("block %1 cannot be read").arg(block);
            // A failed read ends the walk, but the indexes of the messages found so far are still
            // written.
            break;
        }
        const qint64 blocksLeft = fileBlocks - block + 1;
        const std::optional<qint64> count = PlainBlocksCount(header);
        if (!IsWalkableHeader(header, blocksLeft, block == resumeFrom)) {
            if (result.Problem.isEmpty())
                result.Problem = DamageAt(header, block, blocksLeft);
            ++result.SkippedBlocks;
            // The count of a bad header can't be relied on, so the walk moves by one block only.
            resumeFrom = ++block;
            continue;
        }
        ++result.Messages;
        const QByteArrayView to =
            TrimFieldView(QByteArrayView(header + QwkHeader::kToOffset, QwkHeader::kToSize));
        // The low byte comes first: 2C 01 gives 300. The quint8 casts keep bytes above 7F from
        // turning negative and spoiling the result.
        const quint16 conference = quint16(quint8(header[QwkHeader::kConferenceOffset]) |
                                           quint8(header[QwkHeader::kConferenceOffset + 1]) << 8);
        // Numbers from 65000 up are this program's own lists; a packet cannot fill them.
        if (!to.isEmpty() && HasText(header, QwkHeader::kFromOffset, QwkHeader::kFromSize) &&
            conference < kFirstPseudoConference) {
            // slotOf has exactly kFirstPseudoConference entries, so the conference test above also
            // keeps this index in range.
            int &slot = slotOf[conference];
            if (slot < 0) {
                slot = int(indexes.size());
                numbers.push_back(conference);
                indexes.emplace_back();
            }
            indexes[size_t(slot)].push_back(qint32(block));
            ++result.Indexed;
            // A personal message goes into both lists, its conference's and this one.
            if (!user.isEmpty() && SameNameNoCase(to, user)) {
                personal.push_back(qint32(block));
                ++result.Personal;
            }
        }
        // The count includes the header: a message at block 2 with count 3 is followed by one at
        // block 5.
        block += *count;
    }

    // Keeps the first problem, so a failed write never hides damage found during the walk. The
    // remaining files are still tried.
    const auto note = [&result](const QString &name) {
        if (result.Problem.isEmpty())
            result.Problem = QStringLiteral("%1 cannot be written").arg(name);
    };
    // Written even with no personal messages, as an empty file; conference files appear only for
    // numbers that were met.
    if (!WriteWhole(dir + QLatin1Char('/') + kPersonalNdxName, IndexBytes(personal)))
        note(kPersonalNdxName);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const QString name = NdxFileName(numbers[i]);
        if (!WriteWhole(dir + QLatin1Char('/') + name, IndexBytes(indexes[i])))
            note(name);
    }
    return result;
}

// A record equal to the block count is still good: 1280 bytes make 10 blocks, so 10 passes and 11
// is counted. Index files that cannot be opened add nothing.
qint64 CountRecordsPastEnd(const QString &workDir, qint64 messagesSize) {
    const qint64 fileBlocks = messagesSize / kBlockSize;
    qint64 past = 0;
    for (const QString &name : ListWildcard(workDir, QStringLiteral("*.ndx"))) {
        if (name.compare(kReplyNdxName, Qt::CaseInsensitive) == 0)
            continue;
        QFile file(workDir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (;;) {
            const QByteArray piece = file.read(kRecordPiece);
            // Pieces hold whole records, so none straddles two reads; a partial record at the end
            // of the file is ignored.
            for (qsizetype at = 0; at + NdxRecord::kSize <= piece.size(); at += NdxRecord::kSize)
                if (MbfToLong(QByteArrayView(piece).sliced(at + NdxRecord::kBlockOffset, 4)) > fileBlocks)
                    ++past;
            if (piece.size() < kRecordPiece)
                break;
        }
    }
    return past;
}

// Empty unless blocks were skipped or records point too far; a failed index write alone gives no
// note. Three skipped blocks and 40 messages give "MESSAGES.DAT is damaged: 3 blocks could not be
// read; 40 messages were found."
QString DamageNote(const IndexBuildResult &built, qint64 recordsPastEnd) {
    QStringList parts;
    if (built.SkippedBlocks > 0) {
        parts << QStringLiteral("%1 blocks could not be read").arg(built.SkippedBlocks);
        parts << QStringLiteral("%1 messages were found").arg(built.Messages);
    }
    if (recordsPastEnd > 0)
        parts << QStringLiteral("%1 index records point past its end").arg(recordsPastEnd);
    if (parts.isEmpty())
        return {};
    return QStringLiteral("MESSAGES.DAT is damaged: ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

ReplyIndexResult RebuildReplyIndex(QIODevice &replyFile, const QString &ndxPath) {
    ReplyIndexResult result;
    const ReplyScan scan = ScanReplyFile(replyFile);
    result.Problem = scan.Problem;
    result.Replies = int(scan.HeaderBlocks.size());
    // The index is written from the headers found even when the scan reports a problem. A failed
    // write shows in Written alone, since Problem holds the scan's text.
    result.Written = WriteIndexFile(ndxPath, scan.HeaderBlocks);
    return result;
}
