#pragma once
// The three dialogs that pick a remembered BBS: "NewPacket", "ReOpenReplies" and "CopyPtr".
#include "packet/new_packet.h"
#include "platform/prompt.h"

#include <QString>

#include <functional>
#include <memory>

class AppState;
class QDialog;
class QListWidget;
class QWidget;

// Frees the work directory for the record's empty packet and prepares it there.
using EmptyPacketPreparer = std::function<PrepareResult(const PrepareRequest &)>;

// A BBS list on its template: list 101 in the list font, OK (1) and a double click act on the
// selected line, Cancel (2) and Escape end the dialog.
class TBbsListDialog {
public:
    static constexpr int kListId = 101;

    virtual ~TBbsListDialog();
    // True when the dialog ended with OK.
    bool Exec();
    QDialog *Dialog() const { return Window.get(); }
    QListWidget *List() const { return Items; }

protected:
    TBbsListDialog(AppState &state, BbsListKind kind, const QString &templateName, QWidget *parent);
    virtual void Ok() = 0;
    // The selected line's record, read again from "BBSIDS.RVL"; false when there is none.
    bool SelectedRecord(BbsRecord &record) const;
    const BbsListLine *SelectedLine() const;
    void Fill();
    void Tell(const QString &text, PromptIcon icon) const;

    AppState &State;
    BbsListKind Kind;
    BbsListResult Listed;
    std::unique_ptr<QDialog> Window;
    QListWidget *Items = nullptr;
};

// "NewPacket": a remembered BBS, or a new id typed in 102; 105 deletes the selected BBS, 998 opens
// help topic 1100. OK prepares the empty packet; the dialog ends when it is made (ShowAllConfs on)
// or when a file of it could not be written (ShowAllConfs off).
class TNewPacketDialog : public TBbsListDialog {
public:
    static constexpr int kEditId = 102;
    static constexpr int kDeleteId = 105;
    static constexpr int kHelpId = 998;
    static constexpr int kHelpContext = 1100;

    TNewPacketDialog(AppState &state, EmptyPacketPreparer prepare, QWidget *parent = nullptr);

protected:
    void Ok() override;

private:
    void Delete();
    void Prepare(const PrepareRequest &request);
    EmptyPacketPreparer Preparer;
};

// "ReOpenReplies": the BBSes with a waiting reply packet; OK prepares the chosen one's packet.
class TReopenRepliesDialog : public TBbsListDialog {
public:
    TReopenRepliesDialog(AppState &state, EmptyPacketPreparer prepare, QWidget *parent = nullptr);

protected:
    void Ok() override;

private:
    EmptyPacketPreparer Preparer;
};

// "CopyPtr": the BBSes with a saved pointer file; OK asks for a directory ("Copy PTR file to:",
// from ProgramDir) and copies the file there. Cancel in the picker keeps the dialog.
class TCopyPtrDialog : public TBbsListDialog {
public:
    explicit TCopyPtrDialog(AppState &state, QWidget *parent = nullptr);

protected:
    void Ok() override;
};
