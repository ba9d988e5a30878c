/*
 * Shows the open packet's conferences in an MDI child window and opens, adds or drops the selected
 * one. Rows maps list rows to conference table indexes; Fill rebuilds it and refreshes the model,
 * which asks LineText for text when needed. Moving the selection updates the shared CurConf, and
 * commands and private messages from the frame arrive through HandleCommand and HandleMessage.
 * Opening readers, starting new messages and closing the packet are passed on to the frame. While
 * a packet is open, closing this window first asks the frame to close that packet.
 */
#include "packet/conf_list_window.h"

#include "app/frame_services.h"
#include "app/settings.h"
#include "packet/conf_list_lines.h"
#include "packet/conf_table.h"
#include "packet/control_message.h"
#include "packet/ndx_record.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "platform/prompt.h"
#include "read/find_list_model.h"
#include "read/owner_draw_list.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resources.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <cstdlib>

namespace {

const QString kTitle = QStringLiteral("Conference List");
const QString kIcon = QStringLiteral("File_Cabinet2");
const QString kMailOnlyText = QStringLiteral("Confs With Mail Only");
const QString kEmptyCaption = QStringLiteral("Empty Conference");
const QString kErrorCaption = QStringLiteral("Error");
constexpr int kGrey = 192;
constexpr int kBoxX = 4;
constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 19;
// Below this client height the window keeps its layout as it is.
constexpr int kMinLayoutHeight = 20;
constexpr int kDefaultWidth = 500;
constexpr int kDefaultHeight = 400;
constexpr int kReaderStart = 1;

void Tell(const QString &caption, const QString &text, PromptIcon icon) {
    CurrentPrompter().Ask(caption, text, icon, PromptButtons::Ok);
}

} // namespace

TConfListWindow::TConfListWindow(FrameServices &frame, PacketState &packet, QWidget *parent)
    : TMdiChild(parent), Frame(frame), Packet(packet) {
    RunState &run = App().Run;
    // A new list belongs to an open packet; closing it now asks to close that packet.
    run.CloseConfList = false;
    setObjectName(ClassName());
    setWindowTitle(kTitle);
    setWindowIcon(Resources::Icon(kIcon));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(kGrey, kGrey, kGrey));
    setPalette(grey);

    MailOnly = new QCheckBox(kMailOnlyText, this);
    MailOnly->setProperty("id", kMailOnlyId);
    MailOnly->setGeometry(kBoxX, 0, kBoxWidth, kBoxHeight);
    // Clicking the box leaves the focus in the list.
    MailOnly->setFocusPolicy(Qt::NoFocus);
    // The box is the opposite of the setting: checked means ShowAllConfs is off.
    MailOnly->setChecked(!run.ShowAllConfs);
    // The clicked signal comes from the user's action and not from setChecked, so setting the box
    // in code does not refill the list.
    connect(MailOnly, &QCheckBox::clicked, this, [this](bool checked) {
        App().Run.ShowAllConfs = !checked;
        Fill();
        Lines->setFocus();
    });

    Lines = new TOwnerDrawList(TOwnerDrawList::Family::ConferenceList, this);
    Lines->setProperty("id", kListId);
    Lines->setGeometry(0, kBoxHeight, kDefaultWidth, kDefaultHeight - kBoxHeight);
    Lines->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The lines are made from the conference table only when the list shows or searches them.
    Lines->Model()->SetProvider({[this] { return int(Rows.size()); },
                                 [this](int row) { return LineText(row); },
                                 [this](int row) { return qint32(Rows.value(row, -1)); }});
    Lines->installEventFilter(this);
    // CurConf follows each move of the current row, so other code finds the conference's table
    // index there without asking this window. The row is checked because Rows can be shorter than
    // the list was a moment ago.
    connect(Lines->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() < Rows.size())
                    App().Run.CurConf = Rows.at(current.row());
            });
    connect(Lines, &QAbstractItemView::doubleClicked, this, [this] { OpenConference(); });
    // The MDI area sends this for whichever child becomes active, and with null when none is, so
    // the handler reacts only to its own sub window.
    connect(Frame.MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (sub && sub == SubWindow())
            Activated();
    });

    resize(kDefaultWidth, kDefaultHeight);
    ApplyListFont();
    Fill();
}

