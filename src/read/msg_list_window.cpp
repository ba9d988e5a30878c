/*
 * Shows one line per message and keeps its selection in step with a reader window through private
 * messages. Moving to a line or opening it sends that line's block to the reader; what the reader
 * sends back arrives in HandleMessage and changes the selection under Quiet, so it is not echoed.
 * A row means another message after a sort, so the two windows name messages by block. The list is
 * replaced only in Fill, which also restores the selection. Commands enter through HandleCommand
 * and either act here or are handed to the reader. CanClose or Unlink ends the link.
 */
#include "read/msg_list_window.h"

#include "app/frame_services.h"
#include "app/settings.h"
#include "output/export_writer.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "platform/prompt.h"
#include "read/find_list_model.h"
#include "read/message_access.h"
#include "read/message_list.h"
#include "read/msg_list_lines.h"
#include "read/owner_draw_list.h"
#include "read/sort_menu.h"
#include "read/tagged_index.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resources.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

const QString kCaption = QStringLiteral("Quick Message List");
const QString kIcon = QStringLiteral("Blue_File");
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 300;
// 880's wParam: show, show and take the focus, the list is gone.
constexpr int kShow = 0;
constexpr int kShowAndFocus = 1;
constexpr int kUnlink = 2;

} // namespace

TMsgListWindow::TMsgListWindow(FrameServices &frame, PacketState &packet, TMdiChild *reader, int confIndex,
                               qint32 position, std::shared_ptr<MessageList> list, QWidget *parent)
    : TMdiChild(parent), Frame(frame), Packet(packet), Reader(reader), Conf(confIndex) {
    setObjectName(ClassName());
    setWindowIcon(Resources::Icon(kIcon));
    setAutoFillBackground(true);

    TitleText = new QLabel(this);
    TitleText->setProperty("id", kTitlesId);
    TitleText->setTextFormat(Qt::PlainText);

    LineList = new TOwnerDrawList(TOwnerDrawList::Family::MessageLines, this);
    LineList->setProperty("id", kLinesId);
    LineList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The model holds no lines itself: it gets the count, a row's text and a row's block from
    // these callbacks. They capture this, so they must be cleared before the window's members go.
    // A row outside the list answers -1, which is no block.
    LineList->Model()->SetProvider(
        {[this] { return List ? int(List->Count()) : 0; }, [this](int row) { return LineText(row); },
         [this](int row) {
             return List && row >= 0 && row < List->Count() ? List->At(row).Block : qint32(-1);
         }});
    LineList->installEventFilter(this);
    // Focus given to the window goes to its lines.
    setFocusProxy(LineList);
    // This signal comes for changes made by code as well as by the user; Quiet above zero marks
    // the former, which the reader must not be told about.
    connect(LineList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (Quiet == 0 && current.isValid())
                    ShowInReader(current.row(), kShow);
            });
    connect(LineList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { OpenLine(index.row()); });
    // Qt sends this signal for whichever sub-window becomes active, and with null when none is, so
    // the window picks out its own.
    connect(Frame.MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (sub && sub == SubWindow())
            Activated();
    });

    SetCaption(false);
    ApplyFont();
    resize(kDefaultWidth, kDefaultHeight);
    Fill(std::move(list), false);
    // The position is held to the list: of 10 messages, position 0 gives row 0 and position 14
    // gives row 9. An empty list is left out, as its upper bound would lie below the lower one.
    if (List && !List->IsEmpty())
        SelectQuietly(int(qBound(qint32(1), position, qint32(List->Count()))) - 1);
}

TMsgListWindow::~TMsgListWindow() {
    // The lines come from members that go before the list control does.
    LineList->selectionModel()->disconnect(this);
    LineList->Model()->Clear();
}

AppState &TMsgListWindow::App() const {
    return Frame.State();
}

