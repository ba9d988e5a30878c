/*
 * Feeds packet text files, bulletins and messages through a terminal model and paints its cells,
 * or hands a copy of the file to an outside program when StripAnsi is on. Frame commands enter at
 * RunTextFileCommand, which finds the path and goes on to ShowTextFile or ShowBulletins; a
 * reader's message comes in through ShowMessageAsAnsi. LoadFile fills Terminal, UpdateScroller
 * fits the scroll bars to it, and TAnsiView paints from the same Terminal, font and cell sizes. A
 * window is added to the frame before its file is loaded and set up only after the load succeeds,
 * because a failed load closes it.
 */
#include "read/ansi_window.h"

#include "app/frame_services.h"
#include "app/settings.h"
#include "packet/packet_files.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "platform/start_program.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// LoadFile passes the file to the terminal in pieces of at most this many bytes, so an escape
// sequence can be split between two Feed calls.
constexpr qint64 kReadBlock = 32767;
const QString kBulletinCaption = QStringLiteral("ANSI Viewer");
// Used only as text in the not-found box of ShowBulletins; the names themselves come from
// ListBulletins.
const QString kBulletinPattern = QStringLiteral("BLT*.*");

// Shared by the whole program and empty until SetBulletinChooser fills it; while it is empty,
// ChooseBulletinFile opens the file dialog.
BulletinChooser g_chooser;

void ErrorBox(const QString &text) {
    CurrentPrompter().Ask(QStringLiteral("Error"), text, PromptIcon::Stop, PromptButtons::Ok);
}

struct MenuEntry {
    int Id;
    AnsiKind Kind;
    const char *Text;
};
// Drives HandleCommand, MenuCommands and MenuText together, and its order is the order in the
// menu. A new row also needs a case in PacketHas, or MenuCommands will leave it out.
constexpr MenuEntry kKindItems[] = {{cm_ViewNewFiles, AnsiKind::NewFiles, "New Files"},
                                    {cm_ViewNews, AnsiKind::News, "News"},
                                    {cm_ViewWelcome, AnsiKind::Welcome, "Welcome Screen"},
                                    {cm_ViewGoodbye, AnsiKind::Goodbye, "Goodbye Screen"},
                                    {cm_ViewSessionLog, AnsiKind::SessionLog, "Session Log"}};

bool PacketHas(const RunState &run, AnsiKind kind) {
    switch (kind) {
    case AnsiKind::NewFiles:
        return run.HasNewFiles;
    case AnsiKind::News:
        return run.HasNews;
    case AnsiKind::Welcome:
        return run.HasWelcome;
    case AnsiKind::Goodbye:
        return run.HasGoodbye;
    case AnsiKind::SessionLog:
        return run.HasSessionLog;
    // These two kinds have no flag in the run state and no row in kKindItems; bulletins get their
    // menu items from BulletinNames instead.
    case AnsiKind::Bulletin:
    case AnsiKind::Message:
        break;
    }
    return false;
}

} // namespace

