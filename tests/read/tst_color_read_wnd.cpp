/*
 * Drives a message-reading widget through its public calls and checks the stored lines, scrolling,
 * menu, painted pixels and messages to its parent. Fresh settings and a fresh parent widget are
 * built before each test; most tests then show a window about ten lines high inside that parent. A
 * message is fed in by SetColorMode, which starts it and drops the previous one, then AddLine or
 * AddText, then Finish where scrolling or final painting matters. Colours are checked by grabbing
 * the viewport to an image, so those tests first let pending events run.
 */
#include "app/settings.h"
#include "platform/log_font_qfont.h"
#include "platform/private_message.h"
#include "read/color_read_wnd.h"
#include "res/command_ids.h"
#include "res/message_ids.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr Rgb32 kText = 0x00302010;
constexpr Rgb32 kQuote = 0x00605040;
constexpr Rgb32 kBack = 0x00E0F0F0;

// Red sits in the low byte and blue in the third, the reverse of QRgb: kText, 0x00302010, becomes
// red 0x10, green 0x20, blue 0x30.
QColor Colour(Rgb32 c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Stands where the reader stands: records the private messages its colour window sends.
class Parent : public QWidget {
public:
    QList<int> Seen;

protected:
    bool event(QEvent *e) override {
        // The base class sees an event only when the dispatcher reports that it was not a private
        // message, so ordinary widget events keep working.
        return DispatchPrivateMessage(e,
                                      [this](PrivateMessage &m) -> qintptr {
                                          Seen << m.number;
                                          return 0;
                                      }) ||
               QWidget::event(e);
    }
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++Paints;
        // Returning false passes the paint on to the widget, so counting does not change what is
        // drawn.
        return false;
    }
};

// A separator becomes "-", which keeps positions in step with the id list from MenuCommands, where
// a separator is 0.
QStringList ActionTexts(const QMenu &menu) {
    QStringList out;
    for (const QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Order matters: entry n belongs to entry n of the id list in contextMenuHasTheReadersCommands,
// and that test triggers Reply by its index, 10.
const QStringList kMenuTexts = {"Next Message",
                                "Previous Message",
                                "First Message",
                                "Last Message",
                                "Message &Index",
                                "Search...",
                                "-",
                                "Previous Conference",
                                "Next Conference",
                                "-",
                                "Reply...",
                                "Forward...",
                                "Jump to rep/orig",
                                "-",
                                "Print...",
                                "Export...",
                                "Export and edit...",
                                "Export and print..."};

} // namespace

// Qt Test runs the private slots in order of declaration, with init and cleanup around each one.
// Show is declared outside the slots section so that it is not run as a test.
class TestColorReadWnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsBelowItsParent();
    void countsLinesAndReadsThemBack();
    void scrollsByLinePageAndEnds();
    void horizontalRangeCoversTheLongestLine();
    void leftButtonSendsClickToParent();
    void contextMenuHasTheReadersCommands();
    void rightButtonShowsTheMenu();
    void paintsFirstScreenAfterFiftySixLines();
    void paintsRunsInTheirColours();
    void paintsFromTheTopLine();
    void reportsFullAtThirtyThousandPixels();
    void bannerAndMessageBothShow();
    void convertsTextForDisplay();
    void previewTakesItsOwnSettings();

private:
    ColorReadWnd *Show(const QByteArray &highlight = {});

    // Declared before Owner so that it is destroyed after it: the windows are children of Owner
    // and go on using these settings after construction.
    std::unique_ptr<AppState> App;
    std::unique_ptr<Parent> Owner;
};

// The settings are filled in before a window exists. Tests that need other values change App later
// and then start a new message.
void TestColorReadWnd::init() {
    App = std::make_unique<AppState>();
    App->Data.TextColours = {kText, kQuote};
    App->Data.ReaderBackColour = kBack;
    App->Cfg.DoEffects = true;
    App->Run.PacketUserName = "JOHN SMITH";
    Owner = std::make_unique<Parent>();
    Owner->resize(600, 400);
}

void TestColorReadWnd::cleanup() {
    // Deleting the parent deletes the windows Show created, so this must come before the settings
    // they refer to are freed.
    Owner.reset();
    App.reset();
}

