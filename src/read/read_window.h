#pragma once

#include "app/frame_services.h"
#include "app/mdi_child.h"
#include "output/message_text.h"
#include "packet/qwk_header.h"
#include "read/reader_core.h"
#include "write/editor_control.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class AppState;
class ColorReadWnd;
struct ExportRun;
class MessageWindowDevice;
class MessageList;
class QLabel;
class QMdiSubWindow;
class QMenu;
class ReadingEffects;
class ReadingOrder;
class TEditorControl;
class TMsgListWindow;
class FrameServices;
struct MessageEntry;
struct PacketState;
struct ReadingState;

// The window in which the user reads the messages of one conference, one at a time: a four-row
// header panel above the message text, drawn by the colour text window or, on demand, by the plain
// text view. The list it walks is shared with a linked quick message list.
class TReadWindow : public TMdiChild {
    Q_OBJECT
public:
    static constexpr int kDateId = 500;
    static constexpr int kToId = 501;
    static constexpr int kFromId = 502;
    static constexpr int kSubjectId = 503;
    static constexpr int kEditorId = 504;
    static constexpr int kConfId = 505;
    static constexpr int kPositionId = 506;
    static constexpr int kStatusId = 507;
    static constexpr int kNumberId = 508;
    static constexpr int kReadId = 509;
    static constexpr int kAttachId = 510;
    static constexpr int kHelpContext = 1075;

    // Opens on the conference at table index confIndex; position 0 or 1 lets the reader choose where
    // to start, a larger one asks for that position. highlight holds search words separated by tabs.
    TReadWindow(FrameServices &frame, PacketState &packet, int confIndex, qint32 position,
                const QByteArray &highlight = {}, QWidget *parent = nullptr);
    // Opens on the conference at table index confIndex at the message whose header is at 0-based block.
    struct AtBlock {
        qint32 Block = -1;
    };
    TReadWindow(FrameServices &frame, PacketState &packet, int confIndex, AtBlock start, QWidget *parent = nullptr);
    ~TReadWindow() override;

    QString ClassName() const override { return QStringLiteral("ReadMsg"); }
    bool HandleCommand(int id) override;
    qintptr HandleMessage(PrivateMessage &message) override;
    void FontsChanged() override;
    bool CanClose() override;

    // Places the window in its sub-window as the settings say and shows it.
    void SetUp(QMdiSubWindow *sub) override;

    // Shows the message at Position again from its header.
    void Display();
    // Where the reader learns of a message's attachment; unset, the packet's attachment table.
    void SetAttachmentLookup(AttachmentLookup lookup) { Attachments = std::move(lookup); }

    int ConfIndex() const { return Conf; }
    bool IsReplyConf() const { return Replies; }
    bool IsEmpty() const { return Empty; }
    qint32 Position() const { return Pos; }
    qint32 CurBlock() const { return Block; }
    qint32 CurNumber() const { return Number; }
    std::shared_ptr<MessageList> List() const { return Messages; }
    const QwkHeader &Header() const { return Head; }
    // The linked quick message list, or nullptr.
    TMsgListWindow *LinkedList() const;
    // Messages displayed so far.
    int Displays() const { return DisplayCount; }

    QLabel *Static(int id) const;
    ColorReadWnd *ColourView() const { return Colour; }
    TEditorControl *PlainView() const { return Plain; }
    bool PlainShown() const;
    // The panel's row height and the width of its first column, as the display fonts give them.
    int RowHeight() const { return RowPixels; }
    int FirstColumnWidth() const { return ColumnPixels; }

    // The context menus, built from the frame's actions; the caller owns them.
    QMenu *BuildReaderMenu();
    QMenu *BuildEditorMenu();
    // Their command ids in order, 0 for a separator.
    QList<int> ReaderMenuCommands() const;
    QList<int> EditorMenuCommands() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState &App() const;
    void CreatePanel();
    void ApplyFonts();
    void LayOut();
    void PlaceStatics();
    TReadWindow(FrameServices &frame, PacketState &packet, int confIndex, qint32 position,
                const QByteArray &highlight, qint32 startBlock, QWidget *parent);
    void Open(qint32 requested);
    void CloseLater();
    void Activated();

    void SetStatics(const MessageEntry &entry);
    void FillText(const MessageEntry &entry);
    bool ScanHeaderAndCodes(const MessageEntry &entry, bool &colourCodes);
    void PublishCurrentMessage(const MessageEntry &entry);
    std::optional<AttachmentNames> FindAttachment() const;
    // The file of any message of this reader's conference, found and placed as when it is shown.
    std::optional<AttachmentNames> FindAttachmentOf(quint16 headConference, qint32 number) const;
    QString PlaceAttachmentOf(quint16 headConference, qint32 number, const AttachmentNames &names) const;
    // The marker lines of a received message enter the attachment table; true when one was new.
    bool ScanAttachmentMarkers();
    void TakeMessageAttachment();

    void LoadPlain();
    void ShowPlain();
    void ShowColour();
    void SyncPlainToColour();