// The black terminal area: scrolls in whole cells and paints only the rows in view.
class TAnsiView : public QAbstractScrollArea {
public:
    explicit TAnsiView(TAnsiWindow *owner) : QAbstractScrollArea(owner), Owner(owner) {
        // With both bars permanently shown, a change of range cannot make one appear or vanish,
        // which would resize the viewport and lead back into UpdateScroller.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFrameShape(QFrame::NoFrame);
        QPalette black = viewport()->palette();
        black.setColor(QPalette::Window, Qt::black);
        viewport()->setPalette(black);
        viewport()->setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Counts whole rows only. The inner qMax prevents a division by zero, and the outer one keeps
    // the page step at 1 or more when the viewport is lower than one row.
    int VisibleRows() const { return qMax(1, viewport()->height() / qMax(1, Owner->LinePixels)); }
    int VisibleColumns() const { return qMax(1, viewport()->width() / qMax(1, Owner->CharPixels)); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), Qt::black);
        painter.setFont(Owner->WindowFont);
        const AnsiScreen &screen = Owner->Terminal;
        // The scroll bars count from 0 and the terminal's rows and columns from 1, so a bar at 0
        // puts row 1 at the top.
        const int top = verticalScrollBar()->value() + 1;
        const int left = horizontalScrollBar()->value() + 1;
        // Goes one row past the whole rows so that a row cut off by the lower edge is painted too:
        // with top 1 and 25 visible rows, the loop runs to row 26 if the terminal has that many.
        const int last = qMin(screen.RowCount(), top + VisibleRows());
        const int cw = Owner->CharPixels;
        const int lh = Owner->LinePixels;
        for (int row = top; row <= last; ++row) {
            const AnsiScreen::Row *cells = screen.RowCells(row);
            if (!cells)
                continue;
            const int y = (row - top) * lh;
            for (int col = left; col <= AnsiScreen::kColumns; ++col) {
                const AnsiCell &cell = (*cells)[size_t(col - 1)];
                // A space needs no drawing, since a cell is painted as a glyph in one colour over
                // the black fill.
                if (cell.Char == ' ')
                    continue;
                const Rgb32 c = AnsiScreen::ColourOf(cell.Colour);
                // The lowest byte is red: 0x00AA5500 gives red 0x00, green 0x55 and blue 0xAA.
                painter.setPen(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
                const char byte = char(cell.Char);
                // Each character is drawn on its own at a multiple of the cell width, so columns
                // stay aligned even if the font's glyphs differ in width. The y given to drawText
                // is the baseline, hence the added Ascent.
                painter.drawText(QPoint((col - left) * cw, y + Owner->Ascent),
                                 OemToUnicode(QByteArrayView(&byte, 1), true));
            }
        }
    }
    void resizeEvent(QResizeEvent *event) override {
        QAbstractScrollArea::resizeEvent(event);
        Owner->UpdateScroller();
    }
    // Nothing is shifted on the screen; paintEvent reads the new bar positions and draws the
    // viewport afresh.
    void scrollContentsBy(int, int) override { viewport()->update(); }
    void focusInEvent(QFocusEvent *event) override {
        QAbstractScrollArea::focusInEvent(event);
        Owner->Activated();
    }
    void contextMenuEvent(QContextMenuEvent *event) override {
        // BuildContextMenu leaves the menu to its caller, so it is deleted here once exec returns.
        const std::unique_ptr<QMenu> menu(Owner->BuildContextMenu());
        if (!menu->isEmpty())
            menu->exec(event->globalPos());
    }

private:
    TAnsiWindow *Owner;
};

TAnsiWindow::TAnsiWindow(FrameServices &frame, AnsiKind kind, TMdiChild *reader)
    : Frame(frame), ViewKind(kind), ReaderWindow(reader) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Viewer = new TAnsiView(this);
    layout->addWidget(Viewer);
    setFocusProxy(Viewer);
    // The names are read once here, and LoadBulletin, StepBulletin and the menu index into this
    // list. Only ChooseBulletin reads the directory again.
    BulletinNames = ListBulletins(App().Run.WorkPath);
    // Comes after Viewer is assigned, because the scroll ranges are worked out from the view's
    // size.
    ApplyFont();
}

QAbstractScrollArea *TAnsiWindow::View() const {
    return Viewer;
}

AppState &TAnsiWindow::App() const {
    return Frame.State();
}

void TAnsiWindow::ApplyFont() {
    WindowFont = LogFontToQFont(App().Run.DisplayFonts[kAnsiFontSlot]);
    const QFontMetrics metrics(WindowFont);
    // No leading between rows, so box lines and blocks join from one row to the next.
    LinePixels = qMax(1, metrics.ascent() + metrics.descent());
    // The width of an M serves as the cell width for every column, whatever the width of the
    // character in it.
    CharPixels = qMax(1, metrics.horizontalAdvance(QLatin1Char('M')));
    Ascent = metrics.ascent();
    UpdateScroller();
}

void TAnsiWindow::FontsChanged() {
    ApplyFont();
    Viewer->viewport()->update();
}

