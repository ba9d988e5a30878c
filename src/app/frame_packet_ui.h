/*
 * Carries out on the frame what the packet core asks for through PacketUi: picking a file, opening
 * and closing windows, setting commands and captions, and running long jobs. The session calls in
 * here, and many methods just pass the call on to the frame, which owns this object and must
 * outlive it. The one state kept here is the read marks, filled and saved at the session's request
 * and shared with the reading windows through the frame's Marks().
 */
#pragma once
// The window services the packet core asks of the frame.
#include "app/main_frame.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "output/attachment_window.h"
#include "packet/conf_table.h"
#include "packet/packet_list.h"
#include "packet/packet_manager_dialog.h"
#include "packet/packet_session.h"
#include "packet/packet_ui.h"
#include "platform/private_message.h"
#include "read/read_marks.h"
#include "res/command_ids.h"
#include "res/message_ids.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>

class FramePacketUi : public PacketUi {
public:
    explicit FramePacketUi(TMainFrame &frame) : Frame(frame) {}

    QString ChoosePacket(const QString &qwkDir) override {
        if (Frame.PacketChooser)
            return Frame.PacketChooser(qwkDir);
        // An unattended run never waits on a dialog.
        if (!Frame.Arguments().ScreenshotFile.isEmpty())
            return {};
        return ChoosePacketFile(&Frame, Frame.State(), qwkDir);
    }
    // The read marks of the open packet live here, where the reading windows reach them.
    ReadMarkPosition LoadReadMarks(const QString &file, bool skipLoading) override {
        // Cleared first, so marks of the packet before cannot linger if the load brings in
        // nothing.
        Marks.Clear();
        Marks.Load(file, skipLoading);
        return {Marks.LastConference(), Marks.LastPosition()};
    }
    void SaveReadMarks(const QString &file) override {
        if (Frame.Session())
            Marks.Save(Frame.Session()->State().Table, file);
    }
    void RecordPacket(const QString &) override { RecordOpenedPacket(Frame.State()); }
    void SaveRepliesToFolder(const QString &replyFile) override { Frame.SaveRepliesToFolder(replyFile); }
    QString AutoRenamePacket(const QString &packetPath) override {
        // The leading :: is needed: without it the name finds this one-argument member and the
        // call does not compile.
        return ::AutoRenamePacket(Frame.State().ProgramDir, packetPath);
    }
    void OpenConferenceList() override { Frame.RunCommand(cm_ConferenceList); }
    void ShowAttachments(bool minimized) override { ShowAttachmentWindow(Frame, minimized); }
    // After the windows the open has queued (a reader's quick list), so the welcome comes up on top.
    void ShowWelcome() override {
        QMetaObject::invokeMethod(
            &Frame, [frame = &Frame] { frame->RunCommand(cm_ShowWelcome); }, Qt::QueuedConnection);
    }
    // A conference the open packet's table does not hold gets no reader.
    void OpenReader(int confIndex, qint32 position, const QStringList &highlight = {}) override {
        PacketState *packet = Frame.OpenPacket();
        if (!packet || !packet->Table.Find(confIndex) || !Frame.CreateReader)
            return;
        // AddChild runs first because SetUp needs the sub-window it returns. A factory that makes
        // no reader returns null, and then nothing is added.
        if (TMdiChild *reader = Frame.CreateReader(Frame, confIndex, position, highlight))
            reader->SetUp(Frame.AddChild(reader));
    }
    void RefreshConferenceList() override { SendPrivateMessage(&Frame, pm_RefreshConfList); }
    bool CloseChildren(bool confListToo) override {
        bool all = true;
        // subWindowList() returns a list of its own, so windows closing inside the loop do not
        // disturb it.
        for (QMdiSubWindow *sub : Frame.MdiArea()->subWindowList()) {
            // A sub-window that holds no TMdiChild gives null here and is closed like the rest;
            // just the conference list can be spared.
            auto *child = qobject_cast<TMdiChild *>(sub->widget());
            if (child && child->ClassName() == QLatin1String("ListConfs") && !confListToo)
                continue;
            // One refusal does not stop the loop. The remaining windows are still closed, so false
            // can come back with some of them already gone.
            if (!sub->close())
                all = false;
        }
        return all;
    }
    void SetCaption(const QString &caption) override { Frame.setWindowTitle(caption); }
    void RefreshStatus() override { Frame.RefreshStatusLine(); }
    void SetCommandContext(CommandContext context) override { Frame.SetCommandContext(context); }
    void EnableCommand(int id, bool on) override { Frame.EnableCommand(id, on); }
    // Qt stacks override cursors, so each true must be matched by one false or the wait cursor
    // stays.
    void SetBusy(bool busy) override {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void RestoreIfMinimized() override {
        if (Frame.isMinimized())
            Frame.showNormal();
    }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    bool RunBusy(const QString &label,
                 const std::function<bool(const std::function<bool()> &)> &job) override {
        // Modal to the frame: the windows keep painting but take no commands until the job ends.
        QProgressDialog progress(label, QStringLiteral("Cancel"), 0, 0, &Frame);
        progress.setWindowTitle(QStringLiteral("Ravlen"));
        progress.setWindowModality(Qt::WindowModal);
        // In milliseconds: a job done in 200 never brings the box up.
        progress.setMinimumDuration(500);
        progress.setValue(0);
        // The job runs right here on the calling thread, so a press of Cancel is noticed only if
        // the job lets events run. The test it receives refers to the local dialog and must not be
        // kept after the job returns.
        return job([&progress] { return progress.wasCanceled(); });
    }

    ReadMarks Marks;

private:
    TMainFrame &Frame;
};
