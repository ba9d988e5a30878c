/*
 * Writes the index of the tagged-messages conference and then updates that conference's count in
 * the packet's table. The index goes first, so a failed write returns before the table is touched.
 */
#include "read/tagged_index.h"

#include "packet/conf_table.h"
#include "packet/ndx_record.h"

#include <QDir>
#include <QSaveFile>

namespace {

// The tagged conference's records carry no conference of their own: the header names it.
constexpr quint8 kTaggedSpare = 0;

} // namespace

TaggedIndexResult WriteTaggedIndex(const QString &workDir, const QList<qint32> &blocks) {
    TaggedIndexResult result;
    QByteArray bytes;
    const qsizetype count = qMin(blocks.size(), qsizetype(kMaxTaggedMessages));
    bytes.reserve(count * NdxRecord::kSize);
    for (qsizetype i = 0; i < count; ++i) {
        NdxRecord record;
        // Records number blocks from 1 while the caller counts from 0, so block 0 is stored as 1.
        record.Block = blocks.at(i) + 1;
        record.Spare = kTaggedSpare;
        bytes += record.ToBytes();
    }
    QSaveFile file(QDir(workDir).filePath(kTaggedNdxName));
    if (!file.open(QIODevice::WriteOnly)) {
        result.Error = file.errorString();
        return result;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        result.Error = file.errorString();
        file.cancelWriting();
        return result;
    }
    result.Ok = true;
    result.Written = int(count);
    return result;
}

TaggedIndexResult StoreTaggedMessages(PacketState &packet, const QString &workDir,
                                      const QList<qint32> &blocks) {
    TaggedIndexResult result = WriteTaggedIndex(workDir, blocks);
    if (!result.Ok)
        return result;
    ConfTable &table = packet.Table;
    // Select moves the table's shared current entry, so the index and a copy of the entry are kept
    // and both put back at the end. Without that the windows would find the tagged conference
    // current.
    const int current = table.Current();
    const ConfEntry currentEntry = table.CurEntry;
    if (table.Select(packet.TaggedIndex)) {
        table.CurEntry.Count = result.Written;
        table.Store(packet.TaggedIndex);
    }
    // The tagged count changes nothing else the windows share.
    table.Select(current);
    table.CurEntry = currentEntry;
    return result;
}