void TAnsiWindow::UpdateScroller() {
    // The view holds its owner from the start of its own constructor, so a call can come from it
    // before Viewer is assigned.
    if (!Viewer)
        return;
    QScrollBar *v = Viewer->verticalScrollBar();
    QScrollBar *h = Viewer->horizontalScrollBar();
    const int rows = Viewer->VisibleRows();
    const int cols = Viewer->VisibleColumns();
    // The last position puts the final row at the bottom: 40 rows with 25 visible give a range of
    // 0 to 15, and position 15 shows rows 16 to 40. A text that fits gives 0 to 0.
    v->setRange(0, qMax(0, Terminal.RowCount() - rows));
    v->setPageStep(rows);
    v->setSingleStep(1);
    h->setRange(0, qMax(0, AnsiScreen::kColumns - cols));
    h->setPageStep(cols);
    h->setSingleStep(1);
}

int TAnsiWindow::TopRow() const {
    return Viewer->verticalScrollBar()->value() + 1;
}

int TAnsiWindow::LeftColumn() const {
    return Viewer->horizontalScrollBar()->value() + 1;
}

void TAnsiWindow::Activated() {
    Frame.SendToFrame(pm_AnsiContext);
}

// Shows the sub window for the first time, so it belongs after a successful load. In AnsiRect, a
// and b are the position, c and d the width and height. If both sizes are 0 there is nothing to
// restore and the window is maximized; a single size below 1 is raised to 1.
void TAnsiWindow::SetUp(QMdiSubWindow *sub) {
    if (!sub)
        return;
    const Rect16 &rect = App().Data.AnsiRect;
    if (App().Cfg.AllMaximized || (rect.c == 0 && rect.d == 0)) {
        sub->showMaximized();
    } else {
        sub->setGeometry(rect.a, rect.b, qMax<int>(rect.c, 1), qMax<int>(rect.d, 1));
        sub->show();
    }
    Frame.ActivateChild(this);
}

// Closes the surrounding sub window where there is one, so that no empty frame stays behind. The
// caller should not go on using the window afterwards.
void TAnsiWindow::NotFound(const QString &path) {
    ErrorBox(QStringLiteral("The following file was not found:\r\n\r\n") + path);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

bool TAnsiWindow::LoadFile(const QString &path) {
    // The old content and scroll position go before the file is tried, so a failure leaves an
    // empty terminal rather than the previous text under a new file name.
    Terminal.Reset();
    File = path;
    Viewer->verticalScrollBar()->setValue(0);
    Viewer->horizontalScrollBar()->setValue(0);
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        UpdateScroller();
        NotFound(path);
        return false;
    }
    // No return may be put between this call and restoreOverrideCursor, as override cursors are
    // stacked and the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stops when the terminal reports its end, even with bytes left in the file, or when a read
    // returns nothing, which happens at the end of the file and on a read error.
    while (!Terminal.Ended()) {
        const QByteArray block = file.read(kReadBlock);
        if (block.isEmpty())
            break;
        Terminal.Feed(block);
    }
    QApplication::restoreOverrideCursor();
    UpdateScroller();
    // A window that already has the focus gets no new focusInEvent, so the frame is told here as
    // well that the content has changed.
    Frame.SendToFrame(pm_AnsiContext);
    Viewer->viewport()->update();
    return true;
}

// An index outside 1 to the size of the list returns false and leaves the current text, kind and
// title as they were.
bool TAnsiWindow::LoadBulletin(int index) {
    if (index < 1 || index > BulletinNames.size())
        return false;
    const QString work = App().Run.WorkPath;
    const QString &name = BulletinNames[index - 1];
    const QString found = FindFileNoCase(work, name);
    ViewKind = AnsiKind::Bulletin;
    Bulletin = index;
    setWindowTitle(kBulletinCaption);
    // If the lookup finds no such name, the plain joined path is passed on, so that LoadFile has a
    // path to name in its not-found box.
    return LoadFile(found.isEmpty() ? work + QLatin1Char('/') + name : found);
}

