#pragma once
#include "app/settings.h"
#include "packet/packet_session.h"
#include "support/recording_packet_ui.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class PacketFixture;

// One run of the program for a packet test: its own program, work, packet and reply directories,
// the internal archivers of this build, a recording window side and a scripted prompter.
class SessionEnv {
public:
    SessionEnv();

    QString ProgramDir() const { return App.ProgramDir; }
    QString Work() const { return App.Run.WorkPath; }
    QString QwkDir() const { return App.Run.QwkDir; }
    QString RepDir() const { return App.Run.RepDir; }
    QString WorkFile(const QString &name) const { return Work() + QLatin1Char('/') + name; }

    // Lays the fixture out and packs it into QwkDir/name with rvlzip; the packet path.
    QString MakePacket(PacketFixture &fixture, const QString &name);
    // Copies a file of the test data into dir (made writable), optionally with a time stamp.
    QString CopyData(const QString &relative, const QString &dir, const QDateTime &time = {});
    // Puts the files of an unpacked packet into the work directory, as a packet kept from the last
    // run, with "SaveInfo.RVL" naming packetPath.
    void KeepInWork(const QString &sourceDir, const QString &packetPath);
    void KeepInWork(PacketFixture &fixture, const QString &packetPath);

    // Names of the plain files in the work directory, sorted, upper case.
    QStringList WorkFiles() const;
    // Appends a reply to the open reply file, as storing a message does.
    void StoreReply(quint16 conference, const QByteArray &text, bool active = true);

    QTemporaryDir Temp;
    AppState App;
    RecordingPacketUi Ui;
    ScriptedPrompter Prompter;
    std::unique_ptr<PacketSession> Session;
};

// One reply as the reply file holds it: header and text blocks, logical number given.
QByteArray ReplyBytes(quint16 conference, const QByteArray &text, quint16 logical, bool active = true);
