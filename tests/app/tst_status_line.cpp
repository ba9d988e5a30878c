/*
 * Renders the status line off screen and checks its geometry and single pixels against values
 * worked out from the font in use. Each test sizes a parent widget, builds a line on it, sets a
 * font, supplies panels where needed through a callback or an override, then compares PanelRects()
 * with the grabbed image. The colour count that decides between flat and raised drawing is static
 * state shared by all tests, so it is forced before a line is built and released after each test.
 */
#include "app/status_line.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

static const QColor kFace(192, 192, 192);
static const QColor kDarkGray(128, 128, 128);

// Qt substitutes another family if this one is not installed, so the tests derive widths and
// heights from QFontMetrics instead of fixed numbers.
static QFont TestFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(pointSize);
    return font;
}

// The reply editor's kind of user: panels come from an override.
class EditorStatusLine : public TStatusLine {
public:
    // The base class is initialised before the member, so size() is read while the list is still
    // intact; the move comes afterwards.
    EditorStatusLine(QWidget *parent, QList<StatusPanel> panels)
        : TStatusLine(parent, int(panels.size())), Panels(std::move(panels)) {}
    // Panel numbers start at 1 and the list at 0. value() returns a default StatusPanel for an
    // index out of range instead of asserting.
    StatusPanel GetPanel(int index) const override { return Panels.value(index - 1); }
    QList<StatusPanel> Panels;
};

// The columns holding text ink (dark pixels) between rows top and bottom, inside [left, right).
static QPair<int, int> InkColumns(const QImage &image, int left, int right, int top, int bottom) {
    // Both stay -1 when no ink is found, which callers test through first. Ink in columns 5 to 9
    // gives {5, 9}. The limit of 100 lies below the frame's dark grey of 128, so frame pixels are
    // not taken for text.
    int first = -1, last = -1;
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Callers pass 1 as fromRow to leave out row 0, where the black top line is drawn.
static int CountColour(const QImage &image, const QColor &colour, int fromRow) {
    int n = 0;
    for (int y = fromRow; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    }
    return n;
}

class TestStatusLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every test function and data row, even a failed one, so a forced
    // count can't leak into the next.
    void cleanup() { TStatusLine::ForceColourCount(std::nullopt); }
    void flatBelowSixteenColours_data();
    void flatBelowSixteenColours();
    void screenDepthGivesColourCount();
    void textIsCentredOrLeftAligned();
    void panelsAreCutAtRightEdge();
    void lastPanelRunsToRightEdge();
    void drawsTopAndBottomLines_data();
    void drawsTopAndBottomLines();
    void heightFollowsFont();
};

void TestStatusLine::flatBelowSixteenColours_data() {
    QTest::addColumn<int>("colours");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("flat");
    QTest::newRow("2 colours") << 2 << false << true;
    QTest::newRow("reports -1") << -1 << false << true;
    // 15 and 16 pin the boundary on both sides. The -1 row covers a device that reports no usable
    // count, and the last row shows that an explicit request wins over a high count.
    QTest::newRow("15 colours") << 15 << false << true;
    QTest::newRow("16 colours") << 16 << false << false;
    QTest::newRow("true colour") << 16777216 << false << false;
    QTest::newRow("flat asked for") << 16777216 << true << true;
}

void TestStatusLine::flatBelowSixteenColours() {
    QFETCH(int, colours);
    QFETCH(bool, requested);
    QFETCH(bool, flat);
    TStatusLine::ForceColourCount(colours);
    QWidget editor;
    editor.resize(400, 200);
    TStatusLine line(&editor, 2, true, false, requested);
    line.setFont(TestFont(9));
    line.SetPanelSource([](int i) {
        return StatusPanel{i == 1 ? QStringLiteral("1:1") : QString(), true, 10};
    });
    QCOMPARE(line.Flat(), flat);

    const QImage image = line.grab().toImage();
    const QRect first = line.PanelRects().value(0);
    // The middle row stays clear of the horizontal frame edges, so the pixels near either end
    // belong to the vertical ones.
    const int mid = first.center().y();
    if (flat) {
        QCOMPARE(CountColour(image, kDarkGray, 1), 0);
        QCOMPARE(CountColour(image, kFace, 1), 0);
        QCOMPARE(image.pixelColor(first.left() + 1, mid), QColor(Qt::white));
        QCOMPARE(image.pixelColor(first.right() - 1, mid), QColor(Qt::white));
    } else {
        // Raised outside, sunken inside, light grey face.
        QCOMPARE(image.pixelColor(first.left(), mid), QColor(Qt::white));
        // Reading inwards from the left gives white, face, dark grey. The right side swaps the
        // shades: dark grey on the last column and white two columns before it.
        QCOMPARE(image.pixelColor(first.left() + 1, mid), kFace);
        QCOMPARE(image.pixelColor(first.left() + 2, mid), kDarkGray);
        QCOMPARE(image.pixelColor(first.right(), mid), kDarkGray);
        QCOMPARE(image.pixelColor(first.right() - 2, mid), QColor(Qt::white));
        QCOMPARE(image.pixelColor(first.left() + 4, mid), kFace);
    }
}

