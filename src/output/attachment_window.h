#pragma once
// The "File Attachments" window: the received files of the open packet, opened or copied out.
#include "app/mdi_child.h"
#include "output/attachment_items.h"
#include "output/attachment_open.h"

#include <QList>

class AppState;
class FrameServices;
class QListWidget;
class QMdiSubWindow;
struct PacketState;

class TAttachmentWindow : public TMdiChild {
    Q_OBJECT
public:
    static constexpr int kListId = 100;
    static constexpr int kItemHeight = 35;

    TAttachmentWindow(FrameServices &frame, PacketState &packet, QWidget *parent = nullptr);

    QString ClassName() const override { return QStringLiteral("ListAttachments"); }
    bool HandleCommand(int id) override;
    // Closing only minimises it while the packet is open; it never keeps the packet or the program
    // from closing.
    bool CanClose() override { return true; }
    void SetUp(QMdiSubWindow *sub) override;

    QListWidget *List() const { return Lines; }
    const QList<AttachmentItem> &Items() const { return Entries; }
    // The resource icon an item shows ("Attach_Icon", "AttachError", "AttachNotFound"), or "mime:"
    // and the theme icon's name.
    QString IconName(int row) const;
    QString ItemText(int row) const;

    // Double click: starts the program the file's type has.
    void OpenItem(int row);
    // Right click and command 222: the copy dialog for the item.
    void CopyItem(int row);
    // Puts the window away as an icon, its place remembered.
    void Minimize();
    QMdiSubWindow *SubWindow() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState &App() const;
    void Fill();
    void Activated();
    void StartPlan(const AttachmentOpenPlan &plan);
    // Asks for a program for the item's extension; true when one was chosen and stored.
    bool Associate(int row, AttachmentOpenPlan &plan);

    FrameServices &Frame;
    PacketState &Packet;
    QListWidget *Lines = nullptr;
    QList<AttachmentItem> Entries;
    QStringList Icons;
};

// The packet's attachment window, when one is open.
TAttachmentWindow *FindAttachmentWindow(const FrameServices &frame);
// Opens the window (made at first), minimised or restored.
void ShowAttachmentWindow(FrameServices &frame, bool minimized);
// Command 511: the window restored, or the box that there is none.
void ShowAttachmentsCommand(FrameServices &frame);
