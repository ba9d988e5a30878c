#include "packet/packet_session.h"

#include "app/settings.h"
#include "config/sounds.h"
#include "packet/archiver.h"
#include "packet/bbs_id.h"
#include "packet/conf_table.h"
#include "packet/control_dat.h"
#include "packet/door_id.h"
#include "packet/index_builder.h"
#include "packet/ndx_record.h"
#include "packet/new_packet.h"
#include "packet/packet_dir.h"
#include "packet/packet_files.h"
#include "packet/packet_ui.h"
#include "packet/rep_headers_dat.h"
#include "packet/reply_session.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/prompt.h"
#include "res/command_ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Ravlen Reader");
const QString kErrorCaption = QStringLiteral("Error");
// Shown when the reply index "65001.NDX" cannot be written.
const QString kLockedIndexText =
    QStringLiteral("There is  a lock on a file that should not be locked.  You should re-start your system");
const QString kControlDat = QStringLiteral("CONTROL.DAT");
const QString kMessagesDat = QStringLiteral("MESSAGES.DAT");
const QString kHeadersDat = QStringLiteral("HEADERS.DAT");
const QString kToReaderExt = QStringLiteral("TOREADER.EXT");
const QString kDoorId = QStringLiteral("DOOR.ID");
const QString kSaveInfo = QStringLiteral("SaveInfo.RVL");
const QString kDemoPacket = QStringLiteral("RAVLEN.QWK");
const QString kAttachDir = QStringLiteral("Attach");
const QString kControlSav = QStringLiteral("Control.Sav");
// Archives are unpacked here first, so that nothing they hold lands on the user's replies.
const QString kStagingDir = QStringLiteral(".unpack");

constexpr int kTableSpare = 10;
constexpr int kStatusBlanks = 69;

struct PseudoConference {
    const char *Name;
    quint16 Number;
};
constexpr PseudoConference kPseudoConferences[] = {
    {"PERSONAL", kPersonalConference},
    {"REPLIES", kRepliesConference},
    {"SEARCH", kSearchConference},
    {"TAGGED", kTaggedConference},
};

QString MissingFileText(const QString &name) {
    return name + QStringLiteral(" file not found...");
}

qint32 RecordCount(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() ? qint32(info.size() / NdxRecord::kSize) : 0;
}

QString Text(QByteArrayView oem) {
    return OemToUnicode(oem, false);
}

// The listed index files by upper-case name, each giving its spelling on disk; where two spellings
// differ only in case, the upper-case one wins, as a lookup of the exact name would find it.
QHash<QString, QString> IndexNames(const QStringList &names) {
    QHash<QString, QString> byUpper;
    byUpper.reserve(names.size());
    for (const QString &name : names) {
        const QString upper = name.toUpper();
        auto it = byUpper.find(upper);
        if (it == byUpper.end())
            byUpper.insert(upper, name);
        else if (name == upper)
            *it = name;
    }
    return byUpper;
}

} // namespace

struct PacketSession::Impl {
    AppState &App;
    PacketUi &Ui;
    Prompter &Ask;
    PacketState Packet;
    QString ToolDir;
    // The reply packet holds the replies of this reply file (imported at open, or packed since), so
    // once every reply is deleted it must go too, or the deleted replies would still be sent.
    bool ReplyPacketIsOurs = false;

    RunState &Run() { return App.Run; }
    QString Work(const QString &name) const { return PathNoCase(App.Run.WorkPath, name); }
    QString Found(const QString &name) const { return FindFileNoCase(App.Run.WorkPath, name); }
    QString ReplyPacketPath(const QString &id) const {
        return App.Run.RepDir + QLatin1Char('/') + id + QStringLiteral(".REP");
    }
    QString ReplyPacketPath() const { return ReplyPacketPath(App.Run.BbsId); }
    // An empty packet made here has no file: its dates are those of a missing one.
    bool Prepared() const { return IsPreparedPacketPath(App.Run.PacketPath); }
    QString PacketFileOnDisk() const { return Prepared() ? QString() : App.Run.PacketPath; }

    void Tell(const QString &caption, const QString &text, PromptIcon icon) {
        Ask.Ask(caption, text, icon, PromptButtons::Ok);
    }

    ArchiverSettings Archivers() const {
        ArchiverSettings settings = ArchiverSettingsFrom(App);
        settings.toolDir = ToolDir;
        return settings;
    }

    ArchiverResult RunArchiverBusy(const QString &label, const QString &archive, const QString &second,
                                   ArchiverMode mode, const QStringList &extraFiles = {}) {
        ArchiverResult result;
        ArchiverSettings settings = Archivers();
        settings.extraFiles = extraFiles;
        Ui.RunBusy(label, [&](const std::function<bool()> &cancel) {
            result = RunArchiver(settings, archive, second, mode, cancel);
            return result.ok;
        });
        return result;
    }

    // --- unpacking ---

    QString StagingPath() const { return App.Run.WorkPath + QLatin1Char('/') + kStagingDir; }

    // Unpacks archive into the staging folder; false (with the user told) when that failed.
    bool UnpackToStaging(const QString &archive) {
        const QString staging = StagingPath();
        RemoveDirTree(staging);
        QDir().mkpath(staging);
        const ArchiverResult result =
            RunArchiverBusy(QStringLiteral("Unpacking %1...").arg(QFileInfo(archive).fileName()), archive,
                            staging, ArchiverMode::Unpack);
        if (!result.ok) {
            RemoveDirTree(staging);
            Tell(kErrorCaption,
                 QStringLiteral("The packet %1 could not be unpacked.\r\n\r\n%2").arg(archive, result.error),
                 PromptIcon::Stop);
            return false;
        }
        // Whichever of two such files were read, the other could be the one the BBS meant.
        const QStringList alike = FilesNamedAlike(staging);
        if (!alike.isEmpty()) {
            RemoveDirTree(staging);
            Tell(kErrorCaption,
                 QStringLiteral("The packet holds two files named %1 and %2, which differ only in case; "
                                "which of them is meant cannot be known, so nothing of %3 is used.")
                     .arg(alike[0], alike[1], archive),
                 PromptIcon::Stop);
            return false;
        }
        return true;
    }

