/*
 * Builds a row of picture buttons from resource bytes and turns mouse presses into commands. Build
 * runs ReadResource, which makes the tools, then Arrange, which places them and sizes the bar. A
 * left press goes to the tool under it, which stays captured until the release and gets the moves
 * between; a button released on itself calls SendCommand, which queues the command for the sink.
 * Tools know their bar and ask it for repaints. They work in client coordinates, one pixel in from
 * the widget's, so events and painting are shifted by the border.
 */
#include "app/toolbar.h"

#include "app/line_to.h"
#include "platform/private_message.h"
#include "res/message_ids.h"
#include "res/resources.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

static const QColor kFace(192, 192, 192);
static const QColor kDarkGray(128, 128, 128);
static constexpr int kPatternSize = 8;

static QPen Pen(const QColor &colour) {
    return QPen(colour, 0);
}

// --- TTool: a gap ---

TTool::TTool(TToolBar *owner, int size) : Bar(owner), GapSize(static_cast<qint16>(size)) {}

TTool::~TTool() = default;

int TTool::Width() const {
    return GapSize;
}
int TTool::Height() const {
    return GapSize;
}
// A gap is never hit, so the bar does not capture it and its mouse methods have nothing to do.
bool TTool::HitTest(QPoint) const {
    return false;
}
void TTool::Paint(QPainter &) {}
void TTool::MouseDown(QPoint) {}
void TTool::MouseMove(QPoint) {}
bool TTool::MouseUp(QPoint) {
    return false;
}
bool TTool::HasCommand(int) const {
    return false;
}
void TTool::SetEnabled(bool) {}
void TTool::SetPosition(QPoint) {}

// --- TToolButton ---

TToolButton::TToolButton(TToolBar *owner, QPoint origin, int command, const QImage &bitmap)
    : TTool(owner, 0), Cmd(static_cast<quint16>(command)),
      Bitmap(bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {
    // Needs Bitmap already set, because the bounds come from its size: a 16 by 15 picture gives a
    // 20 by 19 button, a null one 4 by 4.
    SetPosition(origin);
}

int TToolButton::Width() const {
    return BoundsRect.width();
}
int TToolButton::Height() const {
    return BoundsRect.height();
}
bool TToolButton::HitTest(QPoint point) const {
    return Inside(point);
}
bool TToolButton::Inside(QPoint point) const {
    return BoundsRect.contains(point);
}
bool TToolButton::HasCommand(int id) const {
    return Cmd == id;
}

void TToolButton::SetPosition(QPoint origin) {
    BoundsRect = QRect(origin, QSize(Bitmap.width() + kFrame, Bitmap.height() + kFrame));
}

void TToolButton::SetEnabled(bool on) {
    if (IsEnabled == on)
        return;
    IsEnabled = on;
    // A button greyed while held must not stay drawn pressed.
    if (!on)
        IsPressed = false;
    Owner()->RepaintTool(this, BoundsRect);
}

// Refusing a disabled button here keeps it raised when the mouse moves over it while it is still
// captured. The test of IsPressed spares a repaint on repeated moves inside the button.
void TToolButton::Press() {
    if (IsPressed || !IsEnabled)
        return;
    IsPressed = true;
    Owner()->RepaintTool(this, BoundsRect);
}

void TToolButton::Release() {
    if (!IsPressed)
        return;
    IsPressed = false;
    Owner()->RepaintTool(this, BoundsRect);
}

void TToolButton::MouseDown(QPoint point) {
    IsCapturing = true;
    IsPressed = false;
    if (Inside(point))
        Press();
}

void TToolButton::MouseMove(QPoint point) {
    if (Inside(point))
        Press();
    else
        Release();
}

bool TToolButton::MouseUp(QPoint point) {
    // The place of the release decides, so dragging off the button cancels the click. IsEnabled is
    // read here too, as the button may have been greyed while held.
    const bool send = Inside(point) && IsEnabled;
    Release();
    IsCapturing = false;
    if (send)
        Owner()->SendCommand(Cmd);
    return send;
}

// The disabled look: destination AND (pattern OR source) with the checkerboard as pattern, so the white
// squares leave the face as it is and the grey ones keep a dimmed trace of the picture.
static QImage GrayedPicture(const QImage &picture, QPoint clientTopLeft) {
    QImage source(picture.size(), QImage::Format_RGB32);
    source.fill(kFace);
    {
        QPainter p(&source);
        p.drawImage(0, 0, picture);
    }
    const QImage &pattern = TToolBar::GrayingBitmap();
    QImage out(picture.size(), QImage::Format_RGB32);
    const QRgb face = kFace.rgb();
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // The pattern is laid out from the bar's client corner, not the picture's, so the
            // checkerboard runs on from one button to the next; the mask of 7 gives the remainder
            // by 8.
            const QPoint at = clientTopLeft + QPoint(x, y);
            const QRgb p = pattern.pixel(at.x() & (kPatternSize - 1), at.y() & (kPatternSize - 1));
            const QRgb s = source.pixel(x, y);
            // On a white square 192 & (255 | s) is 192 for any s. On a grey one a black pixel
            // gives 192 & (128 | 0) = 128, while a face pixel gives 192 & (128 | 192) = 192, so
            // dark parts show as grey dots.
            out.setPixel(x, y,
                         qRgb(qRed(face) & (qRed(p) | qRed(s)), qGreen(face) & (qGreen(p) | qGreen(s)),
                              qBlue(face) & (qBlue(p) | qBlue(s))));
        }
    }
    return out;
}