// Builds a window owned by Owner; callers must not delete it. It is created before Owner is shown,
// so it appears along with its parent. The size is set afterwards because it depends on the
// window's own line height. The result is null if the parent is not exposed in time, hence the
// QVERIFY(w) in the callers.
ColorReadWnd *TestColorReadWnd::Show(const QByteArray &highlight) {
    auto *w = new ColorReadWnd(*App, Owner.get(), highlight);
    Owner->show();
    w->setGeometry(0, 0, 500, 10 * w->LineHeight() + 40);
    if (!QTest::qWaitForWindowExposed(Owner.get()))
        return nullptr;
    return w;
}

void TestColorReadWnd::startsBelowItsParent() {
    // These windows live on the stack and are destroyed before cleanup, which takes them off
    // Owner's child list and avoids a second delete.
    const ColorReadWnd w(*App, Owner.get());
    // With Owner 400 high the top is at 401, so a new window stays out of sight until someone
    // gives it a geometry.
    QCOMPARE(w.geometry(), QRect(1, Owner->height() + 1, 128, 240));
    QCOMPARE(w.WindowClass(), QStringLiteral("ColorReadWnd"));
    const ColorReadWnd preview(Owner.get());
    QCOMPARE(preview.WindowClass(), QStringLiteral("ColorReadWndCfg"));
    QVERIFY(preview.IsPreview());
}

void TestColorReadWnd::countsLinesAndReadsThemBack() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    w->SetColorMode(true);
    QVERIFY(w->AddLine("@X1Ehello there"));
    QVERIFY(w->AddLineZ(""));
    QVERIFY(w->AddLineZ("tab\there"));
    w->Finish();
    QVERIFY(w->Done());
    QCOMPARE(w->LineCount(), 3);
    QByteArray text;
    QVERIFY(w->GetLine(0, text));
    // The colour code is consumed as markup and does not count as text.
    QCOMPARE(text, QByteArray("hello there"));
    QVERIFY(w->GetLine(1, text));
    // An empty line is stored as one space.
    QCOMPARE(text, QByteArray(" "));
    QVERIFY(w->GetLine(2, text));
    // A tab turns into a fixed eight spaces, not a jump to the next tab stop: from column 3 a stop
    // at 8 would need only five.
    QCOMPARE(text, QByteArray("tab        here"));
    QVERIFY(!w->GetLine(3, text));
    QVERIFY(!w->GetLine(-1, text));
    QCOMPARE(w->GetAllText(), QByteArray("hello there\r\n \r\ntab        here\r\n"));
    // The argument caps the number of bytes returned, even in the middle of a line.
    QCOMPARE(w->GetAllText(8), QByteArray("hello th"));

    // A new message discards the lines.
    w->SetColorMode(false);
    QCOMPARE(w->LineCount(), 0);
    QVERIFY(!w->Done());
}

void TestColorReadWnd::scrollsByLinePageAndEnds() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    w->SetColorMode(false);
    for (int i = 0; i < 100; ++i)
        w->AddLine("line " + QByteArray::number(i));
    w->Finish();
    // Integer division leaves out a partly visible last line, so a page is only the lines that fit
    // whole.
    const int page = w->viewport()->height() / w->LineHeight();
    // The steps below need more than one line on a page and more lines than one page holds.
    QVERIFY(page > 1 && page < 100);

    QCOMPARE(w->TopLine(), 0);
    // With a page of 10, the top line goes 10, 13, 12, 2 and then 90 at the bottom, the last
    // position that still fills the page.
    QVERIFY(w->PageDown());
    QCOMPARE(w->TopLine(), page);
    w->ScrollLines(3);
    QCOMPARE(w->TopLine(), page + 3);
    w->ScrollLines(-1);
    QCOMPARE(w->TopLine(), page + 2);
    w->PageUp();
    QCOMPARE(w->TopLine(), 2);
    w->ScrollBottom();
    QCOMPARE(w->TopLine(), 100 - page);
    // False means nothing moved; a caller can use it to tell that the end of the message has been
    // reached.
    QVERIFY(!w->PageDown());
    QCOMPARE(w->TopLine(), 100 - page);
    w->ScrollTop();
    QCOMPARE(w->TopLine(), 0);

    // A page down short of the end stops with the last page in view.
    w->ScrollLines(100 - page - 1);
    // With a page of 10 the top is at 89, so this moves one line to 90 rather than ten. It still
    // returns true because the view moved.
    QVERIFY(w->PageDown());
    QCOMPARE(w->TopLine(), 100 - page);

    // A message that fits has nowhere to go.
    w->SetColorMode(false);
    w->AddLine("short");
    w->Finish();
    QVERIFY(!w->PageDown());
    QCOMPARE(w->TopLine(), 0);
}

