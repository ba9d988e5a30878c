/*
 * Turns a prompt into a QMessageBox and the button that closed it back into a PromptAnswer. Ask
 * runs the whole path: CreateBox maps icon and buttons to Qt's values, exec blocks until the user
 * answers, and AnswerFor translates the result. The default and Escape buttons come from
 * DefaultAnswer and EscapeAnswer, so the box follows the same rules as the automatic prompter.
 */
#include "platform/message_box_prompter.h"

namespace {

// The switch has no default label, so a compiler can warn when an enumerator is added; No leaves
// through the final return.
QMessageBox::StandardButton ToButton(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        break;
    }
    return QMessageBox::No;
}

} // namespace

TMessageBoxPrompter::TMessageBoxPrompter(QWidget *parent) : m_parent(parent) {}

// Applies to boxes made from now on. The QPointer turns null when the parent is destroyed, and a
// later box then has no parent.
void TMessageBoxPrompter::SetParent(QWidget *parent) {
    m_parent = parent;
}

QMessageBox::Icon TMessageBoxPrompter::BoxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Stop:
        return QMessageBox::Critical;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons TMessageBoxPrompter::BoxButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

PromptAnswer TMessageBoxPrompter::AnswerFor(QMessageBox::StandardButton button, PromptButtons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        break;
    }
    // The window closed some other way: the same as Escape.
    return EscapeAnswer(buttons);
}

QMessageBox *TMessageBoxPrompter::CreateBox(QWidget *parent, const QString &caption, const QString &text,
                                            PromptIcon icon, PromptButtons buttons) {
    auto *box = new QMessageBox(BoxIcon(icon), caption, text, BoxButtons(buttons), parent);
    // With Qt's automatic format, text that looks like HTML, such as a file name holding "<b>",
    // would be rendered as markup.
    box->setTextFormat(Qt::PlainText);
    // The buttons must already be in the box, since Qt looks up the existing button for this
    // value.
    box->setDefaultButton(ToButton(DefaultAnswer(buttons)));
    box->setEscapeButton(ToButton(EscapeAnswer(buttons)));
    return box;
}

PromptAnswer TMessageBoxPrompter::Ask(const QString &caption, const QString &text, PromptIcon icon,
                                      PromptButtons buttons) {
    QMessageBox *box = CreateBox(m_parent, caption, text, icon, buttons);
    // Only standard buttons were added, so exec returns a StandardButton value and the cast holds.
    const auto pressed = static_cast<QMessageBox::StandardButton>(box->exec());
    delete box;
    return AnswerFor(pressed, buttons);
}
