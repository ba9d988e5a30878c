#pragma once

#include "app/mdi_child.h"

#include <QList>

class AppState;
class FrameServices;
class QCheckBox;
class QMdiSubWindow;
class TOwnerDrawList;
struct PacketState;

// The conference list: the open packet's home window. It lists the conferences with their message
// counts, opens a reader on the chosen one, sends add and drop requests to the mail door, and closing it
// closes the packet.
class TConfListWindow : public TMdiChild {
    Q_OBJECT
public:
    static constexpr int kListId = 101;
    static constexpr int kMailOnlyId = 102;
    static constexpr int kCloseId = 1;
    static constexpr int kHelpContext = 1073;

    TConfListWindow(FrameServices &frame, PacketState &packet, QWidget *parent = nullptr);
    ~TConfListWindow() override;

    QString ClassName() const override { return QStringLiteral("ListConfs"); }
    bool HandleCommand(int id) override;
    qintptr HandleMessage(PrivateMessage &message) override;
    void FontsChanged() override;
    bool CanClose() override;

    // Places the window in its sub-window as the settings say, selects the first line and focuses the list.
    void SetUp(QMdiSubWindow *sub) override;
    // Fills the list again keeping the selected conference, else selecting the first line.
    void RefreshList();

    TOwnerDrawList *List() const { return Lines; }
    QCheckBox *MailOnlyBox() const { return MailOnly; }
    // The open packet's conference table and state the list shows.
    PacketState &SharedPacket() const { return Packet; }
    // The conference table index of each line, in list order.
    const QList<int> &LineIndexes() const { return Rows; }
    // Lines made into text so far; the list makes only those it shows or searches.
    int LinesFormatted() const { return Formatted; }
    // The frame's sub-window holding this one, once it was added.
    QMdiSubWindow *SubWindow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState &App() const;
    void Fill();
    QString LineText(int row) const;
    int SelectedIndex() const;
    void SelectIndex(int index);
    void ApplyListFont();
    // The width of the widest list line as the list draws it.
    int LongestLineWidth() const;
    // Wide enough for the longest line with its scroll bar and frames, at least the default width,
    // and no wider than the MDI area.
    int FittingWidth(const QMdiSubWindow *sub) const;
    void Activated();
    void OpenConference();
    void OpenEmptyConference(int index);
    void RequestChange(bool add);
    void MoveDown();

    FrameServices &Frame;
    PacketState &Packet;
    QCheckBox *MailOnly;
    TOwnerDrawList *Lines;
    QList<int> Rows;
    mutable int Formatted = 0;
};

// Command 301: with a packet open, shows and focuses the conference list, creating it when there is none.
TConfListWindow *ShowConferenceList(FrameServices &frame);
// The frame's conference list, or nullptr.
TConfListWindow *FindConferenceList(const FrameServices &frame);
