/*
 * Checks the toolbar widget from its resource bytes up to painting, mouse handling, layout and its
 * link to QActions. Most interaction tests start from MakeBar, which shows a small bar whose
 * callbacks write commands and hints into lists that the test then compares. The tests run the
 * event loop before they look at commands, while hints from that bar are compared straight after
 * the mouse event. Button bounds are relative to the area inside the bar's border, so kBorder is
 * added wherever a widget position or a pixel of a grabbed image is needed.
 */
#include "app/toolbar.h"
#include "app/toolbar_data.h"
#include "platform/private_message.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/toolbar_resources.h"

#include <QAction>
#include <QFile>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// The colour expected on the squares of a disabled picture that the checkerboard leaves plain.
static const QColor kFace(192, 192, 192);
static const QColor kDarkGray(128, 128, 128);

// Every command id the program defines, read from the header the menu and accelerators use.
static QSet<int> DefinedCommandIds() {
    // The path is joined to RAVLEN_TEST_DATA at compile time, so that macro has to be a string
    // literal.
    QFile header(QStringLiteral(RAVLEN_TEST_DATA "/../../src/res/command_ids.h"));
    // An unreadable header gives an empty set. The caller checks for that first, otherwise each id
    // would be reported as undefined.
    if (!header.open(QIODevice::ReadOnly))
        return {};
    // Only plain decimal constants match. An id written in hex or as an expression would be
    // missing from the set, and a toolbar entry using it would fail the test.
    static const QRegularExpression constant(
        QStringLiteral("constexpr\\s+int\\s+cm_\\w+\\s*=\\s*(\\d+)\\s*;"));
    QSet<int> ids;
    auto it = constant.globalMatch(QString::fromUtf8(header.readAll()));
    while (it.hasNext())
        ids.insert(it.next().captured(1).toInt());
    return ids;
}

// A toolbar that counts its paint passes and the areas they covered.
class CountingToolBar : public TToolBar {
public:
    using TToolBar::TToolBar;
    int Paints = 0;
    QRegion Painted;

protected:
    void paintEvent(QPaintEvent *event) override {
        // QWidget::grab() also ends up here, so a test that compares Paints must not grab the
        // widget between resetting and reading it.
        ++Paints;
        // The union is in widget coordinates, border included, so button bounds must be shifted by
        // kBorder before they are compared with it.
        Painted += event->region();
        TToolBar::paintEvent(event);
    }
};

// Receives the private messages posted to the frame.
class MessageSink : public QObject {
public:
    QList<QPair<qintptr, qintptr>> Hints;

protected:
    bool event(QEvent *e) override {
        // An event that the dispatcher does not take goes on to QObject::event, so ordinary events
        // keep their normal handling.
        return DispatchPrivateMessage(e,
                                      [this](PrivateMessage &m) -> qintptr {
                                          // Private messages with another number are still
                                          // answered with 0 but leave no trace in the list.
                                          if (m.number == pm_ToolbarHint)
                                              Hints.append({m.wParam, m.lParam});
                                          return 0;
                                      }) ||
               QObject::event(e);
    }
};

class TestToolBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyResourceBuildsItsBar_data();
    void everyResourceBuildsItsBar();
    void missingOrBrokenResourceGivesNoToolbar_data();
    void missingOrBrokenResourceGivesNoToolbar();
    void gapSpacesButtonsAndIsNeverHit();
    void clickSendsCommandOnce();
    void disabledButtonSendsNothingAndNeverLooksPressed();
    void moveOffAndBackSendsOnce();
    void releaseOffSendsNothing();
    void disabledButtonIsGreyed();
    void enableToolRepaintsOnlyOnChange();
    void rightButtonAsksForHints();
    void hintsArePostedToTarget();
    void layoutTakesTopStrip_data();
    void layoutTakesTopStrip();
    void buttonsFollowActions();

private:
    // The widget's callbacks keep a raw pointer to this struct, so it lives on the heap and must
    // stay at one address while the widget exists.
    struct Bar {
        std::unique_ptr<CountingToolBar> Widget;
        QList<int> Sent;
        QList<QPair<qintptr, qintptr>> Hints;
    };
    // Two buttons, an 8-pixel gap, one more button; shown offscreen.
    std::unique_ptr<Bar> MakeBar();
    // Gives a point in widget coordinates, ready for QTest mouse calls. The button's own bounds do
    // not include the bar's border.
    static QPoint Centre(const TToolButton *button) {
        return button->Bounds().center() + QPoint(TToolBar::kBorder, TToolBar::kBorder);
    }
};

