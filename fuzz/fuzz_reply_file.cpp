// A reply file can come from outside too (a reply packet taken up again, a file left by a run that
// did not end): rewriting it must keep exactly its active replies, renumbered, each with its line
// of the attachment list, and stay inside the file whatever its headers say.
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

const QString kBbsId = QStringLiteral("FUZZ");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QTemporaryDir &dir = EmptyScratchDir();
    Check(dir.isValid());

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString tmp = dir.filePath(kBbsId + QStringLiteral(".TMP"));
    Check(WriteAll(tmp, bytes));
    // One attachment line for each header the walk can find, named after its place.
    const ReplyScan before = ScanReplyFile(bytes);
    QByteArray list;
    for (qsizetype i = 0; i < before.HeaderBlocks.size(); ++i)
        list += "A" + QByteArray::number(i) + ".ATT,file" + QByteArray::number(i) + "\r\n";
    Check(WriteAll(dir.filePath(QStringLiteral("Attach.Rvl")), list));

    const CompactResult result = CompactReplyFile(tmp, dir.path(), kBbsId);
    Check(result.Ok && result.Error.isEmpty());
    const QByteArray msg = ReadAll(dir.filePath(kBbsId + QStringLiteral(".MSG")));
    Check(msg.size() >= kBlockSize && msg.size() % kBlockSize == 0);
    Check(ReplyIdFromBlock(msg.left(kBlockSize)) == kBbsId.toLatin1());
    Check(!QFile::exists(tmp));

    // Every reply left is whole, active and numbered in order; its attachment line came with it.
    const ReplyScan after = ScanReplyFile(msg);
    Check(after.Problem.isEmpty());
    Check(after.HeaderBlocks.size() == result.Replies);
    Check(result.Replies + result.Dropped <= before.HeaderBlocks.size());
    const QStringList lines = ReadAttachmentLines(dir.filePath(QStringLiteral("Attach.Rvl")));
    Check(lines.size() == result.Replies);
    qsizetype previous = -1;
    for (qsizetype i = 0; i < after.HeaderBlocks.size(); ++i) {
        const QwkHeader h =
            QwkHeader::FromBytes(msg.mid(qsizetype(after.HeaderBlocks[i] - 1) * kBlockSize, kBlockSize));
        Check(h.IsActive());
        Check(h.LogicalNumber == i + 1);
        const qsizetype from = lines[i].mid(1, lines[i].indexOf(QLatin1Char('.')) - 1).toLongLong();
        Check(from > previous);
        previous = from;
    }
    return 0;
}