TConfListWindow::~TConfListWindow() {
    // The list's lines come from members that go before the list does.
    Lines->selectionModel()->disconnect(this);
    Lines->Model()->Clear();
}

AppState &TConfListWindow::App() const {
    return Frame.State();
}

QMdiSubWindow *TConfListWindow::SubWindow() const {
    // Null as long as the window has not been put into an MDI sub window; callers have to check.
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

QString TConfListWindow::LineText(int row) const {
    if (row < 0 || row >= Rows.size())
        return QString();
    const ConfEntry *entry = Packet.Table.Find(Rows.at(row));
    if (!entry)
        return QString();
    // Counts the lines really formatted; rows that are out of range or have no table entry do not
    // count.
    ++Formatted;
    return ConfListLine(*entry, App().Run.MaxConfNameLen);
}

// Rows must be replaced before Refresh, because the model's provider reads the row count and texts
// from it. The frame is told each time whether replies can be saved. The selection is not restored
// here; RefreshList does that.
void TConfListWindow::Fill() {
    const RunState &run = App().Run;
    const ConfListRows rows = SelectConfListRows(Packet, run.LastConfIndex, run.ShowAllConfs);
    Rows = rows.Indexes;
    Lines->Model()->Refresh();
    Frame.SendToFrame(rows.RepliesHaveMessages ? pm_EnableSaveReplies : pm_DisableSaveReplies);
}

int TConfListWindow::SelectedIndex() const {
    const int row = Lines->SelectedRow();
    return row >= 0 && row < Rows.size() ? Rows.at(row) : -1;
}

// Takes a conference table index, not a row. With Rows holding 3, 7 and 9, index 7 selects row 1,
// while 8 or -1 is not found and falls back to row 0. An empty list is left alone.
void TConfListWindow::SelectIndex(int index) {
    const int row = int(Rows.indexOf(index));
    if (row >= 0)
        Lines->SelectRow(row);
    else if (!Rows.isEmpty())
        Lines->SelectRow(0);
}

// The table index is saved, not the row, since a refill can move a conference to another row or
// remove it.
void TConfListWindow::RefreshList() {
    const int index = SelectedIndex();
    Fill();
    SelectIndex(index);
}

// Runs after the window has its sub window, because the fitting width includes that sub window's
// margins.
void TConfListWindow::SetUp(QMdiSubWindow *sub) {
    PlaceSubWindow(sub, App().Cfg, App().Data.ConfListRect, QSize(FittingWidth(sub), kDefaultHeight));
    if (!Rows.isEmpty())
        Lines->SelectRow(0);
    Lines->setFocus();
}

int TConfListWindow::LongestLineWidth() const {
    if (Rows.isEmpty())
        return 0;
    QStyleOptionViewItem option;
    option.initFrom(Lines);
    option.font = Lines->font();
    const FindListModel *model = Lines->Model();
    QAbstractItemDelegate *delegate = Lines->itemDelegate();
    // Every line has the same number of characters, so in a fixed-pitch font one line tells the width.
    const int measured = QFontInfo(option.font).fixedPitch() ? 1 : int(Rows.size());
    int widest = 0;
    for (int row = 0; row < measured; ++row)
        widest = qMax(widest, delegate->sizeHint(option, model->index(row)).width());
    return widest;
}

// The width that shows the longest line without sideways scrolling, at least kDefaultWidth. Lines
// of 520 pixels, a frame of 1 on each side, a scroll bar of 16 and margins of 4 and 4 need 546; a
// visible area 530 wide cuts that to 530. The area's limit comes last, so it also overrides the
// default width.
int TConfListWindow::FittingWidth(const QMdiSubWindow *sub) const {
    const QMargins frame = sub->contentsMargins();
    const int scrollBar = Lines->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Lines);
    const int wanted =
        LongestLineWidth() + 2 * Lines->frameWidth() + scrollBar + frame.left() + frame.right();
    const int width = qMax(kDefaultWidth, wanted);
    // An MDI area not on the screen yet has no size worth keeping to.
    const QWidget *area = Frame.MdiArea()->viewport();
    return area->isVisible() && area->width() > 0 ? qMin(width, area->width()) : width;
}