// Qt Test runs this once before the first test, ahead of the tests that load toolbars and bitmaps
// by name.
void TestToolBar::initTestCase() {
    InitToolbarResources();
}

std::unique_ptr<TestToolBar::Bar> TestToolBar::MakeBar() {
    auto bar = std::make_unique<Bar>();
    // Each pair is a bitmap id and a command. Bitmap 0 marks a gap and the second number is then
    // its width, here 8 pixels. The tests find the last button as cm_ConferenceList, so that
    // constant has to be 301.
    const QByteArray data =
        WriteToolBarData({{2001, cm_OpenPacket}, {2002, cm_ClosePacket}, {0, 8}, {2003, 301}});
    // Moving the unique_ptr out on return does not move the Bar itself, so the pointer held by
    // both lambdas stays valid.
    Bar *raw = bar.get();
    bar->Widget = std::make_unique<CountingToolBar>(
        nullptr, QStringLiteral("Test"), data, [raw](int command) { raw->Sent.append(command); },
        [raw](qintptr w, qintptr l) {
            raw->Hints.append({w, l});
        });
    bar->Widget->Layout(QRect(0, 0, 400, 300));
    bar->Widget->show();
    // A window that does not appear gives null, which is why callers verify the result before
    // using it.
    if (!QTest::qWaitForWindowExposed(bar->Widget.get()))
        return nullptr;
    return bar;
}

void TestToolBar::everyResourceBuildsItsBar_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<bool>("mono");
    // The bar is 12 pixels higher than its pictures: 19 + 12 = 31 and 31 + 12 = 43.
    QTest::newRow("Toolbar_1") << QStringLiteral("Toolbar_1") << 19 << 31 << false;
    QTest::newRow("Toolbar_2") << QStringLiteral("Toolbar_2") << 31 << 43 << false;
    QTest::newRow("MonoToolbar") << QStringLiteral("MonoToolbar") << 19 << 31 << true;
    QTest::newRow("DazuroToolbar") << QStringLiteral("DazuroToolbar") << 31 << 43 << false;
}

// Checks the raw resource first and then a bar built from the same name, so a failure shows
// whether the data or the widget is at fault.
void TestToolBar::everyResourceBuildsItsBar() {
    QFETCH(QString, name);
    QFETCH(int, pictureHeight);
    QFETCH(int, barHeight);
    QFETCH(bool, mono);

    QByteArray bytes;
    QVERIFY(TToolBar::LoadResource(name, bytes));
    const ToolBarData data = ParseToolBarData(bytes);
    QVERIFY2(data.Ok(), qPrintable(data.Error));

    const QSet<int> defined = DefinedCommandIds();
    QVERIFY(!defined.isEmpty());
    QList<int> commands;
    int gaps = 0;
    for (const ToolBarEntry &entry : data.Entries) {
        // A gap's second number is a width, so it must not be looked up as a command, and it has
        // no picture to load.
        if (entry.IsGap()) {
            ++gaps;
            continue;
        }
        QVERIFY2(defined.contains(entry.Command), qPrintable(QString::number(entry.Command)));
        commands.append(entry.Command);
        const QImage picture = TToolBar::LoadBitmap(entry.BitmapId);
        QVERIFY2(!picture.isNull(), qPrintable(QString::number(entry.BitmapId)));
        QCOMPARE(picture.height(), pictureHeight);
        if (mono) {
            // The conversion gives plain, unpremultiplied pixels that can be compared exactly.
            // qRgb sets alpha to 255, so a pixel must be fully transparent, solid black or solid
            // white; a half-transparent black fails.
            const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < argb.height(); ++y) {
                for (int x = 0; x < argb.width(); ++x) {
                    const QRgb p = argb.pixel(x, y);
                    QVERIFY(qAlpha(p) == 0 || p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
                }
            }
        }
    }
    const QList<int> wanted{cm_OpenPacket,   cm_ClosePacket,  cm_ConferenceList, cm_PreviousMessage,
                            cm_NextMessage,  cm_Reply,        cm_EnterMessage,   cm_SearchMessages,
                            cm_PrintMessage, cm_FolderViewer, cm_Configuration,  cm_Exit};
    // Comparing sets leaves the button order free. The size check that follows catches a command
    // carried by two buttons, which the sets alone would hide.
    QCOMPARE(QSet<int>(commands.begin(), commands.end()), QSet<int>(wanted.begin(), wanted.end()));
    QCOMPARE(commands.size(), wanted.size());
    QVERIFY(gaps >= 3);
    QVERIFY(!data.Entries.first().IsGap());

    TToolBar bar(nullptr, name, [](int) {});
    QVERIFY2(bar.IsValid(), qPrintable(bar.Error()));
    // Gaps count as tools too, so the number equals all entries and not just the buttons.
    QCOMPARE(bar.Tools().size(), data.Entries.size());
    QCOMPARE(bar.height(), barHeight);
    for (int command : wanted)
        QVERIFY(bar.ButtonFor(command));
}

