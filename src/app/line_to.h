#pragma once
#include <QPainter>
#include <QPoint>

// Draws a one-pixel line from `from` to `to` leaving out the end point, as a pen moving from point to
// point does, so that joined lines never paint their corner twice. Meant for straight and 45-degree lines.
inline void DrawLineTo(QPainter &painter, QPoint from, QPoint to) {
    const QPoint delta = to - from;
    if (delta.isNull())
        return;
    const int stepX = (delta.x() > 0) - (delta.x() < 0);
    const int stepY = (delta.y() > 0) - (delta.y() < 0);
    const QPoint last = to - QPoint(stepX, stepY);
    if (last == from)
        painter.drawPoint(from);
    else
        painter.drawLine(from, last);
}
