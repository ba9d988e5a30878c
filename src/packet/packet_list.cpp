/*
 * Keeps the BBSIDS.RVL records, builds the packet list from them and a folder's files, and renames
 * packets. RecordOpenedPacket loads the whole record file, adds or replaces one record and writes
 * the file anew. FillPacketList reads that file into a BbsLookup and finds a packet by its name
 * without extension, cut to the field and folded to lower case; recording and lookup must build
 * this key alike. It prunes old packets, inserts the others in order, then makes flags and lines
 * in a second pass. Renaming takes the read-mark file along, which is found by the packet's file
 * name.
 */
#include "packet/packet_list.h"

#include "app/settings.h"
#include "packet/bbs_id.h"
#include "packet/new_packet.h"
#include "packet/packet_files.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "read/read_marks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString kBbsIdsName = QStringLiteral("BBSIDS.RVL");
// Wider than the rule of MayPruneByAge: a file "a.q1" is listed, but is not deleted for its age.
const QString kPacketPattern = QStringLiteral("*.q*");
const QString kReplyExtension = QStringLiteral(".REP");

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
// Years up to and including this one are replaced by the current year in RepairPacketDate; 1985 is
// the first that stays.
constexpr int kLastKeptYear = 1984;
constexpr int kAgeRuleExtensionLength = 3;

// Line columns.
constexpr int kFileNameColumn = 13;
constexpr int kBbsNameColumn = 38;
constexpr int kDateColumn = 6;
constexpr int kTimeColumn = 6;
constexpr int kSizeColumn = 5;
constexpr int kPercentDigits = 3;
constexpr int kMaxPercent = 100;
constexpr qint64 kBytesPerK = 1024;

// The bytes a fixed field keeps of a text: up to its first NUL, at most max bytes.
QByteArray Cut(QByteArrayView bytes, int max) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    return bytes.first(std::min<qsizetype>(bytes.size(), max)).toByteArray();
}

// Folds A to Z only and ignores the locale, so OEM bytes above 127 have to match exactly and keys
// come out the same on every system.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

QByteArray AsciiLowerBytes(QByteArrayView bytes) {
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = AsciiLower(bytes[i]);
    return out;
}

// The record must already be filled with zeros: at most size - 1 bytes are copied and no
// terminator is written, so the zero left behind ends the text.
void PutField(QByteArray &record, int offset, int size, const QByteArray &value) {
    const QByteArray cut = Cut(value, size - 1);
    std::copy(cut.cbegin(), cut.cend(), record.begin() + offset);
}

QString JoinPath(const QString &dir, const QString &name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// Cuts at the last dot only: "my.bbs.qwk" gives "my.bbs". RecordOpenedPacket and FillPacketList
// both use it, so a packet renamed from .qwk to .qwa still finds its record.
QString BaseName(const QString &fileName) {
    return QFileInfo(fileName).completeBaseName();
}

// Drops the milliseconds, so that the stored stamp has the same precision as Before and
// FileTimeSeconds compare with. An invalid time passes through unchanged and PacketAgeDays gives
// it age 0.
QDateTime WholeSeconds(const QDateTime &time) {
    if (!time.isValid())
        return time;
    QDateTime out = time;
    out.setMSecsSinceEpoch(time.toSecsSinceEpoch() * 1000);
    return out;
}

// True when a goes before b in the order (b after a, equal keys compare false both ways).
bool Before(const PacketEntry &a, const PacketEntry &b, PacketOrder order) {
    const qint64 sa = a.Stamp.toSecsSinceEpoch();
    const qint64 sb = b.Stamp.toSecsSinceEpoch();
    switch (order) {
    case PacketOrder::NewestFirst:
        return sa > sb;
    case PacketOrder::ByName: {
        const int c = QString::compare(a.FileName, b.FileName, Qt::CaseInsensitive);
        // Names that differ only in case fall through to the time, newest first.
        if (c != 0)
            return c < 0;
        return sa > sb;
    }
    case PacketOrder::OldestFirst:
        break;
    }
    return sa < sb;
}

} // namespace