void TestToolBar::missingOrBrokenResourceGivesNoToolbar_data() {
    QTest::addColumn<bool>("useName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // With useName set the bar loads the resource by name; otherwise it is given the bytes and the
    // name serves only for the error text.
    QTest::newRow("no such resource") << true << QStringLiteral("NoSuchToolbar") << QByteArray();
    // A name that climbs out to a bitmap must be refused like an unknown one.
    QTest::newRow("path in the name") << true << QStringLiteral("../bitmaps/2001.png") << QByteArray();
    QTest::newRow("empty") << false << QStringLiteral("Empty") << QByteArray();
    // One entry takes 2 + 4 = 6 bytes, so 5 bytes cut off the high byte of the command.
    QTest::newRow("truncated") << false << QStringLiteral("Cut") << WriteToolBarData({{2001, 102}}).left(5);
    // The low byte of the count becomes 5 while only two entries follow.
    QTest::newRow("claims more entries")
        << false << QStringLiteral("Short")
        << WriteToolBarData({{2001, 102}, {2002, 103}}).replace(0, 1, "\x05");
}

void TestToolBar::missingOrBrokenResourceGivesNoToolbar() {
    QFETCH(bool, useName);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    std::unique_ptr<TToolBar> bar = useName ? std::make_unique<TToolBar>(nullptr, name, [](int) {})
                                            : std::make_unique<TToolBar>(nullptr, name, bytes, [](int) {});
    // A bar that fails to load is still a constructed object. It reports the failure through
    // IsValid and an error that contains the name, and it holds no half-built tools.
    QVERIFY(!bar->IsValid());
    QVERIFY(bar->Error().contains(name));
    QVERIFY(bar->Tools().isEmpty());
}

void TestToolBar::gapSpacesButtonsAndIsNeverHit() {
    auto bar = MakeBar();
    QVERIFY(bar);
    const TToolButton *close = bar->Widget->ButtonFor(cm_ClosePacket);
    const TToolButton *list = bar->Widget->ButtonFor(cm_ConferenceList);
    QVERIFY(close && list);
    const QRect a = close->Bounds();
    const QRect b = list->Bounds();
    // left + width is the first column after the button, whereas QRect::right() would be one less,
    // so the difference is exactly the gap's 8 pixels.
    QCOMPARE(b.left() - (a.left() + a.width()), 8);
    QCOMPARE(b.top(), a.top());

    // Four pixels into the 8-pixel gap, at the height of the buttons, so only the gap can explain
    // that nothing is hit.
    const QPoint gap(a.left() + a.width() + 4 + TToolBar::kBorder, a.center().y() + TToolBar::kBorder);
    QTest::mouseClick(bar->Widget.get(), Qt::LeftButton, {}, gap);
    // The empty list proves something only after queued events have had their chance to run.
    QCoreApplication::processEvents();
    QVERIFY(bar->Sent.isEmpty());
    QVERIFY(!bar->Widget->Captured());
}

void TestToolBar::clickSendsCommandOnce() {
    auto bar = MakeBar();
    QVERIFY(bar);
    const TToolButton *open = bar->Widget->ButtonFor(cm_OpenPacket);
    QTest::mouseClick(bar->Widget.get(), Qt::LeftButton, {}, Centre(open));
    QCoreApplication::processEvents();
    QCOMPARE(bar->Sent, QList<int>{cm_OpenPacket});
    // The button must be fully let go after the click: raised, not capturing, and the bar no
    // longer holding the mouse.
    QVERIFY(!open->Pressed());
    QVERIFY(!open->Capturing());
    QVERIFY(!bar->Widget->Captured());

    // A second click on another button shows that the first left no state behind, and that it adds
    // one command only.
    QTest::mouseClick(bar->Widget.get(), Qt::LeftButton, {},
                      Centre(bar->Widget->ButtonFor(cm_ConferenceList)));
    QCoreApplication::processEvents();
    QCOMPARE(bar->Sent, (QList<int>{cm_OpenPacket, cm_ConferenceList}));
}

void TestToolBar::disabledButtonSendsNothingAndNeverLooksPressed() {
    auto bar = MakeBar();
    QVERIFY(bar);
    CountingToolBar *w = bar->Widget.get();
    const TToolButton *open = w->ButtonFor(cm_OpenPacket);
    w->EnableTool(cm_OpenPacket, false);
    // Taken after disabling, so any later difference could only come from the press or the move.
    const QImage before = w->grab().toImage();

    QTest::mousePress(w, Qt::LeftButton, {}, Centre(open));
    QVERIFY(!open->Pressed());
    QCOMPARE(w->grab().toImage(), before);
    // One pixel away from the press but still inside the button, so the move takes the path that
    // could press it again.
    QTest::mouseMove(w, Centre(open) + QPoint(1, 1));
    QVERIFY(!open->Pressed());
    QCOMPARE(w->grab().toImage(), before);
    QTest::mouseRelease(w, Qt::LeftButton, {}, Centre(open));
    QCoreApplication::processEvents();
    QVERIFY(bar->Sent.isEmpty());
    QVERIFY(!open->Pressed());
}

void TestToolBar::moveOffAndBackSendsOnce() {
    auto bar = MakeBar();
    QVERIFY(bar);
    CountingToolBar *w = bar->Widget.get();
    const TToolButton *open = w->ButtonFor(cm_OpenPacket);
    // The highlight column just inside the frame: white when raised, dark grey when pressed.
    const QPoint edge =
        open->Bounds().topLeft() + QPoint(1, 3) + QPoint(TToolBar::kBorder, TToolBar::kBorder);
    // Image pixels are read as widget coordinates, which holds while the device pixel ratio is 1.
    QCOMPARE(w->grab().toImage().pixelColor(edge), QColor(Qt::white));

    QTest::mousePress(w, Qt::LeftButton, {}, Centre(open));
    QVERIFY(open->Pressed());
    QCOMPARE(w->grab().toImage().pixelColor(edge), kDarkGray);

    // Near the right end of the bar at the same height, so the pointer leaves the button sideways
    // while the left button is still held.
    QTest::mouseMove(w, QPoint(w->width() - 3, Centre(open).y()));
    QVERIFY(!open->Pressed());
    // Pressed and Capturing are separate states: the button looks raised while the pointer is
    // away, but it keeps the mouse, so coming back presses it again.
    QVERIFY(open->Capturing());
    QCOMPARE(w->grab().toImage().pixelColor(edge), QColor(Qt::white));

    QTest::mouseMove(w, Centre(open));
    QVERIFY(open->Pressed());
    QCOMPARE(w->grab().toImage().pixelColor(edge), kDarkGray);

    QTest::mouseRelease(w, Qt::LeftButton, {}, Centre(open));
    QCoreApplication::processEvents();
    QCOMPARE(bar->Sent, QList<int>{cm_OpenPacket});
    QVERIFY(!open->Pressed());
}

void TestToolBar::releaseOffSendsNothing() {
    auto bar = MakeBar();
    QVERIFY(bar);
    CountingToolBar *w = bar->Widget.get();
    const TToolButton *open = w->ButtonFor(cm_OpenPacket);
    const TToolButton *close = w->ButtonFor(cm_ClosePacket);
    QTest::mousePress(w, Qt::LeftButton, {}, Centre(open));
    QTest::mouseMove(w, Centre(close));
    // The held button keeps the mouse: its neighbour is not pressed by passing over it.
    QVERIFY(!close->Pressed());
    // Released over the neighbour, the click must count for neither button.
    QTest::mouseRelease(w, Qt::LeftButton, {}, Centre(close));
    QCoreApplication::processEvents();
    QVERIFY(bar->Sent.isEmpty());
    QVERIFY(!open->Pressed());
    QVERIFY(!open->Capturing());
}

void TestToolBar::disabledButtonIsGreyed() {
    auto bar = MakeBar();
    QVERIFY(bar);
    CountingToolBar *w = bar->Widget.get();
    const TToolButton *open = w->ButtonFor(cm_OpenPacket);
    // The picture's rectangle in widget coordinates: the button's corner, the offset of a raised
    // picture and the bar's border.
    const QRect picture(open->Bounds().topLeft() +
                            QPoint(TToolButton::kRaisedOffset, TToolButton::kRaisedOffset) +
                            QPoint(TToolBar::kBorder, TToolBar::kBorder),
                        QSize(open->BitmapWidth(), open->BitmapHeight()));
    const QImage enabled = w->grab().toImage().copy(picture);
    w->EnableTool(cm_OpenPacket, false);
    const QImage disabled = w->grab().toImage().copy(picture);
    QVERIFY(enabled != disabled);

    int dimmed = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = disabled.pixelColor(x, y);
            // Client coordinates decide the square of the checkerboard.
            const int cx = picture.left() - TToolBar::kBorder + x;
            const int cy = picture.top() - TToolBar::kBorder + y;
            if ((cx + cy) % 2 != 0) {
                QCOMPARE(c, kFace);
            } else {
                // Every channel is either the face's or darkened to the pattern's grey.
                for (int channel : {c.red(), c.green(), c.blue()})
                    QVERIFY(channel == 192 || channel == 128);
                // Adds 1 for each darkened pixel. Without the final count, a picture wiped to the
                // plain face would pass every check in this loop.
                dimmed += c != kFace;
            }
        }
    }
    QVERIFY(dimmed > 0);

    w->EnableTool(cm_OpenPacket, true);
    // Enabling again must restore the picture pixel for pixel.
    QCOMPARE(w->grab().toImage().copy(picture), enabled);
}

