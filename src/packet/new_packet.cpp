/*
 * Makes empty packets in the work directory and manages the remembered BBS records and saved
 * control files they are made from. BbsList offers the records to choose from, while
 * ParseTypedBbsId and UnknownBbsRecord cover a BBS known by its id alone; the chosen record
 * reaches PrepareEmptyPacket in a PrepareRequest. Ids become file names, so they pass BbsIdProblem
 * before a path is built for a packet or a saved file. Record fields hold OEM bytes, converted to
 * Unicode for paths and messages and compared with ASCII case ignored. Failures come back as texts
 * or result fields, and the disk holds the only lasting state.
 */
#include "packet/new_packet.h"

#include "app/settings.h"
#include "packet/bbs_id.h"
#include "packet/control_dat.h"
#include "packet/packet_files.h"
#include "packet/reply_session.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

const QString kControlSav = QStringLiteral("Control.Sav");
const QString kControlDat = QStringLiteral("CONTROL.DAT");
const QString kMessagesDat = QStringLiteral("MESSAGES.DAT");
const QString kDoorId = QStringLiteral("DOOR.ID");
const QString kSaveInfo = QStringLiteral("SaveInfo.RVL");
const QByteArray kUnknownBbs = QByteArrayLiteral("Unknown BBS");
constexpr int kBlockSize = 128;
// One more than the longest id of 8 characters, so a blank separates id and name.
constexpr int kIdColumn = 9;
// Room for an 8-character id plus ".PTR".
constexpr int kPtrColumn = 12;
// DOOR.ID is a few lines; anything far larger is not one.
constexpr qint64 kMaxDoorIdSize = 64 * 1024;

QString Text(QByteArrayView oem) {
    return OemToUnicode(oem, false);
}

// Changes a to z and nothing else: bytes above 127 depend on the code page and stay as they are,
// so ids differing in such letters remain different.
QByteArray AsciiUpper(QByteArrayView bytes) {
    QByteArray out = bytes.toByteArray();
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// A saved file is used only when it is a plain file, never through a link.
bool IsRegularFile(const QString &path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // isFile() follows links and is true for a link to a file, so the link itself needs its own
    // test.
    return info.isFile() && !info.isSymLink();
}

// The bytes of a saved file no larger than limit; empty when it cannot be used.
QByteArray ReadSaved(const QString &path, qint64 limit, bool *ok) {
    *ok = false;
    if (!IsRegularFile(path))
        return {};
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    QByteArray bytes = file.readAll();
    *ok = file.error() == QFileDevice::NoError;
    return bytes;
}

QString ListText(const BbsRecord &record, bool useFileNames) {
    const QString name = Text(record.BbsName);
    return useFileNames ? Text(record.BbsId).leftJustified(kIdColumn, QLatin1Char(' ')) + name : name;
}

} // namespace

