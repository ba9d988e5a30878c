/*
 * A plain-text editor whose callers address text by wrapped line and column, both from 1, instead
 * of by Qt's character positions. A lazily built index maps each wrapped line to its paragraph;
 * LocateLine(), PositionOf() and PlaceOf() translate through it for the selection, caret and line
 * functions. Edits, wrapping, tab and font changes cut the index back, and the next lookup
 * rebuilds what it needs. Typing, pasting and line replacement ask Fits() first, which enforces
 * the text limit and reports a refusal.
 */
#include "write/editor_control.h"

#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

// QTextEdit, not QPlainTextEdit: only a fixed pixel width wraps every window width to the same lines.

namespace {

// "\r\n" and a lone "\r" are paragraph breaks, as "\n" is.
QString WithBreaks(const QString &text) {
    // The pair must go first: replacing "\r" before it would turn each "\r\n" into two breaks.
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

TEditorControl::TEditorControl(QWidget *parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this, &TEditorControl::OnContentsChange);
    // QuietCaret is above zero while SelectRange() sets a selection that is not to be shown; caret
    // moves are then not announced.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (QuietCaret == 0)
            Q_EMIT CaretOrModeChanged();
    });
    // The baseline against which OnContentsChange() tells whether an edit added or removed
    // paragraphs.
    KnownBlockCount = document()->blockCount();
    ApplyTabStops();
    ApplyWrap();
}

TEditorControl::~TEditorControl() = default;

// One column is the width of "0" in the document's font. The fallback of 1 keeps the margin and
// tab distances above zero.
qreal TEditorControl::CharWidth() const {
    const qreal w = QFontMetricsF(document()->defaultFont()).horizontalAdvance(QLatin1Char('0'));
    return w > 0 ? w : 1;
}

void TEditorControl::ApplyWrap() {
    if (!WrapOn) {
        setLineWrapMode(QTextEdit::NoWrap);
    } else {
        // The document margin lies on both sides inside the wrap width. For 72 columns of 7.2
        // pixels and a margin of 4 this is 518.4 + 8 = 526.4, rounded up to 527; rounding down
        // could push the last column to the next line.
        const qreal width = MarginColumns * CharWidth() + 2 * document()->documentMargin();
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(int(std::ceil(width)));
    }
    InvalidateIndex();
}

// Tab distance changes how much text fits on a line, so the line index has to go as well.
void TEditorControl::ApplyTabStops() {
    setTabStopDistance(TabColumns * CharWidth());
    InvalidateIndex();
}

// ---- line index ----

void TEditorControl::InvalidateIndex() {
    TruncateIndex(0);
    EditedBlock = -1;
    CachedBlockNumber = -1;
    CachedBlock = QTextBlock();
}

// Keeps the entries of the paragraphs before block. With paragraphs of 2, 3 and 1 lines,
// FirstLineOfBlock is {0, 2, 5}; cutting at 1 leaves {0} and two entries in Lines. Lines must be
// cut first, as its new size is read from an entry that the second resize removes.
void TEditorControl::TruncateIndex(int block) const {
    if (block >= IndexedBlocks)
        return;
    Lines.resize(size_t(FirstLineOfBlock[size_t(block)]));
    FirstLineOfBlock.resize(size_t(block));
    IndexedBlocks = block;
}

// Sorts an edit into one of two courses: a change within one paragraph is only noted in
// EditedBlock for RepairIndex() to measure later, and anything else cuts the index at the first
// paragraph touched. The cached block is dropped either way, since it may no longer belong to its
// number.
void TEditorControl::OnContentsChange(int position, int removed, int added) {
    Q_UNUSED(removed);
    CachedBlockNumber = -1;
    CachedBlock = QTextBlock();
    QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(position);
    // If the changed range ends past the last paragraph this block is invalid, differs from first,
    // and so leads to the cut.
    const QTextBlock last = doc->findBlock(position + added);
    const int b = first.isValid() ? first.blockNumber() : 0;
    const bool oneBlock = first == last && doc->blockCount() == KnownBlockCount;
    KnownBlockCount = doc->blockCount();
    // An edit inside one paragraph leaves every other paragraph's lines as they were.
    if (oneBlock && (EditedBlock == -1 || EditedBlock == b)) {
        // A paragraph not yet indexed needs no note; ExtendIndex() measures it when it gets there.
        if (b < IndexedBlocks)
            EditedBlock = b;
        return;
    }
    // Only one edited paragraph can be pending. With 7 pending, an edit in 3 cuts the index from
    // 3, which covers both.
    int from = b;
    if (EditedBlock != -1)
        from = std::min(from, EditedBlock);
    EditedBlock = -1;
    TruncateIndex(from);
}

