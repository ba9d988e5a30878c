/*
 * Paints a list item as one clipped line of text and reports its size, taking the height from a
 * stored number rather than from the item. Colours and font come from the style option at each
 * paint, so a view that changes its font has to call SetLineHeight as well, usually with
 * LineHeightFor of that font.
 */
#include "read/owner_draw_delegate.h"

#include "platform/log_font.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include <cstdlib>

namespace {
constexpr int kTextIndent = 2;
}

TOwnerDrawDelegate::TOwnerDrawDelegate(QObject *parent)
    : QAbstractItemDelegate(parent), Height(LineHeightFor(DefaultListFont())) {}

QFont TOwnerDrawDelegate::DefaultListFont() {
    const LogFont stock = LogFont::StockOemFixed();
    QFont font(stock.FaceName());
    // The sign of a LogFont height tells how it is measured, so just its magnitude is taken; Qt
    // needs a pixel size above 0.
    font.setPixelSize(qMax(1, std::abs(int(stock.lfHeight))));
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

int TOwnerDrawDelegate::LineHeightFor(const QFont &font) {
    // A font sized in points reports pixelSize() as -1 and is measured instead; a 12-pixel font
    // gives 12 + 1 = 13.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    return pixels + 1;
}

void TOwnerDrawDelegate::SetLineHeight(int pixels) {
    Height = qMax(1, pixels);
    Q_EMIT sizeHintChanged(QModelIndex());
}

void TOwnerDrawDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // A view paints many items with one painter, so clip, pen and font are put back at the end.
    painter->save();
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect,
                      option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(kTextIndent, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        QStyle *style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

QSize TOwnerDrawDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QFontMetrics metrics(option.font);
    // The indent counts on both sides: text 40 pixels wide gives 40 + 2 * 2 = 44.
    return QSize(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kTextIndent, Height);
}
