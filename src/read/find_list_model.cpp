/*
 * Serves rows to list views from one of two sources: items held here, or callbacks asked row by
 * row. Whether Provider.count is set decides the source, and ItemCount is the cached row count
 * that bounds lookups and searches for both. Content changes are wrapped in model resets or row
 * inserts so that attached views keep step.
 */
#include "read/find_list_model.h"

#include <utility>

FindListModel::FindListModel(QObject *parent) : QAbstractListModel(parent) {}

int FindListModel::AddItem(qint32 data, const QString &text) {
    // Held items and a provider never coexist: SetProvider emptied Items, so the first item added
    // after it lands in row 0.
    if (HasProvider()) {
        beginResetModel();
        Provider = {};
        ItemCount = 0;
        endResetModel();
    }
    const int row = ItemCount;
    beginInsertRows(QModelIndex(), row, row);
    Items.append({data, text.left(kItemTextMax)});
    ItemCount = int(Items.size());
    endInsertRows();
    return row;
}

void FindListModel::Clear() {
    beginResetModel();
    Items.clear();
    Provider = {};
    ItemCount = 0;
    endResetModel();
}

void FindListModel::SetProvider(FindListProvider provider) {
    beginResetModel();
    Items.clear();
    Provider = std::move(provider);
    // A provider without a count function leaves the model empty, and a negative count is taken as
    // 0.
    ItemCount = HasProvider() ? qMax(0, Provider.count()) : 0;
    endResetModel();
}

void FindListModel::Refresh() {
    beginResetModel();
    ItemCount = HasProvider() ? qMax(0, Provider.count()) : int(Items.size());
    endResetModel();
}

QString FindListModel::TextAt(int row) const {
    if (row < 0 || row >= ItemCount)
        return QString();
    if (!HasProvider())
        return Items.at(row).text;
    return Provider.textAt ? Provider.textAt(row).left(kItemTextMax) : QString();
}

qint32 FindListModel::DataAt(int row) const {
    if (row < 0 || row >= ItemCount)
        return 0;
    if (!HasProvider())
        return Items.at(row).data;
    return Provider.dataAt ? Provider.dataAt(row) : 0;
}

int FindListModel::RowOfData(qint32 data) const {
    for (int row = 0; row < ItemCount; ++row) {
        if (DataAt(row) == data)
            return row;
    }
    return -1;
}

int FindListModel::FindFirst(const QString &text) const {
    return FindFrom(0, text);
}

int FindListModel::FindNext(int selected) const {
    // With five items, selected 4 ends the search, selected 1 starts it at row 2 and selected -1
    // at row 0.
    if (Search.isEmpty() || selected >= ItemCount - 1)
        return -1;
    return FindFrom(qMax(selected + 1, 0), Search);
}

int FindListModel::FindFrom(int first, const QString &text) const {
    const QString wanted = text.toUpper();
    for (int row = first; row < ItemCount; ++row) {
        // TextAt has already cut the text to kItemTextMax, so words beyond the cut are not found.
        if (TextAt(row).toUpper().contains(wanted))
            return row;
    }
    return -1;
}

int FindListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ItemCount;
}

QVariant FindListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= ItemCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return TextAt(index.row());
    case kItemDataRole:
        return DataAt(index.row());
    default:
        return QVariant();
    }
}
