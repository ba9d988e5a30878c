#pragma once
// The user text windows: the manager ("USERTEXT"), the editor of one text ("EDITUSERTEXT") and the
// choice the reply editor inserts ("SELECTUSERTEXT").
#include "app/reply_draft.h"
#include "packet/control_dat.h"
#include "write/header_dialog.h"
#include "write/user_text.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class AppState;
class QDialog;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QWidget;

inline constexpr int kUserTextHelpContext = 1067;

// "Stamps.Rvl" in the program directory, as spelt there.
QString UserTextPath(const AppState &state);

class TEditUserTextDialog {
public:
    static constexpr int kNameId = 102;
    static constexpr int kTextId = 104;
    static constexpr int kImportId = 105;

    TEditUserTextDialog(AppState &state, UserTextRecord &record, QWidget *parent = nullptr);
    ~TEditUserTextDialog();

    // On OK the record holds both boxes; a name or text over its limit is refused and the dialog stays.
    bool Exec();
    QDialog *Dialog() const { return Window.get(); }

    // Asks for the file to import; tests answer here.
    FileChooser ChooseFile;

private:
    void Import();
    void Accept();

    AppState &State;
    UserTextRecord &Record;
    std::unique_ptr<QDialog> Window;
    QLineEdit *Name = nullptr;
    QPlainTextEdit *Text = nullptr;
};

class TUserTextDialog {
public:
    static constexpr int kListId = 102;
    static constexpr int kAddId = 103;
    static constexpr int kEditId = 104;
    static constexpr int kDeleteId = 105;
    static constexpr int kHelpId = 998;

    explicit TUserTextDialog(AppState &state, QWidget *parent = nullptr);
    ~TUserTextDialog();

    // Loads "Stamps.Rvl" and runs the manager; a file that exists but cannot be read is reported and
    // the dialog does not open.
    bool Exec();
    QDialog *Dialog() const { return Window.get(); }
    QListWidget *List() const { return Items; }

    // Edits one record; replaceable so that a test can reach the editor's own chooser.
    std::function<bool(AppState &, UserTextRecord &, QWidget *)> EditRecord;

private:
    int SelectedNumber(const char *noneText) const;
    void Add();
    void EditItem(QListWidgetItem *item);
    void Edit();
    void Delete();
    bool Refused(const UserTextResult &result) const;
    // A file too large to change: said, and true.
    bool Unchangeable() const;

    AppState &State;
    UserTextFile File;
    std::unique_ptr<QDialog> Window;
    QListWidget *Items = nullptr;
};

class TSelectUserTextDialog {
public:
    static constexpr int kListId = 102;
    static constexpr int kHelpId = 998;

    // conference is the draft's own; on OK result holds the chosen text expanded against the draft.
    TSelectUserTextDialog(AppState &state, const ReplyDraft &draft, const ConfEntry &conference,
                          QString &result, QWidget *parent = nullptr);
    ~TSelectUserTextDialog();

    bool Exec();
    QDialog *Dialog() const { return Window.get(); }
    QListWidget *List() const { return Items; }

    // The clock the date and time macros read; tests fix it.
    std::function<QDateTime()> Now;

private:
    void Accept();

    const ReplyDraft &Draft;
    ConfEntry Conference;
    QString &Result;
    UserTextFile File;
    std::unique_ptr<QDialog> Window;
    QListWidget *Items = nullptr;
};
