/*
 * Reads the open packet at block level: index files give header block numbers, headers are fetched
 * singly or through a read-ahead window, and text is cut into lines. Blocks are counted from 0
 * here, and block 0 is refused as a header. ReadMessageLines shows the full path: header, block
 * count, resolved fields, then a MessageTextReader that is drained block by block until its
 * unfinished last line is collected. The files belong to the packet session and are only borrowed,
 * and each reader seeks before it reads.
 */
#include "read/message_access.h"

#include "packet/conf_table.h"
#include "packet/headers_dat.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "read/message_fields.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Index files are read in pieces of whole records.
constexpr qint64 kIndexPiece = NdxRecord::kSize * 8192;
// A list build reads ahead this far when the headers come in file order.
constexpr qint64 kHeaderWindow = 64 * 1024;

// A directory that happens to bear the index name does not count.
bool IsIndexFile(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

MessageSource MessageSource::Of(const PacketState &packet, const QString &workDir) {
    return {workDir, packet.Messages.get(), packet.Replies.get(), packet.Headers.get()};
}

QString IndexFileName(const QString &workDir, quint16 conference) {
    const QString wanted = conference == kPersonalConference ? kPersonalNdxName : NdxFileName(conference);
    const QString found = FindFileNoCase(workDir, wanted);
    if (IsIndexFile(found))
        return QFileInfo(found).fileName();
    // For conference 7 this tries 0007.NDX once 007.NDX is not there; the personal index has just
    // one name.
    if (conference != kPersonalConference) {
        const QString fourDigits = FindFileNoCase(workDir, NdxFileName(conference, 4));
        if (IsIndexFile(fourDigits))
            return QFileInfo(fourDigits).fileName();
    }
    return wanted;
}

QList<qint32> ReadIndexBlocks(const QString &indexPath) {
    QList<qint32> blocks;
    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return blocks;
    blocks.reserve(qsizetype(file.size() / NdxRecord::kSize));
    for (;;) {
        const QByteArray piece = file.read(kIndexPiece);
        // A full piece is a whole number of records, so no record straddles two pieces; just a
        // torn record at the end of the file is dropped here.
        const qsizetype whole = piece.size() - piece.size() % NdxRecord::kSize;
        for (qsizetype at = 0; at < whole; at += NdxRecord::kSize) {
            const qint32 b = MbfToLong(QByteArrayView(piece).sliced(at + NdxRecord::kBlockOffset, 4));
            // The file counts blocks from 1, so a stored 2 becomes 1. A bad record still takes its
            // place in the list as -1, which keeps positions equal to record numbers.
            blocks.append(b >= 1 ? b - 1 : -1);
        }
        // A short piece means the end or a failed read. A file that fills its last piece exactly
        // costs one more, empty read.
        if (piece.size() < kIndexPiece)
            break;
    }
    return blocks;
}

std::optional<QwkHeader> ReadHeader(QIODevice &file, qint32 block) {
    // Block 0 is never a message; ReadHeaderBlock counts from 1 and checks the file's size.
    if (block < 1)
        return std::nullopt;
    return ReadHeaderBlock(file, qint64(block) + 1);
}

std::optional<QwkHeader> ReadHeader(const MessageSource &source, qint32 block, bool replies) {
    QIODevice *file = source.FileFor(replies);
    if (!file || !file->isOpen())
        return std::nullopt;
    return ReadHeader(*file, block);
}

HeaderBlockReader::HeaderBlockReader(QIODevice &file) : File(file), Size(file.size()) {}

const char *HeaderBlockReader::Block(qint32 block) {
    if (block < 1)
        return nullptr;
    const qint64 offset = qint64(block) * kBlockSize;
    if (offset + kBlockSize > Size)
        return nullptr;
    // The whole block must lie inside the window; a partly read block at its end fails this test
    // and is read anew.
    if (WindowStart < 0 || offset < WindowStart || offset + kBlockSize > WindowStart + Window.size()) {
        // Reading ahead pays only while the headers come one after another in the file.
        const bool ahead = LastOffset >= 0 && offset > LastOffset && offset - LastOffset < kHeaderWindow;
        // A first or backward request reads one block of 128 bytes. A request less than 64 KB past
        // the previous one reads up to 65536 bytes, enough for 512 blocks, and never beyond the
        // size taken at the start.
        const qint64 wanted = ahead ? qMin(kHeaderWindow, Size - offset) : kBlockSize;
        // Marked empty before the file is touched, so a failed seek or read cannot leave old bytes
        // to be served under a new offset.
        WindowStart = -1;
        if (!File.seek(offset))
            return nullptr;
        Window.resize(wanted);
        const qint64 got = File.read(Window.data(), wanted);
        if (got < kBlockSize)
            return nullptr;
        Window.resize(got);
        WindowStart = offset;
    }
    // Noted for blocks served from the window too, so the next miss is judged by the last header
    // asked for and not by the last read.
    LastOffset = offset;
    return Window.constData() + (offset - WindowStart);
}

QByteArray ReferenceNumber(const QwkHeader &header) {
    return TrimField(header.RefNumber);
}

MessageTextReader::MessageTextReader(QIODevice &file, qint32 headerBlock, qint64 blocks, bool convert)
    : File(file), Next(qint64(headerBlock) + 1), Convert(convert) {
    const qint64 size = file.size();
    const qint64 inFile = (size + kBlockSize - 1) / kBlockSize; // a last block cut short still counts
    // End is exclusive. A header at block 10 with 4 blocks has its text in blocks 11 to 13, so End
    // is 14, or less when the file is shorter; with no text End is at most Next and the reader
    // starts at its end.
    End = headerBlock < 1 || blocks < 2 ? Next : qMin(qint64(headerBlock) + blocks, inFile);
}

MessageTextReader::MessageTextReader(QIODevice &file, qint32 headerBlock, qint64 blocks, bool convert,
                                     qint64 skip, bool utf8)
    : MessageTextReader(file, headerBlock, blocks, convert && !utf8) {
    Utf8 = utf8;
    SkipLeft = qMax<qint64>(0, skip);
}

bool MessageTextReader::ReadTextBlock() {
    if (AtEnd())
        return false;
    if (!File.seek(Next * kBlockSize)) {
        // Closing the range makes AtEnd true, so a failed read is final and is not tried again.
        End = Next;
        return false;
    }
    QByteArray block = File.read(kBlockSize);
    if (block.isEmpty()) {
        End = Next;
        return false;
    }
    // Advanced before the split, because SplitUtf8 asks AtEnd whether more bytes can follow this
    // block.
    ++Next;
    if (SkipLeft > 0) {
        // The skip may span blocks: with 200 bytes to skip, the first block loses 128 and the
        // second 72.
        const qint64 drop = qMin<qint64>(SkipLeft, block.size());
        block.remove(0, drop);
        SkipLeft -= drop;
    }
    if (Utf8) {
        SplitUtf8(block);
        return true;
    }
    if (Convert) {
        const QByteArray converted = OemToAnsi(block);
        for (qsizetype i = 0; i < block.size(); ++i)
            if (block[i] != kLineEnd)
                block[i] = converted[i];
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = block.indexOf(kLineEnd, start);
        if (end < 0)
            break;
        // Carry holds the start of a line from earlier blocks, or nothing, so the finished line is
        // whole either way.
        Carry.append(block.constData() + start, end - start);
        Lines.append(Carry);
        Carry.clear();
        start = end + 1;
    }
    Carry.append(block.constData() + start, block.size() - start);
    return true;
}

void MessageTextReader::SplitUtf8(const QByteArray &block) {
    Carry.append(block);
    qsizetype i = ScanFrom;
    for (;;) {
        i = Carry.indexOf(kLineEnd, i);
        if (i < 0) {
            ScanFrom = Carry.size();
            return;
        }
        // Whether a 0xE3 starts a character can hang on the next block.
        if (i + 2 >= Carry.size() && !AtEnd()) {
            // The search resumes at this same byte once the next block is appended. In the last
            // block there is nothing to wait for, and the bytes at hand decide.
            ScanFrom = i;
            return;
        }
        if (IsUtf8CharAt(QByteArrayView(Carry), i)) {
            // A character that starts with 0xE3 is three bytes long in UTF-8.
            i += 3;
            continue;
        }
        Lines.append(Carry.first(i));
        // What follows the line end moves to the front of Carry, so the scan begins again at 0.
        Carry.remove(0, i + 1);
        i = 0;
    }
}

QList<QByteArray> MessageTextReader::TakeLines() {
    QList<QByteArray> out;
    // The swap leaves Lines empty, so no line is handed out twice.
    out.swap(Lines);
    return out;
}

QByteArray MessageTextReader::Rest() const {
    qsizetype end = Carry.size();
    // Trailing blanks typed by the writer cannot be told from padding and go as well; Carry itself
    // is not changed.
    while (end > 0 && (Carry[end - 1] == ' ' || Carry[end - 1] == '\0'))
        --end;
    return Carry.first(end);
}

QList<QByteArray> ReadMessageLines(const MessageSource &source, qint32 block, bool replies, bool convert,
                                   bool keepKludges) {
    const std::optional<QwkHeader> header = ReadHeader(source, block, replies);
    if (!header)
        return {};
    const BlocksField blocks = ReadBlocksField(header->Blocks);
    if (!blocks.IsValid())
        return {};
    const MessageFields fields = ReadMessageFields(source, block, replies, *header);
    // The file pointer is not null here, since ReadHeader has already read from it. Even with
    // kludge lines kept, the Utf8 flag still governs how lines end.
    MessageTextReader reader(*source.FileFor(replies), block, blocks.count, convert,
                             keepKludges ? 0 : fields.KludgeLength, fields.Utf8);
    QList<QByteArray> lines;
    while (reader.ReadTextBlock())
        lines += reader.TakeLines();
    const QByteArray rest = reader.Rest();
    if (!rest.isEmpty())
        lines.append(rest);
    return lines;
}
