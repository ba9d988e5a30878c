#include "app/mdi_child.h"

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
