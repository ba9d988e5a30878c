/*
 * Gives the spelling check access to the reply editor's text by paragraph number and character
 * offset. Paragraphs are the document's text blocks, counted from 0 and read from the document at
 * each call, so no copy can go stale after an edit. A change goes through the editor's own
 * selection, so the user sees the word being handled and the control's text limit applies.
 */
#include "write/editor_spell_text.h"

#include "write/editor_control.h"
#include "write/list_file.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

int EditorSpellText::ParagraphCount() const {
    return Editor.document()->blockCount();
}

QString EditorSpellText::Paragraph(int index) const {
    return Editor.document()->findBlockByNumber(index).text();
}

void EditorSpellText::SelectText(int paragraph, qsizetype start, qsizetype length) {
    const QTextBlock block = Editor.document()->findBlockByNumber(paragraph);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + int(start));
    cursor.setPosition(block.position() + int(start + length), QTextCursor::KeepAnchor);
    Editor.setTextCursor(cursor);
    Editor.ensureCursorVisible();
}

bool EditorSpellText::ReplaceText(int paragraph, qsizetype start, qsizetype length, const QString &text) {
    SelectText(paragraph, start, length);
    const QString before = Editor.textCursor().selectedText();
    // A selection of another size means the asked range does not fit the text, so nothing is
    // changed.
    if (before.size() != length)
        return false;
    const int blocks = Editor.document()->blockCount();
    const int characters = Editor.document()->characterCount();
    Editor.ReplaceSelection(OneLineEntry(text));
    // The control refuses a change past its text limit and leaves the text as it was.
    return Editor.document()->blockCount() == blocks &&
           Editor.document()->characterCount() == characters - length + OneLineEntry(text).size();
}

bool EditorSpellText::SelectionInLowerHalf() const {
    return Editor.cursorRect().center().y() > Editor.viewport()->height() / 2;
}

std::pair<int, qsizetype> EditorSpellText::CaretLineStart() const {
    // This is a copy of the cursor, so the editor's own caret and selection stay as they are.
    QTextCursor cursor = Editor.textCursor();
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::StartOfLine);
    return {cursor.blockNumber(), cursor.positionInBlock()};
}