void TestColorReadWnd::horizontalRangeCoversTheLongestLine() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    w->SetColorMode(false);
    // 600 characters, with a different last one so that a line cut short would show up in the
    // comparison.
    const QByteArray wide = QByteArray(599, 'w') + 'Z';
    w->AddLine("short");
    w->AddLine(wide);
    w->Finish();
    QByteArray back;
    QVERIFY(w->GetLine(1, back));
    QCOMPARE(back, wide);
    // At the far right the line's last character is in view.
    QScrollBar *bar = w->horizontalScrollBar();
    QVERIFY(bar->maximum() > 200);
    // Measured in the real display font, since a run of wide letters need not equal 600 times
    // CharWidth.
    const int lineWidth = QFontMetrics(LogFontToQFont(App->Run.DisplayFonts[kTextFontSlot]))
                              .horizontalAdvance(QString::fromLatin1(wide));
    // Text starts one CharWidth in from the left and the bar moves in steps of CharWidth, so this
    // is where the line's right edge lands at full scroll.
    QVERIFY(w->CharWidth() + lineWidth - bar->maximum() * w->CharWidth() <= w->viewport()->width());
    // and not much more than a column of empty space follows it.
    QVERIFY(w->CharWidth() + lineWidth - (bar->maximum() - 2) * w->CharWidth() > w->viewport()->width());
}

void TestColorReadWnd::leftButtonSendsClickToParent() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    // Comparing the whole list also proves that one press and release sends a single message.
    QCOMPARE(Owner->Seen, QList<int>{pm_ColorTextClicked});
    // Pins the numeric value as well as the name.
    QCOMPARE(pm_ColorTextClicked, 1001);
}

void TestColorReadWnd::contextMenuHasTheReadersCommands() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    const QList<int> ids = {502, 503, 530, 531,  501, 506, 0,   508, 509,
                            0,   505, 660, 2454, 0,   105, 507, 534, 682};
    QCOMPARE(w->MenuCommands(), ids);
    // The caller owns the menu that is returned.
    std::unique_ptr<QMenu> menu(w->BuildContextMenu());
    QVERIFY(menu);
    QCOMPARE(ActionTexts(*menu), kMenuTexts);

    // Its own items go to the owner by id.
    QSignalSpy chosen(w, &ColorReadWnd::CommandChosen);
    menu->actions().at(10)->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), cm_Reply);

    // With an attachment the copy command follows; the owner's actions replace the window's own.
    App->Run.CurrentMessage.Attachment = "/work/attach/FILE.ZIP";
    QAction frameNext("Next Message (frame)");
    frameNext.setEnabled(false);
    // A null answer for an id makes the window fall back to its own item, so the owner can replace
    // just some of them.
    w->SetMenuActions([&](int id) { return id == cm_NextMessage ? &frameNext : nullptr; });
    // The copy command is appended straight after the last item, without a separator.
    QCOMPARE(w->MenuCommands(), ids + QList<int>{654});
    menu.reset(w->BuildContextMenu());
    QCOMPARE(menu->actions().first(), &frameNext);
    QCOMPARE(ActionTexts(*menu).mid(1), kMenuTexts.mid(1) + QStringList{"Copy attachment..."});

    const ColorReadWnd preview(Owner.get());
    QVERIFY(preview.MenuCommands().isEmpty());
    // A preview has no commands, so it returns null rather than an empty menu. The cast is needed
    // because BuildContextMenu is not const.
    QVERIFY(!const_cast<ColorReadWnd &>(preview).BuildContextMenu());
}

void TestColorReadWnd::rightButtonShowsTheMenu() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    QStringList shown;
    // Must be queued before the event is sent: the menu holds up sendEvent while it is open, and
    // the timer fires meanwhile to read the menu and close it. If no menu opens, the list stays
    // empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = ActionTexts(*popup);
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5),
                            w->viewport()->mapToGlobal(QPoint(20, 5)));
    QApplication::sendEvent(w->viewport(), &event);
    QCOMPARE(shown, kMenuTexts);
    // Only the left button notifies the parent.
    QVERIFY(Owner->Seen.isEmpty());
}