// ---- BBSIDS.RVL --------------------------------------------------------------------------------

BbsRecord BbsRecord::Make(const QString &packetName, const QString &bbsId, const QString &bbsName,
                          const QString &userName) {
    BbsRecord r;
    // Each text is cut to one byte less than its field, as FromBytes and PutField do, so a record
    // made here equals the same record read back from the file.
    r.BbsId = Cut(UnicodeToOem(bbsId), kBbsIdField - 1);
    r.BbsName = Cut(UnicodeToOem(bbsName), kBbsNameField - 1);
    r.PacketName = PacketNameField(packetName);
    r.UserName = Cut(UnicodeToOem(userName), kUserNameField - 1);
    return r;
}

BbsRecord BbsRecord::FromBytes(QByteArrayView record) {
    BbsRecord r;
    // A record that is too short gives empty fields; the slices below need all kSize bytes.
    if (record.size() < kSize)
        return r;
    r.BbsId = Cut(record.sliced(kBbsIdOffset, kBbsIdField), kBbsIdField - 1);
    r.BbsName = Cut(record.sliced(kBbsNameOffset, kBbsNameField), kBbsNameField - 1);
    r.PacketName = Cut(record.sliced(kPacketNameOffset, kPacketNameField), kPacketNameField - 1);
    r.UserName = Cut(record.sliced(kUserNameOffset, kUserNameField), kUserNameField - 1);
    return r;
}

QByteArray BbsRecord::ToBytes() const {
    QByteArray record(kSize, '\0');
    PutField(record, kBbsIdOffset, kBbsIdField, BbsId);
    PutField(record, kBbsNameOffset, kBbsNameField, BbsName);
    PutField(record, kPacketNameOffset, kPacketNameField, PacketName);
    PutField(record, kUserNameOffset, kUserNameField, UserName);
    return record;
}

QString BbsIdsFile(const QString &programDir) {
    return PathNoCase(programDir, kBbsIdsName);
}

// Gives the whole records in file order, deleted ones included; a partial record at the end is
// ignored. The list is empty both for an empty file and for one that cannot be opened, and only
// opened, which may be null, tells them apart.
QList<BbsRecord> ReadBbsRecords(const QString &file, bool *opened) {
    QList<BbsRecord> records;
    QFile f(file);
    const bool ok = f.open(QIODevice::ReadOnly);
    if (opened)
        *opened = ok;
    if (!ok)
        return records;
    const QByteArray data = f.readAll();
    const qsizetype whole = data.size() / BbsRecord::kSize;
    records.reserve(whole);
    for (qsizetype i = 0; i < whole; ++i)
        records.append(
            BbsRecord::FromBytes(QByteArrayView(data).sliced(i * BbsRecord::kSize, BbsRecord::kSize)));
    return records;
}

// Stored names and searched names both go through this cut, so a name too long for the field is
// still found. In return, two long names that agree in the bytes kept count as one packet.
QByteArray PacketNameField(const QString &packetName) {
    return Cut(UnicodeToOem(packetName), BbsRecord::kPacketNameField - 1);
}

