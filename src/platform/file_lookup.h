#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Names that come from packets, settings or the program itself are looked up ignoring case, the way
// the file systems the packets were made on did. A name may hold '/'-separated parts; each part is
// looked up in turn.

// Full path of the existing entry (file or directory) named `name` in `dir` ignoring case, the exact
// spelling first; empty when there is none.
QString FindFileNoCase(const QString &dir, const QString &name);

// FindFileNoCase, or dir + "/" + name as given when nothing matches (for files about to be created).
QString PathNoCase(const QString &dir, const QString &name);

// Bare names of the files (not directories) in `dir` that match the DOS wildcard `pattern`
// ('*' any run, '?' one character, a trailing ".*" also matching names without an extension),
// ignoring case, sorted ignoring case.
QStringList ListWildcard(const QString &dir, const QString &pattern);

// Whether `name` matches the DOS wildcard `pattern` ignoring case.
bool MatchesWildcard(const QString &pattern, const QString &name);

// One entry of a directory as the file system names it, bytes unchanged.
struct RawDirEntry {
    QByteArray Bytes;
    unsigned char Type = 0; // the d_type of readdir; DT_UNKNOWN where the file system gives none
};

// Every entry of `dir` but "." and "..", unsorted. Names that are not valid in the locale's
// encoding are kept as they are, so that such files can still be removed.
QList<RawDirEntry> ReadRawEntries(const QString &dir);
// The same for a directory named by its bytes on disk.
QList<RawDirEntry> ReadRawEntries(const QByteArray &dir);

// The name as a QString when it leads back to the same bytes on disk; empty when Qt would open
// another file (or none) under the decoded name.
QString RoundTripName(const QByteArray &bytes);

// Whether the entry is a regular file, not following a link; `dir` is the directory it was read from.
bool IsRegularEntry(const QString &dir, const RawDirEntry &entry);

// The entries of one directory read once, for work over many of its names: while the directory
// holds what it held when read (or what Added and Removed told), each Find answers as
// FindFileNoCase would, without reading the directory again.
class NoCaseDir {
public:
    explicit NoCaseDir(const QString &dir);

    // Full path of the entry named `name` ignoring case, the exact spelling first; empty when none.
    QString Find(const QString &name) const;
    // Every spelling of `name` ignoring case that the directory holds, whatever the entry's kind.
    QStringList Spellings(const QString &name) const;

    void Added(const QString &name);
    void Removed(const QString &name);

    // The key under which names equal ignoring case meet.
    static QString Key(const QString &name) { return name.toCaseFolded(); }

private:
    QString Dir;
    QHash<QString, QStringList> ByKey;
};
