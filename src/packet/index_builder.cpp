#include "packet/index_builder.h"

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "packet/text_lines.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <vector>

namespace {

// Header blocks are served from large pieces read in file order: a walk over the file costs about
// one sequential read of it and no call per message, and the piece stays in the processor's cache
// while its headers are looked at.
constexpr qint64 kPieceBytes = 256 * 1024;

class SequentialBlocks {
public:
    explicit SequentialBlocks(QFile &file) : File(file), Piece(kPieceBytes, Qt::Uninitialized) {}

    // The 128 bytes of block (from 1), valid until the next call; nullptr when it cannot be read.
    const char *Block(qint64 block) {
        if (block >= First && block < First + Count)
            return Piece.constData() + (block - First) * kBlockSize;
        const qint64 offset = (block - 1) * kBlockSize;
        if (File.pos() != offset && !File.seek(offset))
            return nullptr;
        const qint64 got = File.read(Piece.data(), kPieceBytes);
        if (got < kBlockSize)
            return nullptr;
        First = block;
        Count = got / kBlockSize;
        return Piece.constData();
    }

private:
    QFile &File;
    QByteArray Piece;
    qint64 First = 0;
    qint64 Count = 0;
};

bool HasText(const char *block, int offset, int size) {
    for (const char *p = block + offset, *end = p + size; p < end; ++p)
        if (!IsFieldPadding(*p))
            return true;
    return false;
}

// The usual Blocks field, digits with blanks around them and not 0, read in place; nothing for
// anything else, which ReadBlocksField then judges.
std::optional<qint64> PlainBlockCount(const char *block) {
    const char *p = block + QwkHeader::kBlocksOffset;
    const char *end = p + QwkHeader::kBlocksSize;
    while (p < end && IsFieldPadding(*p))
        ++p;
    qint64 value = 0;
    const char *digits = p;
    while (p < end && *p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    if (p == digits)
        return std::nullopt;
    while (p < end && IsFieldPadding(*p))
        ++p;
    if (p != end || value == 0)
        return std::nullopt;
    return value;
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
    RemoveOldIndexes(dir);
    result.Started = true;

    const QByteArray user = AsciiUpper(TrimField(userName));
    const qint64 fileBlocks = file.size() / kBlockSize;
    // One list of header blocks per conference number met, in the order the numbers are met.
    std::vector<int> slotOf(kFirstPseudoConference, -1);
    std::vector<quint16> numbers;
    std::vector<std::vector<qint32>> indexes;
    std::vector<qint32> personal;
    SequentialBlocks blocks(file);

    qint64 block = kFirstMessageBlock;
    while (block <= fileBlocks) {
        const char *header = blocks.Block(block);
        if (!header) {
            result.Problem = QStringLiteral("block %1 cannot be read").arg(block);
            break;
        }
        ++result.Messages;
        const QByteArrayView to =
            TrimFieldView(QByteArrayView(header + QwkHeader::kToOffset, QwkHeader::kToSize));
        const quint16 conference = quint16(quint8(header[QwkHeader::kConferenceOffset]) |
                                           quint8(header[QwkHeader::kConferenceOffset + 1]) << 8);
        // Numbers from 65000 up are this program's own lists; a packet cannot fill them.
        if (!to.isEmpty() && HasText(header, QwkHeader::kFromOffset, QwkHeader::kFromSize) &&
            conference < kFirstPseudoConference) {
            int &slot = slotOf[conference];
            if (slot < 0) {
                slot = int(indexes.size());
                numbers.push_back(conference);
                indexes.emplace_back();
            }
            indexes[size_t(slot)].push_back(qint32(block));
            ++result.Indexed;
            if (!user.isEmpty() && SameNameNoCase(to, user)) {
                personal.push_back(qint32(block));
                ++result.Personal;
            }
        }
        std::optional<qint64> count = PlainBlockCount(header);
        if (!count) {
            const BlocksField field =
                ReadBlocksField(QByteArrayView(header + QwkHeader::kBlocksOffset, QwkHeader::kBlocksSize));
            if (!field.IsValid()) {
                result.Problem = QStringLiteral("message at block %1: %2").arg(block).arg(field.problem);
                break;
            }
            count = field.count;
        }
        if (*count > fileBlocks - block + 1) {
            result.Problem = QStringLiteral("message at block %1 claims %2 blocks, past the end of the file")
                                 .arg(block)
                                 .arg(*count);
            break;
        }
        block += *count;
    }

    const auto note = [&result](const QString &name) {
        if (result.Problem.isEmpty())
            result.Problem = QStringLiteral("%1 cannot be written").arg(name);
    };
    if (!WriteWhole(dir + QLatin1Char('/') + kPersonalNdxName, IndexBytes(personal)))
        note(kPersonalNdxName);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const QString name = NdxFileName(numbers[i]);
        if (!WriteWhole(dir + QLatin1Char('/') + name, IndexBytes(indexes[i])))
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
