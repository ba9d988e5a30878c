#pragma once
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
