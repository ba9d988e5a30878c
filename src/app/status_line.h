#pragma once
#include <QFontMetrics>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// What one panel of a status line shows.
struct StatusPanel {
    QString Text;
    bool Centred = true;
    int Width = 0; // in average characters
};

// A bar of framed text panels (the reply editor's line, column, mode, status, time and attachment).
// The window that uses it supplies the panels, by overriding GetPanel or through a panel source.
// With fewer than 16 colours on the display the bar is flat: white, without frames.
class TStatusLine : public QWidget {
    Q_OBJECT
public:
    using PanelSource = std::function<StatusPanel(int index)>;

    static constexpr int kControlId = 1;
    static constexpr int kDefaultPanels = 6;
    static constexpr int kMinFramedColours = 16;
    static constexpr int kInset = 3;       // text area inside a panel's frame
    static constexpr int kTextTop = 4;     // the text's top, from the window's top
    static constexpr int kHeightExtra = 8; // added to the font's line height
    static constexpr int kPanelExtraChars = 2;
    static constexpr int kPanelExtraPixels = 6;

    TStatusLine(QWidget *parent, int panelCount = kDefaultPanels, bool topLine = true,
                bool bottomLine = false, bool flatRequested = false);

    void SetPanelSource(PanelSource source);
    // Panel `index` from 1 to PanelCount().
    virtual StatusPanel GetPanel(int index) const;

    int PanelCount() const { return Count; }
    bool TopLine() const { return Top; }
    bool BottomLine() const { return Bottom; }
    bool Flat() const { return IsFlat; }

    // The panels as they are drawn, left to right; panels starting at or beyond the right edge are
    // absent and the last one drawn ends at the edge.
    QList<QRect> PanelRects() const;
    // Repaints every panel, at once when updateNow is set.
    void Invalidate(bool updateNow);
    // Height from the font, width of the parent, placed at its top-left corner.
    void FitToParent();

    // The display's number of colours (from the screen's depth), or the forced count when one is set.
    static int ColourCount();
    // Makes ColourCount() report `count` (a display of few colours, or one reporting -1); nullopt ends it.
    static void ForceColourCount(std::optional<int> count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Geometry {
        int Left, Right; // Right just outside the panel
        StatusPanel Panel;
    };
    QList<Geometry> Layout() const;
    void DrawPanel(QPainter &painter, const Geometry &panel, int top, int bottom) const;
    int TextLeftOf(const Geometry &panel, const QFontMetrics &metrics) const;
    void DrawFrame(QPainter &painter, int l, int t, int r, int b) const;
    int PanelTop() const;
    int PanelBottom() const;

    PanelSource Source;
    int Count;
    bool Top;
    bool Bottom;
    bool IsFlat;
};
