#pragma once
#include <QKeySequence>
#include <QString>
#include <QTextBlock>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <vector>

class Prompter;

// A place in the text: a displayed line and a column in it, both counted from 1.
struct EditorPosition {
    int Line = 1;
    int Column = 1;
    friend bool operator==(const EditorPosition &, const EditorPosition &) = default;
};

// A run of text between two places; the end is exclusive.
struct EditorRange {
    int StartLine = 1;
    int StartColumn = 1;
    int EndLine = 1;
    int EndColumn = 1;
    friend bool operator==(const EditorRange &, const EditorRange &) = default;
};

// What the Tab key puts in.
enum class EditorTabType {
    Tab = 0,        // a tab character
    ToNextStop = 1, // blanks up to the next tab stop
    Blanks = 2,     // as many blanks as the tab size
};

// Error codes the control reports with ErrorReported.
constexpr int kEditorErrorTooLong = 1;

// The text control of the reader's plain view and of the reply editor. Lines are displayed lines:
// with wrapping on, a long paragraph is several lines. A place before the text counts as line 1,
// column 1; a line past the end means the last line and a column past a line's end means its end
// (on a wrapped line, where the next line starts).
class TEditorControl : public QTextEdit {
    Q_OBJECT
public:
    explicit TEditorControl(QWidget *parent = nullptr);
    ~TEditorControl() override;

    // Number of displayed lines; an empty text has one.
    int LineCount() const;
    // Selects the range (put in order first); with show off the view does not scroll to the caret,
    // for the steps of a bulk change.
    void SelectRange(const EditorRange &range, bool show = true);
    // The selection, or nothing when no text is selected.
    std::optional<EditorRange> SelectedRange() const;
    // Puts the caret at the place, with no selection.
    void MoveCaret(int line, int column);
    // Where the caret is (the moving end of a selection).
    EditorPosition CaretPosition() const;

    // Width of a tab stop in columns; a size below 1 is taken as 1.
    void SetTabSize(int size);
    int TabSize() const { return TabColumns; }
    // What the Tab key inserts; a value outside 0-2 means blanks to the next stop.
    void SetTabType(int type);
    EditorTabType TabType() const { return TabKind; }

    // The whole text of a displayed line, without its break; nothing for a line outside the text.
    std::optional<QString> Line(int line) const;
    // Replaces the whole text of a displayed line (its break stays); false for a line outside the text.
    bool ReplaceLine(int line, const QString &text);
    // Replaces every line from first to last (clamped, put in order) by what change makes of its whole
    // text, in one pass and as one step that can be undone; false when no line is in the range or the
    // result passes the text limit. The way to change many lines: one ReplaceLine per line costs a
    // layout of the text each.
    bool TransformLines(int first, int last, const std::function<QString(const QString &)> &change);

    // Removes all text, as one step that can be undone.
    void RemoveAllText();
    // Loads a new text in one go ("\r\n" or "\n" breaks); undo starts afresh and the caret goes to the top.
    void LoadText(const QString &text);
    // The whole text with "\r\n" between paragraphs (wrapping adds no breaks).
    QString Text() const;

    // Insert mode on, overtype off.
    bool InsertMode() const;
    void SetInsertMode(bool insert);

    // Wrapping at the right margin: every window width gives the same lines.
    void SetWrapping(bool on);
    bool Wrapping() const { return WrapOn; }
    // Right margin in columns of the fixed-pitch font; below 1 is taken as 1.
    void SetRightMargin(int columns);
    int RightMargin() const { return MarginColumns; }

    void Undo();
    bool CanUndo() const;
    void Redo();
    bool CanRedo() const;
    void Cut();
    void Copy();
    void Paste();
    // Deletes the selected text.
    void DeleteSelection();
    // Text with "\r\n" breaks replaces the selection, or goes in at the caret; the caret ends after it.
    void ReplaceSelection(const QString &text);

    // The displayed line at the top of the view.
    int FirstVisibleLine() const;
    // Scrolls so that the line is at the top of the view (as far as the text allows).
    void ScrollToLine(int line);
    // The display font; the wrap width follows it.
    void SetEditorFont(const QFont &font);

    // Keys of the accelerator table in force: the control leaves them to the window's shortcuts.
    void SetAcceleratorKeys(std::function<bool(const QKeySequence &)> inForce);

    // Most characters the text may hold; typing, pasting or a replacement past it is refused
    // with kEditorErrorTooLong.
    void SetTextLimit(qsizetype characters);
    qsizetype TextLimit() const { return Limit; }
    // The control's own text for an error code; empty for a code it does not know.
    static QString ErrorText(int code);

Q_SIGNALS:
    // An edit failed: a code (never 0) and a text, empty when the control has none.
    void ErrorReported(int code, const QString &text);
    // The caret moved or the typing mode changed.
    void CaretOrModeChanged();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    struct LineRef {
        int Block;   // block number
        int InBlock; // line inside the block's layout
    };
    void ApplyWrap();
    void ApplyTabStops();
    void OnContentsChange(int position, int removed, int added);
    void InvalidateIndex();
    void TruncateIndex(int block) const;
    void RepairIndex() const;
    void ExtendIndex(int upToLine, int upToBlock) const;
    void LayOut() const;
    bool LocateLine(int line, QTextBlock &block, int &start, int &length) const;
    qreal CharWidth() const;
    QTextBlock BlockAt(int number) const;
    int PositionOf(int line, int column) const;
    EditorPosition PlaceOf(int position) const;
    bool Fits(qsizetype removed, qsizetype added);
    void InsertTab();

    int TabColumns = 8;
    EditorTabType TabKind = EditorTabType::ToNextStop;
    bool WrapOn = true;
    int MarginColumns = 72;
    qsizetype Limit = 4 * 1024 * 1024;
    std::function<bool(const QKeySequence &)> AcceleratorKey;

    // Displayed lines of the first IndexedBlocks blocks; later blocks are measured when asked for.
    mutable std::vector<LineRef> Lines;
    mutable std::vector<int> FirstLineOfBlock;
    mutable int EditedBlock = -1; // the only block edits touched since the index was last used, or -1
    mutable int IndexedBlocks = 0;
    int KnownBlockCount = 1;
    mutable QTextBlock CachedBlock;
    mutable int CachedBlockNumber = -1;
    int QuietCaret = 0;
};

// A key test for SetAcceleratorKeys over the resource module's table whose name tableInForce gives
// at each key press.
std::function<bool(const QKeySequence &)> AcceleratorTableKeys(std::function<QString()> tableInForce);

// The text an error box shows: the text that came with the error, else the control's text for the
// code, else "Unknown error (" code ")".
QString EditorErrorMessage(int code, const QString &text);
// Shows the control's error in an exclamation box.
void ShowEditorError(Prompter &prompter, int code, const QString &text);
