// BuildIndexes walks MESSAGES.DAT as a packet gives it: the walk must end, and every index record it
// writes must name a header block inside the file.
#include "fuzz_check.h"
#include "packet/index_builder.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>

namespace {

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    Check(dir.isValid());
    QDir work(dir.path());
    for (const QString &name : work.entryList(QDir::Files))
        work.remove(name);

    const QString messages = dir.filePath(QStringLiteral("MESSAGES.DAT"));
    {
        QFile file(messages);
        Check(file.open(QIODevice::WriteOnly));
        Check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    const IndexBuildResult result = BuildIndexes(messages, "SYSOP");
    const qint64 blocks = qint64(size) / kBlockSize;
    Check(result.Started == (blocks >= 1));
    Check(result.Indexed <= result.Messages && result.Personal <= result.Indexed);

    QSet<qint32> indexed;
    qint64 records = 0;
    for (const QString &name : work.entryList({QStringLiteral("*.NDX")}, QDir::Files)) {
        // The pseudo-conferences' own files are never written from a packet.
        if (name != QLatin1String("PERSONAL.NDX"))
            Check(name.chopped(4).toInt() < kFirstPseudoConference);
        const QByteArray bytes = ReadAll(dir.filePath(name));
        Check(bytes.size() % NdxRecord::kSize == 0);
        const NdxFile ndx = ReadNdx(bytes);
        for (const NdxRecord &r : ndx.records) {
            Check(r.Block >= 2 && r.Block <= blocks);
            if (name != QLatin1String("PERSONAL.NDX")) {
                indexed.insert(r.Block);
                ++records;
            }
        }
    }
    Check(records == result.Indexed);
    Check(indexed.size() == records);
    return 0;
}