    // A received packet: its files go into the work directory, except any that would pass for
    // the user's own replies (its own BBS's, or those of keptIds waiting in the work directory) or
    // for this program's own lists.
    bool UnpackReceived(const QString &archive, const QStringList &keptIds = {}) {
        if (!UnpackToStaging(archive))
            return false;
        const QString staging = StagingPath();
        const QString control = FindFileNoCase(staging, kControlDat);
        QByteArray id = control.isEmpty() ? QByteArray() : ReadRawBbsId(control);
        if (!BbsIdProblem(id).isEmpty())
            id.clear();
        const QString bbsId = Text(id);
        // The files the kept replies send are the user's: a received file of that name stays out.
        QSet<QString> outgoing;
        for (const QString &name : ReplyAttachmentNames(App.Run.WorkPath))
            outgoing.insert(name.toUpper());
        MoveFiles(
            staging, App.Run.WorkPath,
            [&bbsId, &keptIds, &outgoing](const QString &name) {
                if (IsReplyFileName(name, bbsId) || IsProgramListName(name) ||
                    outgoing.contains(name.toUpper()))
                    return true;
                // A packet named after one BBS with another's id inside must not replace the
                // replies kept for the first.
                return std::any_of(keptIds.begin(), keptIds.end(),
                                   [&name](const QString &id) { return IsReplyFileName(name, id); });
            },
            false);
        RemoveDirTree(staging);
        return true;
    }

    // The user's own reply packet: nothing of the open packet is replaced by it.
    bool UnpackReplyPacket(const QString &archive) {
        if (!UnpackToStaging(archive))
            return false;
        const QString staging = StagingPath();
        // A reply packet's HEADERS.DAT is keyed by offsets in the reply file, not in MESSAGES.DAT.
        MoveFiles(
            staging, App.Run.WorkPath,
            [](const QString &name) { return name.compare(kHeadersDat, Qt::CaseInsensitive) == 0; }, true);
        RemoveDirTree(staging);
        return true;
    }

