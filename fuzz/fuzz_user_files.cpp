// List files and "Stamps.Rvl" are the user's own files, copied from anywhere: any bytes must read
// without a crash, a list read and written back must read the same, a record whose fields fit
// must write back and read the same, and macros must expand whatever the draft holds.
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "write/list_file.h"
#include "write/user_text.h"
#include "write/user_text_macros.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const ListFile list = DecodeListFile(bytes);
    const ListFile again = DecodeListFile(EncodeListFile(list));
    Check(again.Entries == list.Entries);
    Check(again.Encoding == list.Encoding && again.Bom == list.Bom);

    const QString dir = EmptyScratchDir().path();
    const QString stamps = dir + QStringLiteral("/Stamps.Rvl");
    if (!WriteAll(stamps, bytes))
        return 0;
    UserTextFile file(stamps);
    Check(file.Load().Ok);
    Check(file.RecordCount() == qsizetype(size) / UserTextRecord::kSize);
    for (const UserTextEntry &entry : file.ActiveRecords()) {
        const UserTextRecord record = file.Record(entry.Number);
        Check(record.InUse());
        if (record.Name.size() <= UserTextRecord::kMaxNameBytes &&
            record.Text.size() <= UserTextRecord::kMaxTextBytes) {
            const UserTextRecord back = UserTextRecord::FromBytes(record.ToBytes());
            Check(back.Active == record.Active && back.Name == record.Name && back.Text == record.Text);
        }
    }

    // The same bytes as a draft's fields and a user text.
    ReplyDraft draft;
    const qsizetype part = bytes.size() / 5;
    draft.From = bytes.first(part);
    draft.To = bytes.sliced(part, part);
    draft.Subject = bytes.sliced(2 * part, part);
    draft.OrigDate = bytes.sliced(3 * part, std::min<qsizetype>(part, 8));
    draft.OrigTime = bytes.sliced(4 * part, std::min<qsizetype>(part, 5));
    ConfEntry conference;
    conference.Name = bytes.left(40);
    const QString text = QString::fromUtf8(bytes);
    const QString expanded =
        ExpandUserText(text, draft, conference, QDateTime(QDate(2026, 12, 24), QTime(0, 15)));
    Check(text.contains(QLatin1Char('%')) || expanded == text);
    return 0;
}
