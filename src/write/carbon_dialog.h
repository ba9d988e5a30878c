#pragma once
#include "app/reply_draft.h"
#include "write/header_dialog.h"

#include <QString>
#include <QStringList>

class AppState;
class QWidget;

// The carbon-copy dialog ("Carbon"): the addressees a message goes to, one copy each.
class TCarbonDialog {
public:
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kRecipientListId = 102;
    static constexpr int kAddressListId = 103;
    static constexpr int kAddId = 104;
    static constexpr int kRemoveId = 105;
    static constexpr int kNameId = 106;
    static constexpr int kRemoveAllId = 107;
    static constexpr int kImportId = 108;
    static constexpr int kIncludeListId = 109;
    static constexpr int kHelpId = 998;
    static constexpr int kHelpContext = 1090;
    static constexpr int kMaxEntry = 128;

    TCarbonDialog(QWidget *parent, AppState &app, const ReplyDraft &draft);
    // Runs the dialog; on OK the recipients are those of the list in its order, empty ones left
    // out, and Config.IncludeCCList follows the check box. No recipient is refused.
    bool Execute();
    const QStringList &Recipients() const { return Chosen; }

    // How the import asks for its file; tests answer here.
    FileChooser ChooseFile;

private:
    QWidget *Parent;
    AppState &App;
    const ReplyDraft &Draft;
    QStringList Chosen;
};
