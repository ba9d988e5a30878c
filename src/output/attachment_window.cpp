/*
 * Lists the open packet's attachments, each row with an icon and two lines of text, and lets a row
 * be opened in a program or copied out. Fill builds three parallel sequences, the list rows,
 * Entries and Icons, and one row number indexes them all. Opening plans how the file is to be
 * started, then either starts it or first asks for a program and stores that choice. While a
 * packet is open, a close request is turned into a minimise. The window must be inside its MDI
 * sub-window before SetUp, Minimize or SubWindow can do anything useful.
 */
#include "output/attachment_window.h"

#include "app/frame_services.h"
#include "app/settings.h"
#include "output/copy_attachment_dialog.h"
#include "packet/conf_table.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/start_program.h"
#include "res/command_ids.h"
#include "res/resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kIcon = QStringLiteral("Attach_Icon");
const QString kNotFoundIcon = QStringLiteral("AttachNotFound");
const QString kErrorIcon = QStringLiteral("AttachError");
const QString kMimePrefix = QStringLiteral("mime:");
const QString kAccelerators = QStringLiteral("AccListAttachments");
// The icon spans pixels 1 to 32 from the left edge, so text at 35 leaves a small gap beside it.
constexpr int kTextLeft = 35;
constexpr int kSecondLine = 17;
constexpr int kIconSize = 32;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 240;
// Data roles through which Fill hands the icon name and the second line to the delegate; the first
// line travels as the ordinary display text.
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kSecondLineRole = Qt::UserRole + 2;

// The prefix tells a theme icon from a program resource: "mime:text-plain" asks the theme for
// "text-plain", while "AttachError" goes to Resources.
QIcon IconFor(const QString &name) {
    if (name.startsWith(kMimePrefix))
        return QIcon::fromTheme(name.mid(kMimePrefix.size()));
    return Resources::Icon(name);
}

// The theme's icon for the file's type, or empty when the theme has none.
QString MimeIconName(const QString &path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The specific icon is tried before the generic one. The theme is asked first, since a name it
    // lacks would leave the row without a picture.
    for (const QString &name : {type.iconName(), type.genericIconName()})
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return kMimePrefix + name;
    return {};
}

// The icon reflects how the file would open. Program and Desktop show the file type's own icon
// where the theme has one and differ only in their fallback; a refused file or one lacking an
// association shows the error icon.
QString ItemIconName(const AttachmentItem &item, const AttachmentOpenPlan &plan) {
    switch (plan.Kind) {
    case AttachmentOpenKind::Program: {
        const QString mime = MimeIconName(item.Path);
        return mime.isEmpty() ? kIcon : mime;
    }
    case AttachmentOpenKind::Desktop: {
        const QString mime = MimeIconName(item.Path);
        return mime.isEmpty() ? kNotFoundIcon : mime;
    }
    case AttachmentOpenKind::Associate:
    case AttachmentOpenKind::Refused:
        return kErrorIcon;
    case AttachmentOpenKind::NoProgram:
        break;
    }
    return kNotFoundIcon;
}

// Icon at the left, the message line, and 17 pixels lower the file line.
class TAttachmentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The view paints its other rows with the same painter, so the pen set here must be undone
        // by the restore at the end.
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        const QRect r = option.rect;
        IconFor(index.data(kIconRole).toString())
            .paint(painter,
                   QRect(r.left() + 1, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize));
        // drawText takes the baseline, not the top of the text, hence the added ascent. With an
        // ascent of 12 the baselines lie 13 and 30 pixels below the row's top.
        const int ascent = option.fontMetrics.ascent();
        painter->drawText(r.left() + kTextLeft, r.top() + 1 + ascent, index.data(Qt::DisplayRole).toString());
        painter->drawText(r.left() + kTextLeft, r.top() + 1 + kSecondLine + ascent,
                          index.data(kSecondLineRole).toString());
        painter->restore();
    }
    // Fill gives the items a size hint 640 wide, which the base class returns as it is, so the
    // result here is 675 by 35. The height is fixed because the two text lines and the icon are
    // placed by constants.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        return {base.width() + kTextLeft, TAttachmentWindow::kItemHeight};
    }
};

} // namespace

