/*
 * Keeps the table that ties attached files to messages, and puts an entry's file where the user
 * can reach it. Received entries come from the door's list or from marker lines, reply entries
 * from the reply list, and all share one table told apart by conference number. Loading the list
 * empties the table first, so marker and reply entries have to be added afterwards.
 * PlaceAttachment then uses the table to see whether a received file and a reply's file claim the
 * same name in "Attach".
 */
#include "output/attachment_table.h"

#include "packet/control_dat.h"
#include "packet/packet_files.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "read/reader_core.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace {

bool SameBytes(const QString &a, const QString &b) {
    QFile fa(a), fb(b);
    // Files that cannot be opened count as different. With equal sizes, reading both in steps of
    // 65536 bytes keeps the pieces aligned.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

const QString kListName = QStringLiteral("ATTACHED.LST");
// The same value as kReplyAttachConference. Received entries must stay below it, or a line from
// the door could pass for a reply's entry.
constexpr int kFirstPseudoConference = 65000;
// The largest value a qint32 holds, so a number that passes the check survives the cast in
// ParseAttachmentList.
constexpr qint64 kMaxMessageNumber = 2147483647;
constexpr int kMaxNameBytes = 255;
constexpr int kMarkerNameLength = 12;
constexpr QByteArrayView kAtMarker = "@ATTACH  ";
constexpr QByteArrayView kColonMarker = "ATTACH :";

QString DecodeLine(const QByteArray &line) {
    // Stateless makes a character cut off at the end of the line count as an error. Such a line,
    // like others that are not valid UTF-8, is decoded as OEM text instead; the choice is made for
    // each line separately.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    return OemToUnicode(line, false);
}

bool IsUsableName(const QString &name) {
    // The limit counts UTF-8 bytes, not characters: a name of 200 "é" takes 400 bytes and is
    // refused.
    return !name.isEmpty() && name.toUtf8().size() <= kMaxNameBytes && IsBareFileName(name.toUtf8());
}

std::optional<qint64> Number(const QString &field) {
    bool ok = false;
    const qint64 value = field.trimmed().toLongLong(&ok);
    // Empty text, trailing letters and values too large for 64 bits all give no number, never a 0
    // that could pass for a conference.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString FileIn(const QString &dir, const QString &name) {
    if (dir.isEmpty())
        return {};
    const QString path = FindFileNoCase(dir, name);
    const QFileInfo info(path);
    // isFile() follows links and is true for a link to a file, so links are ruled out separately.
    // Callers treat a link or folder under the name as no file.
    return !path.isEmpty() && info.isFile() && !info.isSymLink() ? path : QString();
}

QString AttachDirOf(const QString &workDir) {
    return FindFileNoCase(workDir, QString::fromLatin1(kAttachDirName));
}

void ClearExecuteBits(const QString &path) {
    QFile file(path);
    // Only the execute bits go, the other permissions stay. The result is not looked at, so a
    // failure here does not undo the placing.
    file.setPermissions(file.permissions() & ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                               QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

} // namespace

QString NumberedAttachmentName(const QString &name, int n) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString tag = QStringLiteral("(%1)").arg(n);
    // A leading dot does not start an extension: ".profile" gives ".profile(2)", while "a.tar.gz"
    // gives "a.tar(2).gz".
    if (dot <= 0)
        return name + tag;
    return name.left(dot) + tag + name.mid(dot);
}

QList<AttachmentEntry> ParseAttachmentList(const QByteArray &data, const StoredNameGuard &guard) {
    QList<AttachmentEntry> entries;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Empty parts are dropped before counting, so "5,,12,A.ZIP" still yields conference 5,
        // message 12 and the stored name.
        const QStringList fields = DecodeLine(line).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        const std::optional<qint64> conference = Number(fields[0]);
        const std::optional<qint64> message = Number(fields[1]);
        // The ranges are checked on the 64-bit values, before the casts: 65536 would otherwise
        // turn into conference 0.
        if (!conference || *conference < 0 || *conference >= kFirstPseudoConference || !message ||
            *message < 1 || *message > kMaxMessageNumber)
            continue;
        AttachmentEntry entry;
        entry.Conference = quint16(*conference);
        entry.MessageNumber = qint32(*message);
        entry.StoredName = fields[2].trimmed();
        // An unset guard tests false and must not be called; without one, only the name itself
        // decides.
        if (!IsUsableName(entry.StoredName) || (guard && !guard(entry.StoredName)))
            continue;
        const QString user = fields.size() > 3 ? fields[3].trimmed() : QString();
        entry.FileName = IsUsableName(user) ? user : entry.StoredName;
        entries.append(entry);
    }

    // A second file under a name already given gets a numbered one that no line of the list uses.
    // Names are compared folded, through hashes: a long hostile list must not take quadratic time.
    QSet<QString> wanted;
    // Collected before any renaming, so that a numbered name cannot take one that a later line
    // asks for.
    for (const AttachmentEntry &e : std::as_const(entries))
        wanted.insert(e.FileName.toCaseFolded());
    QHash<QString, QString> holders; // folded user name -> folded stored name of its first file
    QHash<QString, int> nextNumber;  // folded user name -> the next "(n)" to try for it
    for (AttachmentEntry &e : entries) {
        QString key = e.FileName.toCaseFolded();
        const QString stored = e.StoredName.toCaseFolded();
        const auto held = holders.constFind(key);
        // Entries that share one stored file, such as the same attachment on two messages, keep
        // the same name; only a different stored file needs a new one.
        if (held != holders.constEnd() && *held != stored) {
            // Say F1 and F2 both want X.TXT and a third line wants X(2).TXT. F1 keeps X.TXT, "(2)"
            // is skipped because it is wanted, and F2 becomes X(3).TXT. The next clash on X.TXT
            // starts at 4, so numbers already tried are not tried again.
            int n = nextNumber.value(key, 2);
            QString candidate;
            do
                candidate = NumberedAttachmentName(e.FileName, n++);
            while (holders.contains(candidate.toCaseFolded()) || wanted.contains(candidate.toCaseFolded()));
            nextNumber.insert(key, n);
            e.FileName = candidate;
            key = candidate.toCaseFolded();
        }
        if (!holders.contains(key))
            holders.insert(key, stored);
    }
    return entries;
}