    // The message as ANSI art in a viewer (command 510), at once or once the events queued so far ran.
    QByteArray AnsiText() const;
    void ShowAsAnsi(bool later = false);

    void MoveTo(qint32 position);
    void Resort(int mode);
    void Rot13();
    void SelectAll();
    void ToggleReplyDeleted();
    // Replying: a reply editor on the shown message, or on the stored reply it is.
    void ReplyToMessage();
    void EditReply();
    void StealTagline();
    void CheckSortMenu();
    QMenu *BuildMenu(const QList<int> &ids);

    // Printing: the six heading lines, then the plain text or its selected lines.
    void PrintMessage();
    // Command 654: the displayed message's file copied to a folder the user picks.
    void CopyAttachmentFile();
    // 654 follows the displayed message's attachment while this reader is in front.
    void EnableAttachmentCopy();
    // A message of the list printed without showing it; false when the user cancelled.
    bool PrintBlock(qint32 block);
    // Folders (read_window_folders.cpp): the shown message through the pick dialog, or the message
    // at block to folderId (-1: ask). Answers the folder used, -1 when cancelled or failed.
    void AddShownToFolder();
    qint32 AddBlockToFolder(qint32 block, qint32 folderId);
    bool RunPrint(const QStringList &heading, const QStringList &lines, std::optional<EditorRange> selection);
    // The header block's fields for a message of this reader's conference.
    struct HeaderBlockFields HeadingFields(const QwkHeader &header, const MessageEntry &entry) const;
    QStringList PrintHeading(const QwkHeader &header, const MessageEntry &entry) const;
    MessageTextSettings PlainTextSettings() const;

    // Exporting, forwarding and jumping (read_window_actions.cpp). A block of -1 is the shown message,
    // whose lines come from the plain view; any other is laid out apart and shown nowhere.
    struct ActionMessage;
    std::optional<ActionMessage> MessageForAction(qint32 block);
    QStringList LaidOutLines(const MessageSource &source, const QwkHeader &header, qint32 block);
    QStringList ExportHeading(const QwkHeader &header, const MessageEntry &entry) const;
    void ExportMessage(qint32 block = -1);
    void ExportMore(ExportRun &run);
    void ExportAndEdit();
    void ExportAndPrint();
    void ForwardMessage(qint32 block = -1);
    void JumpReplyOriginal();
    bool HandleActionCommand(int id);
    std::unique_ptr<TEditorControl> Layout; // lays out messages that are not shown
    std::unique_ptr<MessageWindowDevice> RunWindow; // the message file, for one export of several

    // The linked quick message list.
    void OpenMessageIndex();
    void TellLinkedList();
    void FocusTellsLinkedList();
    void ShowBlockFromList(qintptr how, qint32 block);
    void ChangeConferenceFromList(qintptr next);
    void CloseLinkedList();

    FrameServices &Frame;
    PacketState &Packet;
    int Conf = 0;
    bool Replies = false;
    bool Empty = false;
    bool MarkOnDisplay = true;
    bool PlainLoaded = false;
    bool ClosePending = false;
    bool Closing = false;
    qint32 Pos = 1;
    qint32 StartBlock = -1; // opened at this message, not where the reading order would start
    qint32 Block = -1;
    qint32 Number = 0;
    QwkHeader Head;
    MessageFields Fields; // the full To, From and Subject of Head's message
    QByteArray FirstBlockStart; // the first 150 characters of the first text block
    QList<QByteArray> MarkerLines; // the first lines shown, where a door announces an attachment
    std::shared_ptr<MessageList> Messages;
    AttachmentLookup Attachments;
    std::optional<AttachmentNames> Attachment; // what the lookup said of the displayed message
    QString AttachmentPath; // the displayed message's file in "Attach", empty when it has none
    QPointer<TMsgListWindow> QuickList;
    int DisplayCount = 0;

    QList<QLabel *> Statics;
    ColorReadWnd *Colour = nullptr;
    TEditorControl *Plain = nullptr;
    int RowPixels = 0;
    int ColumnPixels = 0;

    // The reading order (read_window_order.cpp): where reading starts and how it moves on.
    class OrderEffects;
    void CreateReadingOrder();
    void OpenInReadingOrder(qint32 requested);
    bool HandleReadingOrderCommand(int id);
    void PushReadingState();
    void PullReadingState();
    std::unique_ptr<ReadingState> Reading;
    std::unique_ptr<ReadingEffects> Effects;
    std::unique_ptr<ReadingOrder> Order;
};

// A message's plain text as the plain view loads it: UTF-8, ANSI (text conversions on) or PC bytes.
QString PlainShownText(QByteArray text, bool ansi, bool utf8);

// The frame's reader factory: a reader on the open packet, highlighting the search words; nullptr
// without an open packet.
TMdiChild *CreateReadWindow(FrameServices &frame, int confIndex, qint32 position,
                            const QStringList &highlight);
// The same starting at the message whose header is at 0-based block.
TMdiChild *CreateReadWindowAt(FrameServices &frame, int confIndex, qint32 block);
