#pragma once

#include <QListView>

class FindListModel;
class TOwnerDrawDelegate;

// An owner-drawn list of text lines over a FindListModel, searchable through the "FindConf" dialog.
// MessageLines: several lines selectable, no type-ahead, a failed find says so. ConferenceList: one line
// selectable, a typed character starts a find, a failed find is silent.
class TOwnerDrawList : public QListView {
    Q_OBJECT
public:
    enum class Family { MessageLines, ConferenceList };

    explicit TOwnerDrawList(Family family, QWidget *parent = nullptr);

    Family ListFamily() const { return Kind; }
    FindListModel *Model() const { return Items; }

    // The font lines are drawn in; the line height becomes the font's pixel height + 1.
    void SetListFont(const QFont &font);
    void SetItemHeight(int pixels);
    int ItemHeight() const;

    // The current line (the focused one in a multiple selection), -1 when none.
    int SelectedRow() const;
    // Makes row the current line and the only selected one, scrolled into view.
    void SelectRow(int row);

    int FindCommand() const;
    int FindNextCommand() const;
    // Runs Find or FindNext when id is this family's command for it; false for any other id.
    bool HandleCommand(int id);

    // Asks for a text (starting empty) and selects the first line holding it; returns that row or -1.
    int Find();
    // Selects the next line after the current one holding the search text; returns that row or -1.
    int FindNext();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The lines are found only through the search text, never by the view's own prefix search.
    void keyboardSearch(const QString &) override {}

private:
    void TypeAhead(const QString &typed);

    Family Kind;
    FindListModel *Items;
    TOwnerDrawDelegate *Painter;
};