QStringList AttachmentMarkerNames(QByteArrayView line) {
    QStringList names;
    const auto take = [&](qsizetype from) {
        const QString name =
            OemToUnicode(line.sliced(from, qMin<qsizetype>(kMarkerNameLength, line.size() - from)), false)
                .trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    };
    const qsizetype at = line.indexOf(kAtMarker);
    if (at >= 0)
        take(at + kAtMarker.size());
    // Both rules are applied, so one line can give two names. This one starts after the first
    // colon of the whole line, which may stand before the marker.
    if (line.indexOf(kColonMarker) >= 0)
        take(line.indexOf(':') + 1);
    return names;
}

bool IsMarkerDoor(const QString &doorName, const QString &mailDoorName) {
    // The door name must match exactly, while the mail door's name is trimmed and compared without
    // regard to case.
    return doorName == QLatin1String("PCBOARD") ||
           mailDoorName.trimmed().toUpper() == QLatin1String("CAM-MAIL");
}

AttachmentTable::LoadResult AttachmentTable::LoadAttachmentList(const QString &workDir,
                                                                const QString &bbsId) {
    // Cleared before anything can fail, so an error leaves an empty table rather than the entries
    // of an earlier load.
    Clear();
    LoadResult result;
    const QString path = FindFileNoCase(workDir, kListName);
    if (path.isEmpty())
        return result;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        // The file is tested again to pick the reason: a folder under this name was never opened
        // and has no error text of its own.
        const QString reason =
            QFileInfo(path).isFile() ? file.errorString() : QStringLiteral("it is not a file");
        result.Error = QStringLiteral("The attachment list ATTACHED.LST cannot be read: ") + reason;
        return result;
    }
    const QByteArray data = file.readAll();
    // Read once here because the guard below runs for every usable line.
    const QStringList replyFiles = ReplyAttachmentNames(workDir);
    const StoredNameGuard guard = [&](const QString &stored) {
        if (IsPacketOwnFile(stored, bbsId) || replyFiles.contains(stored, Qt::CaseInsensitive))
            return false;
        // Once moved into "Attach" the stored file is gone from the work directory; what is there
        // under that name must be a plain file.
        const QString there = FindFileNoCase(workDir, stored);
        return there.isEmpty() || !FileIn(workDir, stored).isEmpty();
    };
    Table = ParseAttachmentList(data, guard);
    // Set even when no line gave an entry: the flag tells that a list was read, not that it held
    // files.
    ListLoaded = true;
    result.Ok = true;
    return result;
}