void TestToolBar::enableToolRepaintsOnlyOnChange() {
    auto bar = MakeBar();
    QVERIFY(bar);
    CountingToolBar *w = bar->Widget.get();
    // Lets the paints caused by showing the window finish before the counter is reset, or they
    // would be counted as EnableTool's.
    QCoreApplication::processEvents();
    w->Paints = 0;
    w->Painted = QRegion();

    w->EnableTool(cm_ClosePacket, false);
    // No events are processed in between, so EnableTool has to paint at once; a paint left for the
    // event loop would still read 0 here.
    QCOMPARE(w->Paints, 1);
    const QRect button =
        w->ButtonFor(cm_ClosePacket)->Bounds().translated(TToolBar::kBorder, TToolBar::kBorder);
    QVERIFY(w->Painted.contains(button));
    // The neighbour's centre must stay outside the painted area, so repainting the whole bar fails
    // the test.
    QVERIFY(!w->Painted.contains(w->ButtonFor(cm_ConferenceList)->Bounds().center() +
                                 QPoint(TToolBar::kBorder, TToolBar::kBorder)));
    QVERIFY(!w->ButtonFor(cm_ClosePacket)->Enabled());

    // Setting the state a button already has must not paint, so the count stays at 1.
    w->EnableTool(cm_ClosePacket, false);
    QCOMPARE(w->Paints, 1);
    w->EnableTool(cm_About, false); // no button carries it
    QCOMPARE(w->Paints, 1);
    w->EnableTool(cm_OpenPacket, true); // already enabled
    QCOMPARE(w->Paints, 1);
    w->EnableTool(cm_ClosePacket, true);
    QCOMPARE(w->Paints, 2);
    QVERIFY(w->ButtonFor(cm_ClosePacket)->Enabled());
}

