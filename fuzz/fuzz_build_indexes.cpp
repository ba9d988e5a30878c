// BuildIndexes walks MESSAGES.DAT as a packet gives it: the walk must end, every block it passes
// over is counted, and every index record it writes must name a block shaped as a header, whose
// message ends inside the file.
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "packet/index_builder.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QTemporaryDir &dir = EmptyScratchDir();
    Check(dir.isValid());
    const QDir work(dir.path());

    const QString messages = dir.filePath(QStringLiteral("MESSAGES.DAT"));
    Check(WriteAll(messages, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    const IndexBuildResult result = BuildIndexes(messages, "SYSOP");
    const qint64 blocks = qint64(size) / kBlockSize;
    Check(result.Started == (blocks >= 1));
    Check(result.Indexed <= result.Messages && result.Personal <= result.Indexed);
    Check(result.SkippedBlocks >= 0 && result.Messages + result.SkippedBlocks <= qMax<qint64>(blocks - 1, 0));
    Check(DamageNote(result, 0).isEmpty() == (result.SkippedBlocks == 0));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    QSet<qint32> indexed;
    qint64 records = 0;
    for (const QString &name : work.entryList({QStringLiteral("*.NDX")}, QDir::Files)) {
        // The pseudo-conferences' own files are never written from a packet.
        if (name != QLatin1String("PERSONAL.NDX"))
            Check(name.chopped(4).toInt() < kFirstPseudoConference);
        const QByteArray index = ReadAll(dir.filePath(name));
        Check(index.size() % NdxRecord::kSize == 0);
        const NdxFile ndx = ReadNdx(index);
        for (const NdxRecord &r : ndx.records) {
            Check(r.Block >= 2 && r.Block <= blocks);
            const char *header = bytes.constData() + qint64(r.Block - 1) * kBlockSize;
            Check(HasIndexedHeaderShape(header));
            Check(*PlainBlocksCount(header) <= blocks - r.Block + 1);
            if (name != QLatin1String("PERSONAL.NDX")) {
                indexed.insert(r.Block);
                ++records;
            }
        }
    }
    Check(records == result.Indexed);
    Check(indexed.size() == records);
    Check(CountRecordsPastEnd(dir.path(), qint64(size)) == 0);
    return 0;
}