void AttachmentTable::AddAttachment(qint32 number, quint16 conference, const QString &storedName,
                                    const QString &fileName) {
    // Nothing is checked here, neither duplicates nor names. ScanAttachmentMarker does its own
    // checks, and PlaceAttachment tests the names again before using them in a path.
    Table.append({conference, number, storedName, fileName});
}

bool AttachmentTable::RemoveAttachment(qint32 number, quint16 conference) {
    // Only the first match goes; a message with several files needs one call for each.
    for (qsizetype i = 0; i < Table.size(); ++i)
        if (Table[i].MessageNumber == number && Table[i].Conference == conference) {
            Table.removeAt(i);
            return true;
        }
    return false;
}

std::optional<AttachmentEntry> AttachmentTable::FindAttachment(qint32 number, quint16 conference) const {
    for (const AttachmentEntry &e : Table)
        if (e.MessageNumber == number && e.Conference == conference)
            return e;
    return std::nullopt;
}

bool AttachmentTable::ScanAttachmentMarker(qint32 number, quint16 conference, QByteArrayView line,
                                           const QString &workDir, const QString &bbsId) {
    if (conference >= kFirstPseudoConference)
        return false;
    bool added = false;
    for (const QString &name : AttachmentMarkerNames(line)) {
        // The name comes from message text, so it must be bare before it is looked up in a folder.
        if (!IsBareFileName(name.toUtf8()))
            continue;
        const QString attach = AttachDirOf(workDir);
        // A reply's copy under the same name is not the door's file.
        const bool inAttach = !attach.isEmpty() && !FileIn(attach, name).isEmpty() && !ReplyHoldsName(name);
        // A file already in "Attach" is accepted without asking the guard again, since it no
        // longer lies in the work directory. ReplyHoldsName sees only the reply entries that are
        // in the table by now.
        if (!inAttach && !MayTakeIntoAttach(workDir, bbsId, name, false))
            continue;
        bool known = false;
        // Scanning the same message twice must not add its files twice. Another message may still
        // name the same file and gets its own entry.
        for (const AttachmentEntry &e : std::as_const(Table))
            known = known || (e.MessageNumber == number && e.Conference == conference &&
                              e.StoredName.compare(name, Qt::CaseInsensitive) == 0);
        if (known)
            continue;
        AddAttachment(number, conference, name, name);
        added = true;
    }
    return added;
}

void AttachmentTable::RemoveReplyEntries() {
    Table.removeIf([](const AttachmentEntry &e) { return e.IsReply(); });
}

void AttachmentTable::AddReplyEntries(const QStringList &lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString stored = lines[i].section(QLatin1Char(','), 0, 0).trimmed();
        if (stored.isEmpty())
            continue;
        const QString name = lines[i].section(QLatin1Char(','), 1, 1).trimmed();
        // The number comes from the line's position, and blank lines count: with lines "A.ZIP", ""
        // and "B.ZIP" the entries belong to replies 1 and 3. Entries are only appended, so
        // RemoveReplyEntries has to run first when the list is read again.
        AddAttachment(qint32(i + 1), kReplyAttachConference, stored, name.isEmpty() ? stored : name);
    }
}