void TEditorControl::LayOut() const {
    // Lays out whatever the document layout has left for later.
    document()->documentLayout()->documentSize();
}

// Walks from one paragraph to the next use next() instead of a search by number. The cache holds
// only until the text changes, so each change must reset CachedBlockNumber to -1.
QTextBlock TEditorControl::BlockAt(int number) const {
    if (CachedBlockNumber != number) {
        if (CachedBlockNumber >= 0 && number == CachedBlockNumber + 1)
            CachedBlock = CachedBlock.next();
        else
            CachedBlock = document()->findBlockByNumber(number);
        CachedBlockNumber = number;
    }
    return CachedBlock;
}

// Settles a noted one-paragraph edit. If the paragraph still has as many lines as the index gives
// it, all entries stay valid; if it went from 3 to 4, every later line number has moved and the
// index is cut from there.
void TEditorControl::RepairIndex() const {
    if (EditedBlock == -1)
        return;
    const int b = EditedBlock;
    EditedBlock = -1;
    if (b >= IndexedBlocks)
        return;
    const QTextBlock block = BlockAt(b);
    // Lays out the text only as far as this block, so a run of one-line edits stays cheap.
    document()->documentLayout()->blockBoundingRect(block);
    if (block.isValid() && block.layout()->lineCount() == 0)
        LayOut();
    // A paragraph without layout lines counts as one line. ExtendIndex() counts the same way, and
    // the two must agree or the comparison below fails for no reason.
    const int now = block.isValid() ? std::max(1, block.layout()->lineCount()) : 0;
    // The paragraph's lines end where the next one's begin or, for the last indexed paragraph, at
    // the end of Lines.
    const int end = b + 1 < IndexedBlocks ? FirstLineOfBlock[size_t(b + 1)] : int(Lines.size());
    if (now != end - FirstLineOfBlock[size_t(b)])
        TruncateIndex(b);
}

// Indexes whole paragraphs until either target is reached; -1 means no such target. With both at
// -1 nothing stops the loop before the end of the document.
void TEditorControl::ExtendIndex(int upToLine, int upToBlock) const {
    // The repair must come before the test, which relies on the sizes of the index being right.
    RepairIndex();
    auto covered = [&] {
        return (upToLine >= 0 && int(Lines.size()) >= upToLine) ||
               (upToBlock >= 0 && IndexedBlocks > upToBlock);
    };
    if (covered())
        return;
    LayOut();
    QTextBlock block = BlockAt(IndexedBlocks);
    while (block.isValid() && !covered()) {
        const int number = IndexedBlocks;
        // Stored before the paragraph's own lines are added, so it is the index of its first line,
        // from 0.
        FirstLineOfBlock.push_back(int(Lines.size()));
        const int count = std::max(1, block.layout()->lineCount());
        for (int i = 0; i < count; ++i)
            Lines.push_back({number, i});
        ++IndexedBlocks;
        block = BlockAt(number + 1);
    }
}

// Gives the paragraph of a line and the line's start and length within that paragraph. On false
// the three outputs are not to be used.
bool TEditorControl::LocateLine(int line, QTextBlock &block, int &start, int &length) const {
    if (line < 1)
        return false;
    ExtendIndex(line, -1);
    if (line > int(Lines.size()))
        return false;
    const LineRef ref = Lines[size_t(line - 1)];
    block = BlockAt(ref.Block);
    if (!block.isValid())
        return false;
    const QTextLine tl = block.layout()->lineAt(ref.InBlock);
    if (tl.isValid()) {
        start = tl.textStart();
        length = tl.textLength();
    } else {
        // Without a layout line the whole paragraph stands for the line; length() includes the
        // paragraph separator, hence the 1 taken off.
        start = 0;
        length = block.length() - 1;
    }
    return true;
}

