#pragma once
#include "packet/packet_ui.h"
#include "packet/reply_session.h"
#include <functional>

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A PacketUi for tests: answers ChoosePacket from a queue and writes down every request.
class RecordingPacketUi : public PacketUi {
public:
    QStringList Packets;         // answers of ChoosePacket, in order; empty: the user cancels
    ReadMarkPosition Position;   // what LoadReadMarks gives
    bool WriteReadMarks = false; // SaveReadMarks writes a small file, as the read-mark store would
    QString RenameTo;            // AutoRenamePacket moves the packet file here when set

    QStringList Calls; // one line per request, e.g. "OpenReader 3 0"
    QStringList Captions;
    QStringList ReadMarkLoads; // "<file> skip=<0|1>"
    QStringList ReadMarkSaves;
    QStringList Recorded;
    QList<CommandContext> Contexts;

    QString ChoosePacket(const QString &qwkDir) override {
        Calls << QStringLiteral("ChoosePacket ") + qwkDir;
        return Packets.isEmpty() ? QString() : Packets.takeFirst();
    }
    void OpenConferenceList() override { Calls << QStringLiteral("OpenConferenceList"); }
    void RefreshConferenceList() override { Calls << QStringLiteral("RefreshConferenceList"); }
    void OpenReader(int confIndex, qint32 position, const QStringList &highlight = {}) override {
        QString call = QStringLiteral("OpenReader %1 %2").arg(confIndex).arg(position);
        if (!highlight.isEmpty())
            call += QLatin1Char(' ') + highlight.join(QLatin1Char('|'));
        Calls << call;
    }
    bool CloseChildren(bool confListToo) override {
        Calls << QStringLiteral("CloseChildren %1").arg(confListToo ? 1 : 0);
        return CloseChildWindows ? CloseChildWindows(confListToo) : true;
    }
    // Closes real child windows (a test's frame); the answer tells whether all of them closed.
    std::function<bool(bool)> CloseChildWindows;
    void ShowAttachments(bool minimized) override {
        Calls << QStringLiteral("ShowAttachments %1").arg(minimized ? 1 : 0);
    }
    void ShowWelcome() override { Calls << QStringLiteral("ShowWelcome"); }
    void SetCaption(const QString &caption) override { Captions << caption; }
    void SetCommandContext(CommandContext context) override { Contexts << context; }
    ReadMarkPosition LoadReadMarks(const QString &file, bool skipLoading) override {
        ReadMarkLoads << QStringLiteral("%1 skip=%2").arg(file).arg(skipLoading ? 1 : 0);
        return Position;
    }
    void SaveReadMarks(const QString &file) override {
        ReadMarkSaves << file;
        if (WriteReadMarks) {
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(QByteArray(10, '\0'));
        }
    }
    void RecordPacket(const QString &packetPath) override { Recorded << packetPath; }
    QString AutoRenamePacket(const QString &packetPath) override {
        Calls << QStringLiteral("AutoRenamePacket ") + packetPath;
        if (RenameTo.isEmpty() || !QFile::rename(packetPath, RenameTo))
            return packetPath;
        return RenameTo;
    }

    bool Called(const QString &call) const { return Calls.contains(call); }
};
