// The tagline catalogue and tagline files are files a user may have from anywhere: any bytes must
// read without a crash, every record read that fits its fields must write back and read the same,
// at most one record is the default, and the thief must stay within the lines it is given.
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "write/tagline_catalogue.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString dir = EmptyScratchDir().path();
    const QString catalogue = dir + QStringLiteral("/TAGDAT.RVL");
    if (!WriteAll(catalogue, bytes))
        return 0;
    const TaglineCatalogue read = ReadTaglineCatalogue(catalogue);
    Check(read.Status == CatalogueStatus::Ok);
    Check(read.Records.size() == qsizetype(size) / TaglineFileRecord::kSize);
    int defaults = 0;
    for (const TaglineFileRecord &record : read.Records) {
        defaults += record.IsDefault ? 1 : 0;
        Check(record.Reserved.size() == TaglineFileRecord::kReservedSize);
        if (CheckTaglineRecord(record) == TaglineRecordFault::None)
            Check(DecodeTaglineRecord(EncodeTaglineRecord(record)) == record);
        else
            Check(EncodeTaglineRecord(record).isEmpty());
    }
    Check(defaults <= 1);

    // The same bytes as a tagline file, then as a message for the thief.
    const TaglineFileText text = ReadTaglineFile(catalogue);
    Check(text.Ok);
    for (const QString &line : text.Lines)
        Check(!line.isEmpty() && !line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    if (const std::optional<QString> stolen = StealTagline(text.Lines))
        Check(!stolen->contains(QLatin1Char('\n')));
    const QStringList sorted = SortTaglines(text.Lines);
    Check(sorted.size() <= text.Lines.size());
    return 0;
}