// The month comes first: 7 March 2024 gives 03\07\24.
QString PointerFileDate(const QDate &date) {
    const int year = date.year() % 100;
    return QStringLiteral("%1\\%2\\%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(year, 2, 10, QLatin1Char('0'));
}

QString ControlSavFile(const QString &programDir, QByteArrayView bbsId, const QString &suffix) {
    // The id is checked before it becomes part of a path; callers take the empty result as "no
    // saved file".
    if (!BbsIdProblem(bbsId).isEmpty())
        return {};
    const QString dir = FindFileNoCase(programDir, kControlSav);
    if (dir.isEmpty())
        return {};
    return FindFileNoCase(dir, Text(bbsId) + suffix);
}

BbsListResult BbsList(const AppState &state, BbsListKind kind) {
    BbsListResult result;
    const QList<BbsRecord> records = ReadBbsRecords(BbsIdsFile(state.ProgramDir), &result.Opened);
    QSet<QByteArray> seen;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Deleted and unusable records are skipped before their id is marked as seen, so they
        // cannot hide a later good record with the same id.
        const BbsRecord &record = records[i];
        // Ids become file names: one that cannot be is as good as deleted.
        if (record.IsDeleted() || !BbsIdProblem(record.BbsId).isEmpty())
            continue;
        const QByteArray key = AsciiUpper(record.BbsId);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const QString id = Text(record.BbsId);
        QString text;
        switch (kind) {
        case BbsListKind::NewPacket:
            text = ListText(record, state.Cfg.UseFileNames);
            break;
        case BbsListKind::ReOpenReplies:
            // This continue acts on the record loop, not the switch, so a BBS without a waiting
            // reply file gets no line.
            if (!IsRegularFile(FindFileNoCase(state.Run.RepDir, id + QStringLiteral(".REP"))))
                continue;
            text = ListText(record, state.Cfg.UseFileNames);
            break;
        case BbsListKind::CopyPtr: {
            const QString pointer = ControlSavFile(state.ProgramDir, record.BbsId, QStringLiteral(".PTR"));
            if (!IsRegularFile(pointer))
                continue;
            text = (id + QStringLiteral(".PTR")).leftJustified(kPtrColumn, QLatin1Char(' ')) +
                   QLatin1Char(' ') + PointerFileDate(QFileInfo(pointer).lastModified().date()) +
                   QLatin1Char(' ') + Text(record.BbsName);
            break;
        }
        }
        // Position is the index among all records, skipped ones included, so it usually differs
        // from the line's row in the list.
        result.Lines.append({text, i, record.BbsId});
    }
    return result;
}

// Reduces typed text to an id step by step: "C:\QWK\mybbs.qwk" loses its directory, then its
// extension, leaving "mybbs". Directories go first so that a dot in a directory name is not taken
// for the extension.
TypedBbsId ParseTypedBbsId(const QString &text) {
    QString name = text.trimmed();
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Covers a drive without a separator, as in "C:mybbs", which the cut above leaves whole.
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        name = name.mid(2);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    TypedBbsId typed;
    typed.BbsId = UnicodeToOem(name.left(kMaxBbsIdLength));
    const QString problem = BbsIdProblem(typed.BbsId);
    if (!problem.isEmpty()) {
        typed.Problem =
            QStringLiteral("The BBS id \"%1\" cannot be used: %2.").arg(Text(typed.BbsId), problem);
        return typed;
    }
    // The line keeps the full name where it can: "longboardname.qwk" gives the id "longboar" but
    // the line "longboardname". A name that is not a bare file name falls back to the id.
    typed.SaveInfoLine = IsBareFileName(UnicodeToOem(name)) ? name : Text(typed.BbsId);
    return typed;
}

BbsRecord UnknownBbsRecord(QByteArrayView bbsId, const QString &userName) {
    BbsRecord record;
    record.BbsId = bbsId.first(qMin(bbsId.size(), qsizetype(kMaxBbsIdLength))).toByteArray();
    record.BbsName = kUnknownBbs;
    // Cut after conversion, because the field length counts OEM bytes rather than Unicode
    // characters.
    record.UserName = UnicodeToOem(userName).left(ControlInfo::kUserNameLength);
    return record;
}

FileWriteResult WritePacketFile(const QString &path, const QByteArray &bytes) {
    // QSaveFile collects the bytes in a temporary file and puts it in place at commit(), so a
    // failure before that leaves an existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {FileWriteResult::Outcome::NotCreated, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        // The reason is fetched before cancelWriting(), which could change the error state.
        const QString reason = file.errorString();
        file.cancelWriting();
        return {FileWriteResult::Outcome::NotWritten, reason};
    }
    // Late write errors can first show up here, so success may be reported only after commit().
    if (!file.commit())
        return {FileWriteResult::Outcome::NotWritten, file.errorString()};
    return {};
}

QString PrepareResult::Message() const {
    // Both values go into a single arg() call, so a "%2" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("The new packet could not be made: %1: %2").arg(File, Reason);
}

