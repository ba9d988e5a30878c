#include "packet/reply_session.h"

#include "app/settings.h"
#include "packet/conf_table.h"
#include "packet/index_builder.h"
#include "packet/messages_dat.h"
#include "packet/ndx_record.h"
#include "packet/packet_files.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kAttachList = QStringLiteral("Attach.Rvl");
const QString kAttachXref = QStringLiteral("AttXRef.Dat");
const QString kAttachDir = QStringLiteral("Attach");

QString InWork(const AppState &state, const QString &name) {
    return PathNoCase(state.Run.WorkPath, name);
}

QString TmpName(const QString &bbsId) {
    return bbsId + QStringLiteral(".TMP");
}
QString MsgName(const QString &bbsId) {
    return bbsId + QStringLiteral(".MSG");
}

QByteArray IdBytes(const QString &bbsId) {
    return UnicodeToOem(bbsId);
}

bool WriteLines(const QString &path, const QStringList &lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool AnyText(const QStringList &lines) {
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            return true;
    return false;
}

QString StoredPart(const QString &line) {
    return line.left(line.indexOf(QLatin1Char(','))).trimmed();
}

QString NamePart(const QString &line) {
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return comma < 0 ? QString() : line.mid(comma + 1).trimmed();
}

void PutWord(QByteArray &bytes, qsizetype at, quint16 value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

} // namespace

QStringList ReadAttachmentLines(const QString &path) {
    QStringList lines;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return lines;
    QByteArray data = file.readAll();
    if (data.endsWith('\n'))
        data.chop(1);
    if (data.isEmpty())
        return lines;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QString text = QString::fromLatin1(line);
        const QString stored = StoredPart(text);
        const QString name = NamePart(text);
        // Only bare names of the work directory may go out with the replies.
        if (!stored.isEmpty() &&
            (!IsBareFileName(stored.toLatin1()) || (!name.isEmpty() && !IsBareFileName(name.toLatin1()))))
            text.clear();
        lines << text;
    }
    return lines;
}

bool AddReplyAttachmentLine(const QString &workDir, int repliesBefore, const QString &line) {
    const QString path = PathNoCase(workDir, kAttachList);
    QStringList lines = ReadAttachmentLines(FindFileNoCase(workDir, kAttachList));
    lines.resize(qMax(repliesBefore, 0));
    lines << line;
    return WriteLines(path, lines);
}

ReplyFileResult OpenReplyFile(AppState &state, PacketState &packet) {
    ReplyFileResult result;
    RunState &run = state.Run;
    if (run.ReplyFileOpen && packet.Replies && packet.Replies->isOpen()) {
        result.Ok = true;
        return result;
    }
    const QString tmpPath = InWork(state, TmpName(run.BbsId));
    const QString msgPath = FindFileNoCase(run.WorkPath, MsgName(run.BbsId));
    if (!msgPath.isEmpty()) {
        if (QFileInfo(tmpPath).exists()) {
            if (QFileInfo(tmpPath).size() >= kBlockSize) {
                result.Error =
                    QStringLiteral("The reply files %1 and %2 both hold replies; neither was changed.")
                        .arg(QFileInfo(msgPath).fileName(), QFileInfo(tmpPath).fileName());
                return result;
            }
            QFile::remove(tmpPath);
        }
        if (!QFile::rename(msgPath, tmpPath)) {
            result.Error = QStringLiteral("The reply file %1 cannot be opened.").arg(msgPath);
            return result;
        }
    }

    auto file = std::make_unique<QFile>(tmpPath);
    const bool existed = file->exists();
    if (!file->open(QIODevice::ReadWrite)) {
        run.ReplyFileOpen = false;
        result.Error =
            existed
                ? QStringLiteral("The reply file %1 cannot be opened: %2").arg(tmpPath, file->errorString())
                : QStringLiteral("The reply file %1 cannot be created: %2").arg(tmpPath, file->errorString());
        return result;
    }
    if (file->size() >= kBlockSize) {
        file->seek(0);
        if (file->read(kBlockSize).size() != kBlockSize) {
            result.Error = QStringLiteral("The reply file %1 cannot be read.").arg(tmpPath);
            return result;
        }
    } else {
        // Less than the id block: nothing in it can be a reply, so it is laid out anew.
        const QByteArray id = ReplyIdBlock(IdBytes(run.BbsId));
        if (!file->resize(0) || !file->seek(0) || file->write(id) != id.size() || !file->flush()) {
            file->close();
            run.ReplyFileOpen = false;
            result.Error = QStringLiteral("The reply file %1 cannot be written.").arg(tmpPath);
            return result;
        }
    }
    file->seek(file->size());
    packet.Replies = std::move(file);
    run.ReplyFile = tmpPath;
    run.ReplyFileOpen = true;
    result.Ok = true;
    return result;
}

