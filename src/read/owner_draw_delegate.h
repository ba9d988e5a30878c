#pragma once

#include <QAbstractItemDelegate>
#include <QFont>

// Draws a searchable list's items as plain text lines: opaque, clipped to the item, window or highlight
// colours, a focus rectangle on the focused item; every line is one fixed height.
class TOwnerDrawDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit TOwnerDrawDelegate(QObject *parent = nullptr);

    // The stock fixed 8 x 12 list font.
    static QFont DefaultListFont();
    // The height of a font in pixels plus one, as the lists space their lines.
    static int LineHeightFor(const QFont &font);

    int LineHeight() const { return Height; }
    // Tells the views so they lay their lines out again.
    void SetLineHeight(int pixels);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int Height;
};
