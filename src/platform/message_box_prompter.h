#pragma once
#include "platform/prompt.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

// Shows each prompt as a modal QMessageBox over the given parent window.
class TMessageBoxPrompter : public Prompter {
public:
    explicit TMessageBoxPrompter(QWidget *parent = nullptr);
    void SetParent(QWidget *parent);

    PromptAnswer Ask(const QString &caption, const QString &text, PromptIcon icon,
                     PromptButtons buttons) override;

    // The pieces Ask builds from, apart so a window test can look at a box before it is shown.
    static QMessageBox::Icon BoxIcon(PromptIcon icon);
    static QMessageBox::StandardButtons BoxButtons(PromptButtons buttons);
    static PromptAnswer AnswerFor(QMessageBox::StandardButton button, PromptButtons buttons);
    // A box with caption, text, icon and buttons, default and Escape buttons set, not yet shown.
    static QMessageBox *CreateBox(QWidget *parent, const QString &caption, const QString &text,
                                  PromptIcon icon, PromptButtons buttons);

private:
    QPointer<QWidget> m_parent;
};