void TToolButton::Paint(QPainter &p) {
    // r and b lie just outside the bounds. The next tool starts at r, so adjoining buttons share
    // the black line drawn there.
    const int l = BoundsRect.left();
    const int t = BoundsRect.top();
    const int r = l + BoundsRect.width();
    const int b = t + BoundsRect.height();

    p.setPen(Pen(Qt::black));
    p.setBrush(kFace);
    p.drawRect(l, t, r - l, b - t); // the frame covers the right and bottom edges too

    int offset;
    if (IsPressed) {
        p.setPen(Pen(kDarkGray));
        DrawLineTo(p, {l + 1, b - 1}, {l + 1, t + 1});
        DrawLineTo(p, {l + 1, t + 1}, {r, t + 1});
        offset = kPressedOffset;
    } else {
        p.setPen(Pen(Qt::white));
        DrawLineTo(p, {l + 1, b - 1}, {l + 1, t + 1});
        DrawLineTo(p, {l + 1, t + 1}, {r - 1, t + 1});
        p.setPen(Pen(kDarkGray));
        DrawLineTo(p, {r - 1, t + 1}, {r - 1, b - 1});
        DrawLineTo(p, {r - 1, b - 1}, {l + 1, b - 1});
        offset = kRaisedOffset;
    }
    const QPoint at(l + offset, t + offset);
    if (IsEnabled)
        p.drawImage(at, Bitmap);
    else
        p.drawImage(at, GrayedPicture(Bitmap, at));
}

// --- TToolBar ---

TToolBar::TToolBar(QWidget *parent, const QString &name, CommandSink sendCommand, HintSink sendHint)
    : QWidget(parent), ResourceName(name), CommandOut(std::move(sendCommand)), HintOut(std::move(sendHint)) {
    Build(nullptr);
}

TToolBar::TToolBar(QWidget *parent, const QString &name, const QByteArray &data, CommandSink sendCommand,
                   HintSink sendHint)
    : QWidget(parent), ResourceName(name), CommandOut(std::move(sendCommand)), HintOut(std::move(sendHint)) {
    Build(&data);
}

TToolBar::~TToolBar() {
    qDeleteAll(ToolList);
}

// Called from the constructors, where virtual calls stay at TToolBar: a subclass's ReadResource,
// CreateTool, AdvanceOrigin or Arrange takes no part. Arrange runs even after a failed read and
// gives the empty bar 5 + 8 = 13 pixels each way.
void TToolBar::Build(const QByteArray *data) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    ReadResource(data);
    Arrange();
}

