#pragma once
#include "app/command_context.h"
#include "packet/conf_table.h"

#include <QString>
#include <QStringList>
#include <functional>

// What the packet core asks of the windows. The frame implements it; tests use a recording fake.
// A capability whose window does not exist yet does nothing, so the core never waits for it.
class PacketUi {
public:
    virtual ~PacketUi() = default;

    // The packet file to open, chosen by the user in QwkDir; empty when cancelled.
    virtual QString ChoosePacket(const QString &qwkDir) = 0;
    virtual void OpenConferenceList() {}
    virtual void RefreshConferenceList() {}
    // Opens a reader on the conference at ConfTable index confIndex, at message position position,
    // marking the words of highlight (a search's words) in the text.
    virtual void OpenReader(int confIndex, qint32 position, const QStringList &highlight = {}) {
        Q_UNUSED(confIndex);
        Q_UNUSED(position);
        Q_UNUSED(highlight);
    }
    // Closes every child window but the conference list (and that too when confListToo); false when
    // one stayed open (an editor whose reply could not be stored).
    virtual bool CloseChildren(bool confListToo) {
        Q_UNUSED(confListToo);
        return true;
    }
    virtual void ShowAttachments(bool minimized) { Q_UNUSED(minimized); }
    virtual void ShowWelcome() {}
    virtual void SetCaption(const QString &caption) { Q_UNUSED(caption); }
    // Repaints the status line (BBS name) and lays the frame out.
    virtual void RefreshStatus() {}
    virtual void SetCommandContext(CommandContext context) { Q_UNUSED(context); }
    virtual void EnableCommand(int id, bool on) {
        Q_UNUSED(id);
        Q_UNUSED(on);
    }
    virtual void SetBusy(bool busy) { Q_UNUSED(busy); }
    virtual void RestoreIfMinimized() {}
    // Lets pending window events run (the open begins with this).
    virtual void ProcessEvents() {}
    // Runs a long job (an archiver) while the windows paint but take no commands; the job gets
    // a function telling whether the user asked to cancel.
    // Read marks of the packet: loading remembers the file and gives the stored reader position
    // (nothing is loaded with skipLoading); saving writes them to the file given at loading.
    virtual ReadMarkPosition LoadReadMarks(const QString &file, bool skipLoading) {
        Q_UNUSED(file);
        Q_UNUSED(skipLoading);
        return {};
    }
    virtual void SaveReadMarks(const QString &file) { Q_UNUSED(file); }
    // The packet manager's list of packet files.
    virtual void RecordPacket(const QString &packetPath) { Q_UNUSED(packetPath); }
    // The packet manager's automatic renaming of a received packet; the path to use afterwards.
    virtual QString AutoRenamePacket(const QString &packetPath) { return packetPath; }
    // Copies the replies of the closed reply file into the automatic save folder.
    virtual void SaveRepliesToFolder(const QString &replyFile) { Q_UNUSED(replyFile); }
    virtual bool RunBusy(const QString &label,
                         const std::function<bool(const std::function<bool()> &)> &job) {
        Q_UNUSED(label);
        return job([] { return false; });
    }
};