void TestStatusLine::screenDepthGivesColourCount() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const int colours = TStatusLine::ColourCount();
    QVERIFY(colours > 0);
    if (screen->depth() >= 24) {
        // 1 << 24 is 16777216, the same count as the "true colour" row above, so a line built
        // without a forced count must not be flat.
        QVERIFY(colours >= 1 << 24);
        QWidget editor;
        QVERIFY(!TStatusLine(&editor).Flat());
    }
    TStatusLine::ForceColourCount(4);
    QCOMPARE(TStatusLine::ColourCount(), 4);
    // Clearing the override must bring back the count measured at the start, not keep the forced
    // 4.
    TStatusLine::ForceColourCount(std::nullopt);
    QCOMPARE(TStatusLine::ColourCount(), colours);
}

void TestStatusLine::textIsCentredOrLeftAligned() {
    TStatusLine::ForceColourCount(256);
    QWidget editor;
    editor.resize(600, 100);
    // The empty fourth panel takes the last place, which is the one stretched to the window's
    // edge, so the three measured panels keep their own widths.
    EditorStatusLine line(&editor, {{QStringLiteral("12"), true, 13},
                                    {QStringLiteral("Insert"), true, 8},
                                    {QStringLiteral("left"), false, 20},
                                    {QString(), true, 8}});
    line.setFont(TestFont(9));
    const QImage image = line.grab().toImage();
    const QList<QRect> rects = line.PanelRects();
    QCOMPARE(rects.size(), 4);
    const int w = QFontMetrics(line.font()).averageCharWidth();
    // Two characters of padding and 6 pixels are added to the requested 13 characters: with an
    // average width of 7 that is 15 * 7 + 6 = 111.
    QCOMPARE(rects[0].width(), (13 + 2) * w + 6);
    const int top = rects[0].top() + TStatusLine::kInset;
    const int bottom = rects[0].bottom() - TStatusLine::kInset;

    for (int i : {0, 1}) {
        const int left = rects[i].left() + TStatusLine::kInset;
        // QRect::right() is the last column inside the rectangle, so 1 is added to get the
        // exclusive bound that InkColumns expects.
        const int right = rects[i].right() + 1 - TStatusLine::kInset;
        const auto [first, last] = InkColumns(image, left, right, top, bottom);
        QVERIFY2(first >= 0, "no text drawn");
        const int leftGap = first - left;
        const int rightGap = right - 1 - last;
        // Odd leftover pixels and the blank margins of glyphs make exact equality too strict. With
        // left 4, right 104 and ink from 40 to 66 the gaps are 36 and 37, which passes.
        QVERIFY2(qAbs(leftGap - rightGap) <= 2,
                 qPrintable(QStringLiteral("panel %1: %2 | %3").arg(i + 1).arg(leftGap).arg(rightGap)));
    }

    const int left = rects[2].left() + TStatusLine::kInset;
    const auto [first, last] =
        InkColumns(image, left, rects[2].right() + 1 - TStatusLine::kInset, top, bottom);
    QVERIFY(first >= 0);
    // Left-aligned text starts one average character (and a pixel) into the panel.
    QVERIFY2(first >= rects[2].left() + w && first <= rects[2].left() + w + 3,
             qPrintable(QString::number(first - rects[2].left())));
    // Centred text would cross the middle of the panel, so ending before it rules centring out.
    QVERIFY(last < rects[2].center().x());
}

