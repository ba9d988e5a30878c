/*
 * Draws message lines as runs of coloured and styled text in a scrolling area, for the reader and
 * for a settings preview. Added text goes into Model, and Convert turns the resulting lines into
 * Unicode runs in Painted. UpdateScroller and paintEvent index Painted by the model's line count,
 * so the two have to stay in step. A message is loaded with SetColorMode or Clear, then AddLine or
 * AddText, then Finish; AddLine only marks the scroll range as stale, and methods that depend on
 * it refresh it first. The preview also keeps its raw input in Sources, so that Rebuild can add it
 * again after a change of colours.
 */
#include "read/color_read_wnd.h"

#include "app/settings.h"
#include "platform/code_page.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "res/command_ids.h"
#include "res/message_ids.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Where the window sits until its parent lays it out: x, width and height; y is below the parent.
constexpr int kStartX = 1;
constexpr int kStartWidth = 128;
constexpr int kStartHeight = 240;

struct MenuItem {
    int Id;
    const char *Caption;
};

// An Id of 0 stands for a separator and has no caption, so code that reads Caption must deal with
// 0 first. The attachment item has company in its group, so leaving it out does not leave a
// separator at the end.
constexpr MenuItem kMenuItems[] = {
    {cm_NextMessage, "Next Message"},
    {cm_PreviousMessage, "Previous Message"},
    {cm_FirstMessage, "First Message"},
    {cm_LastMessage, "Last Message"},
    {cm_MessageIndex, "Message &Index"},
    {cm_SearchMessages, "Search..."},
    {0, nullptr},
    {cm_PreviousConference, "Previous Conference"},
    {cm_NextConference, "Next Conference"},
    {0, nullptr},
    {cm_Reply, "Reply..."},
    {cm_ForwardMessage, "Forward..."},
    {cm_JumpReplyOriginal, "Jump to rep/orig"},
    {0, nullptr},
    {cm_PrintMessage, "Print..."},
    {cm_ExportMessage, "Export..."},
    {cm_ExportAndEdit, "Export and edit..."},
    {cm_ExportAndPrint, "Export and print..."},
    {cm_CopyAttachment, "Copy attachment..."},
};

// The lowest byte is red: 0x000080FF becomes red 255, green 128 and blue 0.
QColor ToColor(Rgb32 rgb) {
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

} // namespace

// Keeps a pointer to app, which LoadSettings and MenuCommands read again later, so app has to
// outlive the window.
ColorReadWnd::ColorReadWnd(const AppState &app, QWidget *parent, const QByteArray &highlight)
    : QAbstractScrollArea(parent), App(&app) {
    Model.SetHighlight(highlight);
    Init();
    ApplyFont(LogFontToQFont(app.Run.DisplayFonts[kTextFontSlot]));
    LoadSettings();
    Model.SetColorMode(false);
}

// The preview has no application state to read, so its colours and font are set here directly
// instead of through LoadSettings.
ColorReadWnd::ColorReadWnd(QWidget *parent) : QAbstractScrollArea(parent), Preview(true) {
    Init();
    Model.SetColours(CfgData::kBlack, CfgData::kNavy, CfgData::kWhite);
    Model.SetColorMode(false);
    ApplyFont(LogFontToQFont(LogFont::StockOemFixed()));
}

ColorReadWnd::~ColorReadWnd() = default;

void ColorReadWnd::Init() {
    // The name depends on Preview, which therefore has to be set before Init runs.
    setObjectName(WindowClass());
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the viewport before painting, so paintEvent must fill the whole exposed
    // area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    if (QWidget *p = parentWidget())
        setGeometry(kStartX, p->height() + 1, kStartWidth, kStartHeight);
}

QString ColorReadWnd::WindowClass() const {
    return Preview ? QStringLiteral("ColorReadWndCfg") : QStringLiteral("ColorReadWnd");
}

void ColorReadWnd::LoadSettings() {
    if (!App)
        return;
    const AppState &app = *App;
    Model.SetColours(app.Data.TextColours[0], app.Data.TextColours[1], app.Data.ReaderBackColour);
    Model.SetEffects(app.Cfg.DoEffects);
    Model.SetHideInternetHeader(app.Cfg.HideInternetHeader);
    // Has to be set before the macro values are built below, as the lambda reads it to choose
    // their character set.
    AnsiText = app.Cfg.DoTextConversions;
    // The values go into the message's own character set.
    const auto bytes = [this](const QString &text) {
        const QByteArray oem = UnicodeToOem(text);
        return AnsiText ? OemToAnsi(oem) : oem;
    };
    Model.SetMacros({bytes(app.Run.PacketUserName.trimmed()), bytes(app.Run.BbsName.trimmed()),
                     bytes(app.Run.BbsCity.trimmed())});
}

