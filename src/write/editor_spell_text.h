#pragma once
// The reply editor's text as the spelling check reads and changes it.
#include "write/check_reply.h"

#include <utility>

class TEditorControl;

// The editor's paragraphs as the check reads and changes them.
class EditorSpellText : public SpellText {
public:
    explicit EditorSpellText(TEditorControl &editor) : Editor(editor) {}
    int ParagraphCount() const override;
    QString Paragraph(int index) const override;
    void SelectText(int paragraph, qsizetype start, qsizetype length) override;
    bool ReplaceText(int paragraph, qsizetype start, qsizetype length, const QString &text) override;
    bool SelectionInLowerHalf() const override;

    // The paragraph and offset where the caret's displayed line starts.
    std::pair<int, qsizetype> CaretLineStart() const;

private:
    TEditorControl &Editor;
};
