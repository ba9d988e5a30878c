#pragma once
#include <QEvent>
#include <QObject>
#include <functional>

// A numbered message between the program's windows, carrying two parameters and a result.
class PrivateMessage : public QEvent {
public:
    PrivateMessage(int number, qintptr wParam, qintptr lParam);

    static QEvent::Type EventType();

    int number;
    qintptr wParam;
    qintptr lParam;
    qintptr result = 0;
};

// Queues the message; it is handled when the event loop next turns.
void PostPrivateMessage(QObject *to, int number, qintptr w = 0, qintptr l = 0);
// Delivers the message at once and returns the result the handler set (0 when nobody handled it).
qintptr SendPrivateMessage(QObject *to, int number, qintptr w = 0, qintptr l = 0);

// For a window's event(): hands a private message to the handler, stores its result and accepts the event.
// Returns false for any other event, so the caller passes it on.
bool DispatchPrivateMessage(QEvent *event, const std::function<qintptr(PrivateMessage &)> &handler);