// The path is checked before anything is changed, so a kind without a file leaves the window as it
// is. Bulletin goes back to 0, which means that no bulletin is shown.
bool TAnsiWindow::ShowKind(AnsiKind kind) {
    const QString path = PacketTextFile(App().Run.WorkPath, App().PacketTextFiles, kind);
    if (path.isEmpty())
        return false;
    ViewKind = kind;
    Bulletin = 0;
    setWindowTitle(path);
    return LoadFile(path);
}

void TAnsiWindow::ChooseBulletin() {
    const QString work = App().Run.WorkPath;
    const QString chosen = ChooseBulletinFile(Frame.FrameWidget(), work);
    if (chosen.isEmpty())
        return;
    BulletinNames = ListBulletins(work);
    // A file whose name is not in the fresh list gives -1 + 1 = 0, and StepBulletin then starts
    // from bulletin 1. A cancelled choice has returned before this and changes nothing.
    Bulletin = int(BulletinNames.indexOf(QFileInfo(chosen).fileName())) + 1;
    ViewKind = AnsiKind::Bulletin;
    setWindowTitle(kBulletinCaption);
    LoadFile(chosen);
}

void TAnsiWindow::StepBulletin(int delta) {
    const int count = int(BulletinNames.size());
    // An empty list has to leave here, since the remainder below would divide by zero.
    if (count == 0)
        return;
    const int from = qBound(1, Bulletin, count);
    // Wraps at both ends; adding count keeps the left side from going negative. With 5 bulletins,
    // stepping on from 5 gives (4 + 1 + 5) % 5 + 1 = 1, and stepping back from 1 gives (0 - 1 + 5)
    // % 5 + 1 = 5.
    LoadBulletin((from - 1 + delta + count) % count + 1);
}

void TAnsiWindow::StepMessage(int id) {
    // Straight to the reader: through the frame the command would find this viewer again.
    QPointer<TAnsiWindow> self(this);
    if (TMdiChild *reader = ReaderWindow.data()) {
        Frame.ActivateChild(reader);
        reader->HandleCommand(id);
    }
    // The reader's command can run code that destroys this window, so the guarded pointer is
    // tested before the viewer closes itself.
    if (self)
        HandleCommand(cm_CloseViewer);
}

// True means that the command is used up, even if nothing happened: Next and Previous do nothing
// for kinds other than bulletins and messages, and a failed load also counts as handled.
bool TAnsiWindow::HandleCommand(int id) {
    QScrollBar *v = Viewer->verticalScrollBar();
    switch (id) {
    case cm_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case cm_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case cm_AnsiLineUp:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case cm_AnsiLineDown:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case cm_CloseViewer:
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return true;
    case cm_NextMessage:
    case cm_PreviousMessage:
        if (ViewKind == AnsiKind::Bulletin)
            StepBulletin(id == cm_NextMessage ? 1 : -1);
        else if (ViewKind == AnsiKind::Message)
            StepMessage(id);
        return true;
    case cm_ChooseBulletin:
        ChooseBulletin();
        return true;
    default:
        break;
    }
    for (const MenuEntry &item : kKindItems)
        if (item.Id == id) {
            ShowKind(item.Kind);
            return true;
        }
    // Command ids count from 0 and bulletins from 1, so the first id of the range loads bulletin
    // 1.
    if (id >= cm_ShowBulletinFirst && id <= cm_ShowBulletinLast) {
        LoadBulletin(id - cm_ShowBulletinFirst + 1);
        return true;
    }
    return false;
}

QList<int> TAnsiWindow::MenuCommands() const {
    QList<int> ids;
    // The kind already on show is left out, and so are kinds the packet does not have.
    for (const MenuEntry &item : kKindItems)
        if (PacketHas(App().Run, item.Kind) && ViewKind != item.Kind)
            ids << item.Id;
    if (!BulletinNames.isEmpty()) {
        ids << 0;
        // With 45 bulletins only the first 30 get an item; the others are reached by stepping or
        // through the chooser.
        const int items = int(qMin<qsizetype>(BulletinNames.size(), kMaxBulletinItems));
        for (int i = 0; i < items; ++i)
            ids << cm_ShowBulletinFirst + i;
    }
    return ids;
}