TAttachmentWindow::TAttachmentWindow(FrameServices &frame, PacketState &packet, QWidget *parent)
    : TMdiChild(parent), Frame(frame), Packet(packet) {
    setWindowTitle(QStringLiteral("File Attachments"));
    setWindowIcon(Resources::Icon(kIcon));
    Lines = new QListWidget(this);
    Lines->setProperty("id", kListId);
    Lines->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and reuse the result, which holds as long as the delegate
    // gives one height for all of them.
    Lines->setUniformItemSizes(true);
    // The list does not take ownership of a delegate; the parent passed here is what deletes it.
    Lines->setItemDelegate(new TAttachmentDelegate(Lines));
    Lines->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees keys and focus changes before the list does, so Enter and Escape can be
    // taken over in eventFilter.
    Lines->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Lines);
    connect(Lines, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { OpenItem(Lines->row(item)); });
    connect(Lines, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position is in viewport coordinates, as itemAt expects. A click below the last row
        // finds no item and is dropped.
        QListWidgetItem *item = Lines->itemAt(at);
        if (!item)
            return;
        Lines->setCurrentItem(item);
        CopyItem(Lines->row(item));
    });
    // The signal also comes with null when no sub-window is active, and null would equal
    // SubWindow() while this window has no parent yet, so both tests are needed.
    connect(Frame.MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (sub && sub == SubWindow())
            Activated();
    });
    resize(kDefaultWidth, kDefaultHeight);
    Fill();
}

AppState &TAttachmentWindow::App() const {
    return Frame.State();
}

// Null until the window has been put into a sub-window, because the cast of a missing or different
// parent gives null.
QMdiSubWindow *TAttachmentWindow::SubWindow() const {
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// Rebuilds rows, Entries and Icons together and in the same order. Changing one without the others
// would make a click act on the wrong file.
void TAttachmentWindow::Fill() {
    Lines->clear();
    Icons.clear();
    Entries = ListAttachmentItems(App(), Packet);
    const QString ini = ResolveIniName(App().Run.IniFile);
    for (const AttachmentItem &item : std::as_const(Entries)) {
        const QString icon = ItemIconName(item, PlanAttachmentOpen(ini, item.Path));
        Icons << icon;
        // Passing the list as parent appends the row and gives the list ownership of it.
        auto *line = new QListWidgetItem(AttachmentItemFirstLine(item), Lines);
        line->setData(kIconRole, icon);
        line->setData(kSecondLineRole, AttachmentItemSecondLine(item));
        line->setSizeHint(QSize(kDefaultWidth, kItemHeight));
    }
    // A current row lets Enter and the copy command work at once. In an empty list the current row
    // stays -1, which OpenItem and CopyItem turn away.
    if (Lines->count() > 0)
        Lines->setCurrentRow(0);
}

// A row out of range gives an empty string, since value() falls back to a default.
QString TAttachmentWindow::IconName(int row) const {
    return Icons.value(row);
}

QString TAttachmentWindow::ItemText(int row) const {
    if (row < 0 || row >= Entries.size())
        return {};
    return AttachmentItemFirstLine(Entries[row]) + QLatin1Char('\n') + AttachmentItemSecondLine(Entries[row]);
}

// Kept apart from the constructor because the sub-window exists only after the frame has added the
// child. The remembered rectangle is passed along with the default size of 640 by 240.
void TAttachmentWindow::SetUp(QMdiSubWindow *sub) {
    if (!sub)
        return;
    sub->setWindowIcon(windowIcon());
    PlaceSubWindow(sub, App().Cfg, App().Data.AttachRect, QSize(kDefaultWidth, kDefaultHeight));
    Lines->setFocus();
}

void TAttachmentWindow::Activated() {
    Frame.InstallAccelerators(kAccelerators);
    Lines->setFocus();
}

// The command counts as handled even when no row is current; CopyItem then simply returns.
bool TAttachmentWindow::HandleCommand(int id) {
    if (id == cm_AttachmentCopy) {
        CopyItem(Lines->currentRow());
        return true;
    }
    return false;
}

void TAttachmentWindow::Minimize() {
    QMdiSubWindow *sub = SubWindow();
    if (!sub)
        return;
    // A minimised sub-window has the geometry of its icon, so storing it would overwrite the
    // normal place.
    if (!sub->isMinimized())
        RememberSubWindowRect(sub, App().Cfg, App().Data.AttachRect);
    sub->showMinimized();
}

void TAttachmentWindow::closeEvent(QCloseEvent *event) {
    const AppState &app = App();
    // The close is real only when the program or packet is closing, or no packet is open. Those
    // flags must therefore be set before the children are closed, or the window refuses and
    // minimises instead.
    if (app.Run.Closing || app.AppClosing || !app.Run.PacketOpen) {
        RememberSubWindowRect(SubWindow(), app.Cfg, App().Data.AttachRect);
        event->accept();
        return;
    }
    event->ignore();
    // Minimised once the close has been turned down, so the sub-window is not half closed.
    QTimer::singleShot(0, this, [this] { Minimize(); });
}

// Focus events are noted but passed on, so the list still reacts to them. Escape and both Enter
// keys are consumed here by returning true.
bool TAttachmentWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Lines) {
        if (event->type() == QEvent::FocusIn)
            Frame.InstallAccelerators(kAccelerators);
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                Minimize();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OpenItem(Lines->currentRow());
                return true;
            }
        }
    }
    return TMdiChild::eventFilter(watched, event);
}