    void WriteSaveInfo(const QString &packetPath) {
        QSaveFile file(Work(kSaveInfo));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QFile::encodeName(packetPath) + "\r\n");
            file.commit();
        }
    }

    QString ReadSaveInfo() const {
        QFile file(Found(kSaveInfo));
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
            return {};
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QFile::decodeName(line);
    }

    // The BBS id of the packet in the work directory: from CONTROL.DAT, else from the packet
    // file's name; empty when neither gives a usable one.
    QString WorkPacketBbsId() const {
        const QString control = Found(kControlDat);
        if (!control.isEmpty()) {
            const QByteArray id = ReadRawBbsId(control);
            if (BbsIdProblem(id).isEmpty())
                return Text(id);
        }
        const QString fromName = QFileInfo(ReadSaveInfo()).completeBaseName();
        if (!fromName.isEmpty() && BbsIdProblem(fromName.toLatin1()).isEmpty())
            return fromName;
        return {};
    }

    // --- packing ---

    void TellPackingFailed(const QString &archive, const ArchiverResult &result) {
        Tell(kErrorCaption,
             QStringLiteral(
                 "The reply packet %1 could not be made.\r\n\r\n%2\r\n\r\nYour replies stay with the "
                 "packet in the work directory and are packed again when it is closed.")
                 .arg(archive, result.error),
             PromptIcon::Exclamation);
    }

    bool IsOpenId(const QString &id) const { return id.compare(App.Run.BbsId, Qt::CaseInsensitive) == 0; }

    // Packs the work directory's id.MSG into id.REP, replacing it.
    bool PackRepliesOf(const QString &id) {
        PlayEventSound(App, snd_Packer);
        QDir().mkpath(App.Run.RepDir);
        const QString archive = ReplyPacketPath(id);
        const QString replies = App.Run.WorkPath + QLatin1Char('/') + id + QStringLiteral(".MSG");
        // The work directory holds the packet's own HEADERS.DAT: the reply packet's is made apart.
        QTemporaryDir apart;
        QStringList extra;
        const QString packetHeaders = Found(kHeadersDat);
        if (IsOpenId(id) && !packetHeaders.isEmpty() && apart.isValid()) {
            const QString headers = apart.filePath(kHeadersDat);
            if (WriteReplyHeadersDat(FindFileNoCase(App.Run.WorkPath, id + QStringLiteral(".MSG")),
                                     Found(kMessagesDat), packetHeaders, headers))
                extra << headers;
        }
        const ArchiverResult result =
            RunArchiverBusy(QStringLiteral("Packing %1...").arg(QFileInfo(archive).fileName()), archive,
                            replies, ArchiverMode::Pack, extra);
        if (!result.ok)
            TellPackingFailed(archive, result);
        else
            RemoveOtherCaseNames(App.Run.RepDir, id + QStringLiteral(".REP"));
        if (result.ok && IsOpenId(id))
            ReplyPacketIsOurs = true;
        return result.ok;
    }

    // The replies of a waiting reply packet go in front of the work directory's id.MSG; false
    // (the user told) when that packet could not be read.
    bool AddWaitingReplies(const QString &id, const QString &rep) {
        if (!UnpackToStaging(rep))
            return false;
        const CompactResult merged = PrependWaitingReplies(StagingPath(), App.Run.WorkPath, id);
        QDir(StagingPath()).removeRecursively();
        if (!merged.Error.isEmpty()) {
            Tell(kErrorCaption,
                 QStringLiteral("The waiting reply packet %1 could not be taken up.\r\n\r\n%2\r\n\r\nYour "
                                "replies stay in the work directory.")
                     .arg(rep, merged.Error),
                 PromptIcon::Exclamation);
            return false;
        }
        return true;
    }

    // A reply packet of id that was neither taken up nor made in this run is waiting: its replies
    // are kept in front of the new ones, unless the user (when asked) chooses to replace it.
    bool PackRepliesKeepingWaiting(const QString &id, bool ask) {
        const QString rep = FindFileNoCase(App.Run.RepDir, id + QStringLiteral(".REP"));
        if (!rep.isEmpty() && !(ReplyPacketIsOurs && IsOpenId(id))) {
            const bool add =
                !ask || !App.Cfg.ConfirmationMessages ||
                Ask.Ask(QStringLiteral("Reply Packet"),
                        QStringLiteral("A reply packet for ") + id +
                            QStringLiteral(" from an earlier run is waiting. Add these replies to it?"),
                        PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
            if (add) {
                // The replies as they were, should the merged packet not be made.
                SavedFiles before;
                if (!SaveFiles({id + QStringLiteral(".MSG"), QStringLiteral("Attach.Rvl"),
                                QStringLiteral("AttXRef.Dat")},
                               before))
                    return false;
                if (!AddWaitingReplies(id, rep))
                    return false;
                if (PackRepliesOf(id))
                    return true;
                RestoreFiles(before);
                return false;
            }
        }
        return PackRepliesOf(id);
    }

    using SavedFiles = QList<SavedFile>;
    // The files as they are now; false (the user told) when one is there but cannot be read.
    bool SaveFiles(const QStringList &names, SavedFiles &saved) {
        for (const QString &name : names) {
            saved << SavedFile::Of(Work(name));
            if (saved.last().Kind == SavedFile::State::Unreadable) {
                Tell(kErrorCaption,
                     QStringLiteral("The file %1 cannot be read.\r\n\r\nYour replies stay in the work "
                                    "directory.")
                         .arg(saved.last().Path),
                     PromptIcon::Exclamation);
                return false;
            }
        }
        return true;
    }
    // Puts the files back; the user is told of one that could not be.
    void RestoreFiles(const SavedFiles &saved) {
        QStringList notBack;
        for (const SavedFile &file : saved)
            if (!file.Restore())
                notBack << file.Path;
        if (!notBack.isEmpty())
            Tell(kErrorCaption,
                 QStringLiteral("The file %1 could not be put back as it was.")
                     .arg(notBack.join(QStringLiteral(", "))),
                 PromptIcon::Exclamation);
    }

    bool PackReplies() { return PackRepliesKeepingWaiting(App.Run.BbsId, true); }

    // The files of a reply file that went into its reply packet; with the attachment lists, they
    // and the attachments they name go too.
    void RemoveSentReplyFiles(const QString &id, bool withLists) {
        const QString work = App.Run.WorkPath;
        for (const QString &suffix : {QStringLiteral(".MSG"), QStringLiteral(".TMP")}) {
            const QString file = FindFileNoCase(work, id + suffix);
            if (!file.isEmpty())
                QFile::remove(file);
        }
        if (!withLists)
            return;
        for (const QString &name : ReplyAttachmentNames(work)) {
            const QString file = FindFileNoCase(work, name);
            if (!file.isEmpty())
                QFile::remove(file);
        }
        for (const QString &name :
             {QStringLiteral("Attach.Rvl"), QStringLiteral("AttXRef.Dat"), kReplyNdxName}) {
            const QString file = FindFileNoCase(work, name);
            if (!file.isEmpty())
                QFile::remove(file);
        }
    }

    // Reply files of packets that are not open (left by an open that failed, or beside the open
    // packet) go into their own BBS's reply packet, a waiting one taken up first, before anything
    // may delete them; exceptId's stay. withLists: the attachment lists belong to the reply files
    // packed. False (the user told) when one could not be packed.
    bool PackStrayReplies(const QString &exceptId, bool withLists) {
        const QString work = App.Run.WorkPath;
        for (const QString &id : StrayReplyIds(work)) {
            if (!exceptId.isEmpty() && id.compare(exceptId, Qt::CaseInsensitive) == 0)
                continue;
            const QString tmp = FindFileNoCase(work, id + QStringLiteral(".TMP"));
            const QString source = !tmp.isEmpty() ? tmp : FindFileNoCase(work, id + QStringLiteral(".MSG"));
            const CompactResult compact = CompactReplyFile(source, work, id, withLists);
            if (!CheckCompact(compact))
                return false;
            if (compact.Replies > 0 && !PackRepliesKeepingWaiting(id, false))
                return false;
            RemoveSentReplyFiles(id, withLists);
        }
        return true;
    }

    // Before a received packet is unpacked: reply files of other BBSes go into their own reply
    // packets. Those of the BBS the packet file is named after stay for its open to take up; their
    // ids are given back in kept.
    bool MakeRoomForPacket(const QString &packet, QStringList &kept) {
        const QString likelyId = QFileInfo(packet).completeBaseName();
        bool likelyHasReplies = false;
        for (const QString &id : StrayReplyIds(App.Run.WorkPath))
            likelyHasReplies = likelyHasReplies || id.compare(likelyId, Qt::CaseInsensitive) == 0;
        if (!PackStrayReplies(likelyId, !likelyHasReplies))
            return false;
        kept = StrayReplyIds(App.Run.WorkPath);
        return true;
    }

    // Reply files that came with a received packet are the packet's, not the user's: never sent.
    void DropReceivedReplyFiles(const QStringList &kept) {
        QSet<QString> keptIds;
        for (const QString &id : kept)
            keptIds.insert(id.toUpper());
        for (const ReplyFileEntry &file : ReplyFileNames(App.Run.WorkPath))
            if (!keptIds.contains(file.Id.toUpper()))
                QFile::remove(App.Run.WorkPath + QLatin1Char('/') + file.Name);
        // A packet file named like the attachment folder would keep the folder from being made.
        for (const QString &name :
             QDir(App.Run.WorkPath).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name.compare(kAttachDir, Qt::CaseInsensitive) == 0)
                QFile::remove(App.Run.WorkPath + QLatin1Char('/') + name);
    }

    // A received packet over the work directory, the replies found there kept safe.
    bool UnpackOverReplies(const QString &packet) {
        QStringList kept;
        if (!MakeRoomForPacket(packet, kept) || !UnpackReceived(packet, kept))
            return false;
        DropReceivedReplyFiles(kept);
        return true;
    }

    // No replies are left: a reply packet made from them is withdrawn.
    void WithdrawReplyPacket() {
        if (!ReplyPacketIsOurs)
            return;
        const QString rep = FindFileNoCase(App.Run.RepDir, App.Run.BbsId + QStringLiteral(".REP"));
        if (!rep.isEmpty())
            QFile::remove(rep);
        ReplyPacketIsOurs = false;
    }

    // The replies are numbered anew by a rewrite; their attachments follow them.
    void RenumberReplyAttachments(const CompactResult &compact) {
        if (!compact.Rewritten || !compact.Error.isEmpty())
            return;
        Packet.Attachments.RemoveReplyEntries();
        Packet.Attachments.AddReplyEntries(compact.Lines);
    }

    // Reports what went wrong rewriting the reply file; false when the replies must stay put.
    bool CheckCompact(const CompactResult &compact) {
        if (!compact.Error.isEmpty()) {
            Tell(kErrorCaption,
                 QStringLiteral(
                     "The reply file could not be rewritten.\r\n\r\n%1\r\n\r\nYour replies stay with the "
                     "packet in the work directory.")
                     .arg(compact.Error),
                 PromptIcon::Exclamation);
            return false;
        }
        if (!compact.Problem.isEmpty())
            Tell(kErrorCaption,
                 QStringLiteral(
                     "The reply file ended in a damaged message (%1); the replies before it were kept.")
                     .arg(compact.Problem),
                 PromptIcon::Exclamation);
        return true;
    }

    // --- opening ---

    // HEADERS.DAT's directory, made once MESSAGES.DAT is open; TOREADER.EXT alone also tells
    // that the door sends full fields.
    void ReadHeadersDat() {
        Packet.Headers =
            std::make_unique<HeadersDat>(HeadersDat::Open(Found(kHeadersDat), Packet.Messages->size()));
        Packet.Extended = !Found(kHeadersDat).isEmpty() || !Found(kToReaderExt).isEmpty();
    }

    void ForgetHeaders() {
        Packet.Headers = std::make_unique<HeadersDat>();
        Packet.Extended = false;
    }

    // After an open that cannot go on: the packet's own files go, the user's replies stay.
    void FailOpen() {
        Packet.Messages.reset();
        ForgetHeaders();
        Packet.Table.Dispose();
        RemovePacketKeepingReplies(App.Run.WorkPath);
        Ui.SetBusy(false);
    }

    void StoreCount(int index, qint32 count) {
        if (Packet.Table.Select(index)) {
            Packet.Table.CurEntry.Count = count;
            Packet.Table.Store(index);
        }
    }

    bool OpenUnpacked();
    void ReadConferences(const ControlInfo &info, const QStringList &ndxFiles);
    void SetTextFileFlags(const ControlInfo &info);
    void SaveControlCopies(const QString &controlPath);
    void TakeUpReplyFile(bool repImported);
    void OpenFirstWindow();

    // --- closing ---
    void SaveReadMarks() {
        const QString marks = ReadMarkFile(App.ProgramDir, App.Run.PacketPath);
        Ui.SaveReadMarks(marks);
        if (!Prepared())
            CopyFileTime(App.Run.PacketPath, marks);
    }
    // False, with nothing deleted, when reply files of another BBS could not be packed.
    bool ClearWorkDir(const QString &exceptId) {
        if (!PackStrayReplies(exceptId, false))
            return false;
        ClearPacketDir(App.Run.WorkPath);
        if (!Found(kAttachDir).isEmpty())
            RemoveFilesOf(Found(kAttachDir));
        return true;
    }
    bool FlushKeptPacket();

    // The open packet's file now has another name: its read marks are saved under it and the
    // work directory's note and the caption name it.
    void FollowRename(const QString &renamed) {
        RunState &run = App.Run;
        if (renamed.isEmpty() || renamed == run.PacketPath)
            return;
        run.PacketPath = renamed;
        WriteSaveInfo(renamed);
        Ui.SetCaption(kCaption + QStringLiteral(" - [") + QFileInfo(renamed).fileName() + QLatin1Char(']'));
    }
};

