#pragma once
// Text files the reply editor reads and writes: imports, the external editor's file, the pick lists
// "WhoTo.Rvl" and "Subject.Rvl". Read as UTF-8 when valid, else as the PC character set; written
// UTF-8 through QSaveFile. The pick lists follow the rule of list_file.h.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// An import larger than this is refused.
constexpr qint64 kMaxImportBytes = 4 * 1024 * 1024;

inline constexpr char kWhoToFileName[] = "WhoTo.Rvl";
inline constexpr char kSubjectFileName[] = "Subject.Rvl";

// UTF-8 when the bytes are valid UTF-8, else the PC character set (control characters kept as
// they are); NUL characters are dropped.
QString DecodeTextBytes(QByteArrayView bytes);
// Whether the bytes are valid UTF-8.
bool IsValidUtf8(QByteArrayView bytes);

struct TextFileResult {
    bool Ok = false;
    QString Text;  // with the file's own line ends
    QString Error; // for a message box: the file could not be read, or is too large
};
// The whole file decoded; a file over maxBytes is refused without reading it.
TextFileResult ReadTextFile(const QString &path, qint64 maxBytes = kMaxImportBytes);

struct TextWriteResult {
    bool Ok = false;
    QString Error;
};
// The text as UTF-8 through QSaveFile (new file, then rename over the old one).
TextWriteResult WriteTextFile(const QString &path, const QString &text);

// The non-empty lines of a pick list, whole, to offer as choices; empty when the file is missing
// or cannot be read.
QStringList ReadPickList(const QString &path);
// AppendListEntry: one line added in the file's encoding, after a line end the file lacked.
TextWriteResult AppendPickListLine(const QString &path, const QString &line);

// A new, empty file in dir named stem + a unique part + suffix, created so that it cannot take the
// name of a file already there (ignoring case); empty when it cannot be created.
QString CreateUniqueFile(const QString &dir, const QString &stem, const QString &suffix);