// UTF-8 takes precedence over the other two character sets. Convert stores the result in Painted,
// so a change of character set does not reach lines that were added earlier.
QString ColorReadWnd::Display(const QByteArray &bytes) const {
    if (Utf8Text)
        return QString::fromUtf8(bytes);
    return AnsiText ? AnsiToUnicode(bytes) : OemToUnicode(bytes, true);
}

void ColorReadWnd::ApplyFont(const QFont &font) {
    WindowFont = font;
    const QFontMetrics metrics(font);
    LinePixels = std::max(1, metrics.height());
    CharPixels = std::max(1, metrics.averageCharWidth());
    Model.SetLineHeight(LinePixels);
    // The stored runs hold no measurements, so a new font needs no conversion; with both values at
    // 0, UpdateScroller measures all lines again.
    WidestPixels = 0;
    Measured = 0;
    UpdateScroller();
    viewport()->update();
}

void ColorReadWnd::SetDisplayFont(const QFont &font) {
    ApplyFont(font);
}

// Appends the model's lines from the given index on. Painted must hold exactly that many lines at
// the call, or the same index would mean different lines in the two lists.
void ColorReadWnd::Convert(qsizetype from) {
    Painted.reserve(size_t(Model.Count()));
    for (qsizetype i = from; i < Model.Count(); ++i) {
        PaintLine line;
        const DisplayLine &source = Model.Line(i);
        line.reserve(size_t(source.Runs.size()));
        for (const TextRun &run : source.Runs)
            line.push_back({Display(run.Text), ToColor(run.TextColour), ToColor(run.BackColour), run.Style});
        Painted.push_back(std::move(line));
    }
}

void ColorReadWnd::Rebuild() {
    // Colours and effects are resolved when a line is built, so the preview builds its sample again.
    const std::vector<std::pair<bool, QByteArray>> sources = std::move(Sources);
    Model.SetColorMode(false);
    Painted.clear();
    Sources.clear();
    WidestPixels = 0;
    Measured = 0;
    for (const auto &[isText, bytes] : sources) {
        if (isText)
            AddText(bytes);
        else
            AddLine(bytes);
    }
    UpdateScroller();
    viewport()->update();
}

// The model has to be emptied before this is called: UpdateScroller measures Painted up to the
// model's count, and Painted is already empty by then.
void ColorReadWnd::ResetLines() {
    Painted.clear();
    Sources.clear();
    WidestPixels = 0;
    Measured = 0;
    Early = false;
    IsDone = false;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScroller();
    viewport()->update();
}

// Reads the settings again, so that a new message picks up changed colours, character set and
// names. The preview stays out of colour mode whatever is asked for.
void ColorReadWnd::SetColorMode(bool on) {
    LoadSettings();
    Model.SetColorMode(on && !Preview);
    ResetLines();
}

void ColorReadWnd::Clear() {
    Model.Clear();
    ResetLines();
}

bool ColorReadWnd::AddLine(const QByteArray &text) {
    if (Preview)
        Sources.emplace_back(false, text);
    const bool room = Model.AddLine(text);
    Convert(Model.Count() - 1);
    // The scroll range is not worked out for each line, which would slow down a long message; the
    // flag leaves it to the next paint, scroll or Finish.
    ScrollerStale = true;
    // Once enough lines are in, the first screen is painted while the rest is still being added.
    // Early keeps this to one time per message.
    if (!Early && Model.Count() > DisplayLines::kEarlyPaintLines)
        PaintFirstScreen();
    return room;
}

bool ColorReadWnd::AddLineZ(const char *text) {
    return AddLine(QByteArray(text ? text : ""));
}

void ColorReadWnd::AddText(const QByteArray &text) {
    if (Preview)
        Sources.emplace_back(true, text);
    const qsizetype before = Model.Count();
    Model.AddText(text);
    Convert(before);
    // The repaint below already shows the text, so the early paint of AddLine is marked as done.
    if (Model.Count() > DisplayLines::kEarlyPaintLines)
        Early = true;
    UpdateScroller();
    // Unlike update, repaint draws at once, without waiting for the event loop.
    viewport()->repaint();
}

void ColorReadWnd::PaintFirstScreen() {
    Early = true;
    UpdateScroller();
    viewport()->repaint();
}

void ColorReadWnd::Finish() {
    IsDone = true;
    // Brings in the lines added since the early paint, which the scroll range does not cover yet.
    UpdateScroller();
    viewport()->update();
}

// A negative limit returns the whole text; otherwise the limit counts bytes, not characters.
QByteArray ColorReadWnd::GetAllText(qsizetype maxBytes) const {
    const QByteArray all = Model.AllText();
    return maxBytes < 0 ? all : all.left(maxBytes);
}

