#include "packet/index_builder.h"

#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <vector>

namespace {

// The file is walked through windows mapped in file order (read in pieces where it cannot be
// mapped), so a scan costs no more than one sequential read of it and no call per message. A
// window is let go before the next is taken, so memory stays small whatever the file's size.
constexpr qint64 kWindowBytes = 8 * 1024 * 1024;

class SequentialBlocks {
public:
    explicit SequentialBlocks(QFile &file) : File(file), Size(file.size()) {}
    ~SequentialBlocks() { Release(); }
    SequentialBlocks(const SequentialBlocks &) = delete;
    SequentialBlocks &operator=(const SequentialBlocks &) = delete;

    // The 128 bytes of block (from 1), valid until the next call; nullptr when it cannot be read.
    const char *Block(qint64 block) {
        if (block >= First && block < First + Count)
            return Window + (block - First) * kBlockSize;
        Release();
        const qint64 offset = (block - 1) * kBlockSize;
        const qint64 length = qMin(kWindowBytes, Size - offset) / kBlockSize * kBlockSize;
        if (offset < 0 || length < kBlockSize)
            return nullptr;
        if (uchar *mapped = File.map(offset, length)) {
            Mapped = mapped;
            Window = reinterpret_cast<const char *>(mapped);
        } else {
            if (Piece.isEmpty())
                Piece.resize(kWindowBytes);
            if (!File.seek(offset) || File.read(Piece.data(), length) != length)
                return nullptr;
            Window = Piece.constData();
        }
        First = block;
        Count = length / kBlockSize;
        return Window;
    }

private:
    void Release() {
        if (Mapped)
            File.unmap(Mapped);
        Mapped = nullptr;
        Window = nullptr;
        Count = 0;
    }

    QFile &File;
    const qint64 Size;
    uchar *Mapped = nullptr;
    QByteArray Piece;
    const char *Window = nullptr;
    qint64 First = 0;
    qint64 Count = 0;
};

bool IsPadding(char c) { return c == ' ' || c == '\0'; }

bool HasText(const char *block, int offset, int size) {
    for (const char *p = block + offset, *end = p + size; p < end; ++p)
        if (!IsPadding(*p))
            return true;
    return false;
}

// The usual Blocks field, digits with blanks around them and not 0, read in place; nothing for
// anything else, which ReadBlocksField then judges.
std::optional<qint64> PlainBlockCount(const char *block) {
    const char *p = block + QwkHeader::kBlocksOffset;
    const char *end = p + QwkHeader::kBlocksSize;
    while (p < end && IsPadding(*p))
        ++p;
    qint64 value = 0;
    const char *digits = p;
    while (p < end && *p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    if (p == digits)
        return std::nullopt;
    while (p < end && IsPadding(*p))
        ++p;
    if (p != end || value == 0)
        return std::nullopt;
    return value;
}

// A header text field without the blanks and NULs around it, as TrimField gives it.
QByteArrayView TrimmedField(const char *block, int offset, int size) {
    const char *begin = block + offset;
    const char *end = begin + size;
    while (begin < end && IsPadding(*begin))
        ++begin;
    while (end > begin && IsPadding(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

QByteArray AsciiUpper(QByteArray text) {
    for (char &c : text)
        c = AsciiUpper(c);
    return text;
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

void AppendRecord(QByteArray &index, qint64 block) {
    const MbfBytes mbf = LongToMbf(qint32(block));
    char record[NdxRecord::kSize];
    for (int i = 0; i < 4; ++i)
        record[NdxRecord::kBlockOffset + i] = char(mbf[size_t(i)]);
    record[NdxRecord::kSpareOffset] = char(NdxRecord::kSpareValue);
    index.append(record, NdxRecord::kSize);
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
    // One index per conference number met, in the order the numbers are first met.
    std::vector<int> slotOf(kFirstPseudoConference, -1);
    std::vector<quint16> numbers;
    std::vector<QByteArray> indexes;
    QByteArray personal;
    SequentialBlocks blocks(file);

    qint64 block = kFirstMessageBlock;
    while (block <= fileBlocks) {
        const char *header = blocks.Block(block);
        if (!header) {
            result.Problem = QStringLiteral("block %1 cannot be read").arg(block);
            break;
        }
        ++result.Messages;
        const QByteArrayView to = TrimmedField(header, QwkHeader::kToOffset, QwkHeader::kToSize);
        const quint16 conference =
            quint16(quint8(header[QwkHeader::kConferenceOffset]) | quint8(header[QwkHeader::kConferenceOffset + 1]) << 8);
        // Numbers from 65000 up are this program's own lists; a packet cannot fill them.
        if (!to.isEmpty() && HasText(header, QwkHeader::kFromOffset, QwkHeader::kFromSize) &&
            conference < kFirstPseudoConference) {
            int &slot = slotOf[conference];
            if (slot < 0) {
                slot = int(indexes.size());
                numbers.push_back(conference);
                indexes.emplace_back();
            }
            AppendRecord(indexes[size_t(slot)], block);
            ++result.Indexed;
            if (!user.isEmpty() && SameNameNoCase(to, user)) {
                AppendRecord(personal, block);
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
    if (!WriteWhole(dir + QLatin1Char('/') + kPersonalNdxName, personal))
        note(kPersonalNdxName);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const QString name = NdxFileName(numbers[i]);
        if (!WriteWhole(dir + QLatin1Char('/') + name, indexes[i]))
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
