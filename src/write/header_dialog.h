#pragma once
#include "app/reply_draft.h"

#include <QString>

#include <functional>
#include <memory>

class AppState;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QWidget;
class TConfChoiceBox;
struct PacketState;

// Asks for an existing file: caption, starting directory and filter in, the chosen path out (empty
// when cancelled).
using FileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                                          const QString &filter)>;
// The program's chooser: an open-file dialog on existing files.
FileChooser DefaultFileChooser();

// The header dialog: the addressing of a message before it is written ("EnterDialog") and while it is
// ("ReplyDialog"). It edits the draft handed in; refusals on OK keep it open.
class THeaderDialog {
public:
    enum class Template { Reply, Enter };

    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kFromId = 103;
    static constexpr int kToId = 104;
    static constexpr int kTaglineId = 105;
    static constexpr int kNoTaglineId = 106;
    static constexpr int kSubjectId = 107;
    static constexpr int kConfId = 108;
    static constexpr int kRoutingId = 109;
    static constexpr int kAddAddressId = 110;
    static constexpr int kAddSubjectId = 111;
    static constexpr int kNetLinkId = 112;
    static constexpr int kAttachmentId = 113;
    static constexpr int kBrowseId = 114;
    static constexpr int kSelectTaglineId = 115;
    static constexpr int kFindTaglineId = 116;
    static constexpr int kFindNextTaglineId = 117;
    static constexpr int kReturnMarkId = 118;
    static constexpr int kPrivateId = 160;
    static constexpr int kNetLinkLabelId = 700;
    static constexpr int kHelpId = 998;
    static constexpr int kHelpContext = 1080;

    // packet may be nullptr: the conference list is then empty.
    THeaderDialog(QWidget *parent, AppState &app, const PacketState *packet, ReplyDraft &draft,
                  Template which);
    ~THeaderDialog();

    // Runs the dialog modally; true on OK, when the draft holds the dialog's fields.
    bool Execute();
    // The dialog, set up and not shown; nullptr when its template is missing.
    QDialog *Window() const { return Dialog.get(); }
    // What OK does: false (the dialog stays) when a rule refuses the fields.
    bool TryAccept();

    FileChooser ChooseFile;

private:
    void SetUp();
    void FillTaglines();
    void SelectTagline();
    void FillConferences();
    void Connect();
    void AddAddress();
    void AddSubject();
    void Browse();
    bool RoutingShown() const;

    AppState &App;
    const PacketState *Packet;
    ReplyDraft &Draft;
    Template Which;
    std::unique_ptr<QDialog> Dialog;
    QLineEdit *From = nullptr;
    QComboBox *To = nullptr;
    TConfChoiceBox *Tagline = nullptr;
    QCheckBox *NoTagline = nullptr;
    QComboBox *Subject = nullptr;
    TConfChoiceBox *Conf = nullptr;
    QCheckBox *Routing = nullptr;
    QLineEdit *NetLink = nullptr;
    QLabel *NetLinkLabel = nullptr;
    QCheckBox *ReturnMark = nullptr;
    QLineEdit *Attachment = nullptr;
    QCheckBox *Private = nullptr;
};