// Opening waits until Run has returned, so the copy dialog has already ended when a program starts
// or another prompt appears.
void TAttachmentWindow::CopyItem(int row) {
    if (row < 0 || row >= Entries.size())
        return;
    TCopyAttachmentDialog dialog(Frame.FrameWidget(), App(), Entries[row].Path);
    if (dialog.Run() == TCopyAttachmentDialog::Result::Open)
        OpenItem(row);
}

// The plan is made afresh instead of being kept from Fill, so an association stored in the
// meantime takes effect. Refused ends with a message and Program starts at once; the other kinds
// can lead on to the association question.
void TAttachmentWindow::OpenItem(int row) {
    if (row < 0 || row >= Entries.size())
        return;
    const AttachmentItem item = Entries[row];
    AttachmentOpenPlan plan = PlanAttachmentOpen(ResolveIniName(App().Run.IniFile), item.Path);
    Prompter &prompter = CurrentPrompter();
    switch (plan.Kind) {
    case AttachmentOpenKind::Refused:
        prompter.Ask(QStringLiteral("Error"),
                     item.FileName + QStringLiteral(" is a program; copy it out to use it."),
                     PromptIcon::Stop, PromptButtons::Ok);
        return;
    case AttachmentOpenKind::Program:
        StartPlan(plan);
        return;
    case AttachmentOpenKind::Desktop: {
        QString error;
        // When the desktop cannot open the file, control leaves the switch and the user is offered
        // an association, just as for a type with no program.
        if (CurrentStarter().OpenWithDesktop(item.Path, &error))
            return;
        break;
    }
    case AttachmentOpenKind::Associate:
    case AttachmentOpenKind::NoProgram:
        break;
    }
    // An association is stored under the extension, so a file without one, such as "README", can
    // only be reported.
    if (plan.Extension.isEmpty()) {
        prompter.Ask(QStringLiteral("Error"),
                     QStringLiteral("No program opens ") + item.FileName + QLatin1Char('.'), PromptIcon::Stop,
                     PromptButtons::Ok);
        return;
    }
    // Associate rewrites the plan through its reference, and the start relies on that new content.
    if (Associate(row, plan))
        StartPlan(plan);
}

