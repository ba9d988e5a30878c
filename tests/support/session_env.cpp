/*
 * Builds a disposable run of the packet session under one temporary directory and supplies it with
 * packets and replies. The constructor settles directories and settings first and creates the
 * session last. MakePacket yields an archive for the session to open, while KeepInWork fills the
 * work directory with files already unpacked. StoreReply goes through the session's own state and
 * the reply count in App.Run.
 */
#include "support/session_env.h"

#include "packet/conf_table.h"
#include "packet/messages_dat.h"
#include "packet/qwk_header.h"
#include "packet/reply_file.h"
#include "packet/reply_session.h"
#include "support/packet_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray ReplyBytes(quint16 conference, const QByteArray &text, quint16 logical, bool active) {
    QwkHeader header = MakeReplyHeader(conference, false, logical);
    header.To = "ALL";
    header.From = "TEST USER";
    // Twelve bytes of the text at most: "Hello, everybody" gives "Re: Hello, every".
    header.Subject = "Re: " + text.left(12);
    header.Date = "01-02-25";
    header.Time = "10:20";
    header.Active = active ? QwkHeader::kActive : QwkHeader::kDeleted;
    return EncodeMessage(header, EncodeMessageText(text));
}

SessionEnv::SessionEnv() {
    App.ProgramDir = Temp.filePath(QStringLiteral("prog"));
    App.Cfg = Config::Defaults(App.ProgramDir);
    // These assignments must follow Defaults, whose result replaces the whole Cfg.
    App.Cfg.UseSound = false;
    App.Cfg.UseVoice = false;
    App.Cfg.ConfirmationMessages = false;
    App.Cfg.ImportRep = false;
    App.Cfg.RebuildIndexesOnLoad = false;
    App.Cfg.UseLongConferenceNames = false;
    App.Cfg.ShowBBSWelcome = false;
    App.Cfg.SaveToFolderOnClose = false;
    App.Cfg.RenameQWK = false;
    App.Data.ArchiverOption = 0;
    App.Run.WorkPath = Temp.filePath(QStringLiteral("wd/Work"));
    App.Run.QwkDir = Temp.filePath(QStringLiteral("qwk"));
    App.Run.RepDir = Temp.filePath(QStringLiteral("rep"));
    for (const QString &dir : {App.ProgramDir, App.Run.WorkPath, App.Run.QwkDir, App.Run.RepDir})
        QDir().mkpath(dir);
    // Session is the last member declared, so it is destroyed before the App, Ui and Prompter it
    // was given.
    Session = std::make_unique<PacketSession>(App, Ui, Prompter);
    Session->SetArchiverToolDir(QStringLiteral(RAVLEN_BIN_DIR));
}

QString SessionEnv::MakePacket(PacketFixture &fixture, const QString &name) {
    const QString dir = Temp.filePath(QStringLiteral("made/") + name);
    // The archive takes whatever lies in this directory, so leftovers of an earlier packet with
    // the same name must go first.
    QDir(dir).removeRecursively();
    if (!fixture.Write(dir))
        return {};
    QStringList files;
    for (const QString &file : QDir(dir).entryList(QDir::Files, QDir::Name))
        files << dir + QLatin1Char('/') + file;
    const QString archive = QwkDir() + QLatin1Char('/') + name;
    return ZipFiles(archive, files) ? archive : QString();
}

QString SessionEnv::CopyData(const QString &relative, const QString &dir, const QDateTime &time) {
    const QString source = QStringLiteral(RAVLEN_TEST_DATA) + QLatin1Char('/') + relative;
    const QString target = dir + QLatin1Char('/') + QFileInfo(source).fileName();
    QDir().mkpath(dir);
    // QFile::copy refuses to overwrite, so an earlier copy has to be removed.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return {};
    // A copy takes over the source's permissions; from a read-only source, SetTime could not open
    // it for writing.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (time.isValid())
        SetTime(target, time);
    return target;
}

void SessionEnv::KeepInWork(const QString &sourceDir, const QString &packetPath) {
    for (const QString &file : QDir(sourceDir).entryList(QDir::Files)) {
        const QString target = WorkFile(file);
        QFile::remove(target);
        QFile::copy(sourceDir + QLatin1Char('/') + file, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Written after the copies, so it replaces a SaveInfo.RVL that came from sourceDir.
    WriteAll(WorkFile(QStringLiteral("SaveInfo.RVL")), QFile::encodeName(packetPath) + "\r\n");
}

void SessionEnv::KeepInWork(PacketFixture &fixture, const QString &packetPath) {
    fixture.Write(Work());
    WriteAll(WorkFile(QStringLiteral("SaveInfo.RVL")), QFile::encodeName(packetPath) + "\r\n");
}

QStringList SessionEnv::WorkFiles() const {
    QStringList names;
    for (const QString &name : QDir(Work()).entryList(QDir::Files | QDir::Hidden))
        names << name.toUpper();
    // Sorting follows the change to upper case, so the case on disk does not affect the order.
    names.sort();
    return names;
}

void SessionEnv::StoreReply(quint16 conference, const QByteArray &text, bool active) {
    PacketState &packet = Session->State();
    if (!OpenReplyFile(App, packet).Ok)
        return;
    // The count does not include this reply yet: with two stored, the new one gets logical number
    // 3.
    const QByteArray bytes = ReplyBytes(conference, text, quint16(App.Run.ReplyCount + 1), active);
    // Opening may leave the position anywhere, and writing there could overwrite earlier replies.
    packet.Replies->seek(packet.Replies->size());
    packet.Replies->write(bytes);
    // Without the flush the reply could stay in the buffer, unseen by code that opens the file
    // separately.
    packet.Replies->flush();
    ++App.Run.ReplyCount;
}