void TestStatusLine::panelsAreCutAtRightEdge() {
    TStatusLine::ForceColourCount(256);
    QWidget editor;
    QList<StatusPanel> panels;
    for (int i = 1; i <= 6; ++i)
        panels.append({QStringLiteral("P%1").arg(i), true, 13});
    // Exists only to measure the font, because the window's width has to be known before the real
    // line is built.
    EditorStatusLine probe(nullptr, panels);
    probe.setFont(TestFont(9));
    const int panelWidth = (13 + 2) * QFontMetrics(probe.font()).averageCharWidth() + 6;
    // Room for two and a half panels: with a panel width of 111 this is 277. The third panel
    // starts at 222 and is cut, while the fourth would start at 333 and so gets no rectangle.
    const int width = panelWidth * 2 + panelWidth / 2;
    editor.resize(width, 80);
    EditorStatusLine line(&editor, panels);
    line.setFont(TestFont(9));
    QCOMPARE(line.width(), width);

    const QList<QRect> rects = line.PanelRects();
    QCOMPARE(rects.size(), 3);
    // The top is 1 and the height one less than the line's, because row 0 holds the top line,
    // which is on by default.
    QCOMPARE(rects[0], QRect(0, 1, panelWidth, line.height() - 1));
    QCOMPARE(rects[1].left(), panelWidth);
    QCOMPARE(rects[2].left(), 2 * panelWidth);
    QCOMPARE(rects[2].right(), width - 1);

    // The cut panel still has its frame, at the window's edge.
    const QImage image = line.grab().toImage();
    const int mid = rects[2].center().y();
    QCOMPARE(image.pixelColor(width - 1, mid), kDarkGray);
    QCOMPARE(image.pixelColor(width - 3, mid), QColor(Qt::white));
    // Its text would be centred in a full panel; cut, the text stays left of the edge's frame.
    const auto [first, last] = InkColumns(image, rects[2].left(), width, mid - 3, mid + 3);
    QVERIFY(first >= 0);
    QVERIFY(last < width - TStatusLine::kInset);
}

void TestStatusLine::lastPanelRunsToRightEdge() {
    TStatusLine::ForceColourCount(256);
    QWidget editor;
    editor.resize(700, 80);
    TStatusLine line(&editor, 3);
    line.setFont(TestFont(9));
    // All three panels ask for the same 4 characters, so only the stretching of the last one can
    // bring it to column 699.
    line.SetPanelSource([](int i) { return StatusPanel{QString::number(i), i < 3, 4}; });
    const QList<QRect> rects = line.PanelRects();
    QCOMPARE(rects.size(), 3);
    QCOMPARE(rects[0].right() + 1, rects[1].left());
    QCOMPARE(rects[1].right() + 1, rects[2].left());
    QCOMPARE(rects[2].right(), 699);
    const QImage image = line.grab().toImage();
    QCOMPARE(image.pixelColor(699, rects[2].center().y()), kDarkGray);
}

void TestStatusLine::drawsTopAndBottomLines_data() {
    QTest::addColumn<bool>("topLine");
    QTest::addColumn<bool>("bottomLine");
    QTest::newRow("top only, as the reply editor") << true << false;
    QTest::newRow("bottom only") << false << true;
    QTest::newRow("both") << true << true;
    QTest::newRow("none") << false << false;
}

void TestStatusLine::drawsTopAndBottomLines() {
    QFETCH(bool, topLine);
    QFETCH(bool, bottomLine);
    TStatusLine::ForceColourCount(256);
    QWidget editor;
    editor.resize(300, 80);
    TStatusLine line(&editor, 2, topLine, bottomLine);
    line.setFont(TestFont(9));
    const QImage image = line.grab().toImage();
    auto rowIsBlack = [&](int y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel of another colour is enough to fail the row, so a line that stops short of
            // either edge is caught.
            if (image.pixelColor(x, y) != QColor(Qt::black))
                return false;
        }
        return true;
    };
    QCOMPARE(rowIsBlack(0), topLine);
    QCOMPARE(rowIsBlack(image.height() - 1), bottomLine);
    // The panels fit between the lines.
    const QRect first = line.PanelRects().value(0);
    QCOMPARE(first.top(), topLine ? 1 : 0);
    QCOMPARE(first.bottom(), image.height() - 1 - (bottomLine ? 1 : 0));
    QCOMPARE(image.pixelColor(3, first.top()), QColor(Qt::white));
}

void TestStatusLine::heightFollowsFont() {
    QWidget editor;
    editor.resize(500, 300);
    TStatusLine line(&editor);
    line.setFont(TestFont(8));
    QFontMetrics small(line.font());
    QCOMPARE(line.geometry(), QRect(0, 0, 500, small.height() + small.leading() + 8));
    const int smallHeight = line.height();

    line.move(0, 250); // the editor places it at its bottom
    editor.resize(640, 300);
    line.setFont(TestFont(16));
    QFontMetrics large(line.font());
    // The new width comes from the parent and y is back at 0 despite the move to 250, so an editor
    // has to place the line again after changing its font.
    QCOMPARE(line.geometry(), QRect(0, 0, 640, large.height() + large.leading() + 8));
    QVERIFY(line.height() > smallHeight);
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"