bool AttachmentTable::ReceivedHoldsName(const QString &fileName) const {
    for (const AttachmentEntry &e : Table)
        if (!e.IsReply() && e.FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool AttachmentTable::ReplyHoldsName(const QString &fileName) const {
    for (const AttachmentEntry &e : Table)
        if (e.IsReply() && e.FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AttachmentTable::Clear() {
    // Reply entries go as well, so they must be added again after a load.
    Table.clear();
    ListLoaded = false;
}

QString PlaceAttachment(const QString &workDir, const QString &bbsId, const AttachmentEntry &entry,
                        const AttachmentTable &table) {
    // Both names become parts of paths below; a name with a folder in it could reach outside the
    // work directory.
    if (!IsBareFileName(entry.FileName.toUtf8()) || !IsBareFileName(entry.StoredName.toUtf8()))
        return {};
    QString attach = AttachDirOf(workDir);
    if (entry.IsReply()) {
        const QString stored = FileIn(workDir, entry.StoredName);
        if (stored.isEmpty())
            return {};
        if (table.ReceivedHoldsName(entry.FileName))
            return stored;
    } else {
        // Once moved, the file in "Attach" is the attachment, unless a reply's copy holds its name:
        // then the door's file is shown where it was unpacked.
        const bool replyHolds = table.ReplyHoldsName(entry.FileName);
        const QString placed = FileIn(attach, entry.FileName);
        if (!placed.isEmpty() && !replyHolds)
            return placed;
        // Asked only when the file is not yet in "Attach"; a file moved earlier has already
        // passed.
        if (!MayTakeIntoAttach(workDir, bbsId, entry.StoredName, false))
            return {};
        if (replyHolds)
            return FileIn(workDir, entry.StoredName);
    }
    if (attach.isEmpty()) {
        attach = workDir + QLatin1Char('/') + QString::fromLatin1(kAttachDirName);
        // The result is not needed: if the folder could not be made, the isDir() test below ends
        // the call.
        QDir().mkdir(attach);
    }
    const QFileInfo dirInfo(attach);
    // A link named "Attach" would send the files to wherever it points.
    if (dirInfo.isSymLink() || !dirInfo.isDir())
        return {};
    const QString source = FindFileNoCase(workDir, entry.StoredName);
    const QString target = PathNoCase(attach, entry.FileName);
    const QFileInfo targetInfo(target);
    if (entry.IsReply()) {
        // A reply's copy is made afresh: the user's file may have changed since.
        if (targetInfo.isSymLink() || (targetInfo.exists() && !targetInfo.isFile()))
            return {};
        // A file already there is never replaced: it may be one the door sent under this name. The
        // stored copy in the work directory serves instead, unless the file there is that copy.
        if (targetInfo.exists())
            return SameBytes(source, target) ? target : FileIn(workDir, entry.StoredName);
        // The copy grows under another name and is renamed when complete, so a broken copy never
        // stands under the target's name.
        const QString partial = target + QStringLiteral(".rvlpart");
        // QFile::copy does not overwrite, so a partial file left by an interrupted run would block
        // every later copy.
        QFile::remove(partial);
        if (!QFile::copy(source, partial)) {
            QFile::remove(partial);
            return FileIn(workDir, entry.StoredName);
        }
        // QFile::rename does not replace an existing file either. If one has appeared meanwhile,
        // the partial copy is removed and the stored file serves.
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            return FileIn(workDir, entry.StoredName);
        }
        ClearExecuteBits(target);
        return target;
    }
    // exists() is false for a link that points nowhere, so links are tested separately. When the
    // move fails, the result is empty and the caller gets no path.
    if (targetInfo.exists() || targetInfo.isSymLink() || !QFile::rename(source, target))
        return {};
    ClearExecuteBits(target);
    return target;
}