// Null while the parent is not an MDI sub-window, as before the window has been put into the MDI
// area.
QMdiSubWindow *TMsgListWindow::SubWindow() const {
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// A numbered conference reads like "Quick Message List - (12) General"; from
// kFirstPseudoConference up the name stands alone. After a change of conference a second space
// goes before the bracket. An index the table does not know leaves the caption without a name.
void TMsgListWindow::SetCaption(bool afterChange) {
    QString caption = kCaption + QStringLiteral(" - ");
    if (const ConfEntry *entry = Packet.Table.Find(Conf)) {
        const QString name = OemToUnicode(entry->Name, false);
        if (entry->Number >= kFirstPseudoConference)
            caption += name;
        else
            caption += (afterChange ? QStringLiteral(" (") : QStringLiteral("(")) +
                       QString::number(entry->Number) + QStringLiteral(") ") + name;
    }
    setWindowTitle(caption);
}

void TMsgListWindow::ApplyFont() {
    const LogFont &logFont = App().Run.DisplayFonts[kMsgListFontSlot];
    const QFont font = LogFontToQFont(logFont);
    LineList->SetListFont(font);
    if (logFont.lfHeight != 0)
        LineList->SetItemHeight(std::abs(int(logFont.lfHeight)) + 1);
    TitleText->setFont(font);
    TitleText->setText(MsgListTitles(App().Cfg.DisplaySubjectFirstOnQML));
}

QString TMsgListWindow::LineText(int row) const {
    if (!List || row < 0 || row >= List->Count())
        return QString();
    const MessageEntry &entry = List->At(row);
    // Counted before the header is read, so a line left blank by a failed read counts too.
    ++Made;
    const std::optional<QwkHeader> header =
        ReadHeader(MessageSource::Of(Packet, App().Run.WorkPath), entry.Block, Replies || entry.Reply);
    // A header that cannot be read leaves its line blank rather than show another message.
    if (!header)
        return QString();
    // Replies never show the marker, so the read marks are not asked about them.
    const bool read = !Replies && IsEntryRead(Frame.Marks(), entry);
    return MsgListLine(*header, Replies, read, App().Cfg.DisplaySubjectFirstOnQML);
}

// Carries the selection over by block, because rows move: a message with block 40 on row 2 may be
// on row 7 after a sort. Blocks the new list lacks drop out of the selection. Without
// keepSelection nothing is carried over, as suits another conference.
void TMsgListWindow::Fill(std::shared_ptr<MessageList> list, bool keepSelection) {
    QList<qint32> selected;
    qint32 current = -1;
    // Gathered while List is still the old one; once it is replaced, the selected rows would name
    // other messages.
    if (keepSelection && List) {
        for (int row : SelectedRows())
            selected.append(List->At(row).Block);
        const int row = LineList->SelectedRow();
        if (row >= 0 && row < List->Count())
            current = List->At(row).Block;
    }
    // Looked up on each fill, since Conf may have changed. LineText relies on it, so it is set
    // before the model is refreshed.
    const ConfEntry *entry = Packet.Table.Find(Conf);
    Replies = entry && entry->Number == kRepliesConference;
    List = std::move(list);
    ++Quiet;
    LineList->Model()->Refresh();
    if (List) {
        QItemSelectionModel *selection = LineList->selectionModel();
        // The current line is set first, and the others are then added with Select, which leaves
        // rows already selected as they are.
        if (current >= 0) {
            const qsizetype row = List->IndexOfBlock(current);
            if (row >= 0)
                LineList->SelectRow(int(row));
        }
        for (qint32 block : selected) {
            const qsizetype row = List->IndexOfBlock(block);
            if (row >= 0)
                selection->select(LineList->Model()->index(int(row)), QItemSelectionModel::Select);
        }
    }
    --Quiet;
}

void TMsgListWindow::Refill(std::shared_ptr<MessageList> list) {
    Fill(std::move(list), true);
}

QList<int> TMsgListWindow::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex &index : LineList->selectionModel()->selectedIndexes())
        rows.append(index.row());
    // The selection model returns its indexes in the order of its ranges, which depends on how the
    // user selected; sorting makes prints and exports run down the list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TMsgListWindow::SelectQuietly(int row) {
    // A count rather than a flag, so that quiet sections may nest without the inner one ending the
    // outer.
    ++Quiet;
    LineList->SelectRow(row);
    --Quiet;
}

// The selection is made quietly and the message then sent outright, so the reader hears of it
// once, even when the row was already current and no change is signalled.
void TMsgListWindow::SelectAndShow(int row) {
    SelectQuietly(row);
    ShowInReader(row, kShow);
}

// Callers may pass a row of -1 for no selection; the check here turns it into nothing sent.
void TMsgListWindow::ShowInReader(int row, int how) {
    if (!Reader || !List || row < 0 || row >= List->Count())
        return;
    SendPrivateMessage(Reader, pm_ShowBlock, how, List->At(row).Block);
}

