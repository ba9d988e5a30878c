/*
 * Finds directory entries by name without regard to case, and lists them by wildcard, on a file
 * system that may tell cases apart. One-off lookups try the exact path first and scan the
 * directory only when that fails; NoCaseDir reads its directory once into a hash and answers
 * single names from that. Both settle rival spellings alike, sorting them with LessIgnoringCase
 * and taking the first that IsPlainEntry accepts, so their answers agree. The scans share
 * ForEachEntryBytes, which hands out raw name bytes and leaves decoding to the callers.
 */
#include "platform/file_lookup.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

static QString JoinPath(const QString &dir, const QString &name) {
    if (dir.isEmpty())
        return name;
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The exact comparison breaks ties, so "README" sorts before "readme" and a lookup between them
// does not depend on the order readdir happens to give.
static bool LessIgnoringCase(const QString &a, const QString &b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

static bool IsAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

static char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

static bool SameAsciiNoCase(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The entries of dir straight from the directory, without sorting and without a look at each
// entry's kind: lookups run several times per packet over directories of hundreds of files.
template <typename Visit> static void ForEachEntryBytes(const QByteArray &dir, Visit &&visit) {
    // An empty dir means the current directory, in step with JoinPath, which then returns the bare
    // name. A directory that cannot be opened looks the same to callers as an empty one.
    DIR *handle = opendir(dir.isEmpty() ? "." : dir.constData());
    if (!handle)
        return;
    while (const dirent *entry = readdir(handle)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The name is a view into readdir's own buffer and holds only until the next turn of the
        // loop, so a visitor must copy whatever it keeps.
        visit(name, entry->d_type);
    }
    closedir(handle);
}

template <typename Visit> static void ForEachEntry(const QString &dir, Visit &&visit) {
    ForEachEntryBytes(QFile::encodeName(dir), std::forward<Visit>(visit));
}

// Entries a listing leaves out: broken links, sockets, pipes and devices.
static bool IsPlainEntry(const QFileInfo &info) {
    return info.isSymLink() ? info.exists() : (info.isFile() || info.isDir());
}

static QString FindEntryNoCase(const QString &dir, const QString &entry) {
    const QString exact = JoinPath(dir, entry);
    // exists() follows links, so a broken link under the exact spelling does not count and the
    // scan goes on to other spellings.
    if (QFileInfo::exists(exact))
        return exact;
    const QByteArray wanted = QFile::encodeName(entry);
    const bool asciiWanted = IsAscii(wanted);
    QStringList candidates;
    // An ASCII `wanted` can still equal a name that is not ASCII: the Kelvin sign U+212A folds to
    // 'k'. That is why the byte comparison is used only when both sides are ASCII.
    ForEachEntry(dir, [&](QByteArrayView name, unsigned char) {
        // Only names that are not plain ASCII need the full Unicode comparison.
        if (asciiWanted && IsAscii(name)) {
            if (SameAsciiNoCase(name, wanted))
                candidates << QFile::decodeName(name.toByteArray());
            return;
        }
        const QString decoded = QFile::decodeName(name.toByteArray());
        if (QString::compare(decoded, entry, Qt::CaseInsensitive) == 0)
            candidates << decoded;
    });
    std::sort(candidates.begin(), candidates.end(), LessIgnoringCase);
    for (const QString &candidate : std::as_const(candidates)) {
        const QString path = JoinPath(dir, candidate);
        if (IsPlainEntry(QFileInfo(path)))
            return path;
    }
    return {};
}

// The spelling found for one part becomes the directory for the next, so "sub/a.txt" can resolve
// to "SUB/A.TXT". There is no going back: with both "SUB" and "Sub" present, only the one chosen
// first is searched.
QString FindFileNoCase(const QString &dir, const QString &name) {
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString path = dir;
    for (const QString &part : parts) {
        path = FindEntryNoCase(path, part);
        if (path.isEmpty())
            return {};
    }
    return path;
}

QString PathNoCase(const QString &dir, const QString &name) {
    const QString found = FindFileNoCase(dir, name);
    return found.isEmpty() ? dir + QLatin1Char('/') + name : found;
}

static bool SameCharNoCase(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// '*' any run, '?' one character, anything else itself ignoring case; the whole name must match.
static bool MatchesPattern(QStringView pattern, QStringView name) {
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            // The star is first tried as an empty run; `star` and `resume` remember where to
            // return if the rest fails.
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || SameCharNoCase(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            // Lengthen the last star's run by one character and retry. For "a*bc" against "abxbc"
            // the first try fails at 'x', the run grows to "bx", and the final "bc" then matches.
            // Earlier stars need no retry, since the latest one can take up any extra characters.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, each matching
    // nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool MatchesWildcard(const QString &pattern, const QString &name) {
    if (MatchesPattern(pattern, name))
        return true;
    // "NAME.*" also matches "NAME": a missing extension counts as an empty one.
    return pattern.endsWith(QLatin1String(".*")) && MatchesPattern(QStringView(pattern).chopped(2), name);
}

// A listing of files takes regular files and links to anything but a directory.
static bool IsListedFile(const QString &path, unsigned char type) {
    if (type == DT_REG)
        return true;
    // Only links and entries of unknown type cost a stat call; the others are settled by the type
    // readdir gave.
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat link;
    if (lstat(QFile::encodeName(path).constData(), &link) != 0)
        return false;
    if (!S_ISLNK(link.st_mode))
        return S_ISREG(link.st_mode);
    struct stat target;
    // stat follows the link, so a broken link fails here and is left out.
    return stat(QFile::encodeName(path).constData(), &target) == 0 && !S_ISDIR(target.st_mode);
}

QStringList ListWildcard(const QString &dir, const QString &pattern) {
    QStringList names;
    ForEachEntry(dir, [&](QByteArrayView bytes, unsigned char type) {
        const QString name = QFile::decodeName(bytes.toByteArray());
        // The pattern is tested first, so that only matching names can lead to stat calls.
        if (MatchesWildcard(pattern, name) && IsListedFile(JoinPath(dir, name), type))
            names << name;
    });
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

QList<RawDirEntry> ReadRawEntries(const QString &dir) {
    return ReadRawEntries(QFile::encodeName(dir));
}

QList<RawDirEntry> ReadRawEntries(const QByteArray &dir) {
    QList<RawDirEntry> entries;
    ForEachEntryBytes(dir, [&](QByteArrayView name, unsigned char type) {
        entries.append(RawDirEntry{name.toByteArray(), type});
    });
    return entries;
}

QString RoundTripName(const QByteArray &bytes) {
    const QString name = QFile::decodeName(bytes);
    // Bytes that do not decode are replaced, and the result encodes differently: in UTF-8 a lone
    // 0xFF becomes U+FFFD, which encodes as three other bytes.
    return QFile::encodeName(name) == bytes ? name : QString();
}

bool IsRegularEntry(const QString &dir, const RawDirEntry &entry) {
    if (entry.Type != DT_UNKNOWN)
        return entry.Type == DT_REG;
    struct stat info;
    // Joining an empty name gives just the directory with its '/', or nothing for an empty dir.
    // The raw bytes are appended unencoded, so a name that does not decode still reaches its file.
    const QByteArray path = QFile::encodeName(JoinPath(dir, QString())) + entry.Bytes;
    return lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

NoCaseDir::NoCaseDir(const QString &dir) : Dir(dir) {
    // A directory names each entry once, so no spelling is looked for before it is added.
    ForEachEntry(dir, [&](QByteArrayView bytes, unsigned char) {
        const QString name = QFile::decodeName(bytes.toByteArray());
        ByKey[Key(name)].append(name);
    });
}

QString NoCaseDir::Find(const QString &name) const {
    // The hash covers one directory level, so names with parts go the long way and do read
    // directories.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return FindFileNoCase(Dir, name);
    QStringList candidates = Spellings(name);
    // The entry may be a broken link or have vanished since the directory was read; then the other
    // spellings get their chance.
    if (candidates.contains(name) && QFileInfo::exists(JoinPath(Dir, name)))
        return JoinPath(Dir, name);
    std::sort(candidates.begin(), candidates.end(), LessIgnoringCase);
    for (const QString &candidate : std::as_const(candidates)) {
        const QString path = JoinPath(Dir, candidate);
        if (IsPlainEntry(QFileInfo(path)))
            return path;
    }
    return {};
}

QStringList NoCaseDir::Spellings(const QString &name) const {
    return ByKey.value(Key(name));
}

void NoCaseDir::Added(const QString &name) {
    QStringList &spellings = ByKey[Key(name)];
    if (!spellings.contains(name))
        spellings.append(name);
}

void NoCaseDir::Removed(const QString &name) {
    const auto it = ByKey.find(Key(name));
    if (it == ByKey.end())
        return;
    it->removeAll(name);
    // No key is left with an empty list behind it.
    if (it->isEmpty())
        ByKey.erase(it);
}