int TEditorControl::PositionOf(int line, int column) const {
    // The top needs no line index, so a freshly loaded text is not laid out whole to reach it.
    if (line <= 1 && column <= 1)
        return 0;
    line = std::max(line, 1);
    ExtendIndex(line, -1);
    // A line past the end becomes the last one. When the index stopped early it already reaches
    // the line, and this changes nothing.
    line = std::min(line, int(Lines.size()));
    QTextBlock block;
    int start = 0;
    int length = 0;
    if (!LocateLine(line, block, start, length))
        return 0;
    // Column length + 1 is the place after the last character: in a line of 5 characters column 9
    // becomes 6, offset 5. At the end of a wrapped line that is the same position as column 1 of
    // the next line.
    const int offset = std::clamp(column, 1, length + 1) - 1;
    return block.position() + start + offset;
}

// The reverse of PositionOf(). A position past the document's end gives a default EditorPosition.
EditorPosition TEditorControl::PlaceOf(int position) const {
    if (position <= 0)
        return {1, 1};
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    const int number = block.blockNumber();
    ExtendIndex(-1, number);
    const int inBlock = position - block.position();
    QTextLine tl = block.layout()->lineForTextPosition(inBlock);
    if (!tl.isValid() && block.layout()->lineCount() > 0)
        tl = block.layout()->lineAt(block.layout()->lineCount() - 1);
    const int lineIndex = tl.isValid() ? tl.lineNumber() : 0;
    const int lineStart = tl.isValid() ? tl.textStart() : 0;
    return {FirstLineOfBlock[size_t(number)] + lineIndex + 1, inBlock - lineStart + 1};
}

// ---- positions and selection ----

int TEditorControl::LineCount() const {
    // Indexes, and therefore lays out, the whole document, which can be costly for a long text.
    ExtendIndex(-1, -1);
    return int(Lines.size());
}

void TEditorControl::SelectRange(const EditorRange &range, bool show) {
    int from = PositionOf(range.StartLine, range.StartColumn);
    int to = PositionOf(range.EndLine, range.EndColumn);
    // A reversed range is turned round, so the caret ends at the later position in either case.
    if (from > to)
        std::swap(from, to);
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    if (show) {
        setTextCursor(c);
        return;
    }
    // setTextCursor() scrolls the caret into view, so the scroll bars are put back afterwards, and
    // the counter holds back CaretOrModeChanged meanwhile.
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    ++QuietCaret;
    setTextCursor(c);
    --QuietCaret;
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
}

std::optional<EditorRange> TEditorControl::SelectedRange() const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return std::nullopt;
    const EditorPosition a = PlaceOf(c.selectionStart());
    // The end is the place after the last selected character, so EndColumn is one past it.
    const EditorPosition b = PlaceOf(c.selectionEnd());
    return EditorRange{a.Line, a.Column, b.Line, b.Column};
}

void TEditorControl::MoveCaret(int line, int column) {
    QTextCursor c(document());
    c.setPosition(PositionOf(line, column));
    setTextCursor(c);
}

EditorPosition TEditorControl::CaretPosition() const {
    return PlaceOf(textCursor().position());
}

// ---- tabs ----

void TEditorControl::SetTabSize(int size) {
    // InsertTab() divides by this value, so it may not be 0.
    TabColumns = std::max(size, 1);
    ApplyTabStops();
}

void TEditorControl::SetTabType(int type) {
    switch (type) {
    case 0:
        TabKind = EditorTabType::Tab;
        break;
    case 2:
        TabKind = EditorTabType::Blanks;
        break;
    default:
        TabKind = EditorTabType::ToNextStop;
        break;
    }
}

