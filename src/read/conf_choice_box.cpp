/*
 * Finds and selects lines of a combo box by their text. A typed character, a text asked for in a
 * dialog and a repeated search each end in a row number, and SelectMatch turns that row into the
 * selection and the focus. The search text is kept in the model, so what ExplicitFind stores there
 * is what FindNext goes on with.
 */
#include "read/conf_choice_box.h"

#include "read/find_conf_dialog.h"
#include "read/find_list_model.h"
#include "read/owner_draw_delegate.h"

#include <QKeyEvent>
#include <QListView>

namespace {
// Wide enough for a conference number and a long name; the box is never sized by reading every line.
constexpr int kMinimumContentsLength = 30;
} // namespace

TConfChoiceBox::TConfChoiceBox(QWidget *parent) : QComboBox(parent), Items(new FindListModel(this)) {
    auto *view = new QListView(this);
    view->setUniformItemSizes(true);
    setView(view);
    setModel(Items);
    setItemDelegate(new TOwnerDrawDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kMinimumContentsLength);
    setInsertPolicy(QComboBox::NoInsert);
}

void TConfChoiceBox::SetListFont(const QFont &font) {
    setFont(font);
    view()->setFont(font);
    if (auto *painter = qobject_cast<TOwnerDrawDelegate *>(itemDelegate()))
        painter->SetLineHeight(TOwnerDrawDelegate::LineHeightFor(font));
}

qint32 TConfChoiceBox::SelectedData() const {
    return Items->DataAt(currentIndex());
}

void TConfChoiceBox::SelectMatch(int row) {
    if (row < 0 || row >= Items->Count())
        return;
    // Also rewrites the edit field when it holds other text, even for the line already selected.
    setCurrentIndex(row);
    setFocus();
}

int TConfChoiceBox::ExplicitFind() {
    QWidget *owner = window();
    owner->setEnabled(false);
    QString text = Items->SearchText();
    const bool accepted = TFindConfDialog::Run(this, text);
    // Enabled again before either outcome is handled, because Qt ignores setFocus on a widget
    // whose window is disabled.
    owner->setEnabled(true);
    if (!accepted) {
        setFocus();
        return -1;
    }
    Items->SetSearchText(text);
    const int row = Items->FindFirst(Items->SearchText());
    if (row >= 0) {
        SelectMatch(row);
    } else {
        ShowTextNotFound();
        setFocus();
    }
    return row;
}

int TConfChoiceBox::FindNext() {
    const int selected = currentIndex();
    // Ends without a message when there is no search text or no line below the selected one. An
    // empty list ends here too: with -1 selected, -1 >= 0 - 1 holds.
    if (Items->SearchText().isEmpty() || selected >= Items->Count() - 1)
        return -1;
    const int row = Items->FindNext(selected);
    if (row >= 0)
        SelectMatch(row);
    else
        ShowTextNotFound();
    return row;
}

void TConfChoiceBox::keyPressEvent(QKeyEvent *event) {
    if (TypeAheadOn) {
        const QString typed = TypeAheadText(event);
        // An empty result leaves the key to the combo box's own handling; a key that starts a find
        // is accepted and goes no further.
        if (!typed.isEmpty()) {
            event->accept();
            TypeAheadFind(typed);
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void TConfChoiceBox::TypeAheadFind(const QString &typed) {
    const int row = TypeAheadSearch(this, *Items, typed);
    if (row >= 0)
        SelectMatch(row);
    setFocus();
}
