#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "read/display_lines.h"

class AppState;
class QAction;
class QMenu;

// The window a reader draws a message's text in: display lines made of coloured runs, built once
// when added, of which only those in view are painted. The configuration preview is the same
// window made with the preview constructor: its font, colours and effects are set by its owner,
// it never reads colour codes or macros and has no context menu.
class ColorReadWnd : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The reader's window: font, colours and switches come from app; highlight is the search text
    // (entries separated by tabs).
    ColorReadWnd(const AppState &app, QWidget *parent, const QByteArray &highlight = {});
    // The configuration preview ("ColorReadWndCfg").
    explicit ColorReadWnd(QWidget *parent);
    ~ColorReadWnd() override;

    // "ColorReadWnd", or "ColorReadWndCfg" for the preview.
    QString WindowClass() const;
    bool IsPreview() const { return Preview; }

    // 1. False when the last line is already in view; otherwise down one page.
    bool PageDown();
    // Up one page (no effect at the top).
    void PageUp();
    // Down (positive) or up (negative) by whole lines.
    void ScrollLines(int delta);
    // 2. To the first line.
    void ScrollTop();
    // 3. So that the last page is in view.
    void ScrollBottom();
    // 4. Appends the lines of a text with "\r\n" breaks after those held (a banner, then the
    // message, both show); the preview's sample replaces its lines by calling Clear first.
    void AddText(const QByteArray &text);
    // 5. Every line's text followed by "\r\n", at most maxBytes bytes (negative: all).
    QByteArray GetAllText(qsizetype maxBytes = -1) const;
    // 6. Background of the preview; repaints.
    void SetBackground(Rgb32 colour);
    // 7, 8. The preview's text and quoted-text colours.
    void SetPreviewText(Rgb32 colour);
    void SetPreviewQuote(Rgb32 colour);
    // 9. The preview's font.
    void SetPreviewFont(const QFont &font);
    // 10. The preview's effects switch.
    void SetEffects(bool on);
    // 11. Discards all lines and starts a message; the reader's window takes its colours, effects and
    // text conversion from the settings here. The preview stays out of colour mode.
    void SetColorMode(bool on);
    // 12. All lines added: repaints.
    void Finish();
    // 13. Adds one line; false when the window is full (the reader then shows its "Large Message"
    // box and the plain view). Past the 55th line the first screen is painted at once.
    bool AddLine(const QByteArray &text);
    // 14. The same for a zero-terminated text.
    bool AddLineZ(const char *text);
    // Discards all lines (mode and colours in force stay).
    void Clear();
    // The lines of the message to come are UTF-8 rather than PC (or converted) bytes.
    void SetUtf8(bool on) { Utf8Text = on; }

    int LineCount() const;
    // The bytes of line index (0-based), a single space for an empty line; false beyond the last.
    bool GetLine(int index, QByteArray &text) const;
    // Line index as it is drawn (converted to Unicode); empty beyond the last.
    QString LineString(int index) const;
    // Index of the top line in view.
    int TopLine() const;
    // Whether an AddLine found the window full since the message started.
    bool Full() const;
    bool Done() const { return IsDone; }
    bool EarlyPainted() const { return Early; }

    int LineHeight() const { return LinePixels; }
    int CharWidth() const { return CharPixels; }
    // The reader's font (the display font of TextFont, applied at construction) when fonts change.
    void SetDisplayFont(const QFont &font);

    // The action the context menu shows for a command id, for instance the frame's own, so that
    // enabling follows; nullptr (or no lookup) gives an item of the window's own whose choice is
    // sent to the parent as CommandChosen.
    using ActionLookup = std::function<QAction *(int id)>;
    void SetMenuActions(ActionLookup lookup);
    // The context menu's command ids in order, 0 for a separator ("Copy attachment..." only when the
    // current message has an attachment); empty in the preview.
    QList<int> MenuCommands() const;
    // A new context menu (owned by the caller), nullptr in the preview.
    QMenu *BuildContextMenu();

    const DisplayLines &Lines() const { return Model; }

Q_SIGNALS:
    // An item of the window's own context menu was chosen.
    void CommandChosen(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct PaintRun {
        QString Text;
        QColor Fore;
        QColor Back;
        quint8 Style;
    };
    using PaintLine = std::vector<PaintRun>;

    void Init();
    void ApplyFont(const QFont &font);
    void LoadSettings();
    void Convert(qsizetype from);
    void Rebuild();
    void ResetLines();
    void PaintFirstScreen();
    void UpdateScroller();
    int VisibleLines() const;
    QString Display(const QByteArray &bytes) const;

    const AppState *App = nullptr;
    DisplayLines Model;
    std::vector<PaintLine> Painted;
    std::vector<std::pair<bool, QByteArray>> Sources; // the preview's AddText (true) and AddLine calls
    ActionLookup MenuLookup;
    QFont WindowFont;
    int LinePixels = 16;
    int CharPixels = 8;
    int WidestPixels = 0;
    qsizetype Measured = 0;
    bool Preview = false;
    bool AnsiText = false;
    bool Utf8Text = false;
    bool Early = false;
    bool IsDone = false;
    bool ScrollerStale = false;
};
