/*
 * Runs a modal editor over a file of lines. Exec reads the file into Contents and fills the list
 * widget; the buttons then change only the widget. Store rebuilds the entries from the widget and
 * writes them with the encoding and byte order mark kept in Contents, so it relies on Exec having
 * run first. OK and Edit File both go through Store. The address book reuses all of this and
 * replaces just the template, the font choice and the way one entry is edited.
 */
#include "write/pick_list_dialog.h"

#include "app/settings.h"
#include "platform/file_lookup.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/address_dialog.h"
#include "write/get_string_dialog.h"

#include <QDesktopServices>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

namespace {

void TellError(const QString &text, PromptIcon icon = PromptIcon::Stop) {
    CurrentPrompter().Ask(QStringLiteral("Error"), text, icon, PromptButtons::Ok);
}

} // namespace

QString AddressBookPath(const AppState &state) {
    return PathNoCase(state.ProgramDir, QString::fromLatin1(kWhoToFileName));
}

QString SubjectListPath(const AppState &state) {
    return PathNoCase(state.ProgramDir, QString::fromLatin1(kSubjectFileName));
}

TPickListDialog::TPickListDialog(AppState &state, const QString &title, const QString &path, QWidget *parent)
    : TPickListDialog(state, QStringLiteral("EditPick"), title, path, true, parent) {}

// The virtual EditEntry is reached only from button clicks, so a derived class is fully
// constructed before its override runs.
TPickListDialog::TPickListDialog(AppState &state, const QString &templateName, const QString &title,
                                 const QString &path, bool listFont, QWidget *parent)
    : State(state), FilePath(path), Window(LoadDialog(templateName, parent)) {
    OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    Build(templateName, title, listFont);
}

// Defined here because the header only forward-declares QDialog, and the unique_ptr needs the
// complete type to delete it.
TPickListDialog::~TPickListDialog() = default;

void TPickListDialog::Build(const QString &templateName, const QString &title, bool listFont) {
    // Without a window Items stays null, and Exec then returns false.
    if (!Window)
        return;
    Window->setObjectName(templateName);
    Window->setWindowTitle(title);
    Items = FindControl<QListWidget>(Window.get(), kListId);
    if (Items && listFont)
        Items->setFont(LogFontToQFont(State.Run.ListFont));
    const std::pair<int, void (TPickListDialog::*)()> buttons[] = {
        {kAddId, &TPickListDialog::Add},   {kDeleteId, &TPickListDialog::Delete},
        {kEditId, &TPickListDialog::Edit}, {kEditFileId, &TPickListDialog::EditFile},
        {1, &TPickListDialog::Accept},
    };
    // A button the template lacks is skipped. With Window as context object, the connections end
    // with the dialog.
    for (const auto &[id, run] : buttons)
        if (auto *button = FindControl<QPushButton>(Window.get(), id))
            QObject::connect(button, &QPushButton::clicked, Window.get(),
                             [this, run = run] { (this->*run)(); });
    if (auto *cancel = FindControl<QPushButton>(Window.get(), 2))
        QObject::connect(cancel, &QPushButton::clicked, Window.get(), &QDialog::reject);
}

bool TPickListDialog::Exec() {
    if (!Window || !Items)
        return false;
    const ListFileResult read = ReadListFile(FilePath);
    if (!read.Ok) {
        TellError(read.Error);
        return false;
    }
    Contents = read.File;
    // Cleared first, so that a second Exec does not show the entries twice.
    Items->clear();
    Items->addItems(Contents.Entries);
    if (Contents.TooLarge)
        TellError(TooLargeListMessage(FilePath), PromptIcon::Exclamation);
    return Window->exec() == QDialog::Accepted;
}

bool TPickListDialog::EditEntry(QString &entry) {
    return TGetStringDialog::Run(Window.get(), entry);
}

// Gives -1 after telling the user, so callers just return. It asks for the selection, since a list
// can have a current row with nothing selected.
int TPickListDialog::SelectedRow(const char *noneText) const {
    const QList<QListWidgetItem *> selected = Items->selectedItems();
    if (selected.isEmpty()) {
        TellError(QString::fromLatin1(noneText));
        return -1;
    }
    return Items->row(selected.first());
}

void TPickListDialog::Add() {
    QString entry;
    if (!EditEntry(entry))
        return;
    Items->addItem(OneLineEntry(entry));
    Items->setCurrentRow(Items->count() - 1);
}

void TPickListDialog::Delete() {
    const int row = SelectedRow(kNothingToDeleteText);
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete Items->takeItem(row);
    if (Items->count() == 0) {
        Items->setCurrentRow(-1);
        return;
    }
    // The next entry moves into the selection, or the new last one: deleting row 4 of 5 leaves 4
    // rows, and min(4, 3) selects row 3.
    Items->setCurrentRow(std::min(row, Items->count() - 1));
}

void TPickListDialog::Edit() {
    const int row = SelectedRow(kNothingToEditText);
    if (row < 0)
        return;
    // A copy is edited, so Cancel leaves the row unchanged.
    QString entry = Items->item(row)->text();
    if (!EditEntry(entry))
        return;
    Items->item(row)->setText(OneLineEntry(entry));
    Items->setCurrentRow(row);
}

bool TPickListDialog::Store() {
    // Contents holds only the start of such a file; writing it back would lose the rest.
    if (Contents.TooLarge) {
        TellError(TooLargeListMessage(FilePath), PromptIcon::Exclamation);
        return false;
    }
    ListFile file = Contents;
    file.Entries.clear();
    for (int row = 0; row < Items->count(); ++row)
        file.Entries << Items->item(row)->text();
    const TextWriteResult written = WriteListFile(FilePath, file);
    if (!written.Ok) {
        TellError(written.Error);
        return false;
    }
    // Updated only after a successful write, so a failure leaves Contents as it was.
    Contents = file;
    Contents.Exists = true;
    return true;
}

// Stores first, so that the editor opens what the list shows. If the editor fails to start, the
// dialog stays open, but the file is already written and Cancel does not undo that.
void TPickListDialog::EditFile() {
    if (!Store())
        return;
    if (!OpenUrl(QUrl::fromLocalFile(FilePath))) {
        TellError(QStringLiteral("The editor could not be started: ") + FilePath);
        return;
    }
    // Closing keeps this list from later overwriting the editor's changes. Exec returns false here
    // although the file was written.
    Window->reject();
}

void TPickListDialog::Accept() {
    // A failed store keeps the dialog open with the user's entries.
    if (Store())
        Window->accept();
}

TAddressBookDialog::TAddressBookDialog(AppState &state, QWidget *parent)
    : TPickListDialog(state, QStringLiteral("LargePick"), QStringLiteral("Ravlen Address Book"),
                      AddressBookPath(state), false, parent) {}

bool TAddressBookDialog::EditEntry(QString &entry) {
    return TAddressDialog(Dialog(), entry).Execute();
}