void TestToolBar::rightButtonAsksForHints() {
    auto bar = MakeBar();
    QVERIFY(bar);
    CountingToolBar *w = bar->Widget.get();
    const TToolButton *close = w->ButtonFor(cm_ClosePacket);
    QTest::mousePress(w, Qt::RightButton, {}, Centre(close));
    // A press passes the button's command with 0, and the release passes 0 with 10. Both are there
    // without running the event loop, as the callback is called directly.
    QCOMPARE(bar->Hints, (QList<QPair<qintptr, qintptr>>{{cm_ClosePacket, 0}}));
    QTest::mouseRelease(w, Qt::RightButton, {}, Centre(close));
    QCOMPARE(bar->Hints, (QList<QPair<qintptr, qintptr>>{{cm_ClosePacket, 0}, {0, 10}}));
    QCoreApplication::processEvents();
    QVERIFY(bar->Sent.isEmpty());
    QVERIFY(!close->Pressed());

    // Off any button the press asks nothing; the release still asks for the general hint.
    bar->Hints.clear();
    // right() is the button's last column, so adding 5 lands on the fifth of the gap's 8 pixels.
    const QPoint gap(close->Bounds().right() + 5 + TToolBar::kBorder, Centre(close).y());
    QTest::mousePress(w, Qt::RightButton, {}, gap);
    QVERIFY(bar->Hints.isEmpty());
    QTest::mouseRelease(w, Qt::RightButton, {}, gap);
    QCOMPARE(bar->Hints, (QList<QPair<qintptr, qintptr>>{{0, 10}}));
}