void TEditorControl::InsertTab() {
    switch (TabKind) {
    case EditorTabType::Tab:
        ReplaceSelection(QStringLiteral("\t"));
        return;
    case EditorTabType::Blanks:
        ReplaceSelection(QString(TabColumns, QLatin1Char(' ')));
        return;
    case EditorTabType::ToNextStop: {
        // Measured where the selection starts, because the blanks replace it from there. With a
        // tab size of 8, column 11 gives 8 - 10 % 8 = 6 blanks and the caret goes to column 17; at
        // column 9 a full 8 are inserted.
        const int column = PlaceOf(textCursor().selectionStart()).Column;
        ReplaceSelection(QString(TabColumns - (column - 1) % TabColumns, QLatin1Char(' ')));
        return;
    }
    }
}

// ---- lines ----

std::optional<QString> TEditorControl::Line(int line) const {
    QTextBlock block;
    int start = 0;
    int length = 0;
    // nullopt means there is no such line; an empty line gives an empty string.
    if (!LocateLine(line, block, start, length))
        return std::nullopt;
    // Through a cursor, so a line costs its own length and not its paragraph's.
    QTextCursor c(document());
    c.setPosition(block.position() + start);
    c.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
    return c.selectedText();
}

// Replaces only the characters of this wrapped line, so the rest of its paragraph stays but may
// wrap anew. Breaks in the text make new paragraphs, after which later line numbers differ.
bool TEditorControl::ReplaceLine(int line, const QString &text) {
    QTextBlock block;
    int start = 0;
    int length = 0;
    if (!LocateLine(line, block, start, length))
        return false;
    const QString replacement = WithBreaks(text);
    if (!Fits(length, replacement.size()))
        return false;
    QTextCursor c(document());
    c.setPosition(block.position() + start);
    c.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
    c.insertText(replacement);
    return true;
}

bool TEditorControl::TransformLines(int first, int last,
                                    const std::function<QString(const QString &)> &change) {
    // Works in two passes: all lines are read and changed first, then written. change must not
    // edit the document, since the positions collected would no longer fit. The result is true
    // even when no line came out different.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 1);
    last = std::min(last, LineCount());
    if (first > last || !change)
        return false;
    struct Piece {
        int From;
        int Length;
        QString Text;
    };
    std::vector<Piece> pieces;
    qsizetype growth = 0;
    for (int i = first; i <= last; ++i) {
        QTextBlock block;
        int start = 0;
        int length = 0;
        if (!LocateLine(i, block, start, length))
            return false;
        const int from = block.position() + start;
        QTextCursor c(document());
        c.setPosition(from);
        c.setPosition(from + length, QTextCursor::KeepAnchor);
        const QString before = c.selectedText();
        QString after = WithBreaks(change(before));
        if (after == before)
            continue;
        growth += after.size() - length;
        pieces.push_back({from, length, std::move(after)});
    }
    // The limit is tested once on the net growth, so shortened lines make up for longer ones, and
    // a refusal comes before any line is written.
    if (growth > 0 && !Fits(0, growth))
        return false;
    // From the last line up, so the places taken above stay right; one edit block lays out once.
    QTextCursor c(document());
    // The edit block also makes the whole change a single undo step.
    c.beginEditBlock();
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        c.setPosition(it->From);
        c.setPosition(it->From + it->Length, QTextCursor::KeepAnchor);
        c.insertText(it->Text);
    }
    c.endEditBlock();
    return true;
}

// Removed through a cursor, so it can be undone, whereas the setPlainText() in LoadText() clears
// the undo history.
void TEditorControl::RemoveAllText() {
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.removeSelectedText();
}

void TEditorControl::LoadText(const QString &text) {
    // The text limit is not applied here; a longer text loads in full.
    setPlainText(WithBreaks(text));
}

QString TEditorControl::Text() const {
    QString all;
    // characterCount() has one character for each paragraph's end, and blockCount() adds the
    // second one of "\r\n".
    all.reserve(document()->characterCount() + document()->blockCount());
    // Goes by paragraphs, so wrapping leaves no trace in the result, and no break follows the last
    // paragraph.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin())
            all += QLatin1String("\r\n");
        all += b.text();
    }
    return all;
}

// ---- modes ----

bool TEditorControl::InsertMode() const {
    return !overwriteMode();
}