void TConfListWindow::ApplyListFont() {
    const LogFont &logFont = App().Run.DisplayFonts[kConfListFontSlot];
    const QFont font = LogFontToQFont(logFont);
    setFont(font);
    Lines->SetListFont(font);
    // A LogFont height may be negative, which means character height instead of cell height, so
    // only its size counts: -13 gives rows of 14 pixels. Zero asks for a default height and says
    // nothing about pixels, so the row height is left as it is.
    if (logFont.lfHeight != 0)
        Lines->SetItemHeight(std::abs(int(logFont.lfHeight)) + 1);
}

void TConfListWindow::FontsChanged() {
    ApplyListFont();
    RefreshList();
    update();
}

void TConfListWindow::Activated() {
    // Once the program is closing, the frame's own command context is set, not the list's; the
    // focus handler in eventFilter applies the same rule.
    Frame.SetCommandContext(App().Run.Closing ? CommandContext::Frame : CommandContext::ConfList);
    Lines->setFocus();
}

void TConfListWindow::resizeEvent(QResizeEvent *event) {
    TMdiChild::resizeEvent(event);
    if (height() <= kMinLayoutHeight)
        return;
    // The box takes a strip of kBoxHeight at the top and the list gets the rest: in a window of
    // 500 by 400 the box is 496 wide and the list 500 by 381.
    MailOnly->setGeometry(kBoxX, 0, qMax(0, width() - kBoxX), kBoxHeight);
    Lines->setGeometry(0, kBoxHeight, width(), height() - kBoxHeight);
}

bool TConfListWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Lines) {
        if (event->type() == QEvent::FocusIn) {
            // The frame's one menu bar stays in place for every child, so only the context changes.
            Frame.SetCommandContext(App().Run.Closing ? CommandContext::Frame : CommandContext::ConfList);
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Enter opens the conference as a double click does. Shift and the keypad flag are not
            // excluded, so the keypad's Enter works too; with Ctrl, Alt or Meta the key goes on to
            // the list. Returning true keeps the list from handling the key as well.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                OpenConference();
                return true;
            }
        }
    }
    return TMdiChild::eventFilter(watched, event);
}

void TConfListWindow::OpenConference() {
    if (Rows.isEmpty())
        return;
    // With nothing selected SelectedRow is negative, and the first conference is opened; Rows is
    // known not to be empty here.
    const int row = qMax(Lines->SelectedRow(), 0);
    const int index = Rows.at(row);
    AppState &app = App();
    app.Run.CurConf = index;
    // Select makes this entry the table's current one, which the message count below is read from,
    // so it has to come first.
    if (!Packet.Table.Select(index))
        return;

    if (app.Cfg.TrackReadWindows) {
        const qintptr answer = Frame.SendToFrame(pm_FindReader);
        // Only a window the frame really has is trusted as the answer.
        for (TMdiChild *child : Frame.Children()) {
            // The answer is compared as an address and never followed; a zero or unknown answer
            // falls through to opening a reader.
            if (answer == 0 || reinterpret_cast<qintptr>(child) != answer)
                continue;
            Frame.ActivateChild(child);
            return;
        }
    }

    if (Packet.Table.CurEntry.Count > 0) {
        Frame.SendToFrame(pm_OpenReader, index, kReaderStart);
        return;
    }
    OpenEmptyConference(index);
}

