#pragma once
#include "packet/packet_list.h"

#include <QAbstractListModel>

// The lines of the packet manager's list, each with the packet entry it shows.
class PacketListModel : public QAbstractListModel {
public:
    // The role that gives a line's file name.
    static constexpr int kFileNameRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void Reset(const QList<PacketEntry> &entries, const QStringList &lines);
    void RemoveEntry(int row);

    const PacketEntry &Entry(int row) const { return Entries.at(row); }
    const QStringList &Lines() const { return LineTexts; }
    // The row of the entry with exactly this file name, or -1.
    int RowOf(const QString &fileName) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<PacketEntry> Entries;
    QStringList LineTexts;
};