void TMsgListWindow::ReplyToSelected() {
    if (!Reader)
        return;
    ShowInReader(LineList->SelectedRow(), kShowAndFocus);
    // The reader answers once it shows the message and has the focus.
    QPointer<TMdiChild> reader = Reader;
    // Queued with the reader as context, so Qt drops the call if the reader is destroyed first.
    // The captured copy also keeps the call independent of this window's own link, which may be
    // cleared by then.
    QMetaObject::invokeMethod(
        reader,
        [reader] {
            if (reader)
                reader->HandleCommand(cm_Reply);
        },
        Qt::QueuedConnection);
}

// Asks for a repaint of one line, which makes its text and read marker anew. A row outside the
// model gives an invalid index and is ignored.
void TMsgListWindow::UpdateRow(int row) {
    const QModelIndex index = LineList->Model()->index(row);
    if (index.isValid())
        LineList->update(index);
}

void TMsgListWindow::OpenLine(int row) {
    if (!List || row < 0 || row >= List->Count())
        return;
    // Marked before the line is repainted, so that the repaint finds the mark. Replies have none
    // to set.
    if (!Replies)
        MarkEntryRead(Frame.Marks(), List->At(row));
    UpdateRow(row);
    ShowInReader(row, kShowAndFocus);
}

void TMsgListWindow::SetUp(QMdiSubWindow *sub) {
    if (!sub)
        return;
    PlaceSubWindow(sub, App().Cfg, App().Data.MsgListRect, QSize(kDefaultWidth, kDefaultHeight));
    const int row = LineList->SelectedRow();
    // Scrolled only after the window has its size, since that decides which lines are in view.
    if (row >= 0)
        LineList->scrollTo(LineList->Model()->index(row));
    LineList->setFocus();
}

void TMsgListWindow::resizeEvent(QResizeEvent *event) {
    TMdiChild::resizeEvent(event);
    LayOut();
}

void TMsgListWindow::LayOut() {
    TitleText->setGeometry(kTitlesX, 0, qMax(0, width() - kTitlesX), kTitlesHeight);
    const int frame = 2 * LineList->frameWidth();
    const int room = qMax(0, height() - kLinesTop);
    const int line = qMax(1, LineList->ItemHeight());
    const int whole = (room - frame) / line;
    LineList->setGeometry(0, kLinesTop, width(), whole > 0 ? whole * line + frame : room);
}

void TMsgListWindow::FontsChanged() {
    ApplyFont();
    // The same list is filled in again to have its lines remade with the selection kept. LayOut
    // follows because a new item height changes how many whole lines fit.
    Fill(List, true);
    LayOut();
    update();
}

void TMsgListWindow::Activated() {
    // Sub-windows can still be activated while the program closes; the current conference and the
    // focus are then left alone.
    if (App().Run.Closing)
        return;
    Frame.SendToFrame(pm_ListContext);
    App().Run.CurConf = Conf;
    LineList->setFocus();
}

// The lines can gain the focus without a change of sub-window, so the current conference is set
// here too. The event is only watched and goes on through the base class.
bool TMsgListWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == LineList && event->type() == QEvent::FocusIn && !App().Run.Closing) {
        Frame.SendToFrame(pm_ListContext);
        App().Run.CurConf = Conf;
    }
    return TMdiChild::eventFilter(watched, event);
}

void TMsgListWindow::ChangeConference(bool next) {
    if (Reader)
        SendPrivateMessage(Reader, pm_ChangeConference, next ? 1 : 0);
    Frame.SendToFrame(pm_ListContext);
    // Conf is read after the send, because the reader may have answered with a new conference
    // through ConferenceChangedInReader. The list then takes the context and the focus back.
    App().Run.CurConf = Conf;
    LineList->setFocus();
}

// Of 5 lines, row 3 moves on to row 4, and row 4 asks for the next conference. With no line
// selected the first is taken; an empty list does nothing.
void TMsgListWindow::MoveNext() {
    const int count = LineList->Model()->Count();
    const int row = LineList->SelectedRow();
    if (count == 0)
        return;
    if (row >= count - 1)
        ChangeConference(true);
    else
        SelectAndShow(row < 0 ? 0 : row + 1);
}

