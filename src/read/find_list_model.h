#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>

// Where a long list's items come from when the model does not hold them itself.
struct FindListProvider {
    std::function<int()> count;
    std::function<QString(int)> textAt;
    std::function<qint32(int)> dataAt;
};

// The item list behind every searchable owner-drawn list: {item data, text} in insertion order, either held
// here or read on demand from a provider, plus the list's own search text.
class FindListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kItemTextMax = 100;
    static constexpr int kSearchTextMax = 255;
    static constexpr int kItemDataRole = Qt::UserRole;

    explicit FindListModel(QObject *parent = nullptr);

    // Held items; the text is cut at kItemTextMax characters. Returns the new item's row.
    int AddItem(qint32 data, const QString &text);
    void Clear();

    // Reads every item through the provider from now on (held items are dropped). The provider is asked for
    // its count here and on Refresh(), and for texts and data only when a row is needed.
    void SetProvider(FindListProvider provider);
    bool HasProvider() const { return static_cast<bool>(Provider.count); }
    // Call after the provider's items changed.
    void Refresh();

    int Count() const { return ItemCount; }
    QString TextAt(int row) const;
    qint32 DataAt(int row) const;
    // First row whose item data equals data, -1 when none.
    int RowOfData(qint32 data) const;

    QString SearchText() const { return Search; }
    void SetSearchText(const QString &text) { Search = text.left(kSearchTextMax); }

    // First row whose upper-case text contains the upper-case text, -1 when none.
    int FindFirst(const QString &text) const;
    // First match of the search text after row selected (from the first row when selected is below 0); -1
    // when the search text is empty, selected is the last row, or nothing later matches.
    int FindNext(int selected) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Item {
        qint32 data;
        QString text;
    };

    int FindFrom(int first, const QString &text) const;

    QList<Item> Items;
    FindListProvider Provider;
    int ItemCount = 0;
    QString Search;
};