// Works in three stages: refuse if the id is unusable or the work directory holds something to
// protect, gather all contents in memory, then write them in order. The refusals come before
// anything on disk is touched. On failure File and Reason say what stood in the way, and Ok stays
// false.
PrepareResult PrepareEmptyPacket(const AppState &state, const PrepareRequest &request,
                                 const PacketFileWriter &write) {
    const QString work = state.Run.WorkPath;
    const BbsRecord &record = request.Record;
    PrepareResult result;
    const QString idProblem = BbsIdProblem(record.BbsId);
    if (!idProblem.isEmpty()) {
        result.File = kSaveInfo;
        result.Reason =
            QStringLiteral("the BBS id \"%1\" cannot be used: %2").arg(Text(record.BbsId), idProblem);
        return result;
    }
    const QString id = Text(record.BbsId);
    // Nothing may be written over a packet or over replies that belong to another BBS.
    if (const QString control = FindFileNoCase(work, kControlDat); !control.isEmpty()) {
        result.File = control;
        result.Reason = QStringLiteral("a packet is still in the work directory");
        return result;
    }
    for (const ReplyFileEntry &replies : ReplyFileNames(work)) {
        // Replies of the same BBS may stay, which lets a packet be prepared around replies that
        // are already waiting.
        if (replies.Id.compare(id, Qt::CaseInsensitive) != 0) {
            result.File = work + QLatin1Char('/') + replies.Name;
            result.Reason =
                QStringLiteral("the replies for %1 are still in the work directory").arg(replies.Id);
            return result;
        }
    }

    QDir().mkpath(work);
    const bool remembered = request.Kind != PrepareKind::TypedId;
    // A typed id leaves this path empty; ReadSaved then reports failure and the made-up
    // CONTROL.DAT is used.
    const QString savedControl = remembered ? ControlSavFile(state.ProgramDir, record.BbsId) : QString();
    bool savedOk = false;
    QByteArray control = ReadSaved(savedControl, kMaxControlDatSize, &savedOk);
    // A saved copy that names another BBS would open as that BBS; its DOOR.ID goes with it.
    const bool useSaved = savedOk && AsciiUpper(ReadControlDatBbsId(control)) == AsciiUpper(record.BbsId);
    // The requested conference goes into the made-up file alone; a saved CONTROL.DAT is taken
    // unchanged.
    if (!useSaved)
        control = NewPacketControlDat(record.BbsName, record.BbsId, record.UserName, request.Conference);
    QByteArray door;
    bool doorOk = false;
    // DOOR.ID is optional: when it is missing, a link or too large, the packet is made without it.
    if (useSaved)
        door = ReadSaved(ControlSavFile(state.ProgramDir, record.BbsId, QStringLiteral(".DAT")),
                         kMaxDoorIdSize, &doorOk);

    const QString saveInfoLine = request.SaveInfoLine.isEmpty() ? id : request.SaveInfoLine;
    struct Planned {
        QString Name;
        QByteArray Bytes;
    };
    QList<Planned> files;
    files.append({kSaveInfo, QFile::encodeName(saveInfoLine) + "\r\n"});
    if (doorOk)
        files.append({kDoorId, door});
    // One blank block fills the place before kFirstMessageBlock, so a scan finds no messages and
    // no damage.
    files.append({kMessagesDat, QByteArray(kBlockSize, ' ')});
    // Last: a work directory with a CONTROL.DAT is a packet the next open takes as whole.
    files.append({kControlDat, control});

    QStringList written;
    for (const Planned &file : files) {
        const QString path = PathNoCase(work, file.Name);
        // All writing goes through the passed-in function, so a caller can replace it; its outcome
        // decides between going on and rolling back.
        const FileWriteResult outcome = write(path, file.Bytes);
        if (outcome.Result == FileWriteResult::Outcome::Written) {
            written << path;
            continue;
        }
        // Removes whatever the failed write left, then the files finished before it, so no
        // half-made packet stays behind.
        QFile::remove(path);
        for (const QString &done : written)
            QFile::remove(done);
        result.File = path;
        result.Reason = outcome.Reason;
        // Set for NotWritten but not for NotCreated, since callers treat the two differently.
        result.WriteFailed = outcome.Result == FileWriteResult::Outcome::NotWritten;
        return result;
    }
    result.Ok = true;
    return result;
}

