/*
 * Keeps a catalogue of fixed-size records naming tagline files, and reads, sorts, filters and
 * draws from the files themselves. DefaultTaglines opens the catalogue, which is created with one
 * default record when missing, takes the record marked as default and reads its file;
 * RandomTagline picks from that list. Reads report failure through a status or an error text, and
 * whole-file writes go through SaveBytes, so a failed save keeps the previous contents. Text is
 * decoded as UTF-8 when its bytes are valid UTF-8 and as an older character set otherwise.
 * StealTagline works on a message's lines alone and touches no file.
 */
#include "write/tagline_catalogue.h"

#include "write/list_file.h"

#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

// Tagline files are the user's own text; one larger than this is not a tagline file.
constexpr qint64 kMaxTaglineFileBytes = 16 * 1024 * 1024;
// A catalogue this large holds far more files than anyone keeps; it is not read whole.
constexpr qint64 kMaxCatalogueBytes = qint64(TaglineFileRecord::kSize) * 100000;
// The numbered names run from TAG0.RVL to TAG9999.RVL.
constexpr int kNumberedNames = 10000;
constexpr char kCrLf[] = "\r\n";

QString Describe(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// A catalogue field: UTF-8, or an older catalogue's ANSI text.
QString DecodeField(QByteArrayView field) {
    // Text ends at the first zero byte; whatever follows it in the field is ignored. A field
    // without a zero byte is taken at its full width.
    const qsizetype end = field.indexOf('\0');
    const QByteArrayView text = end < 0 ? field : field.first(end);
    if (IsValidUtf8(text))
        return QString::fromUtf8(text);
    return AnsiToUnicode(text);
}

// Copies without a bounds check or a terminator. The text must already be known to fit its field,
// and the record must be zero-filled for the text to end properly.
void PutField(QByteArray &record, int offset, const QByteArray &text) {
    std::memcpy(record.data() + offset, text.constData(), size_t(text.size()));
}

// CRLF, a lone CR and a lone LF all end a line. Empty lines vanish, but a line holding only spaces
// is kept.
QStringList NonEmptyLines(const QString &text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

QByteArray EncodeLine(const QString &line, bool utf8) {
    return utf8 ? line.toUtf8() : UnicodeToOem(line);
}

TaglineWriteResult Failed(const QString &text) {
    return TaglineWriteResult{false, text};
}

// QSaveFile writes to a temporary file and replaces the target on commit, so after any of these
// failures the old file is still whole.
TaglineWriteResult SaveBytes(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failed(QStringLiteral("%1 could not be written: %2").arg(Describe(path), file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The reason is fetched before cancelWriting, which sets an error text of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        return Failed(QStringLiteral("%1 could not be written: %2").arg(Describe(path), why));
    }
    if (!file.commit())
        return Failed(QStringLiteral("%1 could not be written: %2").arg(Describe(path), file.errorString()));
    return TaglineWriteResult{true, {}};
}

// The caller keeps ownership of a generator it passes; null selects the global one.
QRandomGenerator &Generator(QRandomGenerator *rng) {
    return rng ? *rng : *QRandomGenerator::global();
}

// The shipped tagline file goes into the program directory beside the catalogue that names it.
void PlaceDefaultTaglineFile(const QString &programDir) {
    // The search ignores case, so a user's own file under another spelling is not doubled or
    // overwritten.
    if (!FindFileNoCase(programDir, QString::fromLatin1(kDefaultTaglineFileName)).isEmpty())
        return;
    const QString target = programDir + QLatin1Char('/') + QString::fromLatin1(kDefaultTaglineFileName);
    const QString shipped = FindFileNoCase(DataDir(), QString::fromLatin1(kDefaultTaglineFileName));
    QDir().mkpath(programDir);
    if (!shipped.isEmpty() && QFile::copy(shipped, target)) {
        // QFile::copy carries the source's permissions over. A shipped file installed read-only
        // would leave a copy that takes no new taglines, so the owner's write right is added.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        return;
    }
    // With no shipped file, or when the copy fails, an empty file stands in so that the
    // catalogue's record does not point at nothing.
    CreateTaglineFile(target);
}

} // namespace

// Lengths are measured in UTF-8 bytes, not characters: an accented letter such as "é" counts as
// two. When both fields are too long, the description is the one reported.
TaglineRecordFault CheckTaglineRecord(const TaglineFileRecord &record) {
    if (record.Description.toUtf8().size() > TaglineFileRecord::kMaxDescriptionBytes)
        return TaglineRecordFault::DescriptionTooLong;
    if (record.FileName.toUtf8().size() > TaglineFileRecord::kMaxFileNameBytes)
        return TaglineRecordFault::FileNameTooLong;
    return TaglineRecordFault::None;
}

// Gives an empty array for a record that does not fit, never a shortened one. The check also
// protects the unchecked copies below.
QByteArray EncodeTaglineRecord(const TaglineFileRecord &record) {
    if (CheckTaglineRecord(record) != TaglineRecordFault::None)
        return {};
    // Starting from zeros ends both texts and leaves the high byte of the default flag at 0.
    QByteArray bytes(TaglineFileRecord::kSize, '\0');
    PutField(bytes, TaglineFileRecord::kDescriptionOffset, record.Description.toUtf8());
    PutField(bytes, TaglineFileRecord::kFileNameOffset, record.FileName.toUtf8());
    bytes[TaglineFileRecord::kIsDefaultOffset] = record.IsDefault ? 1 : 0;
    // Padded or cut to the exact size. Bytes read by DecodeTaglineRecord thus go back unchanged,
    // and a new record with nothing reserved gets zeros.
    PutField(bytes, TaglineFileRecord::kReservedOffset,
             record.Reserved.leftJustified(TaglineFileRecord::kReservedSize, '\0', true));
    return bytes;
}

TaglineFileRecord DecodeTaglineRecord(QByteArrayView bytes) {
    TaglineFileRecord record;
    // Too few bytes give a default-constructed record, as there is no error to return;
    // ReadTaglineCatalogue passes whole records only.
    if (bytes.size() < TaglineFileRecord::kSize)
        return record;
    record.Description =
        DecodeField(bytes.sliced(TaglineFileRecord::kDescriptionOffset, TaglineFileRecord::kDescriptionSize));
    record.FileName =
        DecodeField(bytes.sliced(TaglineFileRecord::kFileNameOffset, TaglineFileRecord::kFileNameSize));
    // The flag is a 16-bit value, low byte first, and only exactly 1 means default: the bytes 1, 0
    // set it, while 1, 1 make 257 and do not.
    const auto low = uchar(bytes[TaglineFileRecord::kIsDefaultOffset]);
    const auto high = uchar(bytes[TaglineFileRecord::kIsDefaultOffset + 1]);
    record.IsDefault = (low | (high << 8)) == 1;
    record.Reserved =
        bytes.sliced(TaglineFileRecord::kReservedOffset, TaglineFileRecord::kReservedSize).toByteArray();
    return record;
}

QString TaglineCataloguePath(const QString &programDir) {
    return PathNoCase(programDir, QString::fromLatin1(kTaglineCatalogueName));
}

TaglineCatalogue ReadTaglineCatalogue(const QString &path) {
    TaglineCatalogue catalogue;
    QFile file(path);
    if (!file.exists()) {
        catalogue.Status = CatalogueStatus::Missing;
        return catalogue;
    }
    // Set ahead of the checks so that each early return below reports Unreadable. Missing has to
    // stay distinct from it, because OpenTaglineCatalogue writes a new catalogue for Missing
    // alone.
    catalogue.Status = CatalogueStatus::Unreadable;
    if (!file.open(QIODevice::ReadOnly)) {
        catalogue.Error = QStringLiteral("The tagline catalogue %1 could not be opened: %2")
                              .arg(Describe(path), file.errorString());
        return catalogue;
    }
    // Checked before readAll, so an oversized file is refused without being loaded into memory.
    if (file.size() > kMaxCatalogueBytes) {
        catalogue.Error =
            QStringLiteral("The tagline catalogue %1 is too large to be one.").arg(Describe(path));
        return catalogue;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        catalogue.Error = QStringLiteral("The tagline catalogue %1 could not be read: %2")
                              .arg(Describe(path), file.errorString());
        return catalogue;
    }
    catalogue.Status = CatalogueStatus::Ok;
    bool haveDefault = false;
    // A partial record at the end is what a torn write leaves; it is dropped.
    for (qsizetype at = 0; at + TaglineFileRecord::kSize <= bytes.size(); at += TaglineFileRecord::kSize) {
        TaglineFileRecord record =
            DecodeTaglineRecord(QByteArrayView(bytes).sliced(at, TaglineFileRecord::kSize));
        // At most one record leaves here as default: the first one marked. Flags of 1, 0, 1 in the
        // file are read as 1, 0, 0.
        if (record.IsDefault) {
            record.IsDefault = !haveDefault;
            haveDefault = true;
        }
        catalogue.Records.append(record);
    }
    return catalogue;
}

TaglineFileRecord DefaultTaglineRecord(const QString &programDir) {
    TaglineFileRecord record;
    record.Description = QString::fromLatin1(kDefaultTaglineDescription);
    record.FileName = programDir + QLatin1Char('/') + QString::fromLatin1(kDefaultTaglineFileName);
    record.IsDefault = true;
    return record;
}

// Not a plain read: on first use it creates the default tagline file and then the catalogue that
// names it.
TaglineCatalogue OpenTaglineCatalogue(const QString &programDir) {
    const QString path = TaglineCataloguePath(programDir);
    TaglineCatalogue catalogue = ReadTaglineCatalogue(path);
    // An unreadable catalogue is handed back with its error and not replaced, since the user's
    // records may still be in it.
    if (catalogue.Status != CatalogueStatus::Missing)
        return catalogue;
    PlaceDefaultTaglineFile(programDir);
    catalogue.Records = {DefaultTaglineRecord(programDir)};
    catalogue.Status = CatalogueStatus::Ok;
    // When the new catalogue cannot be saved, the status stays Ok and the default record can still
    // be used. Error then carries the reason, so a caller that wants to report it must look at
    // Error as well.
    const TaglineWriteResult written = WriteTaglineCatalogue(path, catalogue.Records);
    if (!written.Ok)
        catalogue.Error = written.Error;
    return catalogue;
}

// All records are encoded in memory before the file is touched, so one record that is too long
// leaves the catalogue on disk as it was.
TaglineWriteResult WriteTaglineCatalogue(const QString &path, const QList<TaglineFileRecord> &records) {
    QByteArray bytes;
    bytes.reserve(records.size() * TaglineFileRecord::kSize);
    for (const TaglineFileRecord &record : records) {
        switch (CheckTaglineRecord(record)) {
        case TaglineRecordFault::DescriptionTooLong:
            return Failed(
                QStringLiteral("The description \"%1\" is longer than %2 bytes; the tagline catalogue was "
                               "not written.")
                    .arg(record.Description)
                    .arg(TaglineFileRecord::kMaxDescriptionBytes));
        case TaglineRecordFault::FileNameTooLong:
            return Failed(
                QStringLiteral("The file name of \"%1\" is longer than %2 bytes; the tagline catalogue "
                               "was not written.")
                    .arg(record.Description)
                    .arg(TaglineFileRecord::kMaxFileNameBytes));
        case TaglineRecordFault::None:
            break;
        }
        bytes += EncodeTaglineRecord(record);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SaveBytes(path, bytes);
}

// Returns the first marked record, or nothing when the list is empty or no record is marked.
std::optional<TaglineFileRecord> DefaultTaglineFile(const QList<TaglineFileRecord> &records) {
    for (const TaglineFileRecord &record : records)
        if (record.IsDefault)
            return record;
    return std::nullopt;
}

TaglineFileText ReadTaglineFile(const QString &path) {
    TaglineFileText text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        text.Error = QStringLiteral("%1 could not be opened: %2").arg(Describe(path), file.errorString());
        return text;
    }
    if (file.size() > kMaxTaglineFileBytes) {
        text.Error = QStringLiteral("%1 is too large for a tagline file.").arg(Describe(path));
        return text;
    }
    // Reads one byte past the limit, so a file that grew after the size check is caught and not
    // silently cut.
    const QByteArray bytes = file.read(kMaxTaglineFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxTaglineFileBytes) {
        text.Error = QStringLiteral("%1 could not be read: %2").arg(Describe(path), file.errorString());
        return text;
    }
    // Remembered in the result because SortTaglineFile must write the lines back in the encoding
    // they came in. Plain ASCII counts as UTF-8, and its bytes are the same either way.
    text.Utf8 = IsValidUtf8(bytes);
    QString decoded = text.Utf8 ? QString::fromUtf8(bytes) : OemToUnicode(bytes, false);
    decoded.remove(QChar(u'\0'));
    text.Lines = NonEmptyLines(decoded);
    text.Ok = true;
    return text;
}

// The error is dropped, so an unreadable file and an empty one look alike here; use
// ReadTaglineFile where the difference matters.
QStringList ReadTaglines(const QString &path) {
    return ReadTaglineFile(path).Lines;
}

TaglineWriteResult AppendTagline(const QString &path, const QString &line) {
    const TextWriteResult appended = AppendListEntry(path, line);
    return TaglineWriteResult{appended.Ok, appended.Error};
}

// An existing file counts as success and is left untouched. NewOnly makes the open fail if the
// file appears between the check and the creation, so its contents cannot be wiped.
TaglineWriteResult CreateTaglineFile(const QString &path) {
    if (QFileInfo::exists(path))
        return TaglineWriteResult{true, {}};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Failed(QStringLiteral("%1 could not be created: %2").arg(Describe(path), file.errorString()));
    return TaglineWriteResult{true, {}};
}

// Also removes duplicates that differ only in case. The sort is stable and std::unique keeps the
// first of each run, so the spelling that came first survives: "b", "Abc", "abc" becomes "Abc",
// "b". Both comparisons must ignore case alike, or equal lines might not end up side by side.
QStringList SortTaglines(QStringList lines) {
    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(lines.begin(), lines.end(), less);
    const auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    lines.erase(std::unique(lines.begin(), lines.end(), same), lines.end());
    return lines;
}

TaglineWriteResult SortTaglineFile(const QString &path) {
    const TaglineFileText text = ReadTaglineFile(path);
    // Stopping here matters: going on after a failed read would replace the file with an empty
    // one.
    if (!text.Ok)
        return Failed(text.Error);
    QByteArray bytes;
    for (const QString &line : SortTaglines(text.Lines)) {
        bytes += EncodeLine(line, text.Utf8);
        bytes += kCrLf;
    }
    return SaveBytes(path, bytes);
}

// Matches anywhere in the line, ignoring case, and keeps the order. An empty text matches every
// line.
QStringList FilterTaglines(const QStringList &lines, const QString &text) {
    const QString wanted = text.toUpper();
    QStringList kept;
    for (const QString &line : lines)
        if (line.toUpper().contains(wanted))
            kept.append(line);
    return kept;
}

QString TaglinesFoundLine(qsizetype count) {
    return QStringLiteral("----------------------- %1 items found -----------------------").arg(count);
}

// Opens the catalogue and so may create it. The list is empty both when no record is the default
// and when its file cannot be read.
QStringList DefaultTaglines(const QString &programDir) {
    const std::optional<TaglineFileRecord> file =
        DefaultTaglineFile(OpenTaglineCatalogue(programDir).Records);
    return file ? ReadTaglines(file->FileName) : QStringList();
}

QString RandomTagline(const QString &programDir, QRandomGenerator *rng) {
    const QStringList lines = DefaultTaglines(programDir);
    if (lines.isEmpty())
        return {};
    // The bound is exclusive and must be above 0, which the empty check before it ensures.
    return lines.at(Generator(rng).bounded(qsizetype(lines.size())));
}

// Returns the path of a newly created, empty file, or an empty string when none could be made.
// Collecting the free numbers first means that no draw is spent on a name already known to be
// taken.
QString CreateNumberedTaglineFile(const QString &programDir, QRandomGenerator *rng) {
    const NoCaseDir dir(programDir);
    QList<int> free;
    for (int n = 0; n < kNumberedNames; ++n)
        if (dir.Find(QStringLiteral("TAG%1.RVL").arg(n)).isEmpty())
            free.append(n);
    QRandomGenerator &generator = Generator(rng);
    while (!free.isEmpty()) {
        const qsizetype pick = generator.bounded(free.size());
        const QString path = programDir + QStringLiteral("/TAG%1.RVL").arg(free.at(pick));
        QFile file(path);
        // NewOnly tests and creates in one step, so a file that another program has just made is
        // not taken over.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // The open failed although no such file exists, so the name is not the obstacle; trying
        // the other numbers would most likely fail the same way.
        if (!file.exists())
            return {};
        // Someone else took this number in the meantime. It is struck off before the next draw, so
        // the list shrinks and the loop ends.
        free.removeAt(pick);
    }
    return {};
}

// Finds the first "---" line that has a line after it, then takes the text behind the second mark
// of a line below it. "* Reader 1.0 * Have fun" gives " Have fun", with the leading space kept.
std::optional<QString> StealTagline(const QStringList &messageLines) {
    static const QChar kSquare(u'\u25A0'); // how the reader shows the PC set's 0xFE
    qsizetype dashes = -1;
    for (qsizetype i = 0; i + 1 < messageLines.size(); ++i) {
        if (messageLines.at(i).trimmed() == QStringLiteral("---")) {
            dashes = i;
            break;
        }
    }
    if (dashes < 0)
        return std::nullopt;
    for (qsizetype i = dashes + 1; i < messageLines.size(); ++i) {
        QString line = messageLines.at(i).trimmed();
        if (line.isEmpty() || (line.front() != kSquare && line.front() != QLatin1Char('*')))
            continue;
        // Blanks the opening mark so that the searches below find the next one and not this one.
        line[0] = QLatin1Char(' ');
        // The marks are tried in a fixed order, whichever stands first in the line: a star, then a
        // square, then a colon. "* Reader: Have fun" has no second star or square, so the text
        // after the colon is taken.
        qsizetype mark = line.indexOf(QLatin1Char('*'));
        if (mark < 0)
            mark = line.indexOf(kSquare);
        if (mark < 0)
            mark = line.indexOf(QLatin1Char(':'));
        // A line without a second mark is passed over, and the search goes on with the lines below
        // it.
        if (mark <= 0)
            continue;
        return line.mid(mark + 1);
    }
    return std::nullopt;
}