void TestColorReadWnd::paintsFirstScreenAfterFiftySixLines() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    w->SetColorMode(false);
    // Flushes paints left over from showing the window, so that the counter starts at zero.
    QApplication::processEvents();
    PaintCounter counter;
    w->viewport()->installEventFilter(&counter);
    // No events are processed while lines are added, so a paint counted here can only be one the
    // window performs at once, inside AddLine.
    for (int i = 0; i < 55; ++i)
        w->AddLine("line");
    QCOMPARE(counter.Paints, 0);
    QVERIFY(!w->EarlyPainted());
    w->AddLine("line 56");
    QCOMPARE(counter.Paints, 1);
    QVERIFY(w->EarlyPainted());
    for (int i = 0; i < 200; ++i)
        w->AddLine("more");
    // The early paint happens once per message; the later lines wait for the normal update.
    QCOMPARE(counter.Paints, 1);
    // The next message paints early again.
    w->SetColorMode(false);
    QVERIFY(!w->EarlyPainted());
}

void TestColorReadWnd::paintsRunsInTheirColours() {
    ColorReadWnd *w = Show("FIND");
    QVERIFY(w);
    const int cw = w->CharWidth();
    const int bottom = w->LineHeight() - 1;
    // Samples the middle of a column on the bottom pixel row of a line, where background is
    // expected rather than letter ink. With a CharWidth of 8, column 2 is read at x = 8 + 16 + 4 =
    // 28.
    const auto pixel = [&](int column, int line) {
        return w->viewport()->grab().toImage().pixelColor(cw + column * cw + cw / 2,
                                                          line * w->LineHeight() + bottom);
    };

    w->SetColorMode(true);
    w->AddLine("@X1E     x");
    w->AddLine("carried");
    w->Finish();
    QApplication::processEvents();
    // In @X1E the first digit picks the background, here dark blue, and column 2 falls among the
    // leading spaces.
    QCOMPARE(pixel(2, 0), QColor(0, 0, 0x80));
    // The colours carry to the next line; past the text the colour-mode background is black.
    QCOMPARE(pixel(1, 1), QColor(0, 0, 0x80));
    QCOMPARE(pixel(30, 1), QColor(Qt::black));

    w->SetColorMode(false);
    w->AddLine("to FIND it");
    w->AddLine("> quoted");
    w->Finish();
    QApplication::processEvents();
    QCOMPARE(pixel(1, 0), Colour(kBack));
    QCOMPARE(pixel(4, 0), w->palette().color(QPalette::Highlight));
    QCOMPARE(pixel(30, 0), Colour(kBack));
    // Quoted text is drawn in the quote colour somewhere in its cells.
    const QImage image = w->viewport()->grab().toImage();
    bool quoteInk = false;
    bool textInk = false;
    for (int x = cw; x < cw * 9; ++x)
        for (int y = 0; y < w->LineHeight(); ++y) {
            quoteInk = quoteInk || image.pixelColor(x, w->LineHeight() + y) == Colour(kQuote);
            textInk = textInk || image.pixelColor(x, y) == Colour(kText);
        }
    QVERIFY(quoteInk);
    QVERIFY(textInk);
}

void TestColorReadWnd::paintsFromTheTopLine() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    w->SetColorMode(true);
    // Even lines on dark red, odd lines on dark green, each a line of spaces.
    for (int i = 0; i < 60; ++i)
        w->AddLine((i % 2 ? "@X2F" : "@X4F") + QByteArray(20, ' ') + QByteArray::number(i));
    w->Finish();
    QApplication::processEvents();
    const auto topColour = [&] {
        // Column 2 lies within the twenty spaces, so even at half height no ink is hit.
        return w->viewport()->grab().toImage().pixelColor(w->CharWidth() * 3, w->LineHeight() / 2);
    };
    QCOMPARE(topColour(), QColor(0x80, 0, 0));
    w->ScrollLines(5);
    QApplication::processEvents();
    QCOMPARE(w->TopLine(), 5);
    QCOMPARE(topColour(), QColor(0, 0x80, 0));
}

void TestColorReadWnd::reportsFullAtThirtyThousandPixels() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    w->SetColorMode(false);
    int refused = 0;
    // The limit of 4000 only keeps the loop from running on if no line is refused.
    for (int i = 1; i <= 4000 && !refused; ++i)
        if (!w->AddLine("line"))
            refused = i;
    QCOMPARE(refused, 30000 / w->LineHeight() + 1);
    QVERIFY(w->Full());
    // Every line stays; AddText never refuses.
    QCOMPARE(w->LineCount(), refused);
    w->AddText("after\r\nthe end");
    QCOMPARE(w->LineCount(), refused + 2);
    w->SetColorMode(false);
    QVERIFY(!w->Full());
}