void TMsgListWindow::MovePrevious() {
    const int count = LineList->Model()->Count();
    const int row = LineList->SelectedRow();
    if (count == 0)
        return;
    // Only row 0 leaves for the previous conference. No selection is -1, which goes to the first
    // line instead.
    if (row == 0)
        ChangeConference(false);
    else
        SelectAndShow(row < 0 ? 0 : row - 1);
}

void TMsgListWindow::PageDown() {
    const int count = LineList->Model()->Count();
    if (count == 0)
        return;
    const int before = LineList->SelectedRow();
    QScrollBar *bar = LineList->verticalScrollBar();
    // The bar counts lines, not pixels, because the list scrolls per item, and setValue stops at
    // its maximum. With 50 lines, 20 in view and row 0 selected, successive calls select rows 20,
    // 30 and then 49: the third cannot scroll further, so the row found is not past the one
    // before.
    bar->setValue(bar->value() + bar->pageStep());
    int row = LineList->indexAt(QPoint(1, 1)).row();
    // At the end of the list the page cannot move on, so the last line is taken.
    if (row < 0 || row <= before)
        row = count - 1;
    SelectAndShow(row);
}

void TMsgListWindow::ReadSelected() {
    // The replies' blocks are in the reply file, which the tagged conference does not read.
    if (Replies || !List)
        return;
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    QList<qint32> blocks;
    for (int row : rows) {
        // Lines past the limit are left out without a message; the first ones in list order are
        // kept.
        if (blocks.size() == kMaxTaggedMessages)
            break;
        blocks.append(List->At(row).Block);
    }
    const TaggedIndexResult stored = StoreTaggedMessages(Packet, App().Run.WorkPath, blocks);
    if (!stored.Ok) {
        CurrentPrompter().Ask(QStringLiteral("Error"),
                              QStringLiteral("The tagged messages could not be written."), PromptIcon::Stop,
                              PromptButtons::Ok);
        return;
    }
    // Reached only once the tagged messages are stored. The conference list is refreshed before
    // the reader is asked for, and that request is posted rather than sent, so it does not run
    // inside this command.
    Frame.SendToFrame(pm_RefreshConfList);
    Frame.PostToFrame(pm_OpenReader, Packet.TaggedIndex, 0);
}

void TMsgListWindow::PrintSelected() {
    if (!Reader || !List)
        return;
    const QList<int> rows = SelectedRows();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each message prints itself, whatever the reader shows; Cancel in one dialog ends the run.
    for (qsizetype i = 0; i < rows.size() && i < kMaxTaggedMessages; ++i)
        if (!SendPrivateMessage(Reader, pm_PrintBlock, 0, List->At(rows[i]).Block))
            break;
    QApplication::restoreOverrideCursor();
}

void TMsgListWindow::AddSelectedToFolder() {
    if (!Reader || !List)
        return;
    // Each line's own message goes in, whatever the reader shows; the first asks for the folder.
    qint32 folder = -1;
    for (const int row : SelectedRows()) {
        // The answer to one request goes into the next: the first carries folder -1, and if the
        // reader answers 3, the remaining messages are sent with 3. A negative answer ends the
        // run.
        folder =
            qint32(SendPrivateMessage(Reader, pm_AddToFolder, 1, FolderRequest(List->At(row).Block, folder)));
        if (folder < 0)
            break;
    }
}

// The selected lines are what the user asked for, whatever the reader shows.
void TMsgListWindow::ExportSelected() {
    if (!Reader || !List)
        return;
    const QList<int> rows = SelectedRows();
    // The message's first parameter tells the cases apart: 0 for no selected line and so no block,
    // 2 for a single block, 1 for one step of a run.
    if (rows.isEmpty()) {
        SendPrivateMessage(Reader, pm_ExportBlock, 0);
        return;
    }
    if (rows.size() == 1) {
        SendPrivateMessage(Reader, pm_ExportBlock, 2, List->At(rows.first()).Block);
        return;
    }
    // One run object is shared by all the steps, so what the reader stores in it lasts from
    // message to message, and clearing Going ends the loop. It lives on this stack, so its address
    // is good only until the method returns.
    ExportRun run;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (qsizetype i = 0; i < rows.size() && run.Going; ++i) {
        run.Block = List->At(rows[i]).Block;
        run.Last = i + 1 == rows.size();
        SendPrivateMessage(Reader, pm_ExportBlock, 1, reinterpret_cast<qintptr>(&run));
    }
    QApplication::restoreOverrideCursor();
}