QString TAnsiWindow::MenuText(int id) const {
    for (const MenuEntry &item : kKindItems)
        if (item.Id == id)
            return QString::fromLatin1(item.Text);
    if (id >= cm_ShowBulletinFirst && id <= cm_ShowBulletinLast)
        return BulletinNames.value(id - cm_ShowBulletinFirst);
    return {};
}

QMenu *TAnsiWindow::BuildContextMenu() {
    auto *menu = new QMenu(this);
    QPointer<TAnsiWindow> self(this);
    for (int id : MenuCommands()) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(MenuText(id));
        action->setData(id);
        connect(action, &QAction::triggered, this, [self, id] {
            if (self)
                self->HandleCommand(id);
        });
    }
    return menu;
}

void TAnsiWindow::contextMenuEvent(QContextMenuEvent *event) {
    const std::unique_ptr<QMenu> menu(BuildContextMenu());
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
}

void TAnsiWindow::SaveRect() {
    // CanClose and closeEvent can both come here during one close, so RectSaved lets only the
    // first successful save through.
    const auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // A window closed before it was ever shown (its file was missing) leaves the setting alone.
    if (RectSaved || !sub || !sub->isVisible())
        return;
    RectSaved = true;
    App().Data.AnsiRect = RememberedRect(sub);
}

bool TAnsiWindow::CanClose() {
    SaveRect();
    return true;
}

void TAnsiWindow::closeEvent(QCloseEvent *event) {
    SaveRect();
    event->accept();
}

void SetBulletinChooser(BulletinChooser chooser) {
    g_chooser = std::move(chooser);
}

QString ChooseBulletinFile(QWidget *parent, const QString &workDir) {
    if (g_chooser)
        return g_chooser(parent, workDir);
    return QFileDialog::getOpenFileName(parent, QString(), workDir,
                                        QStringLiteral("Bulletin Files (blt*.*)"));
}

TAnsiWindow *OpenAnsiViewer(FrameServices &frame, AnsiKind kind, const QString &path, const QString &caption,
                            TMdiChild *reader) {
    auto *window = new TAnsiWindow(frame, kind, reader);
    window->setWindowTitle(caption);
    // The window must be inside its sub window before the load, so that NotFound can find that
    // parent and close it.
    QMdiSubWindow *sub = frame.AddChild(window);
    if (!window->LoadFile(path))
        return nullptr;
    window->SetUp(sub);
    return window;
}

bool RunOutsideViewer(FrameServices &frame, const QString &path) {
    AppState &app = frame.State();
    if (!IsRegularFile(path)) {
        ErrorBox(QStringLiteral("The following file was not found:\r\n\r\n") + path);
        return false;
    }
    // Always a copy under a name of our own: the packet's file name (BLT1.exe, NEWS.desktop) must not
    // choose which program the desktop opens it with.
    const QString dir = app.Run.WorkPath;
    const QString name = FreeTextFileName(dir);
    if (name.isEmpty()) {
        ErrorBox(QStringLiteral("No free file name is left for the viewer's copy in ") + dir + ".");
        return false;
    }
    const QString shown = dir + QLatin1Char('/') + name;
    QString error;
    const bool copied =
        app.Cfg.KeepAnsiCodes ? CopyFile(path, shown) == kCopyOk : StripAnsiCodes(path, shown, &error);
    if (!copied) {
        // Only StripAnsiCodes fills in error; after a failed CopyFile the box names the target
        // path instead.
        ErrorBox(QStringLiteral("The viewer's copy could not be written: ") +
                 (error.isEmpty() ? shown : error));
        return false;
    }
    QString why;
    if (!StartViewer(app.Cfg.StripAnsiViewer, shown, app.ProgramDir, &why)) {
        ErrorBox(QStringLiteral("The viewer could not be started: ") + app.Cfg.StripAnsiViewer + " " + shown);
        return false;
    }
    return true;
}

void ShowTextFile(FrameServices &frame, const QString &path, AnsiKind kind) {
    if (frame.State().Cfg.StripAnsi)
        RunOutsideViewer(frame, path);
    else
        OpenAnsiViewer(frame, kind, path, path);
}