void TestColorReadWnd::bannerAndMessageBothShow() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    w->SetColorMode(true);
    w->AddText("@X4F**** first\r\n");
    // The first line end closes the banner and the second makes one blank line; the message text
    // then starts on a line of its own, with no extra blank before it.
    w->AddText("**** second@X07\r\n\r\n");
    w->AddLine("the text");
    w->Finish();
    QStringList lines;
    for (int i = 0; i < w->LineCount(); ++i)
        lines << w->LineString(i);
    QCOMPARE(lines, (QStringList{"**** first", "**** second", " ", "the text"}));
}

void TestColorReadWnd::convertsTextForDisplay() {
    ColorReadWnd *w = Show();
    QVERIFY(w);
    // 0xE9 is a theta in the PC character set and an e acute in the Windows one; 0x01 a smiley.
    w->SetColorMode(false);
    w->AddLine("\xE9\x01");
    QCOMPARE(w->LineString(0), QString::fromUtf8("\u0398\u263A"));
    App->Cfg.DoTextConversions = true;
    w->SetColorMode(false);
    w->AddLine("\xE9");
    QCOMPARE(w->LineString(0), QString::fromUtf8("\u00E9"));
    QByteArray bytes;
    QVERIFY(w->GetLine(0, bytes));
    // Conversion affects only what LineString shows; GetLine still gives the original byte.
    QCOMPARE(bytes, QByteArray("\xE9"));
}

void TestColorReadWnd::previewTakesItsOwnSettings() {
    auto *w = new ColorReadWnd(Owner.get());
    Owner->show();
    w->setGeometry(0, 0, 400, 200);
    QVERIFY(QTest::qWaitForWindowExposed(Owner.get()));
    // The settings are not the preview's.
    App->Cfg.DoEffects = false;
    // A preview ignores this request: ColorMode stays false and the colour code below remains as
    // literal text.
    w->SetColorMode(true);
    w->SetPreviewText(kText);
    w->SetPreviewQuote(kQuote);
    w->SetBackground(kBack);
    w->AddText("@X1Ehello *big* @FIRST@\r\n> quoted");
    const DisplayLines &lines = w->Lines();
    QVERIFY(!lines.ColorMode());
    QCOMPARE(lines.LineText(0), QByteArray("@X1Ehello big @FIRST@"));
    // Run 0 is the text before the marked word and run 1 is the word itself, italic with its
    // asterisks removed, although effects are off in the shared settings.
    QCOMPARE(lines.Line(0).Runs.at(1).Style, quint8(kStyleItalic));
    QCOMPARE(lines.Line(1).Runs.at(0).TextColour, kQuote);

    // New colours and effects apply to the sample already shown.
    w->SetPreviewQuote(0x000000FF);
    QCOMPARE(w->Lines().Line(1).Runs.at(0).TextColour, Rgb32(0x000000FF));
    w->SetBackground(0x0000FF00);
    QCOMPARE(w->Lines().Line(0).Runs.at(0).BackColour, Rgb32(0x0000FF00));
    QApplication::processEvents();
    // A point near the bottom right corner, beyond the two short lines, shows that the background
    // fills the whole viewport.
    QCOMPARE(
        w->viewport()->grab().toImage().pixelColor(w->viewport()->width() - 5, w->viewport()->height() - 5),
        QColor(0, 0xFF, 0));
    w->SetEffects(false);
    // The asterisks come back, so the sample's source text has to be kept and parsed again when
    // effects change.
    QCOMPARE(w->Lines().LineText(0), QByteArray("@X1Ehello *big* @FIRST@"));
    QCOMPARE(w->LineCount(), 2);

    const int before = w->LineHeight();
    QFont big = w->font();
    big.setPixelSize(before * 2);
    w->SetPreviewFont(big);
    QVERIFY(w->LineHeight() > before);

    // The sample is replaced, not added to.
    w->Clear();
    w->AddText("one");
    QCOMPARE(w->LineCount(), 1);
}

// Supplies main with a QApplication, which widgets require. The moc output is included after it
// because the Q_OBJECT class is defined in this source file rather than a header.
QTEST_MAIN(TestColorReadWnd)
#include "tst_color_read_wnd.moc"
