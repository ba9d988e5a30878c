/*
 * Draws a row of text panels across the top of its parent. A paint asks GetPanel for the current
 * texts and widths through Layout, which turns them into pixel ranges; DrawPanel then writes the
 * text and DrawFrame adds the edges. Nothing is cached between paints, so a changed text shows
 * after the next Invalidate. Whether the bar is flat is settled in the constructor from the colour
 * count, so ForceColourCount has to be called before a bar is made.
 */
#include "app/status_line.h"

#include "app/line_to.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <climits>

static const QColor kFace(192, 192, 192);
static const QColor kDarkGray(128, 128, 128);
static constexpr int kInitialWidth = 100;
static constexpr int kInitialHeight = 10;
static constexpr int kMaxShift = 30;

static std::optional<int> &ForcedColours() {
    static std::optional<int> forced;
    return forced;
}

int TStatusLine::ColourCount() {
    if (ForcedColours())
        return *ForcedColours();
    // Without a screen the depth is 0 and the answer is 1 colour, which makes a bar flat. A depth
    // of 3 gives 8 colours, also flat; a depth of 4 gives 16, the first that gets frames.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 0;
    // True-colour displays count as "very many" rather than wrapping to a negative number.
    if (depth > kMaxShift)
        return INT_MAX;
    return depth <= 0 ? 1 : 1 << depth;
}

void TStatusLine::ForceColourCount(std::optional<int> count) {
    ForcedColours() = count;
}

TStatusLine::TStatusLine(QWidget *parent, int panelCount, bool topLine, bool bottomLine, bool flatRequested)
    : QWidget(parent), Count(panelCount), Top(topLine), Bottom(bottomLine),
      IsFlat(flatRequested || ColourCount() < kMinFramedColours) {
    setProperty("id", kControlId);
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted; nothing is erased first
    setGeometry(0, 0, kInitialWidth, kInitialHeight);
    FitToParent();
}

void TStatusLine::SetPanelSource(PanelSource source) {
    Source = std::move(source);
    update();
}

StatusPanel TStatusLine::GetPanel(int index) const {
    return Source ? Source(index) : StatusPanel{};
}

// Runs from the constructor and on a font change; this class does not watch for a resize of the
// parent. A font 13 high without leading gives a bar 21 high.
void TStatusLine::FitToParent() {
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height() + metrics.leading() + kHeightExtra;
    const int parentWidth = parentWidget() ? parentWidget()->width() : width();
    setGeometry(0, 0, parentWidth, lineHeight);
}

void TStatusLine::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        FitToParent();
    QWidget::changeEvent(event);
}

void TStatusLine::Invalidate(bool updateNow) {
    if (updateNow)
        repaint();
    else
        update();
}

int TStatusLine::PanelTop() const {
    return Top ? 1 : 0;
}
int TStatusLine::PanelBottom() const {
    return Bottom ? height() - 1 : height();
}

// With characters 8 pixels wide, a first panel of Width 10 ends at (10 + 2) * 8 + 0 + 6 = 102 and
// the second starts there. On a bar 100 wide it is cut to 100 and the loop ends. The last panel
// takes the room that is left, whatever its Width.
QList<TStatusLine::Geometry> TStatusLine::Layout() const {
    const int charWidth = QFontMetrics(font()).averageCharWidth();
    const int edge = width();
    QList<Geometry> panels;
    int x = 0;
    for (int i = 1; i <= Count; ++i) {
        const StatusPanel panel = GetPanel(i);
        const int chars = panel.Width + kPanelExtraChars;
        int right = (i == Count) ? edge : chars * charWidth + x + kPanelExtraPixels;
        right = qMin(right, edge);
        if (right > x)
            panels.append(Geometry{x, right, panel});
        // Later panels start where this one would have ended, so they fall off the edge too.
        x = qMax(right, x);
        if (x >= edge)
            break;
    }
    return panels;
}

QList<QRect> TStatusLine::PanelRects() const {
    QList<QRect> rects;
    const int top = PanelTop();
    const int bottom = PanelBottom();
    for (const Geometry &g : Layout())
        rects.append(QRect(g.Left, top, g.Right - g.Left, bottom - top));
    return rects;
}

