// The search walks MESSAGES.DAT as a packet gives it: the walk must end, take the same messages as
// the index build, and record only blocks shaped as headers whose message ends inside the file, in
// file order, in a result index that holds exactly the matches.
#include "folders/message_search.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "packet/index_builder.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"

#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QTemporaryDir &dir = EmptyScratchDir();
    Check(dir.isValid());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString messages = dir.filePath(QStringLiteral("MESSAGES.DAT"));
    Check(WriteAll(messages, bytes));

    // A one-letter term matches most messages, so most of the walk is recorded.
    SearchRequest request;
    request.MessagesPath = messages;
    request.WorkDir = dir.path();
    request.Terms = ParseSearchText(QStringLiteral("e | 1")).Terms;
    request.Fields = {true, true, true, true};
    const SearchResult result = SearchPacket(request);
    Check(result.Problem.isEmpty());
    const qint64 blocks = qint64(size) / kBlockSize;
    qint32 previous = 0;
    for (const qint32 block : result.Blocks) {
        Check(block > previous && block >= 2 && block <= blocks);
        const char *header = bytes.constData() + qint64(block - 1) * kBlockSize;
        Check(HasIndexedHeaderShape(header));
        Check(*PlainBlocksCount(header) <= blocks - block + 1);
        previous = block;
    }
    if (result.Matches() > 0)
        Check(ReadAll(dir.filePath(result.IndexName)) == WriteNdx(result.Blocks));
    else
        Check(result.IndexName.isEmpty());

    const IndexBuildResult built = BuildIndexes(messages, "SYSOP");
    Check(result.Messages == built.Messages);
    return 0;
}
