/*
 * Serves a flat list to a Qt view from two parallel lists, so one row number picks both an entry
 * and its line. Changes run between Qt's begin and end calls, which keeps attached views in step.
 */
#include "packet/packet_list_model.h"

// data() checks rows against the entries alone, so lines must hold one text per entry, in the same
// order.
void PacketListModel::Reset(const QList<PacketEntry> &entries, const QStringList &lines) {
    beginResetModel();
    Entries = entries;
    LineTexts = lines;
    endResetModel();
}

void PacketListModel::RemoveEntry(int row) {
    if (row < 0 || row >= Entries.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    Entries.removeAt(row);
    LineTexts.removeAt(row);
    endRemoveRows();
}

int PacketListModel::RowOf(const QString &fileName) const {
    for (int row = 0; row < Entries.size(); ++row)
        if (Entries.at(row).FileName == fileName)
            return row;
    return -1;
}

int PacketListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(Entries.size());
}

QVariant PacketListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= Entries.size())
        return {};
    if (role == Qt::DisplayRole)
        return LineTexts.at(index.row());
    if (role == kFileNameRole)
        return Entries.at(index.row()).FileName;
    return {};
}