void PacketSession::Impl::ReadConferences(const ControlInfo &info, const QStringList &ndxFiles) {
    RunState &run = App.Run;
    const bool longNames = App.Cfg.UseLongConferenceNames;
    run.MaxConfNameLen = kShortConfNameLength;
    // One table of the listed names, not a search of the list and of the directory per conference.
    const QHash<QString, QString> listed = IndexNames(ndxFiles);
    int index = 0;
    for (const ConfEntry &conf : info.Conferences) {
        ConfEntry entry;
        entry.Name = ConfTableName(conf.Name, longNames);
        if (longNames && entry.Name.size() > run.MaxConfNameLen)
            run.MaxConfNameLen = int(entry.Name.size());
        entry.Number = conf.Number;
        auto ndx = listed.constFind(NdxFileName(conf.Number));
        if (ndx == listed.cend())
            ndx = listed.constFind(NdxFileName(conf.Number, 4));
        entry.Count = ndx != listed.cend() ? RecordCount(run.WorkPath + QLatin1Char('/') + *ndx) : 0;
        Packet.Table.CurEntry = entry;
        Packet.Table.Store(index++);
    }
    run.MaxConfNameLen += 1;
    for (const PseudoConference &pseudo : kPseudoConferences) {
        ConfEntry entry;
        entry.Name = pseudo.Name;
        entry.Number = pseudo.Number;
        Packet.Table.CurEntry = entry;
        Packet.Table.Store(index);
        if (pseudo.Number == kSearchConference)
            Packet.SearchIndex = index;
        ++index;
    }
    run.LastConfIndex = index - 1;
    Packet.PersonalIndex = Packet.Table.IndexOf(kPersonalConference);
    Packet.RepliesIndex = Packet.Table.IndexOf(kRepliesConference);
    Packet.TaggedIndex = Packet.Table.IndexOf(kTaggedConference);
}