void TMsgListWindow::ForwardSelected() {
    if (!Reader || !List)
        return;
    // The line with the caret when it is selected, else the first selected one.
    const QList<int> rows = SelectedRows();
    int row = LineList->SelectedRow();
    // SelectedRow can name a line that is not among the selected ones, so it is checked against
    // them. With rows 4 and 9 selected and the caret on 6, row 4 is forwarded.
    if (!rows.contains(row))
        row = rows.isEmpty() ? -1 : rows.first();
    if (row < 0 || row >= List->Count())
        SendPrivateMessage(Reader, pm_ForwardBlock, 0, -1);
    else
        SendPrivateMessage(Reader, pm_ForwardBlock, 0, List->At(row).Block);
}

void TMsgListWindow::CheckMenu() {
    // The list's own order counts; the setting stands in only while there is no list.
    const int mode = List ? List->SortMode() : App().Cfg.SortOrder;
    CheckSortActions(Frame, mode);
    Frame.EnableCommand(cm_FindNextInList, !LineList->Model()->SearchText().isEmpty());
}

// Sorting and skipping threads are the reader's work, as the list is shared with it; a re-sorted
// list comes back through Refill.
void TMsgListWindow::PassToReader(int id) {
    if (Reader)
        Reader->HandleCommand(id);
}

QList<QPair<int, QString>> TMsgListWindow::ContextMenuItems() const {
    const bool several = SelectedRows().size() > 1;
    QList<QPair<int, QString>> items = {{cm_NextConference, QStringLiteral("Next Conference")},
                                        {cm_PreviousConference, QStringLiteral("Previous Conference")},
                                        {0, QString()},
                                        {cm_Reply, QStringLiteral("Reply...")},
                                        {cm_ForwardMessage, QStringLiteral("Forward...")},
                                        {0, QString()}};
    // Reading the selected messages is offered only for two or more, and the other texts then
    // speak of the selection.
    if (several)
        items << qMakePair(int(cm_PrintMessage), QStringLiteral("Print selected..."))
              << qMakePair(int(cm_ExportMessage), QStringLiteral("Export selected..."))
              << qMakePair(int(cm_AddToFolder), QStringLiteral("Add selected to a folder..."))
              << qMakePair(int(cm_ReadSelected), QStringLiteral("Read selected messages"));
    else
        items << qMakePair(int(cm_PrintMessage), QStringLiteral("Print..."))
              << qMakePair(int(cm_ExportMessage), QStringLiteral("Export..."))
              << qMakePair(int(cm_AddToFolder), QStringLiteral("Add to folder..."));
    items << qMakePair(0, QString()) << qMakePair(int(cm_SortByThread), QStringLiteral("Sort by thread"))
          << qMakePair(int(cm_SortByNumber), QStringLiteral("Sort by number"))
          << qMakePair(int(cm_SortByTo), QStringLiteral("Sort by who to"))
          << qMakePair(int(cm_SortByFrom), QStringLiteral("Sort by who from")) << qMakePair(0, QString())
          << qMakePair(int(cm_SkipToNextThread), QStringLiteral("Skip to next thread"));
    return items;
}

QMenu *TMsgListWindow::BuildContextMenu() {
    const int mode = List ? List->SortMode() : App().Cfg.SortOrder;
    auto *menu = new QMenu(this);
    for (const auto &[id, text] : ContextMenuItems()) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(text);
        action->setProperty("id", id);
        action->setEnabled(Frame.IsCommandEnabled(id));
        // Items that are not sort orders get -1 and stay without a check mark.
        const int itemMode = id == cm_SortByNumber   ? kSortByNumber
                             : id == cm_SortByThread ? kSortByThread
                             : id == cm_SortByTo     ? kSortByWhoTo
                             : id == cm_SortByFrom   ? kSortByWhoFrom
                                                     : -1;
        if (itemMode >= 0) {
            action->setCheckable(true);
            action->setChecked(itemMode == mode);
        }
        // Runs through the frame rather than this window's HandleCommand, matching the enabled
        // state, which was taken from the frame as well.
        connect(action, &QAction::triggered, this, [this, id] { Frame.RunCommand(id); });
    }
    return menu;
}

void TMsgListWindow::contextMenuEvent(QContextMenuEvent *event) {
    // Deleted on return from this handler. A QObject takes itself off its parent when it is
    // destroyed, so the window does not delete the menu again.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    menu->exec(event->globalPos());
}