void ColorReadWnd::SetBackground(Rgb32 colour) {
    // SetColours takes all three colours together, so the two that stay are read from the model
    // and passed back in.
    Model.SetColours(Model.TextColour(), Model.QuoteColour(), colour);
    if (Preview)
        Rebuild();
    else
        viewport()->update();
}

void ColorReadWnd::SetPreviewText(Rgb32 colour) {
    Model.SetColours(colour, Model.QuoteColour(), Model.Background());
    if (Preview)
        Rebuild();
}

void ColorReadWnd::SetPreviewQuote(Rgb32 colour) {
    Model.SetColours(Model.TextColour(), colour, Model.Background());
    if (Preview)
        Rebuild();
}

void ColorReadWnd::SetPreviewFont(const QFont &font) {
    ApplyFont(font);
}

void ColorReadWnd::SetEffects(bool on) {
    Model.SetEffects(on);
    if (Preview)
        Rebuild();
}

int ColorReadWnd::LineCount() const {
    return int(Model.Count());
}

bool ColorReadWnd::GetLine(int index, QByteArray &text) const {
    if (index < 0 || index >= Model.Count())
        return false;
    text = Model.LineText(index);
    return true;
}

QString ColorReadWnd::LineString(int index) const {
    return Display(Model.LineText(index));
}

int ColorReadWnd::TopLine() const {
    return verticalScrollBar()->value();
}

bool ColorReadWnd::Full() const {
    return Model.Full();
}

// Counts whole lines, and at least one, so that paging moves even in a very low window.
int ColorReadWnd::VisibleLines() const {
    return std::max(1, viewport()->height() / LinePixels);
}

bool ColorReadWnd::PageDown() {
    // setValue cuts its argument to the current range, so with a stale range the page would stop
    // short of lines added since.
    if (ScrollerStale)
        UpdateScroller();
    const int top = TopLine();
    const int visible = VisibleLines();
    if (qsizetype(top) + visible >= Model.Count())
        return false;
    verticalScrollBar()->setValue(top + visible);
    return true;
}

void ColorReadWnd::PageUp() {
    // Needs no refresh of the range, since the lower limit is 0 however many lines there are; the
    // bar stops there by itself.
    verticalScrollBar()->setValue(TopLine() - VisibleLines());
}

void ColorReadWnd::ScrollLines(int delta) {
    if (ScrollerStale)
        UpdateScroller();
    verticalScrollBar()->setValue(TopLine() + delta);
}

void ColorReadWnd::ScrollTop() {
    verticalScrollBar()->setValue(0);
}

void ColorReadWnd::ScrollBottom() {
    if (ScrollerStale)
        UpdateScroller();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ColorReadWnd::UpdateScroller() {
    ScrollerStale = false;
    const qsizetype count = Model.Count();
    const int visible = VisibleLines();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setPageStep(visible);
    vertical->setRange(0, int(std::max<qsizetype>(0, count - visible)));

    // Lines wider than the widest so far are measured in the fonts they are drawn in.
    if (Measured > count)
        Measured = 0;
    // Only lines added since the last call are looked at, so repeated calls while a message loads
    // do not measure it from the start.
    if (Measured < count) {
        const QFontMetrics plain(WindowFont);
        QFont italic = WindowFont;
        italic.setItalic(true);
        const QFontMetrics slanted(italic);
        const int widestChar = std::max({plain.maxWidth(), slanted.maxWidth(), 1});
        for (qsizetype i = Measured; i < count; ++i) {
            const PaintLine &line = Painted[size_t(i)];
            qsizetype chars = 0;
            for (const PaintRun &run : line)
                chars += run.Text.size();
            // The widest character gives an upper limit that spares the exact measurement: at 16
            // pixels and a widest line of 800 so far, a line of 50 characters is skipped and one
            // of 51 is measured.
            if (chars * widestChar <= WidestPixels)
                continue;
            int width = 0;
            for (const PaintRun &run : line)
                width += (run.Style == kStyleItalic ? slanted : plain).horizontalAdvance(run.Text);
            WidestPixels = std::max(WidestPixels, width);
        }
        Measured = count;
    }
    // Rounds up to whole columns: 803 pixels at 8 per column give 810 / 8 = 101, plus the margin
    // 102. With 80 columns visible the bar then runs from 0 to 22.
    const int columns = (WidestPixels + CharPixels - 1) / CharPixels + 1; // the left margin is one column
    const int visibleColumns = std::max(1, viewport()->width() / CharPixels);
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setPageStep(visibleColumns);
    horizontal->setRange(0, std::max(0, columns - visibleColumns));
}

void ColorReadWnd::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScroller();
}

