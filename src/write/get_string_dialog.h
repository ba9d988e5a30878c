#pragma once
#include <QString>

class QDialog;
class QWidget;

// The "GetString" dialog: edits one text in place.
class TGetStringDialog {
public:
    static constexpr int kEditId = 102;
    static constexpr int kTextMax = 253;

    // Shows the text in edit 102; on OK text becomes what the edit holds (at most kTextMax characters)
    // and true is returned.
    static bool Run(QWidget *parent, QString &text);
};