// Blanks the id field of each matching record and leaves the record in place, so positions handed
// out by BbsList keep pointing at the same records. An id that matches nothing counts as success
// and the file is not rewritten.
QString DeleteBbs(const QString &programDir, QByteArrayView bbsId) {
    const QString path = BbsIdsFile(programDir);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, in.errorString());
    QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("%1: %2").arg(path, in.errorString());
    // Closed before the rewrite, because Windows generally refuses to replace a file that is still
    // open.
    in.close();
    const qsizetype whole = data.size() / BbsRecord::kSize;
    // Bytes after the last whole record are dropped, and disappear from the file if it is
    // rewritten.
    data.truncate(whole * BbsRecord::kSize);
    const QByteArray key = AsciiUpper(bbsId);
    bool changed = false;
    for (qsizetype i = 0; i < whole; ++i) {
        const qsizetype at = i * BbsRecord::kSize;
        const BbsRecord record = BbsRecord::FromBytes(QByteArrayView(data).sliced(at, BbsRecord::kSize));
        if (record.IsDeleted() || AsciiUpper(record.BbsId) != key)
            continue;
        // The replacement is as long as the field, so the offsets of later records stay valid
        // while the loop runs.
        data.replace(at + BbsRecord::kBbsIdOffset, BbsRecord::kBbsIdField,
                     QByteArray(BbsRecord::kBbsIdField, '\0'));
        changed = true;
    }
    if (!changed)
        return {};
    const FileWriteResult outcome = WritePacketFile(path, data);
    if (outcome.Result != FileWriteResult::Outcome::Written)
        return QStringLiteral("%1: %2").arg(path, outcome.Reason);
    return {};
}

CopyPtrResult CopyPointerFile(const QString &programDir, QByteArrayView bbsId, const QString &targetDir) {
    CopyPtrResult result;
    const QString name = Text(bbsId) + QStringLiteral(".PTR");
    // Set early so that a failure before the copy can still name the intended file.
    result.Target = targetDir + QLatin1Char('/') + name;
    const QString source = ControlSavFile(programDir, bbsId, QStringLiteral(".PTR"));
    if (!IsRegularFile(source)) {
        result.Reason = QStringLiteral("the saved pointer file is missing");
        return result;
    }
    result.Target = PathNoCase(targetDir, name);
    switch (CopyFile(source, result.Target)) {
    case kCopyOk:
    // Source and target being one file means the pointer file is already where it was wanted.
    case kCopySameName:
        result.Ok = true;
        break;
    case kCopyNoSource:
        result.Reason = QStringLiteral("the saved pointer file cannot be read");
        break;
    case kCopyNoTarget:
        result.Reason = QStringLiteral("the file cannot be created");
        break;
    default:
        result.Reason = QStringLiteral("the file could not be written whole");
        break;
    }
    return result;
}

// "MYBBS   " gives "MYBBS" and "LONGBOARD" gives "LONGBOAR". The empty test must come first, since
// front() needs at least one byte.
QByteArray StoredMessageBbsId(QByteArrayView password) {
    if (password.isEmpty() || password.front() == ' ')
        return {};
    const QByteArray id =
        password.trimmed().first(qMin(password.trimmed().size(), qsizetype(kMaxBbsIdLength))).toByteArray();
    return BbsIdProblem(id).isEmpty() ? id : QByteArray();
}

// Two blank ids also compare equal, so a caller for whom blank means "no BBS" must test for that
// first.
bool SameBbsId(QByteArrayView a, QByteArrayView b) {
    return AsciiUpper(a.trimmed()) == AsciiUpper(b.trimmed());
}

// Both separators are checked on every platform, so a path in either style counts as a real packet
// file; an empty path is not a prepared packet.
bool IsPreparedPacketPath(const QString &packetPath) {
    return !packetPath.isEmpty() && !packetPath.contains(QLatin1Char('/')) &&
           !packetPath.contains(QLatin1Char('\\'));
}
