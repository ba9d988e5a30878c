#pragma once

#include <QComboBox>

class FindListModel;

// A combo box over a FindListModel whose lines can be found by text: a typed character starts a find
// (unless type-ahead is off), the owning dialog asks for ExplicitFind() and FindNext().
class TConfChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit TConfChoiceBox(QWidget *parent = nullptr);

    FindListModel *Model() const { return Items; }

    void SetListFont(const QFont &font);
    bool TypeAhead() const { return TypeAheadOn; }
    void SetTypeAhead(bool on) { TypeAheadOn = on; }

    // The selected line's row and item data (-1 and 0 when none).
    int SelectedRow() const { return currentIndex(); }
    qint32 SelectedData() const;

    // Selects row, puts its text into the edit field and takes the focus.
    void SelectMatch(int row);

    // Asks for a text with the owning dialog disabled and selects the first line holding it; a failed find
    // says so. Returns the row found or -1.
    int ExplicitFind();
    // Selects the next line after the selected one holding the search text; returns that row or -1.
    int FindNext();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TypeAheadFind(const QString &typed);

    FindListModel *Items;
    bool TypeAheadOn = true;
};
