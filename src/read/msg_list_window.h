#pragma once

#include "app/mdi_child.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>

class AppState;
class FrameServices;
class MessageList;
class QLabel;
class QMdiSubWindow;
class QMenu;
class TOwnerDrawList;
struct PacketState;

// The quick message list: one line per message of the conference a reader shows, in the order of the
// reader's list, which both windows share. Choosing a line shows it in the reader, and the reader tells
// the list which message it shows. Lines are made only when they are drawn or searched.
class TMsgListWindow : public TMdiChild {
    Q_OBJECT
public:
    static constexpr int kLinesId = 102;
    static constexpr int kTitlesId = 103;
    static constexpr int kHelpContext = 1079;
    static constexpr int kTitlesX = 2;
    static constexpr int kTitlesHeight = 16;
    static constexpr int kLinesTop = 17;

    // Lists the reader's list of the conference at table index confIndex and selects the line of the
    // 1-based position.
    TMsgListWindow(FrameServices &frame, PacketState &packet, TMdiChild *reader, int confIndex,
                   qint32 position, std::shared_ptr<MessageList> list, QWidget *parent = nullptr);
    ~TMsgListWindow() override;

    QString ClassName() const override { return QStringLiteral("MsgList"); }
    bool HandleCommand(int id) override;
    qintptr HandleMessage(PrivateMessage &message) override;
    void FontsChanged() override;
    bool CanClose() override;
    void SetUp(QMdiSubWindow *sub) override;

    // Lists a re-sorted list of the same conference; the selected messages stay selected and the
    // reader is not told.
    void Refill(std::shared_ptr<MessageList> list);

    // The reader is going: nothing more is sent to it or taken from it.
    void Unlink() { Reader = nullptr; }

    int ConfIndex() const { return Conf; }
    bool IsReplyConf() const { return Replies; }
    const std::shared_ptr<MessageList> &SharedList() const { return List; }
    TMdiChild *LinkedReader() const { return Reader; }
    TOwnerDrawList *Lines() const { return LineList; }
    QLabel *Titles() const { return TitleText; }
    // The text of a line as it is drawn now: its header is read, its marker taken from the read marks.
    QString LineText(int row) const;
    // Lines made so far.
    int LinesMade() const { return Made; }
    // The selected rows in list order.
    QList<int> SelectedRows() const;
    QMdiSubWindow *SubWindow() const;

    // The context menu's items, 0 for a separator, with their texts as the selection gives them.
    QList<QPair<int, QString>> ContextMenuItems() const;
    // The context menu, its items enabled as the frame's commands are; the caller owns it.
    QMenu *BuildContextMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState &App() const;
    void SetCaption(bool afterChange);
    void ApplyFont();
    void LayOut();
    void Fill(std::shared_ptr<MessageList> list, bool keepSelection);
    void SelectQuietly(int row);
    void SelectAndShow(int row);
    void ShowInReader(int row, int how);
    void OpenLine(int row);
    void ReplyToSelected();
    void Activated();
    void ChangeConference(bool next);
    void MoveNext();
    void MovePrevious();
    void PageDown();
    void ReadSelected();
    void PrintSelected();
    void AddSelectedToFolder();
    void ExportSelected();
    void ForwardSelected();
    void CheckMenu();
    void PassToReader(int id);
    void ShowBlockFromReader(qint32 block);
    void ConferenceChangedInReader(int confIndex, const std::shared_ptr<MessageList> *list);
    void RefreshMarkFromReader(qint32 block);
    void UpdateRow(int row);

    FrameServices &Frame;
    PacketState &Packet;
    QPointer<TMdiChild> Reader;
    std::shared_ptr<MessageList> List;
    int Conf = 0;
    bool Replies = false;
    QLabel *TitleText = nullptr;
    TOwnerDrawList *LineList = nullptr;
    // Selections the list makes itself are not shown in the reader.
    int Quiet = 0;
    bool Unlinked = false;
    mutable int Made = 0;
};