bool TMsgListWindow::HandleCommand(int id) {
    switch (id) {
    case cm_NextMessage:
        MoveNext();
        return true;
    case cm_PreviousMessage:
        MovePrevious();
        return true;
    case cm_NextConference:
        ChangeConference(true);
        return true;
    case cm_PreviousConference:
        ChangeConference(false);
        return true;
    case cm_ListDown:
        PageDown();
        return true;
    case cm_OpenListMessage:
        OpenLine(LineList->SelectedRow());
        return true;
    case cm_Reply:
        ReplyToSelected();
        return true;
    case cm_ForwardMessage:
        ForwardSelected();
        return true;
    case cm_ExportMessage:
        ExportSelected();
        return true;
    case cm_SkipToNextThread:
    case cm_SortByNumber:
    case cm_SortByThread:
    case cm_SortByFrom:
    case cm_SortByTo:
        PassToReader(id);
        return true;
    case cm_ReadSelected:
        ReadSelected();
        return true;
    case cm_PrintMessage:
        PrintSelected();
        return true;
    case cm_AddToFolder:
        AddSelectedToFolder();
        return true;
    case cm_UpdateMenuChecks:
        CheckMenu();
        return true;
    case cm_FindInList:
    case cm_FindNextInList:
        // The list control searches its own lines, and its answer tells whether the command was
        // handled.
        return LineList->HandleCommand(id);
    case cm_ContextHelp:
        CurrentHelp().ShowContext(kHelpContext);
        return true;
    default:
        return false;
    }
}

void TMsgListWindow::ShowBlockFromReader(qint32 block) {
    if (!List)
        return;
    const qsizetype row = List->IndexOfBlock(block);
    if (row < 0)
        return;
    // Quiet, because the reader already shows this message and would otherwise be told to show it
    // again. The repaint is asked for separately, since the row may have been selected already
    // while its read marker changed.
    SelectQuietly(int(row));
    UpdateRow(int(row));
}

void TMsgListWindow::ConferenceChangedInReader(int confIndex, const std::shared_ptr<MessageList> *list) {
    if (!list)
        return;
    // Set before the caption and the fill, as both look the conference up by it. The pointer leads
    // to the sender's shared pointer, and Fill takes a copy, so nothing here depends on it after
    // the message.
    Conf = confIndex;
    SetCaption(true);
    Fill(*list, false);
}

void TMsgListWindow::RefreshMarkFromReader(qint32 block) {
    if (!List)
        return;
    int row = LineList->SelectedRow();
    if (row < 0) {
        const qsizetype at = List->IndexOfBlock(block);
        if (at < 0)
            return;
        row = int(at);
        SelectQuietly(row);
    }
    UpdateRow(row);
}

qintptr TMsgListWindow::HandleMessage(PrivateMessage &message) {
    switch (message.number) {
    case pm_ShowBlock:
    case pm_ChangeConference:
    case pm_RefreshReadMark:
        // Only the linked reader talks to the list; a message left over from an unlinked one is dropped.
        if (!Reader || Unlinked)
            return 0;
        if (message.number == pm_ShowBlock)
            ShowBlockFromReader(qint32(message.lParam));
        else if (message.number == pm_ChangeConference)
            ConferenceChangedInReader(int(message.wParam),
                                      reinterpret_cast<const std::shared_ptr<MessageList> *>(message.lParam));
        else
            RefreshMarkFromReader(qint32(message.lParam));
        return 0;
    default:
        return TMdiChild::HandleMessage(message);
    }
}

bool TMsgListWindow::CanClose() {
    if (Unlinked)
        return true;
    // Set before the reader is told, so that messages it sends back meanwhile are dropped by
    // HandleMessage, and a second call, such as the one from closeEvent, returns at once without
    // saving the place again.
    Unlinked = true;
    AppState &app = App();
    RememberSubWindowRect(SubWindow(), app.Cfg, app.Data.MsgListRect);
    if (Reader)
        SendPrivateMessage(Reader, pm_ShowBlock, kUnlink);
    // Cleared only after the farewell message, which needs the link; commands that arrive later
    // then find no reader and send nothing.
    Reader = nullptr;
    return true;
}

void TMsgListWindow::closeEvent(QCloseEvent *event) {
    if (CanClose())
        event->accept();
    else
        event->ignore();
}
