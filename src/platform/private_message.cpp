/*
 * Carries numbered messages between objects as one custom Qt event type. The sender and
 * DispatchPrivateMessage share the event object, so SendPrivateMessage can read the result once
 * delivery returns; a posted message's result reaches nobody.
 */
#include "platform/private_message.h"

#include <QCoreApplication>

PrivateMessage::PrivateMessage(int number, qintptr wParam, qintptr lParam)
    : QEvent(EventType()), number(number), wParam(wParam), lParam(lParam) {
    // Unhandled until a window's dispatcher takes it.
    setAccepted(false);
}

QEvent::Type PrivateMessage::EventType() {
    // Registered once, on the first call, so senders and dispatchers compare the same type number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostPrivateMessage(QObject *to, int number, qintptr w, qintptr l) {
    // The event must be on the heap because Qt's queue takes ownership and deletes it.
    if (to)
        QCoreApplication::postEvent(to, new PrivateMessage(number, w, l));
}

qintptr SendPrivateMessage(QObject *to, int number, qintptr w, qintptr l) {
    if (!to)
        return 0;
    PrivateMessage message(number, w, l);
    QCoreApplication::sendEvent(to, &message);
    return message.result;
}

bool DispatchPrivateMessage(QEvent *event, const std::function<qintptr(PrivateMessage &)> &handler) {
    if (!event || event->type() != PrivateMessage::EventType())
        return false;
    auto &message = static_cast<PrivateMessage &>(*event);
    message.result = handler ? handler(message) : 0;
    message.accept();
    return true;
}