// The caller must have checked the row, as it is used here without a range test. False means the
// user declined or cancelled, or the write failed; the plan is then unchanged.
bool TAttachmentWindow::Associate(int row, AttachmentOpenPlan &plan) {
    const AttachmentItem item = Entries[row];
    const QString question = QStringLiteral("The extension \"") + plan.Extension +
                             QStringLiteral("\" isn't associated with an application.  ") +
                             QStringLiteral("Would you like to do so at this time?");
    if (CurrentPrompter().Ask(QStringLiteral("File Association"), question, PromptIcon::Question,
                              PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    QFileDialog dialog(Frame.FrameWidget(), QStringLiteral("File Association"));
    dialog.setObjectName(QStringLiteral("AssociateProgram"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Programs (*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString program = dialog.selectedFiles().first();
    const QString ini = ResolveIniName(App().Run.IniFile);
    if (!WriteAssociation(ini, plan.Extension, program)) {
        CurrentPrompter().Ask(QStringLiteral("Error"),
                              QStringLiteral("The association could not be written to ") + ini +
                                  QLatin1Char('.'),
                              PromptIcon::Stop, PromptButtons::Ok);
        return false;
    }
    // Planning again picks up the entry just written. If that still does not yield a program, the
    // chosen one is used directly with the file's absolute path as its sole argument, so the
    // user's choice is honoured this time.
    plan = PlanAttachmentOpen(ini, item.Path);
    if (plan.Kind != AttachmentOpenKind::Program) {
        plan.Kind = AttachmentOpenKind::Program;
        plan.Program = program;
        plan.Arguments = {QFileInfo(item.Path).absoluteFilePath()};
    }
    // Icons feeds IconName and the item's role feeds the delegate, so both are updated.
    Icons[row] = ItemIconName(item, plan);
    if (QListWidgetItem *line = Lines->item(row))
        line->setData(kIconRole, Icons[row]);
    return true;
}

// A failed start is reported with the command text of the plan and goes no further; callers get no
// result.
void TAttachmentWindow::StartPlan(const AttachmentOpenPlan &plan) {
    QString error;
    if (!CurrentStarter().Start(plan.Program, plan.Arguments, &error))
        CurrentPrompter().Ask(QStringLiteral("Error"),
                              QStringLiteral("The program could not be started: ") + PlanCommandText(plan),
                              PromptIcon::Stop, PromptButtons::Ok);
}

TAttachmentWindow *FindAttachmentWindow(const FrameServices &frame) {
    for (TMdiChild *child : frame.Children())
        if (auto *window = qobject_cast<TAttachmentWindow *>(child))
            return window;
    return nullptr;
}

// Reuses the existing window, so a packet's list is built once and later calls only change how it
// is shown. Without an open packet nothing happens.
void ShowAttachmentWindow(FrameServices &frame, bool minimized) {
    PacketState *packet = frame.OpenPacket();
    if (!packet)
        return;
    TAttachmentWindow *window = FindAttachmentWindow(frame);
    if (!window) {
        window = new TAttachmentWindow(frame, *packet);
        // AddChild runs first and supplies the sub-window that SetUp places; minimising a new
        // window afterwards thus remembers a proper position.
        window->SetUp(frame.AddChild(window));
    }
    QMdiSubWindow *sub = window->SubWindow();
    if (!sub)
        return;
    if (minimized) {
        window->Minimize();
        return;
    }
    // Restoring comes before maximising, and activation comes last, once the sub-window has its
    // final state.
    if (sub->isMinimized())
        sub->showNormal();
    if (frame.State().Cfg.AllMaximized)
        sub->showMaximized();
    frame.ActivateChild(window);
}

void ShowAttachmentsCommand(FrameServices &frame) {
    const PacketState *packet = frame.OpenPacket();
    // Whether the packet has attachments is tested here, not in ShowAttachmentWindow, which needs
    // only an open packet.
    if (packet && packet->Attachments.Loaded()) {
        ShowAttachmentWindow(frame, false);
        return;
    }
    CurrentPrompter().Ask(QStringLiteral("Error"),
                          QStringLiteral("There are no file attachments in this packet."), PromptIcon::Stop,
                          PromptButtons::Ok);
}
