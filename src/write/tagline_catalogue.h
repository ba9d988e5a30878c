#pragma once
// The tagline catalogue "TAGDAT.RVL" (which tagline files there are, which one is the default)
// and the tagline files themselves.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QRandomGenerator;

inline constexpr char kTaglineCatalogueName[] = "TAGDAT.RVL";
inline constexpr char kDefaultTaglineFileName[] = "TAGLINES.RVL";
inline constexpr char kDefaultTaglineDescription[] = "Ravlen default tagline file";

// One 317-byte record of the catalogue. Texts are UTF-8 in the file, NUL-terminated in their field.
struct TaglineFileRecord {
    static constexpr int kSize = 317;
    static constexpr int kDescriptionOffset = 0;
    static constexpr int kDescriptionSize = 51;
    static constexpr int kFileNameOffset = 51;
    static constexpr int kFileNameSize = 256;
    static constexpr int kIsDefaultOffset = 307;
    static constexpr int kReservedOffset = 309;
    static constexpr int kReservedSize = 8;
    static constexpr int kMaxDescriptionBytes = kDescriptionSize - 1;
    static constexpr int kMaxFileNameBytes = kFileNameSize - 1;

    QString Description;
    QString FileName;
    bool IsDefault = false;
    QByteArray Reserved = QByteArray(kReservedSize, '\0'); // written back as read

    friend bool operator==(const TaglineFileRecord &, const TaglineFileRecord &) = default;
};

// Why a record cannot be written: a text longer than its field is refused, never cut.
enum class TaglineRecordFault { None, DescriptionTooLong, FileNameTooLong };
TaglineRecordFault CheckTaglineRecord(const TaglineFileRecord &record);
// The record's 317 bytes; empty when CheckTaglineRecord finds a fault.
QByteArray EncodeTaglineRecord(const TaglineFileRecord &record);
// A field without its NUL is taken up to the field's end.
TaglineFileRecord DecodeTaglineRecord(QByteArrayView bytes);

enum class CatalogueStatus { Ok, Missing, Unreadable };
struct TaglineCatalogue {
    CatalogueStatus Status = CatalogueStatus::Missing;
    QList<TaglineFileRecord> Records; // whole records only; only the first default keeps IsDefault
    QString Error;                    // why an existing catalogue could not be read
};

QString TaglineCataloguePath(const QString &programDir);
// Reads the catalogue; a partial record at the end is dropped.
TaglineCatalogue ReadTaglineCatalogue(const QString &path);
// The catalogue of the taglines page: a missing one is made with the one default record (the
// shipped tagline file copied into programDir when it is not there yet); one that exists but
// cannot be read is reported in Error and left alone.
TaglineCatalogue OpenTaglineCatalogue(const QString &programDir);
// The record the defaults give: "Ravlen default tagline file", programDir/TAGLINES.RVL, default.
TaglineFileRecord DefaultTaglineRecord(const QString &programDir);

struct TaglineWriteResult {
    bool Ok = false;
    QString Error;
};
// Rewrites the catalogue (new file, then rename over the old one); a record with a fault is refused
// and nothing is written.
TaglineWriteResult WriteTaglineCatalogue(const QString &path, const QList<TaglineFileRecord> &records);

// The first default record, if any.
std::optional<TaglineFileRecord> DefaultTaglineFile(const QList<TaglineFileRecord> &records);

// A tagline file's text as the editor reads text files: UTF-8 when valid, else the PC set.
struct TaglineFileText {
    bool Ok = false;
    bool Utf8 = true;  // the encoding a rewrite keeps
    QStringList Lines; // the non-empty lines
    QString Error;
};
TaglineFileText ReadTaglineFile(const QString &path);
// The non-empty lines, none when the file cannot be read.
QStringList ReadTaglines(const QString &path);

// Appends one line with CR LF, creating the file (UTF-8) when missing; in a PC-set file a character
// the set lacks is written as "?".
TaglineWriteResult AppendTagline(const QString &path, const QString &line);
// Creates an empty tagline file when none exists.
TaglineWriteResult CreateTaglineFile(const QString &path);

// Ascending ignoring case; of lines equal when case is ignored the first in sort order is kept.
QStringList SortTaglines(QStringList lines);
// Sorts the file's lines and rewrites it in its own encoding; on failure the old file stays.
TaglineWriteResult SortTaglineFile(const QString &path);

// The lines whose upper-case form holds the upper-case text, in order.
QStringList FilterTaglines(const QStringList &lines, const QString &text);
// The line a search puts above the lines it kept.
QString TaglinesFoundLine(qsizetype count);

// The non-empty lines of the first default record's file; none when there is no default or its file
// cannot be read.
QStringList DefaultTaglines(const QString &programDir);
// One non-empty line of the default file, drawn by rng (the global generator when null); empty when
// there is no default record or its file gives no line.
QString RandomTagline(const QString &programDir, QRandomGenerator *rng = nullptr);

// A new empty file programDir/TAG<n>.RVL, n from 0 to 9999 drawn at random while the name is taken
// (ignoring case); empty when every name is taken or it cannot be created.
QString CreateNumberedTaglineFile(const QString &programDir, QRandomGenerator *rng = nullptr);

// The thief: in the lines after the first "---" line (looked for in all but the last line), the
// first tagline its mark gives, cut as a tagline line is; nullopt when there is none.
std::optional<QString> StealTagline(const QStringList &messageLines);
