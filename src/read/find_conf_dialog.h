#pragma once

#include <QPoint>
#include <QString>

class QKeyEvent;
class QWidget;

// The "FindConf" dialog: one edit field for the text a searchable list looks for.
class TFindConfDialog {
public:
    static constexpr int kEditId = 101;
    // The edit field gives back at most this many characters.
    static constexpr int kTextMax = 254;
    // The dialog sits this many pixels right of and below the list's top-left corner.
    static constexpr int kOffset = 5;

    // Where the dialog's top-left corner goes for control, in screen coordinates.
    static QPoint Placement(const QWidget *control);
    // Shows the dialog beside control starting with text, caret after it; on OK text becomes the edit
    // field's text and true is returned.
    static bool Run(QWidget *control, QString &text);
};

// The character a key press types when it starts a type-ahead find (its upper-case form printable and not
// below 32, no Ctrl, Alt or Meta); empty for any other key.
QString TypeAheadText(const QKeyEvent *event);

// The information box a failed search shows.
void ShowTextNotFound();

class FindListModel;
// Type-ahead: the typed text becomes the search text and opens the dialog over control; on OK the
// search runs from the first item. Returns the matching row, or -1 (also when cancelled).
int TypeAheadSearch(QWidget *control, FindListModel &items, const QString &typed);