void TConfListWindow::OpenEmptyConference(int index) {
    const ConfEntry *entry = Packet.Table.Find(index);
    // The search conference gets only a notice, with no offer to write a new message there.
    if (entry && entry->Number == kSearchConference) {
        Tell(kEmptyCaption, QStringLiteral("There are no messages in this conference..."),
             PromptIcon::Information);
        return;
    }
    if (CurrentPrompter().Ask(
            kEmptyCaption,
            QStringLiteral("There are no messages in this conference, would you like to enter a "
                           "new one?"),
            PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The frame's new-message command asks for the conference and opens the editor; until the editor
    // exists the command is greyed and this does nothing.
    Frame.RunCommand(cm_EnterMessage);
}

// Asks for confirmation and then stores an ADD or DROP request for the door in the replies. The
// list is refreshed at the end whether the user agreed or not, and also after a failed send; the
// early returns skip that.
void TConfListWindow::RequestChange(bool add) {
    const int index = SelectedIndex();
    if (index < 0) {
        Tell(kErrorCaption,
             add ? QStringLiteral("There is no conference selected to add")
                 : QStringLiteral("There is no conference selected to drop"),
             PromptIcon::Information);
        return;
    }
    AppState &app = App();
    app.Run.CurConf = index;
    if (!Packet.Table.Select(index))
        return;
    // A copy, so the conference named in the question is the one the request is sent for, whatever
    // happens to the table's current entry while the prompt is open.
    const ConfEntry entry = Packet.Table.CurEntry;
    // Pseudo-conferences exist only in this program's table, so there is nothing to add or drop;
    // the command ends without a message.
    if (entry.Number >= kFirstPseudoConference)
        return;

    const QString name = OemToUnicode(entry.Name);
    const QString question =
        (add ? QStringLiteral("Add [") : QStringLiteral("Drop [")) + name + QStringLiteral("] Conference");
    const QString caption = add ? QStringLiteral("Add Conference ") : QStringLiteral("Drop Conference ");
    if (CurrentPrompter().Ask(caption, question, PromptIcon::Question, PromptButtons::YesNo) ==
        PromptAnswer::Yes) {
        const ControlMessageResult sent =
            SendControlMessage(app, Packet, add ? QByteArray("ADD") : QByteArray("DROP"), entry.Number);
        switch (sent.Status) {
        case ControlMessageStatus::Sent:
            break;
        case ControlMessageStatus::NoControlName:
            Tell(
                QStringLiteral("Control Message"),
                QStringLiteral("Unable to detect the door type.  Please enter the control message manually."),
                PromptIcon::Information);
            break;
        case ControlMessageStatus::ReplyFileError:
            Tell(kErrorCaption, QStringLiteral("Unable to open reply file...\r\n\r\n") + sent.Error,
                 PromptIcon::Stop);
            break;
        case ControlMessageStatus::WriteError:
            Tell(kErrorCaption,
                 QStringLiteral(
                     "The request could not be stored; the reply file was left as it was.\r\n\r\n") +
                     sent.Error,
                 PromptIcon::Stop);
            break;
        }
    }
    RefreshList();
}

// Moves the selection down one row and scrolls by one as well, so the selected line stays at the
// same height in the window: row 4 with the scroll bar at 2 becomes row 5 at 3. Qt stops the bar
// at its maximum, after which the selection itself moves down. On the last row nothing happens,
// and without a selection row 0 is chosen with no scrolling.
void TConfListWindow::MoveDown() {
    const int count = int(Rows.size());
    if (count == 0)
        return;
    const int row = Lines->SelectedRow();
    const int next = row < 0 ? 0 : qMin(row + 1, count - 1);
    if (next == row)
        return;
    QScrollBar *bar = Lines->verticalScrollBar();
    if (row >= 0)
        bar->setValue(bar->value() + 1);
    Lines->SelectRow(next);
}

// Returns true for a command that was dealt with here and false for an unknown one. The find
// commands return the list's own answer.
bool TConfListWindow::HandleCommand(int id) {
    switch (id) {
    case kCloseId:
        // Closing the sub window takes its frame away too; the bare close serves a window that has
        // none.
        if (QMdiSubWindow *sub = SubWindow())
            sub->close();
        else
            close();
        return true;
    case cm_AddConference:
        RequestChange(true);
        return true;
    case cm_DropConference:
        RequestChange(false);
        return true;
    case cm_FindConference:
    case cm_FindNextConference:
        return Lines->HandleCommand(id);
    case cm_UpdateMenuChecks:
        // Finding the next match needs an earlier search text, so the command is enabled only when
        // the model has one.
        Frame.EnableCommand(cm_FindNextConference, !Lines->Model()->SearchText().isEmpty());
        return true;
    case cm_ListDown:
        MoveDown();
        return true;
    case cm_ContextHelp:
        CurrentHelp().ShowContext(kHelpContext);
        return true;
    default:
        return false;
    }
}

qintptr TConfListWindow::HandleMessage(PrivateMessage &message) {
    switch (message.number) {
    case pm_SelectConference: {
        // wParam is a conference table index. If it is not listed the selection stays, unlike in
        // SelectIndex, which would go to the first row.
        const int row = int(Rows.indexOf(int(message.wParam)));
        if (row >= 0)
            Lines->SelectRow(row);
        return 0;
    }
    case pm_RefreshConfList:
    case pm_RepliesChanged:
        RefreshList();
        return 0;
    default:
        return TMdiChild::HandleMessage(message);
    }
}

// The window's place is remembered on each attempt, even a refused one. With a packet open the
// first attempt returns false and queues the packet's closing; a later attempt succeeds once
// CloseConfList is set or PacketOpen is off.
bool TConfListWindow::CanClose() {
    AppState &app = App();
    RememberSubWindowRect(SubWindow(), app.Cfg, app.Data.ConfListRect);
    // Without a packet there is nothing to close first.
    if (app.Run.CloseConfList || !app.Run.PacketOpen)
        return true;
    // Closing the list closes the packet, which then closes this window; the close runs once this
    // answer is given.
    // The frame window is the call's context, so the call is dropped if the frame goes first.
    FrameServices *frame = &Frame;
    // The lambda holds the frame pointer instead of this, because it runs later from the event
    // loop and must not depend on this window still being there.
    QMetaObject::invokeMethod(
        Frame.FrameWidget(), [frame] { frame->RunCommand(cm_ClosePacket); }, Qt::QueuedConnection);
    return false;
}

// A direct close is put to the same test, so it cannot get round the closing of the packet.
void TConfListWindow::closeEvent(QCloseEvent *event) {
    if (CanClose())
        event->accept();
    else
        event->ignore();
}

TConfListWindow *FindConferenceList(const FrameServices &frame) {
    for (TMdiChild *child : frame.Children())
        if (auto *list = qobject_cast<TConfListWindow *>(child))
            return list;
    return nullptr;
}

// Keeps to one list per frame: an existing window is brought forward, and a new one is made only
// if none is found. Returns null when no packet is open.
TConfListWindow *ShowConferenceList(FrameServices &frame) {
    PacketState *packet = frame.OpenPacket();
    if (!packet)
        return nullptr;
    TConfListWindow *list = FindConferenceList(frame);
    if (!list) {
        // The window keeps a reference to the packet, not a copy, so the packet state has to
        // outlive it. AddChild must come before SetUp, which needs the sub window it returns.
        list = new TConfListWindow(frame, *packet);
        list->SetUp(frame.AddChild(list));
        return list;
    }
    QMdiSubWindow *sub = list->SubWindow();
    if (sub) {
        if (sub->isMinimized())
            sub->showNormal();
        frame.MdiArea()->setActiveSubWindow(sub);
    }
    list->List()->setFocus();
    return list;
}