void TEditorControl::SetInsertMode(bool insert) {
    if (insert == InsertMode())
        return;
    setOverwriteMode(!insert);
    Q_EMIT CaretOrModeChanged();
}

void TEditorControl::SetWrapping(bool on) {
    WrapOn = on;
    ApplyWrap();
}

void TEditorControl::SetRightMargin(int columns) {
    MarginColumns = std::max(columns, 1);
    ApplyWrap();
}

// ---- editing ----

void TEditorControl::Undo() {
    undo();
}
bool TEditorControl::CanUndo() const {
    return document()->isUndoAvailable();
}
void TEditorControl::Redo() {
    redo();
}
bool TEditorControl::CanRedo() const {
    return document()->isRedoAvailable();
}
void TEditorControl::Cut() {
    cut();
}
void TEditorControl::Copy() {
    copy();
}
void TEditorControl::Paste() {
    paste();
}

void TEditorControl::DeleteSelection() {
    QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    c.removeSelectedText();
    setTextCursor(c);
}

// The common way in for tabs and pasted text. An insertion that does not fit is refused whole,
// never shortened.
void TEditorControl::ReplaceSelection(const QString &text) {
    const QString insert = WithBreaks(text);
    QTextCursor c = textCursor();
    if (!Fits(c.selectionEnd() - c.selectionStart(), insert.size()))
        return;
    c.insertText(insert);
    // textCursor() gives a copy; setting it back puts the widget's caret behind the insertion and
    // scrolls to it.
    setTextCursor(c);
}

bool TEditorControl::Fits(qsizetype removed, qsizetype added) {
    // characterCount() includes the final paragraph separator, which is not text. Each break
    // counts as one here, though Text() writes two characters for it.
    const qsizetype now = document()->characterCount() - 1;
    // A change that does not lengthen the text passes even when the text is over the limit, so it
    // can always be shortened. With a limit of 100 and 98 characters, 3 for 1 gives 100 and
    // passes; 4 for 1 is refused.
    if (added <= removed || now - removed + added <= Limit)
        return true;
    Q_EMIT ErrorReported(kEditorErrorTooLong, ErrorText(kEditorErrorTooLong));
    return false;
}

void TEditorControl::SetTextLimit(qsizetype characters) {
    // Lowering the limit cuts nothing from the text already there.
    Limit = std::max<qsizetype>(characters, 0);
}

QString TEditorControl::ErrorText(int code) {
    switch (code) {
    case kEditorErrorTooLong:
        return QStringLiteral("The text is too long for the editor.");
    default:
        return {};
    }
}

// ---- view ----

int TEditorControl::FirstVisibleLine() const {
    LayOut();
    const qreal margin = document()->documentMargin();
    // Probes just inside the margin at the top of the view: with a margin of 4, y is 5 when
    // unscrolled and 201 when scrolled by 200. The layout must be complete for the hit test, and a
    // miss (-1) is taken as position 0.
    const QPointF top(margin + 1, std::max<qreal>(verticalScrollBar()->value(), margin) + 1);
    const int position = document()->documentLayout()->hitTest(top, Qt::FuzzyHit);
    return PlaceOf(std::max(position, 0)).Line;
}

void TEditorControl::ScrollToLine(int line) {
    line = std::clamp(line, 1, LineCount());
    QTextBlock block;
    int start = 0;
    int length = 0;
    if (!LocateLine(line, block, start, length))
        return;
    const QTextLine tl = block.layout()->lineForTextPosition(start);
    // A layout line's y is relative to its paragraph, so the paragraph's own position is added.
    // The scroll bar limits the value, so a line near the end may not reach the top.
    const qreal y = block.layout()->position().y() + (tl.isValid() ? tl.y() : 0);
    verticalScrollBar()->setValue(int(std::floor(y)));
}

void TEditorControl::SetEditorFont(const QFont &font) {
    // The font change comes back through changeEvent(), which renews the tab stops and the wrap
    // width.
    setFont(font);
}

void TEditorControl::SetAcceleratorKeys(std::function<bool(const QKeySequence &)> inForce) {
    AcceleratorKey = std::move(inForce);
}