CompactResult CompactReplyFile(const QString &source, const QString &workDir, const QString &bbsId) {
    CompactResult result;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("The reply file %1 cannot be read.").arg(source);
        return result;
    }
    const QByteArray data = in.readAll();
    in.close();

    const ReplyScan scan = ScanReplyFile(data);
    result.Problem = scan.Problem;
    const QString listPath = FindFileNoCase(workDir, kAttachList);
    const QStringList lines = ReadAttachmentLines(listPath);

    QByteArray out = ReplyIdBlock(IdBytes(bbsId));
    QStringList kept;
    for (qsizetype i = 0; i < scan.HeaderBlocks.size(); ++i) {
        const qint64 start = qint64(scan.HeaderBlocks[i] - 1) * kBlockSize;
        QByteArray header = data.mid(start, kBlockSize);
        if (quint8(header[QwkHeader::kActiveOffset]) != QwkHeader::kActive) {
            ++result.Dropped;
            continue;
        }
        const BlocksField blocks =
            ReadBlocksField(QByteArrayView(header).sliced(QwkHeader::kBlocksOffset, QwkHeader::kBlocksSize));
        if (!blocks.IsValid() || blocks.count > (data.size() - start + kBlockSize - 1) / kBlockSize) {
            // A message cut short by the end of the file is not sent half.
            if (result.Problem.isEmpty())
                result.Problem = QStringLiteral("the reply at block %1 runs past the end of the file")
                                     .arg(scan.HeaderBlocks[i]);
            break;
        }
        QByteArray message = data.mid(start, blocks.count * kBlockSize);
        message.append(blocks.count * kBlockSize - message.size(), ' ');
        ++result.Replies;
        PutWord(message, QwkHeader::kLogicalNumberOffset, quint16(result.Replies));
        out += message;
        kept << lines.value(i);
    }

    const QString msgPath = PathNoCase(workDir, MsgName(bbsId));
    QSaveFile msg(msgPath);
    if (!msg.open(QIODevice::WriteOnly) || msg.write(out) != out.size() || !msg.commit()) {
        result.Error =
            QStringLiteral("The reply file %1 cannot be written: %2").arg(msgPath, msg.errorString());
        return result;
    }
    if (!listPath.isEmpty() || AnyText(kept)) {
        if (!WriteLines(PathNoCase(workDir, kAttachList), kept)) {
            result.Error = QStringLiteral("The attachment list %1 cannot be written.").arg(kAttachList);
            return result;
        }
    }
    const QString xrefPath = PathNoCase(workDir, kAttachXref);
    if (AnyText(kept)) {
        if (!WriteLines(xrefPath, kept)) {
            result.Error = QStringLiteral("The attachment list %1 cannot be written.").arg(kAttachXref);
            return result;
        }
    } else {
        QFile::remove(xrefPath);
    }
    if (QFileInfo(source).absoluteFilePath() != QFileInfo(msgPath).absoluteFilePath())
        QFile::remove(source);
    result.Ok = true;
    return result;
}

CompactResult CloseReplyFile(AppState &state, PacketState &packet) {
    RunState &run = state.Run;
    QString source;
    if (packet.Replies) {
        source = packet.Replies->fileName();
        packet.Replies->flush();
        packet.Replies->close();
        packet.Replies.reset();
    } else {
        source = FindFileNoCase(run.WorkPath, TmpName(run.BbsId));
    }
    run.ReplyFileOpen = false;
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        // Nothing open: a closed reply file stays as it is.
        CompactResult result;
        result.Ok = true;
        QFile msg(FindFileNoCase(run.WorkPath, MsgName(run.BbsId)));
        if (!msg.fileName().isEmpty() && msg.open(QIODevice::ReadOnly)) {
            const ReplyScan scan = ScanReplyFile(msg);
            result.Replies = int(scan.HeaderBlocks.size());
        }
        return result;
    }
    return CompactReplyFile(source, run.WorkPath, run.BbsId);
}

int RebuildOpenReplyIndex(AppState &state, PacketState &packet, QString *problem) {
    if (!packet.Replies)
        return -1;
    const qint64 end = packet.Replies->size();
    const ReplyIndexResult index = RebuildReplyIndex(*packet.Replies, InWork(state, kReplyNdxName));
    packet.Replies->seek(end);
    if (problem)
        *problem = index.Problem;
    return index.Written ? index.Replies : -1;
}

ReplyTakeUp TakeUpReplies(AppState &state, PacketState &packet, bool preferXref) {
    ReplyTakeUp result;
    RunState &run = state.Run;
    result.Open = OpenReplyFile(state, packet);
    if (!result.Open.Ok)
        return result;
    const qint64 end = packet.Replies->size();
    const ReplyIndexResult index = RebuildReplyIndex(*packet.Replies, InWork(state, kReplyNdxName));
    packet.Replies->seek(end);
    result.Replies = index.Replies;
    result.IndexWritten = index.Written;
    result.Problem = index.Problem;

    const QString listPath = FindFileNoCase(run.WorkPath, kAttachList);
    const QString xrefPath = FindFileNoCase(run.WorkPath, kAttachXref);
    QStringList lines;
    if (!xrefPath.isEmpty() && (preferXref || listPath.isEmpty()))
        lines = ReadAttachmentLines(xrefPath);
    else
        lines = ReadAttachmentLines(listPath);
    while (lines.size() < result.Replies)
        lines << QString();
    lines = lines.mid(0, result.Replies);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString stored = StoredPart(lines[i]);
        if (stored.isEmpty())
            continue;
        const QString from = FindFileNoCase(run.WorkPath, stored);
        if (from.isEmpty() || !QFileInfo(from).isFile()) {
            lines[i].clear();
            continue;
        }
        const QString attachDir = PathNoCase(run.WorkPath, kAttachDir);
        QDir().mkpath(attachDir);
        CopyFile(from, attachDir + QLatin1Char('/') + QFileInfo(from).fileName());
        QString name = NamePart(lines[i]);
        result.Attachments.append({int(i + 1), QFileInfo(from).fileName(), name.isEmpty() ? stored : name});
    }
    if (result.Replies > 0 || !listPath.isEmpty() || !xrefPath.isEmpty())
        WriteLines(PathNoCase(run.WorkPath, kAttachList), lines);
    if (!xrefPath.isEmpty())
        QFile::remove(xrefPath);
    return result;
}
