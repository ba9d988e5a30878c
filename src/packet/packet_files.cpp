#include "packet/packet_files.h"

#include "packet/control_dat.h"
#include "packet/ndx_record.h"
#include "platform/file_lookup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kCopyPiece = 2048;

const QString kAttachList = QStringLiteral("Attach.Rvl");
const QString kAttachXref = QStringLiteral("AttXRef.Dat");

bool SameFile(const QString &a, const QString &b) {
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    if (QDir::cleanPath(ia.absoluteFilePath()) == QDir::cleanPath(ib.absoluteFilePath()))
        return true;
    // Another spelling of the same file (a link, a "..") would be emptied by the copy.
    return ia.exists() && ib.exists() && ia.canonicalFilePath() == ib.canonicalFilePath();
}

// The regular files of dir (no links), by names that Qt can open again; one read of the directory.
QStringList PlainFiles(const QString &dir) {
    QStringList names;
    for (const RawDirEntry &entry : ReadRawEntries(dir)) {
        const QString name = RoundTripName(entry.Bytes);
        if (!name.isEmpty() && IsRegularEntry(dir, entry))
            names << name;
    }
    return names;
}

bool EqualsNoCase(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Makes room for a file of another case: every file spelt so in dir goes; false, with nothing
// removed, when one of the spellings is a directory.
bool RemoveSpellings(const QString &dir, const QStringList &spellings, NoCaseDir &table) {
    for (const QString &name : spellings)
        if (QFileInfo(dir + QLatin1Char('/') + name).isDir())
            return false;
    bool all = true;
    for (const QString &name : spellings) {
        if (QFile::remove(dir + QLatin1Char('/') + name))
            table.Removed(name);
        else if (QFileInfo::exists(dir + QLatin1Char('/') + name))
            all = false;
    }
    return all;
}

} // namespace

int CopyFile(const QString &source, const QString &target) {
    if (SameFile(source, target))
        return kCopySameName;
    QFile in(source);
    if (QFileInfo(source).isDir() || !in.open(QIODevice::ReadOnly))
        return kCopyNoSource;
    QSaveFile out(target);
    if (QFileInfo(target).isDir() || !out.open(QIODevice::WriteOnly))
        return kCopyNoTarget;
    char piece[kCopyPiece];
    for (;;) {
        const qint64 got = in.read(piece, kCopyPiece);
        if (got < 0) {
            out.cancelWriting();
            return kCopyShortWrite;
        }
        if (got == 0)
            break;
        if (out.write(piece, got) != got) {
            out.cancelWriting();
            return kCopyShortWrite;
        }
    }
    return out.commit() ? kCopyOk : kCopyShortWrite;
}

qint64 FileTimeSeconds(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    return info.lastModified().toSecsSinceEpoch();
}

bool CopyFileTime(const QString &source, const QString &target) {
    const QFileInfo info(source);
    if (!info.isFile())
        return false;
    QFile file(target);
    // Stamps an existing file only: a packet with nothing saved gets no empty read-mark file.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    return file.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
}

QString ReadMarkDir(const QString &programDir) {
    return PathNoCase(programDir, QStringLiteral("Sav"));
}

QString ReadMarkFile(const QString &programDir, const QString &packetPath) {
    return ReadMarkDir(programDir) + QLatin1Char('/') + QFileInfo(packetPath).fileName();
}

bool CheckReadMarkDate(const QString &readMarkFile, const QString &packetFile) {
    if (!QFileInfo::exists(readMarkFile))
        return false;
    if (FileTimeSeconds(readMarkFile) == FileTimeSeconds(packetFile))
        return true;
    QFile::remove(readMarkFile);
    return false;
}