void ShowMessageAsAnsi(FrameServices &frame, TMdiChild *reader, const QByteArray &text) {
    AppState &app = frame.State();
    const QString path = PathNoCase(app.ProgramDir, QStringLiteral("TEMPFILE.TMP"));
    // An empty string from WriteWholeFile means success; any other text is the reason shown in the
    // box.
    if (const QString why = WriteWholeFile(path, text); !why.isEmpty()) {
        ErrorBox(QStringLiteral("The file ") + path + QStringLiteral(" could not be written: ") + why);
        return;
    }
    if (app.Cfg.StripAnsi)
        RunOutsideViewer(frame, path);
    else
        OpenAnsiViewer(frame, AnsiKind::Message, path, QStringLiteral("Ansi Viewer"), reader);
}

namespace {

void ShowBulletins(FrameServices &frame) {
    AppState &app = frame.State();
    const QString work = app.Run.WorkPath;
    if (app.Cfg.StripAnsi) {
        const QString chosen = ChooseBulletinFile(frame.FrameWidget(), work);
        if (!chosen.isEmpty())
            ShowTextFile(frame, chosen, AnsiKind::Bulletin);
        return;
    }
    auto *window = new TAnsiWindow(frame, AnsiKind::Bulletin);
    window->setWindowTitle(kBulletinCaption);
    QMdiSubWindow *sub = frame.AddChild(window);
    // The constructor has already listed the bulletins, so an empty list is known before any load.
    // The sub window was never shown and is closed again.
    if (window->Bulletins().isEmpty()) {
        ErrorBox(QStringLiteral("The following file was not found:\r\n\r\n") + work + QLatin1Char('/') +
                 kBulletinPattern);
        sub->close();
        return;
    }
    if (window->LoadBulletin(1))
        window->SetUp(sub);
}

} // namespace

void RunTextFileCommand(FrameServices &frame, int id) {
    // Handled before the packet check, so this dialog opens without an open packet; the other
    // commands need one.
    if (id == cm_BbsInfo) {
        ShowBbsInfo(frame);
        return;
    }
    if (!frame.OpenPacket())
        return;
    AppState &app = frame.State();
    const QString work = app.Run.WorkPath;
    AnsiKind kind;
    switch (id) {
    case cm_ShowNewFiles: {
        const QString path = PacketTextFile(work, app.PacketTextFiles, AnsiKind::NewFiles);
        // Without a listed file the usual name is tried, so the user gets either that file or the
        // not-found box. The commands that reach the end of this method do nothing when their path
        // is empty.
        ShowTextFile(frame, path.isEmpty() ? PathNoCase(work, QStringLiteral("NewFiles.Dat")) : path,
                     AnsiKind::NewFiles);
        return;
    }
    case cm_ShowBulletins:
        ShowBulletins(frame);
        return;
    case cm_ShowNews:
        kind = AnsiKind::News;
        break;
    case cm_ShowSessionLog:
        kind = AnsiKind::SessionLog;
        break;
    case cm_ShowWelcome:
        kind = AnsiKind::Welcome;
        break;
    case cm_ShowGoodbye:
        kind = AnsiKind::Goodbye;
        break;
    default:
        return;
    }
    const QString path = PacketTextFile(work, app.PacketTextFiles, kind);
    if (!path.isEmpty())
        ShowTextFile(frame, path, kind);
}

void ShowBbsInfo(FrameServices &frame) {
    AppState &app = frame.State();
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("BBSINFO"), frame.FrameWidget()));
    if (!dialog)
        return;
    const QStringList texts = BbsInfoTexts(app.Run, app.PacketTextFiles);
    for (int i = 0; i < kBbsInfoControls; ++i)
        if (auto *edit = FindControl<QLineEdit>(dialog.get(), kFirstBbsInfoControl + i)) {
            // A missing text gives an empty field, because value returns an empty string past the
            // end of the list. Setting the cursor to 0 makes a long text show its beginning.
            edit->setText(texts.value(i));
            edit->setCursorPosition(0);
        }
    dialog->exec();
}
