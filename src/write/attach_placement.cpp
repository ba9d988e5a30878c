/*
 * Puts a copy of a file into the Attach folder of a work directory, and builds and recognises the
 * texts that refer to attachments. PlaceCopyInAttach refuses bad or held names before it touches
 * the disk, then copies under a partial name and renames. Its result carries either the final path
 * or the reason for failure, and AttachmentAfterPlacement turns that into the path to use.
 */
#include "write/attach_placement.h"

#include "output/attachment_table.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

constexpr char kAttachDir[] = "Attach";
constexpr QByteArrayView kMarker = "@ATTACH :";
constexpr char kMarkerLead = '\xFF';
constexpr int kMarkerWidth = 70;

// Refuses separators of both Unix and DOS kind, colons, control characters and the two dot names,
// so a name joined to the Attach folder cannot lead out of it.
bool IsBareFileName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return false;
    }
    return true;
}

PlacementResult Failure(const QString &error) {
    PlacementResult result;
    result.State = PlacementState::Failed;
    result.Error = error;
    return result;
}

} // namespace

PlacementResult PlaceCopyInAttach(const QString &workDir, const QString &source, const QString &fileName,
                                  const ReceivedNameTest &heldByReceived) {
    PlacementResult result;
    if (!IsBareFileName(fileName)) {
        result.State = PlacementState::BadName;
        return result;
    }
    // The test is optional; without one no name counts as held.
    if (heldByReceived && heldByReceived(fileName)) {
        result.State = PlacementState::NameHeld;
        return result;
    }
    const QFileInfo from(source);
    if (!from.isFile())
        return Failure(QStringLiteral("The file %1 cannot be copied: it does not exist.").arg(source));

    QString attach = FindFileNoCase(workDir, QString::fromLatin1(kAttachDir));
    if (attach.isEmpty()) {
        attach = QDir(workDir).filePath(QString::fromLatin1(kAttachDir));
        // The result of mkdir is not needed, as the check that follows catches a failure and also
        // a plain file called Attach.
        QDir().mkdir(attach);
    }
    if (!QFileInfo(attach).isDir())
        return Failure(QStringLiteral("The folder %1 could not be made.").arg(attach));

    const QString target = PathNoCase(attach, fileName);
    const QFileInfo to(target);
    // A symbolic link passes, because the rename below replaces the link itself and not what it
    // points to.
    if (to.exists() && !to.isSymLink() && !to.isFile())
        return Failure(QStringLiteral("%1 is not a file and cannot take the copy.").arg(target));
    // The source already is the target, so there is nothing to copy. A link is left out of this
    // shortcut: it would resolve to the source, yet has to be replaced by a real copy.
    if (to.isFile() && !to.isSymLink() && to.canonicalFilePath() == from.canonicalFilePath()) {
        result.State = PlacementState::Copied;
        result.Path = target;
        return result;
    }

    // The copy goes to a new name first, so a failed copy leaves an earlier one in place.
    const QString partial = target + QStringLiteral(".rvlpart");
    // QFile::copy refuses an existing destination, so a partial file left by an earlier run has to
    // go first.
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        QFile::remove(partial);
        return Failure(QStringLiteral("The file %1 could not be copied to %2.").arg(source, attach));
    }
    std::error_code error;
    // Unlike QFile::rename, this replaces an existing target.
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(),
                            error);
    if (error) {
        QFile::remove(partial);
        return Failure(QStringLiteral("The copy of %1 could not be placed in %2.").arg(source, attach));
    }
    result.State = PlacementState::Copied;
    result.Path = target;
    return result;
}

QString AttachmentAfterPlacement(const PlacementResult &result, const QString &fallback) {
    return result.State == PlacementState::Copied ? result.Path : fallback;
}

bool IsMarkerDoorName(const QString &doorName, const QString &mailDoorName) {
    return IsMarkerDoor(doorName, mailDoorName);
}

bool IsMarkerDoorName(const QString &doorName) {
    return IsMarkerDoor(doorName);
}

// Pads lead, marker and name to 70 bytes before the N. "A.ZIP" makes 1 + 9 + 5 = 15 bytes, so 55
// blanks follow and the line is 73 bytes with N and CRLF. A name over 60 bytes is not cut; the N
// just moves right.
QByteArray AttachMarkerLine(QByteArrayView fileName) {
    QByteArray line(1, kMarkerLead);
    line += kMarker;
    line += fileName;
    if (line.size() < kMarkerWidth)
        line += QByteArray(kMarkerWidth - line.size(), ' ');
    line += "N\r\n";
    return line;
}

bool HasAttachMarkerLine(const QList<QByteArray> &lines) {
    for (const QByteArray &line : lines) {
        // The lead byte is optional here, but the marker has to follow at once and in the same
        // case.
        const QByteArrayView rest =
            line.startsWith(kMarkerLead) ? QByteArrayView(line).sliced(1) : QByteArrayView(line);
        if (rest.startsWith(kMarker))
            return true;
    }
    return false;
}

// The first field of a comma-separated line: "A1.ZIP, My file.zip" gives "A1.ZIP". Without a comma
// the whole trimmed line is the stored name.
QString AttachListStoredName(const QString &line) {
    return line.section(QLatin1Char(','), 0, 0).trimmed();
}

// The second field, "My file.zip" in the same example; further fields are ignored. Empty when the
// line has no comma, so callers can tell that no separate name was given.
QString AttachListUserName(const QString &line) {
    if (!line.contains(QLatin1Char(',')))
        return {};
    return line.section(QLatin1Char(','), 1, 1).trimmed();
}