TToolBar::HintSink TToolBar::PostHintsTo(QObject *target) {
    // The sink may outlive its target; QPointer turns null when the target is destroyed, and the
    // hint is then dropped.
    QPointer<QObject> guard(target);
    return [guard](qintptr wParam, qintptr lParam) {
        if (guard)
            PostPrivateMessage(guard, pm_ToolbarHint, wParam, lParam);
    };
}

bool TToolBar::LoadResource(const QString &name, QByteArray &data) {
    data = Resources::Data(QStringLiteral("ToolBarData"), name);
    return !data.isEmpty();
}

QImage TToolBar::LoadBitmap(int id) {
    return Resources::Bitmap(id).toImage();
}

const QImage &TToolBar::GrayingBitmap() {
    static const QImage pattern = [] {
        QImage image(kPatternSize, kPatternSize, QImage::Format_RGB32);
        for (int y = 0; y < kPatternSize; ++y) {
            for (int x = 0; x < kPatternSize; ++x)
                image.setPixelColor(x, y, (x + y) % 2 == 0 ? kDarkGray : QColor(Qt::white));
        }
        return image;
    }();
    return pattern;
}

bool TToolBar::ReadResource(const QByteArray *data) {
    // CapturedTool points to one of these tools, so it is cleared together with them.
    qDeleteAll(ToolList);
    ToolList.clear();
    CapturedTool = nullptr;
    ErrorText.clear();
    BarWidth = kStartSize;
    BarHeight = kStartSize;

    QByteArray bytes;
    if (data)
        bytes = *data;
    else if (!LoadResource(ResourceName, bytes))
        ErrorText =
            QStringLiteral("The toolbar resource \"%1\" does not exist or is empty.").arg(ResourceName);
    if (ErrorText.isEmpty()) {
        const ToolBarData parsed = ParseToolBarData(bytes);
        if (!parsed.Ok()) {
            ErrorText =
                QStringLiteral("The toolbar resource \"%1\" is unusable: %2").arg(ResourceName, parsed.Error);
        } else {
            QPoint origin(kOrigin, kOrigin);
            for (int k = 0; k < parsed.Entries.size(); ++k) {
                const ToolBarEntry &entry = parsed.Entries[k];
                TTool *tool = CreateTool(k + 1, origin, entry.Command, entry.BitmapId);
                if (!tool)
                    continue;
                AdvanceOrigin(k + 1, origin, tool);
                ToolList.append(tool);
            }
        }
    }
    BarWidth += kExtraSize;
    BarHeight += kExtraSize;
    return ErrorText.isEmpty();
}

// An entry without a bitmap is a gap, and its command number is then the gap's size in pixels.
TTool *TToolBar::CreateTool(int, QPoint origin, int command, int bitmapId) {
    if (bitmapId == 0)
        return new TTool(this, command);
    return new TToolButton(this, origin, command, LoadBitmap(bitmapId));
}

void TToolBar::AdvanceOrigin(int, QPoint &origin, const TTool *tool) {
    origin.rx() += tool->Width();
    BarHeight = qMax(BarHeight, tool->Height());
    // Wide enough for the tools, so that a bar not yet laid out still shows every button.
    BarWidth = qMax(BarWidth, origin.x());
}

void TToolBar::Arrange() {
    // Starts over, because ReadResource has already added these tools and the extra size to the
    // totals. Two 20 by 19 buttons with a gap of 6 between them take x from 2 to 22, 28 and 48, so
    // the bar becomes 48 + 8 = 56 wide and 19 + 8 = 27 high.
    BarWidth = kStartSize;
    BarHeight = kStartSize;
    QPoint origin(kOrigin, kOrigin);
    for (int k = 0; k < ToolList.size(); ++k) {
        ToolList[k]->SetPosition(origin);
        AdvanceOrigin(k + 1, origin, ToolList[k]);
    }
    BarWidth += kExtraSize;
    BarHeight += kExtraSize;
    setGeometry(-kBorder, -kBorder, BarWidth, BarHeight);
}