void PacketSession::Impl::SetTextFileFlags(const ControlInfo &info) {
    RunState &run = App.Run;
    run.HasSessionLog = !Found(QStringLiteral("Session.Txt")).isEmpty();
    run.HasBulletins = !ListWildcard(run.WorkPath, QStringLiteral("BLT*.*")).isEmpty();
    run.HasNewFiles = !Found(QStringLiteral("NEWFILES.DAT")).isEmpty();
    App.PacketTextFiles.clear();
    for (int i = 0; i < ControlInfo::kTextFileEntries; ++i)
        App.PacketTextFiles << QString::fromLatin1(info.TextFiles.value(i));
    // Names that are not bare file names were already left empty by the reader.
    const auto present = [this](const QString &name) {
        if (name.isEmpty())
            return false;
        const QFileInfo file(Found(name));
        return file.isFile() && file.size() > 0;
    };
    run.HasWelcome = present(App.PacketTextFiles[ControlInfo::kWelcomeEntry]);
    run.HasNews = present(App.PacketTextFiles[ControlInfo::kNewsEntry]);
    run.HasGoodbye = present(App.PacketTextFiles[ControlInfo::kGoodbyeEntry]);
}

void PacketSession::Impl::SaveControlCopies(const QString &controlPath) {
    const QString sav = PathNoCase(App.ProgramDir, kControlSav);
    QDir().mkpath(sav);
    const QString id = App.Run.BbsId;
    CopyFile(controlPath, sav + QLatin1Char('/') + id);
    const QString door = Found(kDoorId);
    if (!door.isEmpty())
        CopyFile(door, sav + QLatin1Char('/') + id + QStringLiteral(".DAT"));
    const QString pointer = Found(id + QStringLiteral(".PTR"));
    if (!pointer.isEmpty())
        CopyFile(pointer, sav + QLatin1Char('/') + id + QStringLiteral(".PTR"));
}

void PacketSession::Impl::TakeUpReplyFile(bool repImported) {
    RunState &run = App.Run;
    run.ReplyCount = 0;
    if (!Found(run.BbsId + QStringLiteral(".MSG")).isEmpty()) {
        const ReplyTakeUp takeUp = TakeUpReplies(App, Packet, repImported);
        if (!takeUp.Open.Ok) {
            Tell(kErrorCaption, takeUp.Open.Error, PromptIcon::Stop);
        } else {
            if (!takeUp.IndexWritten)
                Tell(kErrorCaption, kLockedIndexText, PromptIcon::Exclamation);
            run.ReplyCount = takeUp.Replies;
            for (const ReplyAttachment &a : takeUp.Attachments)
                Packet.Attachments.AddAttachment(a.Reply, kReplyAttachConference, a.StoredName, a.FileName);
        }
    }
    StoreCount(Packet.RepliesIndex, run.ReplyCount);
}

void PacketSession::Impl::OpenFirstWindow() {
    if (Packet.LastReadPos < 0) {
        const ConfEntry *personal = Packet.Table.Find(Packet.PersonalIndex);
        if (!Found(kPersonalNdxName).isEmpty() && personal && personal->Count > 0) {
            Packet.OpeningReader = true;
            Ui.OpenReader(Packet.PersonalIndex, 0);
            Packet.OpeningReader = false;
        } else {
            Ui.SetCommandContext(CommandContext::ConfList);
        }
        return;
    }
    const int index = Packet.Table.IndexOf(Packet.LastReadConf);
    Packet.Table.Select(index);
    const quint16 number = Packet.Table.CurEntry.Number;
    if (number != kRepliesConference && number != kSearchConference) {
        Packet.OpeningReader = true;
        Ui.OpenReader(index, Packet.LastReadPos);
        Packet.OpeningReader = false;
    }
}

