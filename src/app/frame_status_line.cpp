/*
 * Paints the strip at the bottom of the frame: three texts over a background put together from two
 * bitmaps. The setters store a value and ask for a repaint, which Qt delivers later. The
 * background is built when the width changes and merely copied on each paint, so changing a text
 * costs no scaling.
 */
#include "app/frame_status_line.h"

#include "res/resource_ui.h"

#include <QPainter>

namespace {
constexpr int kBbsX = 5;
// Each of these texts starts 10 pixels after the separator before it: 260 after 250, and 330 after
// 320.
constexpr int kInsertX = 260;
constexpr int kHintX = 330;
constexpr int kSeparatorX[] = {250, 320};
constexpr int kLeftEdge = 5;    // first columns of bitmap 100 kept at the left
constexpr int kMiddleFrom = 5;  // columns stretched over the middle
constexpr int kMiddleWidth = 20;
constexpr int kRightFrom = 58;  // last columns kept at the right
constexpr int kRightWidth = 5;
} // namespace

TFrameStatusLine::TFrameStatusLine(QWidget *parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    // Promises Qt that every pixel gets painted, so nothing is erased beforehand. The full-width
    // background in paintEvent keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    StatusFont = font();
    StatusFont.setPointSize(8);
    StatusFont.setWeight(QFont::Normal);
    Source = Resources::Bitmap(100);
    Separator = Resources::Bitmap(101);
}

void TFrameStatusLine::SetBbsName(const QString &name) {
    Bbs = name;
    update();
}

void TFrameStatusLine::SetInsertMode(bool insert) {
    Insert = insert;
    update();
}

void TFrameStatusLine::SetHint(const QString &hint) {
    HintText = hint;
    update();
}

QString TFrameStatusLine::InsertText() const {
    return Insert ? QStringLiteral("Insert") : QStringLiteral("Overwrite");
}

void TFrameStatusLine::resizeEvent(QResizeEvent *) { RebuildBackground(); }

void TFrameStatusLine::RebuildBackground() {
    // A pixmap of width 0 is null and cannot be painted on, hence at least 1.
    Background = QPixmap(qMax(1, width()), kHeight);
    // Stays visible as plain grey when the bitmap could not be loaded.
    Background.fill(QColor(192, 192, 192));
    if (Source.isNull())
        return;
    QPainter p(&Background);
    const int h = kHeight;
    p.drawPixmap(QRect(0, 0, kLeftEdge, h), Source, QRect(0, 0, kLeftEdge, Source.height()));
    // At a width of 800 the edges take 5 pixels each and the 20 middle columns are stretched over
    // 790. Below 10 the width is held at 0 so it does not turn negative.
    p.drawPixmap(QRect(kLeftEdge, 0, qMax(0, width() - kLeftEdge - kRightWidth), h), Source,
                 QRect(kMiddleFrom, 0, kMiddleWidth, Source.height()));
    p.drawPixmap(QRect(width() - kRightWidth, 0, kRightWidth, h), Source,
                 QRect(kRightFrom, 0, kRightWidth, Source.height()));
    for (int x : kSeparatorX)
        p.drawPixmap(x, 0, Separator.scaled(Separator.width(), h));
}

void TFrameStatusLine::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Covers a paint that arrives with a background of another width.
    if (Background.width() != width())
        RebuildBackground();
    p.drawPixmap(0, 0, Background);
    p.setFont(StatusFont);
    p.setPen(Qt::black);
    const QFontMetrics fm(StatusFont);
    // Centres the text by height: ascent 9 and descent 3 give (20 + 9 - 3) / 2 = 13, so the text
    // spans 4 to 16.
    const int baseline = (kHeight + fm.ascent() - fm.descent()) / 2;
    // Each text is clipped to its own panel so a long BBS name never runs under the next one.
    p.save();
    // 250 - 5 - 2 makes 243 pixels, ending 2 short of the separator.
    p.setClipRect(QRect(kBbsX, 0, kSeparatorX[0] - kBbsX - 2, kHeight));
    p.drawText(kBbsX, baseline, Bbs);
    p.restore();
    p.save();
    p.setClipRect(QRect(kInsertX, 0, kSeparatorX[1] - kInsertX - 2, kHeight));
    p.drawText(kInsertX, baseline, InsertText());
    p.restore();
    p.setClipRect(QRect(kHintX, 0, qMax(0, width() - kHintX - kRightWidth), kHeight));
    p.drawText(kHintX, baseline, HintText);
}