void PruneReadMarks(const QString &readMarkDir, const QString &qwkDir) {
    const NoCaseDir packets(qwkDir);
    for (const QString &name : PlainFiles(readMarkDir)) {
        const QString marks = readMarkDir + QLatin1Char('/') + name;
        const QString packet = packets.Find(name);
        if (packet.isEmpty() || !QFileInfo(packet).isFile() ||
            FileTimeSeconds(packet) != FileTimeSeconds(marks))
            QFile::remove(marks);
    }
}

bool IsReplyFileName(const QString &name, const QString &bbsId) {
    if (EqualsNoCase(name, kReplyNdxName) || EqualsNoCase(name, kAttachList) ||
        EqualsNoCase(name, kAttachXref))
        return true;
    if (bbsId.isEmpty())
        return name.endsWith(QLatin1String(".MSG"), Qt::CaseInsensitive) ||
               name.endsWith(QLatin1String(".TMP"), Qt::CaseInsensitive);
    return EqualsNoCase(name, bbsId + QStringLiteral(".MSG")) ||
           EqualsNoCase(name, bbsId + QStringLiteral(".TMP"));
}

QStringList ReplyAttachmentNames(const QString &workDir) {
    QStringList names;
    for (const QString &list : {kAttachList, kAttachXref}) {
        QFile file(FindFileNoCase(workDir, list));
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QByteArray stored = line.left(line.indexOf(',')).trimmed();
            if (IsBareFileName(stored))
                names << QString::fromLatin1(stored);
        }
    }
    return names;
}

bool IsProgramListName(const QString &name) {
    return EqualsNoCase(name, NdxFileName(kSearchConference)) ||
           EqualsNoCase(name, NdxFileName(kTaggedConference));
}

void RemovePacketKeepingReplies(const QString &workDir) {
    QSet<QString> keep;
    for (const QString &name : ReplyAttachmentNames(workDir))
        keep.insert(name.toUpper());
    const QByteArray dirBytes = QFile::encodeName(workDir) + '/';
    for (const RawDirEntry &entry : ReadRawEntries(workDir)) {
        if (!IsRegularEntry(workDir, entry))
            continue;
        // A name Qt cannot open again is no reply of this program's, and must not outlive the packet.
        const QString name = RoundTripName(entry.Bytes);
        // The reply index is made again from the reply file when the replies are taken up; left
        // alone it would pass for an index file of the next packet, which then gets none built.
        const bool replyIndex = EqualsNoCase(name, kReplyNdxName);
        if (!name.isEmpty() && !replyIndex &&
            (IsReplyFileName(name, QString()) || keep.contains(name.toUpper())))
            continue;
        ::unlink((dirBytes + entry.Bytes).constData());
    }
}

QStringList FilesNamedAlike(const QString &dir) {
    QHash<QString, QStringList> byKey;
    for (const QString &name : PlainFiles(dir))
        byKey[NoCaseDir::Key(name)].append(name);
    QStringList clash;
    for (QStringList &names : byKey) {
        if (names.size() < 2)
            continue;
        names.sort();
        const QStringList pair = names.mid(0, 2);
        if (clash.isEmpty() || pair < clash)
            clash = pair;
    }
    return clash;
}

QStringList MoveFiles(const QString &from, const QString &to,
                      const std::function<bool(const QString &)> &leaveOut, bool keepExisting) {
    QStringList moved;
    NoCaseDir target(to);
    for (const QString &name : PlainFiles(from)) {
        if (leaveOut && leaveOut(name))
            continue;
        const QStringList existing = target.Spellings(name);
        if (!existing.isEmpty()) {
            if (keepExisting && !target.Find(name).isEmpty())
                continue;
            if (!keepExisting && !RemoveSpellings(to, existing, target))
                continue;
        }
        // The target's spellings are already dealt with; a plain rename saves QFile's own checks,
        // several calls per file in a packet of thousands.
        if (::rename(QFile::encodeName(from + QLatin1Char('/') + name).constData(),
                     QFile::encodeName(to + QLatin1Char('/') + name).constData()) == 0) {
            target.Added(name);
            moved << name;
        }
    }
    return moved;
}
