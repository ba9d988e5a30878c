/*
 * Handles private messages for MDI children and decides how a child's sub-window is placed and
 * which rectangle is remembered. A message reaches event(), which calls the virtual HandleMessage
 * and leaves the answer in the message for its sender. A maximized child is remembered as zeros,
 * which PlaceSubWindow takes as a request to maximize.
 */
#include "app/mdi_child.h"

#include "app/settings.h"
#include "platform/private_message.h"

#include <QMdiSubWindow>

qintptr TMdiChild::HandleMessage(PrivateMessage &message) {
    Q_UNUSED(message);
    return 0;
}

bool TMdiChild::event(QEvent *e) {
    if (e->type() == PrivateMessage::EventType()) {
        auto *message = static_cast<PrivateMessage *>(e);
        message->result = HandleMessage(*message);
        return true;
    }
    return QWidget::event(e);
}

void TMdiChild::SetUp(QMdiSubWindow *sub) {
    if (sub)
        sub->show();
}

void PlaceSubWindow(QMdiSubWindow *sub, const Config &cfg, const Rect16 &rect, const QSize &fallback) {
    if (cfg.AllMaximized || (cfg.UseWindowPos && rect.c == 0 && rect.d == 0)) {
        sub->showMaximized();
        return;
    }
    // With one side zero, say 0 by 300, neither rectangle test holds and the child gets the
    // fallback size.
    if (cfg.UseWindowPos && rect.c > 0 && rect.d > 0)
        sub->setGeometry(rect.a, rect.b, rect.c, rect.d);
    else
        sub->resize(fallback);
    sub->show();
}

Rect16 RememberedRect(const QMdiSubWindow *sub) {
    if (sub->isMaximized())
        return {};
    const QRect g = sub->geometry();
    return {qint16(g.x()), qint16(g.y()), qint16(g.width()), qint16(g.height())};
}

void RememberSubWindowRect(const QMdiSubWindow *sub, const Config &cfg, Rect16 &rect) {
    if (sub && cfg.UseWindowPos && cfg.RememberWindowPositions)
        rect = RememberedRect(sub);
}
