#pragma once
#include "app/reply_draft.h"

#include <QString>

#include <memory>

class AppState;
class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TConfChoiceBox;
struct PacketState;

// The forward dialog "FORWARD": the conference (108), the addressee (109, from the address book),
// an unused edit (104), the forwarding note (110) and Private (111). It edits its own copy of the
// draft and gives it back only on OK.
class TForwardDialog {
public:
    static constexpr int kConfId = 108;
    static constexpr int kToId = 109;
    static constexpr int kUnusedId = 104;
    static constexpr int kNoteId = 110;
    static constexpr int kPrivateId = 111;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kHelpId = 998;
    static constexpr int kHelpContext = 1075;
    static constexpr int kNoteChars = 560;
    static constexpr int kForwardTextChars = 1023;

    TForwardDialog(AppState &state, PacketState &packet, const ReplyDraft &draft, QWidget *owner);
    ~TForwardDialog();

    // Whether the packet has a conference a message can be forwarded to.
    static bool HasConference(const PacketState &packet);

    // True on OK; the draft then holds the choices.
    bool Run();
    const ReplyDraft &Draft() const { return Copy; }
    QDialog *Window() const { return Dialog.get(); }

private:
    void Fill();
    void TryAccept();

    AppState &State;
    PacketState &Packet;
    ReplyDraft Copy;
    std::unique_ptr<QDialog> Dialog;
    TConfChoiceBox *Conf = nullptr;
    QComboBox *To = nullptr;
    QLineEdit *Unused = nullptr;
    QPlainTextEdit *Note = nullptr;
    QCheckBox *Private = nullptr;
};
