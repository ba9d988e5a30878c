#pragma once
#include <QString>

class QWidget;

// "ADDADDRESS": one address book entry, edited in place as a name and an address.
class TAddressDialog {
public:
    static constexpr int kNameId = 101;
    static constexpr int kAddressId = 102;
    static constexpr int kHelpId = 998;
    static constexpr int kHelpContext = 1080;

    TAddressDialog(QWidget *parent, QString &entry);
    // Runs the dialog; on OK the entry holds the joined name and address, both trimmed. A blank entry
    // or one over kAddressEntryChars is refused and the dialog stays open.
    bool Execute();

private:
    QWidget *Parent;
    QString &Entry;
};