namespace {

// The whole records of the file, or false when it exists and cannot be read.
bool LoadBbsIds(const QString &path, QByteArray &data) {
    data.clear();
    // A missing file is an empty one, not a failure: the first packet recorded creates it.
    if (!QFileInfo::exists(path))
        return true;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    data = in.readAll();
    // The callers write back everything loaded here, so accepting a read that broke off would lose
    // the records after that point.
    if (in.error() != QFileDevice::NoError)
        return false;
    // Drops a partial record at the end; a record appended behind it would not start at a multiple
    // of kSize and would be read shifted.
    data.truncate(data.size() / BbsRecord::kSize * BbsRecord::kSize);
    return true;
}

// The data goes to a temporary file that replaces the old one at commit, so a failed write leaves
// the earlier records as they were. The result of mkpath is not needed: without the folder, the
// open fails.
bool SaveBbsIds(const QString &programDir, const QString &path, const QByteArray &data) {
    QDir().mkpath(programDir);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// The caller keeps i below data.size() / kSize; the slice does not allow a range beyond the data.
BbsRecord RecordAt(const QByteArray &data, qsizetype i) {
    return BbsRecord::FromBytes(QByteArrayView(data).sliced(i * BbsRecord::kSize, BbsRecord::kSize));
}

} // namespace

// Returns true only when a record was written; false also covers a packet that is already known,
// whose record is left unchanged.
bool RecordPacket(const QString &programDir, const QString &packetName, const QString &bbsId,
                  const QString &bbsName, const QString &userName) {
    // A record without an id counts as deleted: there is nothing to remember.
    if (bbsId.isEmpty())
        return false;
    const QString path = BbsIdsFile(programDir);
    QByteArray data;
    if (!LoadBbsIds(path, data))
        return false;
    const qsizetype whole = data.size() / BbsRecord::kSize;
    const QByteArray key = AsciiLowerBytes(PacketNameField(packetName));
    const BbsRecord made = BbsRecord::Make(packetName, bbsId, bbsName, userName);
    const QByteArray idKey = AsciiLowerBytes(made.BbsId);
    qsizetype placeholder = -1;
    for (qsizetype i = 0; i < whole; ++i) {
        const BbsRecord r = RecordAt(data, i);
        if (r.IsDeleted())
            continue;
        if (AsciiLowerBytes(r.PacketName) == key)
            return false;
        // The record an empty packet of this BBS left holds its place for the real packet.
        if (placeholder < 0 && r.PacketName.isEmpty() && AsciiLowerBytes(r.BbsId) == idKey)
            placeholder = i;
    }
    // Decided only after the loop has seen every record, because a record with this packet's name
    // may come after the placeholder. The replacement has the same size, so the other records keep
    // their places.
    if (placeholder >= 0)
        data.replace(placeholder * BbsRecord::kSize, BbsRecord::kSize, made.ToBytes());
    else
        data += made.ToBytes();
    return SaveBbsIds(programDir, path, data);
}

bool RecordPreparedPacket(const QString &programDir, const QString &bbsId, const QString &bbsName,
                          const QString &userName) {
    if (bbsId.isEmpty())
        return false;
    const QString path = BbsIdsFile(programDir);
    QByteArray data;
    if (!LoadBbsIds(path, data))
        return false;
    // The empty packet name makes this a placeholder, which RecordPacket later fills in for the
    // first real packet with the same id.
    const BbsRecord made = BbsRecord::Make(QString(), bbsId, bbsName, userName);
    // The id is taken from the made record, already converted and cut, so a long id compares in
    // the form it has in the file.
    const QByteArray idKey = AsciiLowerBytes(made.BbsId);
    // One live record with this id is enough, whether it names a packet or not.
    for (qsizetype i = 0; i < data.size() / BbsRecord::kSize; ++i) {
        const BbsRecord r = RecordAt(data, i);
        if (!r.IsDeleted() && AsciiLowerBytes(r.BbsId) == idKey)
            return false;
    }
    data += made.ToBytes();
    return SaveBbsIds(programDir, path, data);
}

// FirstByName holds positions in All, so All must not be reordered or shortened afterwards. Of
// several records with one name the first counts; deleted records and placeholders stay in All but
// cannot be found by name.
BbsLookup BbsLookup::Load(const QString &file) {
    BbsLookup lookup;
    lookup.All = ReadBbsRecords(file, &lookup.IsLoaded);
    for (qsizetype i = 0; i < lookup.All.size(); ++i) {
        const BbsRecord &r = lookup.All.at(i);
        const QByteArray key = AsciiLowerBytes(r.PacketName);
        if (!r.IsDeleted() && !r.PacketName.isEmpty() && !lookup.FirstByName.contains(key))
            lookup.FirstByName.insert(key, i);
    }
    return lookup;
}

// The pointer leads into All and holds only while this lookup exists and is unchanged; null means
// no record.
const BbsRecord *BbsLookup::Find(const QString &packetName) const {
    const auto at = FirstByName.constFind(AsciiLowerBytes(PacketNameField(packetName)));
    return at == FirstByName.cend() ? nullptr : &All.at(*at);
}

QString BbsLookup::LookupBbsName(const QString &packetName) const {
    const BbsRecord *r = Find(packetName);
    return r ? OemToUnicode(r->BbsName.left(kMaxBbsName), false) : QString();
}

QString BbsLookup::LookupBbsId(const QString &packetName) const {
    const BbsRecord *r = Find(packetName);
    return r ? OemToUnicode(r->BbsId, false) : QString();
}

// ---- the packet list ---------------------------------------------------------------------------

PacketOrder PacketOrderFromOption(int option) {
    // An option value that is not one of the two named here means oldest first.
    switch (option) {
    case int(PacketOrder::NewestFirst):
        return PacketOrder::NewestFirst;
    case int(PacketOrder::ByName):
        return PacketOrder::ByName;
    default:
        return PacketOrder::OldestFirst;
    }
}

// The list must already be sorted by the same order. A new entry goes before those equal to it, so
// of two packets with the same second in a time order, the one inserted later stands first.
void InsertPacketEntry(QList<PacketEntry> &list, const PacketEntry &entry, PacketOrder order) {
    const auto at =
        std::lower_bound(list.begin(), list.end(), entry,
                         [order](const PacketEntry &a, const PacketEntry &b) { return Before(a, b, order); });
    list.insert(at, entry);
}

// Replaces the parts of a date that cannot be right by those of today, which must be valid. With
// today 20 August 2024, 5 June 1980 becomes 5 June 2024, and 25 August 2030 first gets the year
// 2024 and then the day 20.
QDate RepairPacketDate(int year, int month, int day, const QDate &today) {
    if (day <= 0)
        day = today.day();
    if (year <= kLastKeptYear || year > today.year())
        year = today.year();
    if (month <= 0 || month > 12)
        month = today.month();
    // Later years are already gone at this point, so only a date in the current year can still lie
    // ahead.
    if (year == today.year()) {
        if (month == today.month() && day > today.day())
            day = today.day();
        else if (month > today.month())
            month = today.month();
    }
    // A day the month does not have (31 May moved to February) becomes its last day.
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

qint64 PacketAgeDays(const QDateTime &stamp, const QDateTime &now) {
    if (!stamp.isValid() || !now.isValid())
        return 0;
    const QDate d = stamp.date();
    QDateTime repaired = stamp;
    repaired.setDate(RepairPacketDate(d.year(), d.month(), d.day(), now.date()));
    // Part days are dropped: 10 days and 23 hours count as 10, so with 10 days to keep a packet
    // goes only once 11 full days have passed. The absolute value makes a stamp slightly ahead of
    // now count as 0.
    return qAbs(repaired.secsTo(now)) / kSecondsPerDay;
}

bool MayPruneByAge(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    // The part after the last dot must have three characters and begin with Q in either case:
    // "a.qwk" and "a.QW1" qualify, "a.q1" and "a.qwk2" do not.
    const QString extension = info.suffix();
    return extension.size() == kAgeRuleExtensionLength && extension.at(0).toUpper() == QLatin1Char('Q');
}

QString ReplyPacketName(const PacketEntry &entry) {
    // An id for which BbsIdProblem reports something is not used as a file name; the packet's own
    // name takes its place, so "foo.qwk" gives "foo.REP".
    if (!entry.BbsId.isEmpty() && BbsIdProblem(UnicodeToOem(entry.BbsId)).isEmpty())
        return entry.BbsId + kReplyExtension;
    return BaseName(entry.FileName) + kReplyExtension;
}

QString PercentFlag(const QString &readMarkFile) {
    const std::optional<qint32> percent = StoredPercentRead(readMarkFile);
    if (!percent)
        return {};
    // The limits keep the number within three digits and the flag at five characters: 7 is shown
    // as a space, "  7" and "%".
    const qint32 shown = std::clamp<qint32>(*percent, 0, kMaxPercent);
    return QLatin1Char(' ') + QString::number(shown).rightJustified(kPercentDigits) + QLatin1Char('%');
}

QString PacketLine(const PacketEntry &entry, bool useFileNames) {
    QString line;
    if (useFileNames)
        line = entry.FileName.leftJustified(kFileNameColumn);
    // Padding does not shorten: a name longer than its column pushes the rest of the line to the
    // right.
    line += entry.BbsName.leftJustified(kBbsNameColumn);
    line += entry.Stamp.toString(QStringLiteral("MM/dd")).leftJustified(kDateColumn);
    line += entry.Stamp.toString(QStringLiteral("HH:mm")).leftJustified(kTimeColumn);
    // Kilobytes are rounded down, so 2047 bytes show as 1K and a packet under 1024 bytes as 0K.
    line += (QString::number(entry.Size / kBytesPerK) + QLatin1Char('K')).rightJustified(kSizeColumn);
    line += QLatin1Char(' ') + entry.Flags;
    return line;
}

PacketListRequest PacketListRequest::FromState(const AppState &state, const QString &dir, PacketOrder order,
                                               const QDateTime &now) {
    PacketListRequest r;
    r.Dir = dir;
    r.ProgramDir = state.ProgramDir;
    r.RepPath = state.Cfg.RepPath;
    r.DaysToKeep = state.Cfg.DaysToKeepQwk;
    r.KeepFlag = state.Data.PacketListOption2 == 1;
    r.UseFileNames = state.Cfg.UseFileNames;
    r.Order = order;
    r.Now = now;
    return r;
}

PacketListResult FillPacketList(const PacketListRequest &request) {
    PacketListResult result;
    if (request.Dir.isEmpty() || !QFileInfo(request.Dir).isDir())
        return result;
    const BbsLookup lookup = BbsLookup::Load(BbsIdsFile(request.ProgramDir));

    for (const QString &name : ListWildcard(request.Dir, kPacketPattern)) {
        const QString path = JoinPath(request.Dir, name);
        const QFileInfo info(path);
        const QDateTime stamp = WholeSeconds(info.lastModified());
        if (request.DaysToKeep > 0 && !request.KeepFlag &&
            PacketAgeDays(stamp, request.Now) > request.DaysToKeep && MayPruneByAge(path)) {
            // Pruned names only files that are really gone. The packet is left out of the entries
            // either way.
            if (QFile::remove(path))
                result.Pruned << name;
            continue;
        }
        PacketEntry entry;
        entry.FileName = name;
        entry.Size = info.size();
        entry.Stamp = stamp;
        entry.BbsName = lookup.LookupBbsName(BaseName(name));
        entry.BbsId = lookup.LookupBbsId(BaseName(name));
        InsertPacketEntry(result.Entries, entry, request.Order);
    }

    // Runs once the order is final, so that Lines and Entries correspond index by index.
    for (PacketEntry &entry : result.Entries) {
        const bool replyWaiting =
            !request.RepPath.isEmpty() && !FindFileNoCase(request.RepPath, ReplyPacketName(entry)).isEmpty();
        // The space keeps the percentage in the same column whether or not a reply is waiting.
        entry.Flags = replyWaiting ? QStringLiteral("R") : QStringLiteral(" ");
        entry.Flags += PercentFlag(ReadMarkFile(request.ProgramDir, entry.FileName));
        // With file names switched on, the name already has its own column, so an unknown BBS
        // stays blank there.
        if (entry.BbsName.isEmpty() && !request.UseFileNames)
            entry.BbsName = entry.FileName;
        result.Lines << PacketLine(entry, request.UseFileNames);
    }
    return result;
}

// ---- renaming ----------------------------------------------------------------------------------

namespace {

bool ExistsNoCase(const QString &path) {
    const QFileInfo info(path);
    return !FindFileNoCase(info.path(), info.fileName()).isEmpty();
}

} // namespace

// Only proposes a path and renames nothing. Trailing blanks and control characters go first, as
// the last character is the one exchanged.
QString AutoRenameName(const QString &path) {
    QString name = path;
    while (!name.isEmpty() && name.back().unicode() <= u' ')
        name.chop(1);
    if (name.isEmpty())
        return name;
    // "name.qwk" becomes "name.qwa": the new letter keeps the case of the one it replaces.
    const bool lower = name.back().isLower();
    const auto put = [&name, lower](char letter) {
        name.back() = QLatin1Char(lower ? char(letter - 'A' + 'a') : letter);
    };
    put('A');
    if (!ExistsNoCase(name))
        return name;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // A name ending in K would satisfy WantsAutoRename again.
        if (letter == 'K')
            continue;
        put(letter);
        if (!ExistsNoCase(name))
            return name;
    }
    // All 25 letters are taken and the name now ends in Z. RenamePacket refuses it unless that
    // file is the packet itself.
    return name;
}

// The result speaks for the packet alone; marks that could not be moved do not make it false. The
// marks are touched only after the packet has its new name, so a failed rename leaves both as they
// were.
bool RenamePacket(const QString &programDir, const QString &packetPath, const QString &newPath) {
    if (packetPath.isEmpty() || newPath.isEmpty() || !QFileInfo(packetPath).isFile())
        return false;
    const QFileInfo target(newPath);
    const QString existing = FindFileNoCase(target.path(), target.fileName());
    // Only the packet itself may already answer to the new name (a change of case).
    if (!existing.isEmpty() && QFileInfo(existing) != QFileInfo(packetPath))
        return false;
    if (!QFile::rename(packetPath, newPath))
        return false;

    const QString oldMarks = ReadMarkFile(programDir, packetPath);
    const QString newMarks = ReadMarkFile(programDir, newPath);
    // Moving a packet to another folder under the same file name gives the same marks path twice;
    // without the first test the marks would be deleted as leftovers below.
    if (oldMarks != newMarks && QFileInfo::exists(oldMarks)) {
        // Marks left under the new name belong to no packet now: the renamed packet's marks win.
        if (QFileInfo::exists(newMarks))
            QFile::remove(newMarks);
        // QFile::rename does not overwrite, which is why the leftover had to go first. Marks that
        // kept the old name would match no packet, and PruneReadMarks would delete them.
        QFile::rename(oldMarks, newMarks);
    }
    return true;
}

bool WantsAutoRename(const AppState &state, const QString &packetPath, bool keepFlagChecked) {
    return state.Cfg.RenameQWK && !keepFlagChecked && !packetPath.isEmpty() &&
           packetPath.back().toUpper() == QLatin1Char('K');
}

// Returns the path the packet has afterwards: the new one, or the old one when the rename was
// refused or failed.
QString AutoRenamePacket(const QString &programDir, const QString &packetPath) {
    const QString name = AutoRenameName(packetPath);
    return RenamePacket(programDir, packetPath, name) ? name : packetPath;
}

bool RecordOpenedPacket(const AppState &state) {
    const RunState &run = state.Run;
    // A prepared packet is recorded by its BBS id alone, without a packet name; any other is
    // recorded under its file name without extension, the key FillPacketList searches for.
    if (IsPreparedPacketPath(run.PacketPath))
        return RecordPreparedPacket(state.ProgramDir, run.BbsId, run.BbsName, run.PacketUserName);
    return RecordPacket(state.ProgramDir, BaseName(run.PacketPath), run.BbsId, run.BbsName,
                        run.PacketUserName);
}