int TStatusLine::TextLeftOf(const Geometry &g, const QFontMetrics &metrics) const {
    if (!g.Panel.Centred)
        return g.Left + metrics.averageCharWidth() + 1;
    const int insetWidth = g.Right - g.Left - 2 * kInset;
    // In a panel from 0 to 102 the inset is 96 wide, so a text of 40 starts at 3 + 28 = 31. A text
    // too wide starts at the inset's left edge and loses its right end to the clip in DrawPanel.
    const int textWidth = metrics.horizontalAdvance(g.Panel.Text);
    return g.Left + kInset + (textWidth < insetWidth ? (insetWidth - textWidth) / 2 : 0);
}

void TStatusLine::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QColor background = IsFlat ? QColor(Qt::white) : kFace;
    p.fillRect(rect(), background);
    p.setFont(font());
    const int top = PanelTop();
    const int bottom = PanelBottom();
    for (const Geometry &g : Layout())
        DrawPanel(p, g, top, bottom);
    p.setClipping(false);
    p.setPen(QPen(Qt::black, 0));
    if (Top)
        DrawLineTo(p, {0, 0}, {width(), 0});
    if (Bottom)
        DrawLineTo(p, {0, bottom}, {width(), bottom});
}

void TStatusLine::DrawPanel(QPainter &p, const Geometry &g, int top, int bottom) const {
    // QRect takes its second corner as included, hence the extra - 1. A panel 6 pixels wide or
    // less has no valid inset and gets no text.
    const QRect inset(QPoint(g.Left + kInset, top + kInset),
                      QPoint(g.Right - kInset - 1, bottom - kInset - 1));
    if (inset.isValid()) {
        const QFontMetrics metrics = p.fontMetrics();
        p.setClipRect(inset);
        p.fillRect(inset, IsFlat ? QColor(Qt::white) : kFace);
        p.setPen(Qt::black);
        // drawText wants the baseline, so the ascent is added. kTextTop counts from the window, so
        // a top line does not push the text down.
        p.drawText(QPoint(TextLeftOf(g, metrics), kTextTop + metrics.ascent()), g.Panel.Text);
        p.setClipping(false);
    }
    if (!IsFlat)
        DrawFrame(p, g.Left, top, g.Right, bottom);
}

// A raised outer edge, a light grey gap and a sunken inner edge around the text.
void TStatusLine::DrawFrame(QPainter &p, int l, int t, int r, int b) const {
    struct Stroke {
        QColor Colour;
        QPoint From, To;
    };
    const QColor white(Qt::white);
    const Stroke strokes[] = {
        {white, {l, t + 1}, {l, b - 1}},
        {white, {l, t}, {r - 1, t}},
        {kDarkGray, {r - 1, t + 1}, {r - 1, b - 1}},
        {kDarkGray, {l + 1, b - 1}, {r, b - 1}},
        {kFace, {l + 1, t + 1}, {l + 1, b - 2}},
        {kFace, {l + 1, t + 1}, {r - 2, t + 1}},
        {kFace, {r - 2, t + 1}, {r - 2, b - 2}},
        {kFace, {l + 1, b - 2}, {r - 1, b - 2}},
        {kDarkGray, {l + 2, t + 2}, {l + 2, b - 3}},
        {kDarkGray, {l + 2, t + 2}, {r - 3, t + 2}},
        {white, {r - 3, t + 3}, {r - 3, b - 3}},
        {white, {l + 3, b - 3}, {r - 2, b - 3}},
        {kFace, {l, b - 1}, {l + 3, b - 4}},
        {kFace, {r - 3, t + 2}, {r, t - 1}},
    };
    // Order matters where strokes cross: the two diagonals at the table's end repaint in face grey
    // the lower left and upper right corners, where white and dark edges meet.
    for (const Stroke &s : strokes) {
        p.setPen(QPen(s.Colour, 0));
        DrawLineTo(p, s.From, s.To);
    }
}