void ColorReadWnd::scrollContentsBy(int, int) {
    viewport()->update();
}

void ColorReadWnd::paintEvent(QPaintEvent *event) {
    // A new range can move the bars and ask for another paint, so the update waits until this
    // paint is over. As this is the context object, the queued call is dropped if the window is
    // destroyed first.
    if (ScrollerStale)
        QMetaObject::invokeMethod(
            this, [this] { UpdateScroller(); }, Qt::QueuedConnection);
    QPainter painter(viewport());
    const QColor background = Model.ColorMode() ? ToColor(CodeColour('0')) : ToColor(Model.Background());
    painter.fillRect(event->rect(), background);

    QFont italic = WindowFont;
    italic.setItalic(true);
    QFont underlined = WindowFont;
    underlined.setUnderline(true);
    const QFont *fonts[] = {&WindowFont, &italic, &underlined};
    const QFontMetrics metrics[] = {QFontMetrics(WindowFont), QFontMetrics(italic), QFontMetrics(underlined)};
    const int ascent = metrics[0].ascent();
    const QPalette &pal = palette();

    const qsizetype top = TopLine();
    // The extra line covers one that is cut off by the lower edge.
    const qsizetype last = std::min<qsizetype>(Model.Count(), top + viewport()->height() / LinePixels + 1);
    // Starts one column in and moves left with the bar: at 8 pixels per column, position 0 gives 8
    // and position 3 gives 8 - 24 = -16.
    const int left = CharPixels - horizontalScrollBar()->value() * CharPixels;
    const int clipRight = event->rect().right();
    for (qsizetype i = top; i < last; ++i) {
        const int y = int(i - top) * LinePixels;
        int x = left;
        int face = 0;
        for (const PaintRun &run : Painted[size_t(i)]) {
            // Runs are laid out from left to right, so everything after this one lies outside the
            // exposed area as well.
            if (x > clipRight)
                break;
            QColor fore = run.Fore;
            QColor back = run.Back;
            if (run.Style == kStyleItalic)
                face = 1;
            else if (run.Style == kStyleUnderline)
                face = 2;
            else if (run.Style == kStylePlain)
                face = 0;
            else {
                // Any other style takes the palette's selection colours and leaves face alone, so
                // a highlight that follows an italic run on the same line stays italic.
                fore = pal.color(QPalette::HighlightedText);
                back = pal.color(QPalette::Highlight);
            }
            const int width = metrics[face].horizontalAdvance(run.Text);
            if (x + width >= 0) {
                painter.fillRect(x, y, width, LinePixels, back);
                painter.setFont(*fonts[face]);
                painter.setPen(fore);
                painter.drawText(x, y + ascent, run.Text);
            }
            // Counts for runs off the left edge too, as the position of the next run depends on
            // it.
            x += width;
        }
    }
}

void ColorReadWnd::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // A left click is reported to the parent and not passed to the base class.
        if (QWidget *p = parentWidget())
            SendPrivateMessage(p, pm_ColorTextClicked);
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ColorReadWnd::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = BuildContextMenu();
    if (!menu)
        return;
    menu->exec(event->globalPos());
    delete menu;
}

void ColorReadWnd::SetMenuActions(ActionLookup lookup) {
    MenuLookup = std::move(lookup);
}

QList<int> ColorReadWnd::MenuCommands() const {
    QList<int> ids;
    if (Preview)
        return ids;
    // Without application state there is no current message, so the attachment item is left out.
    const bool attachment = App && !App->Run.CurrentMessage.Attachment.isEmpty();
    for (const MenuItem &item : kMenuItems)
        if (item.Id != cm_CopyAttachment || attachment)
            ids.append(item.Id);
    return ids;
}

QMenu *ColorReadWnd::BuildContextMenu() {
    if (Preview)
        return nullptr;
    auto *menu = new QMenu(this);
    for (const int id : MenuCommands()) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        // An action from the lookup is shared: the menu shows it without owning it, so deleting
        // the menu leaves it alive, and choosing it does not emit CommandChosen. Only the items
        // made below do that.
        QAction *action = MenuLookup ? MenuLookup(id) : nullptr;
        if (action) {
            menu->addAction(action);
            continue;
        }
        // The search finds its entry each time, because MenuCommands takes its ids from this same
        // table and 0 has been dealt with above.
        const auto item = std::find_if(std::begin(kMenuItems), std::end(kMenuItems),
                                       [id](const MenuItem &m) { return m.Id == id; });
        QAction *own = menu->addAction(QString::fromLatin1(item->Caption));
        connect(own, &QAction::triggered, this, [this, id] { Q_EMIT CommandChosen(id); });
    }
    return menu;
}
