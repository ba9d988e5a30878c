/*
 * Joins a list model, a fixed-height painter and a search dialog into one list view, whose family
 * decides the selection mode, the command ids it answers and whether typing starts a search. Find
 * stores its text in the model and FindNext goes on from the current row with that stored text, so
 * the model is the memory of the search. Both go through SelectRow to show a hit.
 */
#include "read/owner_draw_list.h"

#include "read/find_conf_dialog.h"
#include "read/find_list_model.h"
#include "read/owner_draw_delegate.h"
#include "res/command_ids.h"

#include <QKeyEvent>

TOwnerDrawList::TOwnerDrawList(Family family, QWidget *parent)
    : QListView(parent), Kind(family), Items(new FindListModel(this)), Painter(new TOwnerDrawDelegate(this)) {
    setModel(Items);
    setItemDelegate(Painter);
    // Every line has the same height, so long lists lay out without reading their lines.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(family == Family::MessageLines ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
    SetListFont(TOwnerDrawDelegate::DefaultListFont());
}

void TOwnerDrawList::SetListFont(const QFont &font) {
    setFont(font);
    // The delegate does not measure the view's font when drawing, so font and line height have to
    // change together.
    SetItemHeight(TOwnerDrawDelegate::LineHeightFor(font));
}

void TOwnerDrawList::SetItemHeight(int pixels) {
    Painter->SetLineHeight(pixels);
    scheduleDelayedItemsLayout();
}

int TOwnerDrawList::ItemHeight() const {
    return Painter->LineHeight();
}

int TOwnerDrawList::SelectedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TOwnerDrawList::SelectRow(int row) {
    const QModelIndex index = Items->index(row);
    // A row outside the model leaves the selection as it was.
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int TOwnerDrawList::FindCommand() const {
    return Kind == Family::MessageLines ? cm_FindInList : cm_FindConference;
}

int TOwnerDrawList::FindNextCommand() const {
    return Kind == Family::MessageLines ? cm_FindNextInList : cm_FindNextConference;
}

bool TOwnerDrawList::HandleCommand(int id) {
    if (id == FindCommand()) {
        Find();
        return true;
    }
    if (id == FindNextCommand()) {
        FindNext();
        return true;
    }
    return false;
}

int TOwnerDrawList::Find() {
    // The old text goes before the dialog opens, so after a cancelled dialog FindNext has nothing
    // to look for and returns -1.
    Items->SetSearchText(QString());
    QString text;
    if (!TFindConfDialog::Run(this, text))
        return -1;
    Items->SetSearchText(text);
    const int row = Items->FindFirst(Items->SearchText());
    if (row >= 0)
        SelectRow(row);
    else if (Kind == Family::MessageLines)
        ShowTextNotFound();
    return row;
}

int TOwnerDrawList::FindNext() {
    const int selected = SelectedRow();
    // The last row ends the search without a message: of 5 lines, row 4 stops here. An empty list
    // stops too, as -1 >= 0 - 1.
    if (Items->SearchText().isEmpty() || selected >= Items->Count() - 1)
        return -1;
    const int row = Items->FindNext(selected);
    if (row >= 0)
        SelectRow(row);
    else
        ShowTextNotFound();
    return row;
}

void TOwnerDrawList::keyPressEvent(QKeyEvent *event) {
    if (Kind == Family::ConferenceList) {
        const QString typed = TypeAheadText(event);
        if (!typed.isEmpty()) {
            event->accept();
            TypeAhead(typed);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void TOwnerDrawList::TypeAhead(const QString &typed) {
    const int row = TypeAheadSearch(this, *Items, typed);
    if (row >= 0)
        SelectRow(row);
    // The list takes the focus whether or not a line was found.
    setFocus();
}
