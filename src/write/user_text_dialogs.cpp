/*
 * Runs the windows for managing user texts, editing one of them, and choosing one to insert in a
 * reply. The managing and choosing windows load the file at each Exec and fill a list whose items
 * carry record numbers; later steps go by that number, not by the row. In the managing window a
 * change goes to the file first and to the list only if that worked. The editing window changes
 * the caller's record only when its input is accepted, and the choosing window then expands the
 * chosen text into the caller's result.
 */
#include "write/user_text_dialogs.h"

#include "app/settings.h"
#include "platform/file_lookup.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/list_file.h"
#include "write/user_text_macros.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Imports larger than this are read only this far; a user text keeps far less.
constexpr qint64 kMaxImportRead = 16 * 1024 * 1024;
// Holds the record number of a list item. Rows cannot serve for this, since deleted records have a
// number but no row.
constexpr int kNumberRole = Qt::UserRole;

void TellError(const QString &text, PromptIcon icon = PromptIcon::Stop) {
    CurrentPrompter().Ask(QStringLiteral("Error"), text, icon, PromptButtons::Ok);
}

QString UnableToRead(const QString &path, const QString &reason) {
    return QStringLiteral("Unable to read ") + path + QStringLiteral(": ") + reason;
}

// Records keep "\r\n" between lines; the text box shows plain line breaks.
QString ForTextBox(QString stored) {
    // The pair must go first, or its "\r" and "\n" would become two breaks. "a\r\nb\rc" gives
    // "a\nb\nc".
    stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return stored.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString ForRecord(const QString &shown) {
    // Reduced to plain breaks first, so that a "\r\n" already there does not turn into "\r\r\n".
    QString text = ForTextBox(shown);
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void FillList(QListWidget *list, const UserTextFile &file) {
    list->clear();
    for (const UserTextEntry &entry : file.ActiveRecords()) {
        auto *item = new QListWidgetItem(entry.Name, list);
        item->setData(kNumberRole, entry.Number);
    }
    // The first row is marked at once, so the buttons have something to act on unless the list is
    // empty.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

QListWidgetItem *SelectedItem(const QListWidget *list) {
    // Goes by the selection and not by the current item, which a list can keep with nothing
    // selected.
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The dialog is the context of the connection, so the handler is dropped when the dialog is
// destroyed. An id the template lacks is passed over.
void ConnectButton(QDialog *dialog, int id, const std::function<void()> &run) {
    if (auto *button = FindControl<QPushButton>(dialog, id))
        QObject::connect(button, &QPushButton::clicked, dialog, run);
}

void ConnectHelp(QDialog *dialog, int id) {
    ConnectButton(dialog, id, [] { CurrentHelp().ShowContext(kUserTextHelpContext); });
}

} // namespace

QString UserTextPath(const AppState &state) {
    return PathNoCase(state.ProgramDir, QString::fromLatin1(kUserTextFileName));
}

// The record belongs to the caller and must outlive this object. If the template or one of the two
// fields is missing, the constructor stops early and Exec returns false without showing a window.
TEditUserTextDialog::TEditUserTextDialog(AppState &state, UserTextRecord &record, QWidget *parent)
    : ChooseFile(DefaultFileChooser()), State(state), Record(record),
      Window(LoadDialog(QStringLiteral("EDITUSERTEXT"), parent)) {
    if (!Window)
        return;
    Name = FindControl<QLineEdit>(Window.get(), kNameId);
    Text = FindControl<QPlainTextEdit>(Window.get(), kTextId);
    if (!Name || !Text)
        return;
    Text->setFont(LogFontToQFont(State.Data.TextFont));
    Name->setText(Record.NameText());
    Text->setPlainText(ForTextBox(Record.TextText()));
    ConnectButton(Window.get(), kImportId, [this] { Import(); });
    // Button 1 goes through the length checks in Accept, which closes the window only when they
    // pass.
    ConnectButton(Window.get(), 1, [this] { Accept(); });
    if (auto *cancel = FindControl<QPushButton>(Window.get(), 2))
        QObject::connect(cancel, &QPushButton::clicked, Window.get(), &QDialog::reject);
}

TEditUserTextDialog::~TEditUserTextDialog() = default;

bool TEditUserTextDialog::Exec() {
    if (!Window || !Name || !Text)
        return false;
    return Window->exec() == QDialog::Accepted;
}

void TEditUserTextDialog::Import() {
    const QString path = ChooseFile(Window.get(), QStringLiteral("Import"), State.Cfg.ImportFromDir,
                                    QStringLiteral("All Files (*);;Txt Files (*.txt *.TXT)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TellError(UnableToRead(path, file.errorString()));
        return;
    }
    // A longer file is no error here: the rest is left unread, and the start is cut to the
    // record's limit below.
    QByteArray bytes = file.read(kMaxImportRead);
    if (file.error() != QFileDevice::NoError) {
        TellError(UnableToRead(path, file.errorString()));
        return;
    }
    // A text ends at its first NUL, as the record's field does.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // Converted to the record's line ends before measuring, because each "\n" grows by a byte. A
    // file of 2,400 bytes with 150 such line ends takes 2,550 bytes in a record, so it is over the
    // limit and gets cut.
    QString text = ForRecord(DecodeTextBytes(bytes));
    const bool cut = UserTextBodyBytes(text).size() > UserTextRecord::kMaxTextBytes;
    if (cut) {
        text = CutToUtf8Bytes(text, UserTextRecord::kMaxTextBytes);
        // Half a line break would show as a stray character.
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
    }
    // The import replaces all the text in the box. The record itself is untouched until Accept.
    Text->setPlainText(ForTextBox(text));
    if (cut)
        CurrentPrompter().Ask(
            QStringLiteral("Import"),
            QStringLiteral("Only the start of the file was imported: a user text holds at most 2,499 bytes."),
            PromptIcon::Information, PromptButtons::Ok);
}

void TEditUserTextDialog::Accept() {
    // Both fields are turned into their stored bytes before either is checked, as the limits count
    // bytes and not characters. A name of 30 "é" takes 60 bytes and is refused, although it has
    // fewer than 49 characters.
    const QByteArray name = UserTextNameBytes(Name->text());
    const QByteArray text = UserTextBodyBytes(ForRecord(Text->toPlainText()));
    if (name.size() > UserTextRecord::kMaxNameBytes) {
        TellError(QStringLiteral("The name can hold at most 49 bytes."), PromptIcon::Exclamation);
        return;
    }
    if (text.size() > UserTextRecord::kMaxTextBytes) {
        TellError(QStringLiteral("The text can hold at most 2,499 bytes."), PromptIcon::Exclamation);
        return;
    }
    // Assigned only after both checks, so a refusal leaves the record unchanged and the window
    // open with the typed text.
    Record.Name = name;
    Record.Text = text;
    Window->accept();
}

TUserTextDialog::TUserTextDialog(AppState &state, QWidget *parent)
    : State(state), File(UserTextPath(state)), Window(LoadDialog(QStringLiteral("USERTEXT"), parent)) {
    EditRecord = [](AppState &s, UserTextRecord &record, QWidget *owner) {
        TEditUserTextDialog dialog(s, record, owner);
        return dialog.Exec();
    };
    if (!Window)
        return;
    Items = FindControl<QListWidget>(Window.get(), kListId);
    if (!Items)
        return;
    ConnectButton(Window.get(), kAddId, [this] { Add(); });
    ConnectButton(Window.get(), kEditId, [this] { Edit(); });
    ConnectButton(Window.get(), kDeleteId, [this] { Delete(); });
    // There is nothing left to save here: each add, edit or delete has already written the file.
    ConnectButton(Window.get(), 1, [this] { Window->accept(); });
    ConnectHelp(Window.get(), kHelpId);
    QObject::connect(Items, &QListWidget::itemDoubleClicked, Window.get(), [this](QListWidgetItem *item) {
        // The mark is removed after the edit, because EditItem makes the row current again. Until
        // another row is chosen, the edit and delete buttons report that nothing is marked.
        EditItem(item);
        Items->clearSelection();
        Items->setCurrentItem(nullptr);
    });
}

TUserTextDialog::~TUserTextDialog() = default;

bool TUserTextDialog::Exec() {
    if (!Window || !Items)
        return false;
    // Must come before the list is filled, and it picks up what other windows have saved since
    // this object was made.
    const UserTextResult loaded = File.Load();
    if (!loaded.Ok) {
        TellError(loaded.Error);
        return false;
    }
    FillList(Items, File);
    // The window still opens for a file over the limit, to show the records that were read;
    // Unchangeable then refuses the changes.
    if (File.TooLarge())
        TellError(TooLargeListMessage(File.Path()), PromptIcon::Exclamation);
    return Window->exec() == QDialog::Accepted;
}

// True means that the change failed and the user has been told, so the caller must leave its list
// alone.
bool TUserTextDialog::Refused(const UserTextResult &result) const {
    if (result.Ok)
        return false;
    TellError(result.Error, File.TooLarge() ? PromptIcon::Exclamation : PromptIcon::Stop);
    return true;
}

// Record numbers start at 0, so -1 can stand for no selection; the message has been shown by then.
int TUserTextDialog::SelectedNumber(const char *noneText) const {
    const QListWidgetItem *item = SelectedItem(Items);
    if (!item) {
        TellError(QString::fromLatin1(noneText));
        return -1;
    }
    return item->data(kNumberRole).toInt();
}

bool TUserTextDialog::Unchangeable() const {
    if (!File.TooLarge())
        return false;
    TellError(TooLargeListMessage(File.Path()), PromptIcon::Exclamation);
    return true;
}

void TUserTextDialog::Add() {
    // Refused before the editor opens, so that nothing typed is lost.
    if (Unchangeable())
        return;
    UserTextRecord record;
    record.Active = 1;
    if (!EditRecord(State, record, Window.get()))
        return;
    // The new row is added only after the file has taken the record, so the list never shows a
    // text that was not saved.
    const UserTextResult added = File.Append(record);
    if (Refused(added))
        return;
    auto *item = new QListWidgetItem(record.NameText(), Items);
    // The number comes from the file, not from the row. With five records, two of them deleted,
    // the new item is at row 3 but has the number 5.
    item->setData(kNumberRole, added.Number);
    Items->setCurrentItem(item);
}

// Used by both the double click and the edit button. The first may be given no item, which is
// ignored.
void TUserTextDialog::EditItem(QListWidgetItem *item) {
    if (!item)
        return;
    if (Unchangeable())
        return;
    const int number = item->data(kNumberRole).toInt();
    // A copy is edited, so a cancel or a failed write leaves the loaded records and the row's text
    // as they were.
    UserTextRecord record = File.Record(number);
    if (!EditRecord(State, record, Window.get()))
        return;
    if (Refused(File.Rewrite(number, record)))
        return;
    item->setText(record.NameText());
    Items->setCurrentItem(item);
}

void TUserTextDialog::Edit() {
    // Called here for its message when nothing is marked; EditItem reads the number again from the
    // item.
    if (SelectedNumber("There is nothing marked to edit.") < 0)
        return;
    EditItem(SelectedItem(Items));
}

void TUserTextDialog::Delete() {
    const int number = SelectedNumber("There is nothing marked to delete.");
    if (number < 0)
        return;
    if (Refused(File.Delete(number)))
        return;
    // The row is looked up only after the file has changed, and it goes just to the list. The
    // number passed to the file may be higher than the row.
    const int row = Items->row(SelectedItem(Items));
    delete Items->takeItem(row);
    // The mark moves to the row that took this place, or to the new last one. After deleting row 2
    // of three, two remain and the smaller of 2 and 1 gives row 1; an empty list gets -1, for no
    // row.
    Items->setCurrentRow(Items->count() == 0 ? -1 : std::min(row, Items->count() - 1));
}

// Now supplies the time for expanding a text and is a member so that it can be replaced. As in the
// other windows, a missing template or list ends the constructor early and makes Exec return
// false.
TSelectUserTextDialog::TSelectUserTextDialog(AppState &state, const ReplyDraft &draft,
                                             const ConfEntry &conference, QString &result, QWidget *parent)
    : Now([] { return QDateTime::currentDateTime(); }), Draft(draft), Conference(conference), Result(result),
      File(UserTextPath(state)), Window(LoadDialog(QStringLiteral("SELECTUSERTEXT"), parent)) {
    if (!Window)
        return;
    Items = FindControl<QListWidget>(Window.get(), kListId);
    if (!Items)
        return;
    ConnectButton(Window.get(), 1, [this] { Accept(); });
    if (auto *cancel = FindControl<QPushButton>(Window.get(), 2))
        QObject::connect(cancel, &QPushButton::clicked, Window.get(), &QDialog::reject);
    ConnectHelp(Window.get(), kHelpId);
    QObject::connect(Items, &QListWidget::itemDoubleClicked, Window.get(), [this] { Accept(); });
}

TSelectUserTextDialog::~TSelectUserTextDialog() = default;

bool TSelectUserTextDialog::Exec() {
    if (!Window || !Items)
        return false;
    const UserTextResult loaded = File.Load();
    if (!loaded.Ok) {
        TellError(loaded.Error);
        return false;
    }
    // Load treats a missing file as success with no records, so it needs this message of its own.
    // The window then opens with an empty list.
    if (!File.Exists())
        TellError(QStringLiteral("There are no rubber stamp records defined."));
    FillList(Items, File);
    return Window->exec() == QDialog::Accepted;
}

void TSelectUserTextDialog::Accept() {
    const QListWidgetItem *item = SelectedItem(Items);
    if (!item) {
        TellError(QStringLiteral("There is nothing marked to use."));
        return;
    }
    const UserTextRecord record = File.Record(item->data(kNumberRole).toInt());
    // The expansion uses the time at which the text is accepted, not the time the window opened.
    // This is the only place where the result is set, so a cancel leaves the caller's string as it
    // was.
    Result = ExpandUserText(record.TextText(), Draft, Conference, Now());
    Window->accept();
}