bool PacketSession::Impl::OpenUnpacked() {
    RunState &run = App.Run;
    Ui.SetBusy(true);

    // Read marks survive only while the packet file keeps its date and time.
    QDir().mkpath(ReadMarkDir(App.ProgramDir));
    const QString marks = ReadMarkFile(App.ProgramDir, run.PacketPath);
    CheckReadMarkDate(marks, PacketFileOnDisk());
    const ReadMarkPosition position = Ui.LoadReadMarks(marks, Packet.NewPacketMode);
    if (!Packet.NewPacketMode) {
        Packet.LastReadConf = position.Conference;
        Packet.LastReadPos = position.Position;
    }

    const QString controlPath = Found(kControlDat);
    run.ControlFile = controlPath;
    QFile control(controlPath);
    if (controlPath.isEmpty() || !control.open(QIODevice::ReadOnly)) {
        Tell(kErrorCaption, MissingFileText(kControlDat), PromptIcon::Stop);
        FailOpen();
        return false;
    }
    control.close();
    const ControlDatResult read = ReadControlDatFile(controlPath);
    if (!read.ok()) {
        Tell(kErrorCaption,
             QStringLiteral("The CONTROL.DAT of this packet cannot be read:\r\n\r\n%1").arg(read.error),
             PromptIcon::Stop);
        FailOpen();
        return false;
    }
    const ControlInfo &info = read.info;
    const QByteArray rawId = info.RawBbsId;
    const QString idProblem =
        info.HasIdComma ? BbsIdProblem(rawId) : QStringLiteral("line 5 has no comma before it");
    if (!idProblem.isEmpty()) {
        Tell(
            kErrorCaption,
            QStringLiteral("The BBS id \"%1\" in CONTROL.DAT cannot be used: %2.\r\n\r\nThe packet cannot be "
                           "opened.")
                .arg(Text(rawId), idProblem),
            PromptIcon::Stop);
        FailOpen();
        return false;
    }
    run.BbsName = Text(info.BbsName);
    run.BbsCity = Text(info.City);
    run.BbsPhone = Text(info.Phone);
    run.BbsSysop = Text(info.Sysop);
    run.BbsId = Text(rawId);
    run.SerialField = Text(info.Serial);
    run.PacketUserName = Text(info.UserName);
    App.Cfg.UserName = run.PacketUserName;

    const QString messagesPath = Found(kMessagesDat);
    auto messages = std::make_unique<QFile>(messagesPath);
    if (messagesPath.isEmpty() || !messages->open(QIODevice::ReadOnly)) {
        Tell(kErrorCaption, MissingFileText(kMessagesDat), PromptIcon::Stop);
        FailOpen();
        return false;
    }
    Packet.Messages = std::move(messages);
    run.MessagesFile = messagesPath;
    ReadHeadersDat();

    Packet.ConfTableReady = false;
    Packet.Table.Create(int(info.Conferences.size()) + kTableSpare);

    QStringList ndxFiles = ListWildcard(run.WorkPath, QStringLiteral("*.NDX"));
    IndexBuildResult built;
    if (ndxFiles.isEmpty() || App.Cfg.RebuildIndexesOnLoad) {
        built = BuildIndexes(messagesPath, info.UserName);
        ndxFiles = ListWildcard(run.WorkPath, QStringLiteral("*.NDX"));
    }
    ReadConferences(info, ndxFiles);

    const QString personal = Found(kPersonalNdxName);
    qint32 personalCount = 0;
    if (!personal.isEmpty()) {
        personalCount = RecordCount(personal);
        StoreCount(Packet.PersonalIndex, personalCount);
    }
    if (!Packet.NewPacketMode)
        SayPersonalCount(App, personalCount);

    const QString door = Found(kDoorId);
    const DoorId doorId = door.isEmpty() ? DoorId() : ReadDoorIdFile(door);
    run.ControlName = Text(doorId.ControlName);
    run.DoorName = Text(doorId.Door);

    SetTextFileFlags(info);
    // A made-up CONTROL.DAT must not replace the conference list the BBS itself sent last.
    if (!Prepared())
        SaveControlCopies(controlPath);

    const QString rep = FindFileNoCase(run.RepDir, run.BbsId + QStringLiteral(".REP"));
    if (!rep.isEmpty() && !Packet.NewPacketMode &&
        FileTimeSeconds(rep) < FileTimeSeconds(PacketFileOnDisk()) &&
        Ask.Ask(
            QStringLiteral("Delete File"),
            QStringLiteral("There is a REP file older than the QWK file you just opened, would you like to "
                           "delete it?"),
            PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes)
        QFile::remove(rep);

    // An open reply file left behind becomes the closed one; a reply packet is taken up only
    // when no reply file is there, so it never replaces newer replies.
    bool repImported = false;
    ReplyPacketIsOurs = false;
    const QString tmp = Found(run.BbsId + QStringLiteral(".TMP"));
    const QString msgName = run.BbsId + QStringLiteral(".MSG");
    if (!tmp.isEmpty()) {
        const QString msg = Found(msgName);
        if (!msg.isEmpty())
            QFile::remove(msg);
        QFile::rename(tmp, Work(msgName));
    } else if (Found(msgName).isEmpty() && (App.Cfg.ImportRep || Prepared())) {
        // An empty packet exists to write to its BBS: the replies already waiting for it come back
        // in, or its close would pack a new reply packet over them.
        const QString repNow = FindFileNoCase(run.RepDir, run.BbsId + QStringLiteral(".REP"));
        if (!repNow.isEmpty())
            repImported = UnpackReplyPacket(repNow);
        ReplyPacketIsOurs = repImported;
    }

    Ui.RestoreIfMinimized();
    const AttachmentTable::LoadResult attachments =
        Packet.Attachments.LoadAttachmentList(run.WorkPath, run.BbsId);
    if (!attachments.Error.isEmpty())
        Tell(kErrorCaption, attachments.Error, PromptIcon::Stop);

    TakeUpReplyFile(repImported);

    Ui.SetCaption(kCaption + QStringLiteral(" - [") + QFileInfo(run.PacketPath).fileName() +
                  QLatin1Char(']'));
    run.PacketOpen = true;
    run.Closing = false;

    Ui.OpenConferenceList();
    Packet.Table.Select(Packet.PersonalIndex);
    Packet.ConfTableReady = true;
    OpenFirstWindow();

    App.DemoPacketPending = false;
    Ui.RecordPacket(run.PacketPath);
    Ui.RefreshStatus();
    Ui.SetBusy(false);
    if (App.Cfg.ShowBBSWelcome)
        Ui.ShowWelcome();
    if (Packet.Attachments.Loaded())
        Ui.ShowAttachments(App.Cfg.MinimizeAttachmentWindow);
    // Indexes built from MESSAGES.DAT this time cannot point past its end.
    const qint64 pastEnd = built.Started ? 0 : CountRecordsPastEnd(run.WorkPath, Packet.Messages->size());
    const QString damage = DamageNote(built, pastEnd);
    if (!damage.isEmpty())
        Tell(kErrorCaption, damage, PromptIcon::Exclamation);
    return true;
}

// A packet kept from the last run gives way to a new one: its replies are packed first, as a
// close would, and only then is the work directory emptied.
bool PacketSession::Impl::FlushKeptPacket() {
    RunState &run = App.Run;
    const QString id = WorkPacketBbsId();
    if (id.isEmpty()) {
        RemovePacketKeepingReplies(run.WorkPath);
        return true;
    }
    run.BbsId = id;
    const QString tmp = Found(id + QStringLiteral(".TMP"));
    const QString msg = Found(id + QStringLiteral(".MSG"));
    const QString source = !tmp.isEmpty() ? tmp : msg;
    if (!source.isEmpty()) {
        const CompactResult compact = CompactReplyFile(source, run.WorkPath, id);
        if (!CheckCompact(compact))
            return false;
        if (compact.Replies > 0 && !PackReplies())
            return false;
    }
    return ClearWorkDir(id);
}

PacketSession::PacketSession(AppState &state, PacketUi &ui, Prompter &prompter)
    : d(new Impl{state, ui, prompter, {}, {}}) {}
PacketSession::~PacketSession() = default;

PacketState &PacketSession::State() {
    return d->Packet;
}
const PacketState &PacketSession::State() const {
    return d->Packet;
}
void PacketSession::SetArchiverToolDir(const QString &dir) {
    d->ToolDir = dir;
}

bool PacketSession::OpenPacket() {
    AppState &app = d->App;
    RunState &run = app.Run;
    PlayEventSound(app, snd_FileOpen);
    d->Ui.ProcessEvents();
    if (run.PacketOpen) {
        if (app.Cfg.ConfirmationMessages &&
            d->Ask.Ask(QStringLiteral("Open Packet"),
                       QStringLiteral("Are you sure you want to close the current packet and open another?"),
                       PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return false;
        run.CloseConfList = true;
        d->Ui.EnableCommand(cm_OpenPacket, false);
        const bool closed = ClosePacket();
        d->Ui.EnableCommand(cm_OpenPacket, true);
        if (!closed)
            return false;
        // A close that had to keep its packet (the user was told why) leaves no room for another.
        if (KeptPacketWaiting())
            return false;
    }
    d->Packet.LastReadConf = 0;
    d->Packet.LastReadPos = -1;
    QDir().mkpath(run.WorkPath);
    run.ReplyCount = 0;
    PruneReadMarks(ReadMarkDir(app.ProgramDir), run.QwkDir);

    if (KeptPacketWaiting()) {
        // Without its note the kept packet is known by its control file, never by the name of a
        // packet opened before it, whose read marks it would otherwise load and overwrite.
        const QString saved = d->ReadSaveInfo();
        run.PacketPath = saved.isEmpty() ? d->Found(kControlDat) : saved;
    } else {
        run.TempPath = run.QwkDir;
        QString packet;
        const QString demo = FindFileNoCase(run.QwkDir, kDemoPacket);
        if (app.DemoPacketPending && !demo.isEmpty())
            packet = demo;
        else
            packet = d->Ui.ChoosePacket(run.QwkDir);
        if (packet.isEmpty())
            return false;
        PlayEventSound(app, snd_Packer);
        if (!d->UnpackOverReplies(packet))
            return false;
        run.PacketPath = packet;
        d->WriteSaveInfo(packet);
    }
    return d->OpenUnpacked();
}

bool PacketSession::MakeRoomForEmptyPacket(const QString &bbsId) {
    const QString work = d->App.Run.WorkPath;
    if (!QFileInfo(work).isDir())
        return true;
    const QStringList ids = StrayReplyIds(work);
    const bool own = std::any_of(ids.begin(), ids.end(), [&bbsId](const QString &id) {
        return id.compare(bbsId, Qt::CaseInsensitive) == 0;
    });
    if (!d->PackStrayReplies(bbsId, !own))
        return false;
    RemovePacketKeepingReplies(work);
    return true;
}

bool PacketSession::OpenPreparedPacket() {
    d->Packet.NewPacketMode = true;
    const bool opened = OpenPacket();
    d->Packet.NewPacketMode = false;
    return opened;
}

bool PacketSession::OpenStartupPacket(const QString &packetFile) {
    AppState &app = d->App;
    RunState &run = app.Run;
    PlayEventSound(app, snd_FileOpen);
    QDir().mkpath(run.WorkPath);
    if (KeptPacketWaiting() && !d->FlushKeptPacket())
        return false;

    const QString packet = packetFile;
    d->Packet.LastReadConf = 0;
    d->Packet.LastReadPos = -1;
    run.ReplyCount = 0;
    PruneReadMarks(ReadMarkDir(app.ProgramDir), run.QwkDir);
    if (!d->UnpackOverReplies(packet))
        return false;
    run.PacketPath = packet;
    d->WriteSaveInfo(packet);
    if (!d->OpenUnpacked())
        return false;
    // Renamed only once it opened, so a packet that cannot be read keeps the name it came with.
    if (app.Cfg.RenameQWK && packet.endsWith(QLatin1Char('K'), Qt::CaseInsensitive))
        d->FollowRename(d->Ui.AutoRenamePacket(packet));
    return true;
}

bool PacketSession::ClosePacket() {
    AppState &app = d->App;
    RunState &run = app.Run;
    if (!run.PacketOpen)
        return true;
    PlayEventSound(app, snd_ClosePacket);
    run.Closing = true;
    d->Ui.EnableCommand(cm_SaveReplies, false);
    d->Ui.SetCaption(kCaption);
    const QString shownName = run.BbsName;
    run.BbsName = QString(kStatusBlanks, QLatin1Char(' '));
    if (!d->Ui.CloseChildren(run.CloseConfList)) {
        // An editor kept its text after a failed store: the packet stays open under it.
        run.Closing = false;
        run.BbsName = shownName;
        d->Ui.EnableCommand(cm_SaveReplies, true);
        d->Ui.SetCaption(kCaption + QStringLiteral(" - [") + QFileInfo(run.PacketPath).fileName() +
                         QLatin1Char(']'));
        d->Ui.RefreshStatus();
        return false;
    }
    d->Ui.RefreshStatus();
    d->Packet.Messages.reset();
    d->ForgetHeaders();

    const CompactResult compact = CloseReplyFile(app, d->Packet);
    bool keep = !d->CheckCompact(compact);
    d->RenumberReplyAttachments(compact);
    run.ReplyCount = compact.Error.isEmpty() ? compact.Replies : run.ReplyCount;
    if (!keep && app.Cfg.SaveToFolderOnClose && run.ReplyCount > 0)
        d->Ui.SaveRepliesToFolder(d->Work(run.BbsId + QStringLiteral(".MSG")));
    // A reply packet that could not be made keeps the replies with their packet, as an exit
    // keeping the packet does.
    if (!keep && run.ReplyCount > 0 && !d->PackReplies())
        keep = true;
    if (!keep && run.ReplyCount == 0)
        d->WithdrawReplyPacket();
    d->ReplyPacketIsOurs = false;

    d->SaveReadMarks();
    d->Ui.SetCommandContext(CommandContext::Frame);
    run.ReplyCount = 0;
    run.PacketOpen = false;
    run.ReplyFileOpen = false;
    if (!keep)
        d->ClearWorkDir(run.BbsId);
    d->Packet.Table.Dispose();
    d->Packet.ConfTableReady = false;
    d->Packet.Attachments.Clear();
    run.Closing = false;
    return true;
}

void PacketSession::KeepPacketForNextRun() {
    RunState &run = d->App.Run;
    if (!run.PacketOpen)
        return;
    d->Packet.Messages.reset();
    if (d->Packet.Replies) {
        d->Packet.Replies->flush();
        d->Packet.Replies.reset();
    }
    d->SaveReadMarks();
    run.ReplyFileOpen = false;
    run.ReplyCount = 0;
    run.PacketOpen = false;
    d->Packet.Table.Dispose();
    d->Packet.ConfTableReady = false;
    d->Packet.Attachments.Clear();
}

bool PacketSession::SaveReplies() {
    AppState &app = d->App;
    RunState &run = app.Run;
    if (!run.PacketOpen || run.ReplyCount == 0)
        return false;
    const CompactResult compact = CloseReplyFile(app, d->Packet);
    const bool rewritten = d->CheckCompact(compact);
    d->RenumberReplyAttachments(compact);
    if (rewritten)
        run.ReplyCount = compact.Replies;
    bool packed = false;
    if (rewritten && run.ReplyCount > 0)
        packed = d->PackReplies();
    else if (rewritten) {
        PlayEventSound(app, snd_Packer);
        d->WithdrawReplyPacket();
    }

    const ReplyFileResult reopened = OpenReplyFile(app, d->Packet);
    if (!reopened.Ok) {
        d->Tell(kErrorCaption, reopened.Error, PromptIcon::Stop);
    } else {
        const int count = RebuildOpenReplyIndex(app, d->Packet);
        if (count < 0)
            d->Tell(kErrorCaption, kLockedIndexText, PromptIcon::Exclamation);
        else
            run.ReplyCount = count;
    }
    d->StoreCount(d->Packet.RepliesIndex, run.ReplyCount);
    d->Ui.RefreshConferenceList();
    return packed;
}

void PacketSession::Recover() {
    AppState &app = d->App;
    RunState &run = app.Run;
    for (const QString &pattern : {QStringLiteral("*.ndx"), QStringLiteral("*.cml")})
        for (const QString &name : ListWildcard(run.WorkPath, pattern))
            QFile::remove(run.WorkPath + QLatin1Char('/') + name);
    ClearPacketDir(ReadMarkDir(app.ProgramDir));

    const QString messagesPath = d->Found(kMessagesDat);
    QFile messages(messagesPath);
    if (messagesPath.isEmpty() || !messages.open(QIODevice::ReadOnly)) {
        d->Tell(kErrorCaption, QStringLiteral("Could not recover!"), PromptIcon::Exclamation);
        return;
    }

    bool done = true;
    const QString id = d->WorkPacketBbsId();
    if (!id.isEmpty()) {
        run.BbsId = id;
        const QString tmp = d->Found(id + QStringLiteral(".TMP"));
        if (!tmp.isEmpty()) {
            // Replies the user deleted are dropped before anything is packed.
            const CompactResult compact = CompactReplyFile(tmp, run.WorkPath, id);
            if (!d->CheckCompact(compact)) {
                done = false;
            } else {
                QFile msg(d->Found(id + QStringLiteral(".MSG")));
                int replies = 0;
                if (msg.open(QIODevice::ReadOnly)) {
                    const ReplyIndexResult index = RebuildReplyIndex(msg, d->Work(kReplyNdxName));
                    replies = index.Replies;
                    if (!index.Written)
                        done = false;
                }
                msg.close();
                if (replies > 0 && !d->PackReplies())
                    done = false;
            }
        }
    }

    messages.close();
    const IndexBuildResult built = BuildIndexes(messagesPath, UnicodeToOem(app.Cfg.UserName));
    if (!built.Started)
        done = false;
    if (done)
        d->Tell(QStringLiteral("Recover Status"), QStringLiteral("Recover complete!"),
                PromptIcon::Information);
    else
        d->Tell(kErrorCaption, QStringLiteral("Could not recover!"), PromptIcon::Exclamation);
}

bool PacketSession::IsOpen() const {
    return d->App.Run.PacketOpen;
}

bool PacketSession::KeptPacketWaiting() const {
    return !d->Found(QStringLiteral("Control.Dat")).isEmpty();
}

PacketFileFlags PacketSession::Flags() const {
    const RunState &run = d->App.Run;
    if (!run.PacketOpen)
        return {};
    PacketFileFlags flags;
    flags.Attachments = d->Packet.Attachments.Loaded();
    flags.Welcome = run.HasWelcome;
    flags.Goodbye = run.HasGoodbye;
    flags.NewFiles = run.HasNewFiles;
    flags.Bulletins = run.HasBulletins;
    flags.News = run.HasNews;
    flags.SessionLog = run.HasSessionLog;
    return flags;
}