// ---- events ----

bool TEditorControl::event(QEvent *e) {
    if (e->type() == QEvent::ShortcutOverride && AcceleratorKey) {
        const auto *key = static_cast<QKeyEvent *>(e);
        // The keypad flag is dropped so that a keypad key matches an accelerator listed without
        // it.
        const QKeySequence seq(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        // Declined, the key goes to the window's shortcuts first.
        if (AcceleratorKey(seq)) {
            // Returning here keeps QTextEdit from claiming the key, as it does for its own editing
            // keys.
            e->ignore();
            return true;
        }
    }
    return QTextEdit::event(e);
}

void TEditorControl::keyPressEvent(QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    // Comes before the read-only test, so the mode can be switched in a read-only text too.
    if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        SetInsertMode(!InsertMode());
        e->accept();
        return;
    }
    if (!isReadOnly()) {
        if (e->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            InsertTab();
            e->accept();
            return;
        }
        // Works out what the key would add, so the limit is applied before QTextEdit inserts it.
        // Keys whose text is not printable leave added at 0 and pass unchecked.
        const QTextCursor c = textCursor();
        qsizetype added = 0;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            added = 1;
        else if (!e->text().isEmpty() && e->text().at(0).isPrint())
            added = e->text().size();
        if (added > 0) {
            qsizetype removed = c.selectionEnd() - c.selectionStart();
            // In overwrite mode a typed character replaces the one after the caret, except at a
            // paragraph's end, so a full text can still be typed over.
            if (removed == 0 && overwriteMode() && !c.atBlockEnd() && added == e->text().size())
                removed = 1;
            if (!Fits(removed, added)) {
                e->accept();
                return;
            }
        }
    }
    QTextEdit::keyPressEvent(e);
}

void TEditorControl::changeEvent(QEvent *e) {
    // The base class must run first: it passes the new font to the document, from which
    // CharWidth() measures.
    QTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        ApplyTabStops();
        ApplyWrap();
    }
}

// Pasted and dropped content arrives here; only its plain text is taken, and ReplaceSelection()
// applies the limit.
void TEditorControl::insertFromMimeData(const QMimeData *source) {
    if (isReadOnly() || !source || !source->hasText())
        return;
    ReplaceSelection(source->text());
    ensureCursorVisible();
}

// ---- owner helpers ----

std::function<bool(const QKeySequence &)> AcceleratorTableKeys(std::function<QString()> tableInForce) {
    struct Loaded {
        bool Valid = false;
        QString Name;
        QList<QKeySequence> Keys;
    };
    // Shared so that copies of the returned function use one cache, and so that the lambda can
    // change it although its captures are const.
    auto loaded = std::make_shared<Loaded>();
    return [tableInForce = std::move(tableInForce), loaded](const QKeySequence &key) {
        const QString name = tableInForce ? tableInForce() : QString();
        // The keys are read again only when the table's name changes. Valid marks the first call,
        // which an empty name could not be told from otherwise. If no table is found the list
        // stays empty and no key matches.
        if (!loaded->Valid || loaded->Name.compare(name, Qt::CaseInsensitive) != 0) {
            loaded->Valid = true;
            loaded->Name = name;
            loaded->Keys.clear();
            if (const AccelTable *table = Resources::Accelerators(name))
                for (const auto &entry : Keys(*table))
                    loaded->Keys.append(entry.first);
        }
        return loaded->Keys.contains(key);
    };
}

// A text that came with the error is preferred, then the editor's own text for the code; a code
// with neither is shown by its number.
QString EditorErrorMessage(int code, const QString &text) {
    if (!text.isEmpty())
        return text;
    const QString own = TEditorControl::ErrorText(code);
    if (!own.isEmpty())
        return own;
    return QStringLiteral("Unknown error (") + QString::number(code) + QLatin1Char(')');
}

void ShowEditorError(Prompter &prompter, int code, const QString &text) {
    prompter.Ask(QStringLiteral("Error"), EditorErrorMessage(code, text), PromptIcon::Exclamation,
                 PromptButtons::Ok);
}
