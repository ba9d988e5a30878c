/*
 * Checks messages made of a number and two integer parameters that travel as Qt events. A sent
 * message reaches the receiver's handler at once and brings back its result, while a posted one
 * waits in the event queue. The Receiver used throughout passes its events to
 * DispatchPrivateMessage first and keeps a record, so the tests can tell what arrived, in which
 * order and with which values.
 */
#include "platform/private_message.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <QtTest>

namespace {

constexpr int kAskDouble = 1796;
constexpr int kRecord = 9292;

// A window-like receiver: doubles wParam for one number, records every message it is given.
class Receiver : public QObject {
public:
    struct Seen {
        int number;
        qintptr w;
        qintptr l;
    };
    QList<Seen> seen;
    int otherEvents = 0;

protected:
    bool event(QEvent *e) override {
        // The lambda runs only for a private message, and its return value becomes the sender's
        // result. Returning true ends the handling, while other events go on to the code below and
        // to QObject.
        if (DispatchPrivateMessage(e, [this](PrivateMessage &m) -> qintptr {
                seen.append({m.number, m.wParam, m.lParam});
                return m.number == kAskDouble ? m.wParam * 2 : 0;
            }))
            return true;
        if (e->type() == QEvent::User)
            ++otherEvents;
        return QObject::event(e);
    }
};

} // namespace

class TestPrivateMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendDeliversAtOnceAndReturnsTheResult();
    void postArrivesOnlyWhenTheLoopTurns();
    void otherEventsPassThrough();
    void objectWithoutHandlerAnswersZero();
    void eventTypeIsOurOwn();
};

void TestPrivateMessage::sendDeliversAtOnceAndReturnsTheResult() {
    Receiver r;
    QCOMPARE(SendPrivateMessage(&r, kAskDouble, 21, -5), qintptr(42));
    QCOMPARE(r.seen.size(), 1);
    QCOMPARE(r.seen[0].number, kAskDouble);
    QCOMPARE(r.seen[0].w, qintptr(21));
    QCOMPARE(r.seen[0].l, qintptr(-5));
    // Pointers travel in the parameters unchanged.
    int value = 7;
    // A local's address may be passed because sending finishes before the call returns. A posted
    // message would have no such guarantee.
    SendPrivateMessage(&r, kRecord, 0, reinterpret_cast<qintptr>(&value));
    QCOMPARE(reinterpret_cast<int *>(r.seen[1].l), &value);
    // A null receiver is allowed and gives 0.
    QCOMPARE(SendPrivateMessage(nullptr, kAskDouble, 1), qintptr(0));
}

void TestPrivateMessage::postArrivesOnlyWhenTheLoopTurns() {
    Receiver r;
    PostPrivateMessage(&r, kRecord, 1, 2);
    PostPrivateMessage(&r, kRecord, 3, 4);
    QVERIFY(r.seen.isEmpty());
    // Delivers what is queued for this receiver, in posting order, without running an event loop.
    QCoreApplication::sendPostedEvents(&r);
    QCOMPARE(r.seen.size(), 2);
    QCOMPARE(r.seen[0].w, qintptr(1));
    QCOMPARE(r.seen[1].w, qintptr(3));
    QCOMPARE(r.seen[1].l, qintptr(4));
}

void TestPrivateMessage::otherEventsPassThrough() {
    Receiver r;
    QEvent user(QEvent::User);
    QCoreApplication::sendEvent(&r, &user);
    QCOMPARE(r.otherEvents, 1);
    QVERIFY(r.seen.isEmpty());
    // For a foreign event the handler is not called and its 1 goes nowhere: the function just
    // returns false.
    QVERIFY(!DispatchPrivateMessage(&user, [](PrivateMessage &) -> qintptr { return 1; }));
}

void TestPrivateMessage::objectWithoutHandlerAnswersZero() {
    QObject plain;
    QCOMPARE(SendPrivateMessage(&plain, kAskDouble, 5), qintptr(0));
    PrivateMessage m(kAskDouble, 5, 0);
    // A plain QEvent starts out accepted, so the message has to start unaccepted for this flag to
    // show that nobody handled it.
    QVERIFY(!m.isAccepted());
    QCoreApplication::sendEvent(&plain, &m);
    QVERIFY(!m.isAccepted());
}

void TestPrivateMessage::eventTypeIsOurOwn() {
    const QEvent::Type type = PrivateMessage::EventType();
    QVERIFY(type >= QEvent::User && type <= QEvent::MaxUser);
    // QEvent::User itself is ruled out because other code may use it, as the Receiver's event
    // counter does.
    QVERIFY(type != QEvent::User);
    QCOMPARE(PrivateMessage::EventType(), type);
    QCOMPARE(PrivateMessage(1, 0, 0).type(), type);
}

QTEST_GUILESS_MAIN(TestPrivateMessage)
#include "tst_private_message.moc"