// Uses the height and position set by Arrange. For a free area of 640 by 400 at 0, 0 and a bar 27
// high, the target is 642 by 27 at -1, -1; the free top moves to 26 and its bottom stays, leaving
// 374 rows.
QRect TToolBar::Layout(QRect free) {
    // The bar keeps its place at the top; its left and right borders lie just outside the free area.
    const QRect target(free.left() - kBorder, y(), free.width() + 2 * kBorder, height());
    if (geometry() != target)
        setGeometry(target);
    const int below = target.top() + target.height();
    if (free.top() < below)
        free.setTop(below);
    return free;
}

TToolButton *TToolBar::ButtonFor(int command) const {
    for (TTool *tool : ToolList) {
        if (tool->HasCommand(command))
            return dynamic_cast<TToolButton *>(tool);
    }
    return nullptr;
}

void TToolBar::EnableTool(int command, bool on) {
    for (TTool *tool : ToolList) {
        if (tool->HasCommand(command)) {
            tool->SetEnabled(on);
            return;
        }
    }
}

void TToolBar::FollowActions(const std::function<QAction *(int command)> &actionFor) {
    for (TTool *tool : ToolList) {
        auto *button = dynamic_cast<TToolButton *>(tool);
        if (!button)
            continue;
        const int command = button->Command();
        QAction *action = actionFor(command);
        if (!action)
            continue;
        EnableTool(command, action->isEnabled());
        // The signal also fires for a new text or icon; the comparison in SetEnabled lets those
        // pass without a repaint. Having the bar as context ends the connection when the bar goes.
        // A second call of FollowActions would connect the same actions again.
        connect(action, &QAction::changed, this,
                [this, command, action] { EnableTool(command, action->isEnabled()); });
    }
}

// A bar destroyed before the event loop gets to the queued call takes the command with it.
void TToolBar::SendCommand(int command) {
    // Posted, as the menu's command is: the button finishes its release before the command runs.
    QMetaObject::invokeMethod(
        this,
        [this, command] {
            if (CommandOut)
                CommandOut(command);
        },
        Qt::QueuedConnection);
}

// Draws at once instead of waiting for the event loop, so the pressed look shows while the click
// is still being handled. The shift leads from client to widget coordinates.
void TToolBar::RepaintTool(const TTool *, const QRect &bounds) {
    // The frame is drawn one pixel beyond the right and bottom of the bounds.
    repaint(bounds.adjusted(0, 0, 1, 1).translated(kBorder, kBorder));
}

QPoint TToolBar::ToClient(QPoint widgetPoint) {
    return widgetPoint - QPoint(kBorder, kBorder);
}

void TToolBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), kFace);
    p.setPen(Pen(Qt::black));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.translate(kBorder, kBorder);
    Paint(p);
}

void TToolBar::Paint(QPainter &p) {
    const int clientWidth = width() - 2 * kBorder;
    p.setPen(Pen(Qt::white));
    DrawLineTo(p, {0, 0}, {clientWidth, 0});
    for (TTool *tool : ToolList)
        tool->Paint(p);
}

void TToolBar::mousePressEvent(QMouseEvent *event) {
    const QPoint point = ToClient(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (CapturedTool)
            return;
        for (TTool *tool : ToolList) {
            if (tool->HitTest(point)) {
                CapturedTool = tool;
                tool->MouseDown(point);
                break;
            }
        }
    } else if (event->button() == Qt::RightButton) {
        // HitTest looks at the place alone, so a disabled button gives its hint as well.
        for (TTool *tool : ToolList) {
            if (!tool->HitTest(point))
                continue;
            if (auto *button = dynamic_cast<TToolButton *>(tool); button && HintOut)
                HintOut(button->Command(), 0);
            break;
        }
    }
}

// Qt keeps sending moves to the pressed widget while the mouse button is down, even outside it, so
// a held tool can rise and sink again.
void TToolBar::mouseMoveEvent(QMouseEvent *event) {
    if (CapturedTool)
        CapturedTool->MouseMove(ToClient(event->position().toPoint()));
}

void TToolBar::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint point = ToClient(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (TTool *tool = CapturedTool) {
            CapturedTool = nullptr;
            tool->MouseUp(point);
        }
    } else if (event->button() == Qt::RightButton) {
        // Sent wherever the release falls, including after a press on a gap, where no command hint
        // went out.
        if (HintOut)
            HintOut(0, kGeneralHintParam);
    }
}
