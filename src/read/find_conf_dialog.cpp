/*
 * Asks for a search text in a small dialog over a list and runs the search. TypeAheadText turns a
 * key press into a starting character or an empty string. TypeAheadSearch puts its typed text into
 * the model, lets the dialog edit it, stores the result and looks for it from the top row.
 */
#include "read/find_conf_dialog.h"
#include "read/find_list_model.h"

#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

namespace {

// A dialog hands its first focus to the edit field as if tabbed to, which selects the whole text; the field
// must open with the caret after the text instead.
class CaretAfterText : public QObject {
public:
    explicit CaretAfterText(QLineEdit *edit) : QObject(edit), Edit(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != Edit || event->type() != QEvent::FocusIn)
            return false;
        // The filter has to go first, or the event sent below would come straight back here
        // without end.
        Edit->removeEventFilter(this);
        // A QLineEdit selects its whole text on tab and shortcut focus; OtherFocusReason gives the
        // normal focus handling without that.
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(Edit, &plain);
        Edit->deselect();
        Edit->setCursorPosition(int(Edit->text().size()));
        deleteLater();
        return true;
    }

private:
    QLineEdit *Edit;
};

} // namespace

QPoint TFindConfDialog::Placement(const QWidget *control) {
    const QPoint offset(kOffset, kOffset);
    // A scroll area is measured from its viewport, so its frame and any header do not shift the
    // dialog.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(control))
        return area->viewport()->mapToGlobal(offset);
    return control->mapToGlobal(control->contentsRect().topLeft() + offset);
}

bool TFindConfDialog::Run(QWidget *control, QString &text) {
    const std::unique_ptr<QDialog> dialog(LoadDialog("FindConf", control->window()));
    QLineEdit *edit = FindControl<QLineEdit>(dialog.get(), kEditId);
    if (!edit)
        return false;
    edit->setMaxLength(kTextMax);
    edit->setText(text);
    edit->deselect();
    edit->setCursorPosition(int(edit->text().size()));
    edit->setFocus();
    new CaretAfterText(edit);
    // The template's size stands; only the position follows the list.
    dialog->setFixedSize(dialog->size().expandedTo(dialog->sizeHint()));
    dialog->move(Placement(control));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    text = edit->text().left(kTextMax);
    return true;
}

QString TypeAheadText(const QKeyEvent *event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    const QString typed = event->text();
    // Counted in code points, so a character stored as a surrogate pair passes as one, while a key
    // without text gives zero.
    const QList<uint> points = typed.toUcs4();
    if (points.size() != 1)
        return QString();
    const char32_t upper = QChar::toUpper(char32_t(points.front()));
    if (upper < 32 || !QChar::isPrint(upper))
        return QString();
    return typed;
}

void ShowTextNotFound() {
    CurrentPrompter().Ask("Text Search", "Text not found", PromptIcon::Information, PromptButtons::Ok);
}

int TypeAheadSearch(QWidget *control, FindListModel &items, const QString &typed) {
    // This stays in the model as its search text even when the dialog is cancelled.
    items.SetSearchText(typed);
    QString text = items.SearchText();
    if (!TFindConfDialog::Run(control, text))
        return -1;
    items.SetSearchText(text);
    // OK on an empty field finds the first row of a filled list, as every text contains the empty
    // one.
    return items.FindFirst(items.SearchText());
}
