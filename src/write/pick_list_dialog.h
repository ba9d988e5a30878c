#pragma once
// The editors of the files of lines: "EditPick" for any list (subjects, word lists) and "LargePick"
// for the address book. The list keeps the file's order; nothing is written until OK or Edit File.
#include "write/list_file.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class AppState;
class QDialog;
class QListWidget;
class QWidget;

inline constexpr char kNothingToDeleteText[] = "There is nothing selected to delete...";
inline constexpr char kNothingToEditText[] = "There is nothing selected to edit...";

class TPickListDialog {
public:
    static constexpr int kListId = 102;
    static constexpr int kAddId = 103;
    static constexpr int kDeleteId = 104;
    static constexpr int kEditId = 105;
    static constexpr int kEditFileId = 106;

    // The list of the file at path, in the dialog list font, with title as caption.
    TPickListDialog(AppState &state, const QString &title, const QString &path, QWidget *parent = nullptr);
    virtual ~TPickListDialog();

    // Reads the file and runs the dialog; true when OK wrote the list. A file that exists but cannot
    // be read is reported and the dialog does not open.
    bool Exec();

    QDialog *Dialog() const { return Window.get(); }
    QListWidget *List() const { return Items; }
    const QString &Path() const { return FilePath; }

    // How Edit File hands the written file to the desktop's text editor; replaceable for tests.
    std::function<bool(const QUrl &)> OpenUrl;

protected:
    TPickListDialog(AppState &state, const QString &templateName, const QString &title, const QString &path,
                    bool listFont, QWidget *parent);
    // Edits one entry in place; true on OK.
    virtual bool EditEntry(QString &entry);

private:
    void Build(const QString &templateName, const QString &title, bool listFont);
    int SelectedRow(const char *noneText) const;
    void Add();
    void Delete();
    void Edit();
    void EditFile();
    void Accept();
    // The list written back; a refusal or failure is reported and false returned.
    bool Store();

    AppState &State;
    QString FilePath;
    ListFile Contents;
    std::unique_ptr<QDialog> Window;
    QListWidget *Items = nullptr;
};

// "Ravlen Address Book" on "WhoTo.Rvl": entries edited as a name and an address.
class TAddressBookDialog : public TPickListDialog {
public:
    explicit TAddressBookDialog(AppState &state, QWidget *parent = nullptr);

protected:
    bool EditEntry(QString &entry) override;
};

// "WhoTo.Rvl" and "Subject.Rvl" in the program directory, as spelt there.
QString AddressBookPath(const AppState &state);
QString SubjectListPath(const AppState &state);