void TestToolBar::hintsArePostedToTarget() {
    // Declared before the bar, so it is destroyed after it and the hint target outlives the bar
    // that posts to it.
    MessageSink frame;
    TToolBar bar(
        nullptr, QStringLiteral("Toolbar_1"), [](int) {}, TToolBar::PostHintsTo(&frame));
    QVERIFY(bar.IsValid());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const TToolButton *search = bar.ButtonFor(cm_SearchMessages);
    QVERIFY(search);
    QTest::mousePress(&bar, Qt::RightButton, {}, Centre(search));
    QTest::mouseRelease(&bar, Qt::RightButton, {}, Centre(search));
    QVERIFY(frame.Hints.isEmpty()); // posted, not sent
    // Delivers only what is waiting for the frame, in the order it was posted, so press comes
    // before release.
    QCoreApplication::sendPostedEvents(&frame);
    QCOMPARE(frame.Hints, (QList<QPair<qintptr, qintptr>>{{cm_SearchMessages, 0}, {0, 10}}));
}

void TestToolBar::layoutTakesTopStrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("barHeight");
    QTest::newRow("19-pixel pictures") << QStringLiteral("Toolbar_1") << 31;
    QTest::newRow("31-pixel pictures") << QStringLiteral("DazuroToolbar") << 43;
}

void TestToolBar::layoutTakesTopStrip() {
    QFETCH(QString, name);
    QFETCH(int, barHeight);
    QWidget frame;
    frame.resize(640, 480);
    TToolBar bar(&frame, name, [](int) {});
    QVERIFY(bar.IsValid());
    bar.Arrange();
    // The bar starts one pixel outside the frame at the top and left, which hides that edge of its
    // outline.
    QCOMPARE(bar.pos(), QPoint(-1, -1));

    // The frame's free area above its status line.
    const QRect free(0, 0, 640, 460);
    const QRect left = bar.Layout(free);
    // One pixel beyond the frame on either side makes 640 + 2 = 642.
    QCOMPARE(bar.geometry(), QRect(-1, -1, 642, barHeight));
    // Starting at -1, a 31-pixel bar covers the frame down to row 29, so the free area begins at
    // 30 and keeps 460 - 30 = 430 rows.
    QCOMPARE(left, QRect(0, barHeight - 1, 640, 460 - (barHeight - 1)));

    // A narrower frame: the bar follows, its height stays.
    const QRect narrower = bar.Layout(QRect(0, 0, 300, 200));
    QCOMPARE(bar.geometry(), QRect(-1, -1, 302, barHeight));
    QCOMPARE(narrower, QRect(0, barHeight - 1, 300, 200 - (barHeight - 1)));

    // A free area already below the bar is left as it is.
    const QRect lower(0, 100, 300, 100);
    QCOMPARE(bar.Layout(lower).top(), 100);
}

void TestToolBar::buttonsFollowActions() {
    auto bar = MakeBar();
    QVERIFY(bar);
    QAction open, close;
    // Disabled before the bar follows it, so the bar must take over the current state and not just
    // later changes.
    close.setEnabled(false);
    bar->Widget->FollowActions([&](int command) -> QAction * {
        if (command == cm_OpenPacket)
            return &open;
        if (command == cm_ClosePacket)
            return &close;
        // A command without an action is allowed; its button stays enabled, as the last check
        // shows.
        return nullptr;
    });
    QVERIFY(bar->Widget->ButtonFor(cm_OpenPacket)->Enabled());
    QVERIFY(!bar->Widget->ButtonFor(cm_ClosePacket)->Enabled());
    // Both actions change after the link is made, in opposite directions, and the buttons must
    // follow without another call.
    open.setEnabled(false);
    close.setEnabled(true);
    QVERIFY(!bar->Widget->ButtonFor(cm_OpenPacket)->Enabled());
    QVERIFY(bar->Widget->ButtonFor(cm_ClosePacket)->Enabled());
    QVERIFY(bar->Widget->ButtonFor(cm_ConferenceList)->Enabled());
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestToolBar)
#include "tst_toolbar.moc"
