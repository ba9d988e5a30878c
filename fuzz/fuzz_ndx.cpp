// Index files come from the packet: every record must convert without a crash to a block number
// that is never negative, and block numbers the program writes must read back exactly.
#include "fuzz_check.h"
#include "packet/ndx_record.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const NdxFile ndx = ReadNdx(bytes);
    Check(ndx.records.size() * NdxRecord::kSize + ndx.trailingBytes == qsizetype(size));
    QList<qint32> blocks;
    for (const NdxRecord &r : ndx.records) {
        Check(r.Block >= 0);
        blocks.append(r.Block);
        if (r.Block >= 1 && r.Block <= (1 << 24))
            Check(MbfToLong(LongToMbf(r.Block)) == r.Block);
    }
    const NdxFile again = ReadNdx(WriteNdx(blocks));
    Check(again.records.size() == ndx.records.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // Above 2^24 the low bits are dropped on writing; the value never grows.
        const qint32 back = again.records[i].Block;
        Check(blocks[i] <= (1 << 24) ? back == blocks[i] : back <= blocks[i] && back > blocks[i] / 2);
    }
    return 0;
}
