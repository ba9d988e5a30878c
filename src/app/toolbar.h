#pragma once
#include "app/toolbar_data.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class QAction;
class QPainter;
class TToolBar;

// An item of the toolbar. By itself it is a gap of Size pixels that the mouse never hits.
// Points and rectangles are in the toolbar's client coordinates (inside its one-pixel border).
class TTool {
public:
    TTool(TToolBar *owner, int size);
    virtual ~TTool();

    virtual int Width() const;
    virtual int Height() const;
    virtual bool HitTest(QPoint point) const;
    virtual void Paint(QPainter &painter);
    virtual void MouseDown(QPoint point);
    virtual void MouseMove(QPoint point);
    // True when the release sent the tool's command.
    virtual bool MouseUp(QPoint point);
    virtual bool HasCommand(int id) const;
    virtual void SetEnabled(bool on);
    virtual void SetPosition(QPoint origin);

    TToolBar *Owner() const { return Bar; }
    int Size() const { return GapSize; }

private:
    TToolBar *Bar;
    qint16 GapSize;
};

// A picture button that sends one command.
class TToolButton : public TTool {
public:
    static constexpr int kFrame = 4; // the button is its picture plus 2 pixels on every side
    static constexpr int kRaisedOffset = 2;
    static constexpr int kPressedOffset = 3;

    TToolButton(TToolBar *owner, QPoint origin, int command, const QImage &bitmap);

    int Width() const override;
    int Height() const override;
    bool HitTest(QPoint point) const override;
    void Paint(QPainter &painter) override;
    void MouseDown(QPoint point) override;
    void MouseMove(QPoint point) override;
    bool MouseUp(QPoint point) override;
    bool HasCommand(int id) const override;
    void SetEnabled(bool on) override;
    void SetPosition(QPoint origin) override;

    int Command() const { return Cmd; }
    bool Enabled() const { return IsEnabled; }
    bool Pressed() const { return IsPressed; }
    bool Capturing() const { return IsCapturing; }
    // Left, top, right, bottom; right and bottom lie just outside the button.
    QRect Bounds() const { return BoundsRect; }
    int BitmapWidth() const { return Bitmap.width(); }
    int BitmapHeight() const { return Bitmap.height(); }

private:
    bool Inside(QPoint point) const;
    void Press();
    void Release();

    quint16 Cmd;
    QImage Bitmap;
    QRect BoundsRect;
    bool IsEnabled = true;
    bool IsPressed = false;
    bool IsCapturing = false;
};

// The row of picture buttons along the top of the frame. It is built from a "ToolBarData" resource;
// a click on an enabled button sends its command the way the menu does, and the right button asks the
// frame for the command's hint.
class TToolBar : public QWidget {
    Q_OBJECT
public:
    using CommandSink = std::function<void(int command)>;
    // Receives the hint message's parameters: (command, 0) on a right press on a button, (0, 10) on
    // the right button's release.
    using HintSink = std::function<void(qintptr wParam, qintptr lParam)>;

    static constexpr int kBorder = 1;
    static constexpr int kOrigin = 2;    // first button's corner in client coordinates
    static constexpr int kStartSize = 5; // width and height before the tools are counted
    static constexpr int kExtraSize = 8; // added to both after the tools are counted
    static constexpr qintptr kGeneralHintParam = 10;

    // Reads the "ToolBarData" resource of that name. A missing or malformed resource leaves the
    // toolbar invalid and without tools.
    TToolBar(QWidget *parent, const QString &name, CommandSink sendCommand, HintSink sendHint = {});
    // Builds the toolbar from the given resource bytes.
    TToolBar(QWidget *parent, const QString &name, const QByteArray &data, CommandSink sendCommand,
             HintSink sendHint = {});
    ~TToolBar() override;

    // A sink that posts the hint to the target as private message pm_ToolbarHint.
    static HintSink PostHintsTo(QObject *target);
    // The bytes of a "ToolBarData" resource; false when there is none (or it is empty).
    static bool LoadResource(const QString &name, QByteArray &data);
    // A button picture by its id; a null image when there is none.
    static QImage LoadBitmap(int id);

    bool IsValid() const { return ErrorText.isEmpty(); }
    QString Error() const { return ErrorText; }
    QString Name() const { return ResourceName; }
    const QList<TTool *> &Tools() const { return ToolList; }
    TTool *Captured() const { return CapturedTool; }
    // The button that sends the command, or none.
    TToolButton *ButtonFor(int command) const;

    // Sets the size for the tools and puts the bar at the top-left corner of its parent.
    virtual void Arrange();
    // The first tool carrying the command follows the new state; it repaints only when that changes.
    virtual void EnableTool(int command, bool on);
    // Stretches the bar over the width of the free part of the parent (its coordinates) and takes the
    // strip the bar covers; returns what is left free.
    QRect Layout(QRect free);
    // Each button follows its command's action from now on (state now and on every change).
    void FollowActions(const std::function<QAction *(int command)> &actionFor);

    // Called by the tools.
    void SendCommand(int command);
    void RepaintTool(const TTool *tool, const QRect &bounds);
    // The graying pattern that dims a disabled button's picture.
    static const QImage &GrayingBitmap();

protected:
    virtual void Paint(QPainter &painter);
    virtual TTool *CreateTool(int index, QPoint origin, int command, int bitmapId);
    virtual void AdvanceOrigin(int index, QPoint &origin, const TTool *tool);
    virtual bool ReadResource(const QByteArray *data);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Build(const QByteArray *data);
    static QPoint ToClient(QPoint widgetPoint);

    QString ResourceName;
    QString ErrorText;
    QList<TTool *> ToolList;
    TTool *CapturedTool = nullptr;
    CommandSink CommandOut;
    HintSink HintOut;
    int BarWidth = kStartSize;
    int BarHeight = kStartSize;
};
