/*
 * Runs four modal dialogs over the folder database: naming a folder, picking one for a message,
 * moving a stored message and reading one. Constructors load a dialog template, look up its
 * controls by number and fill them; Exec() then blocks until the window closes. A dismissed or
 * unloadable dialog yields nothing, or -1 from the folder picker. Names and headers are held as PC
 * characters and converted on their way to and from the screen.
 */
#include "folders/folder_dialogs.h"

#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kOkId = 1;
const QString kErrorCaption = QStringLiteral("Error");

void SetLabel(QDialog *dialog, int id, const QString &text) {
    if (auto *label = FindControl<QLabel>(dialog, id))
        label->setText(text);
}

} // namespace

// The header must hold at least offset + size bytes, because sliced() requires the range to lie
// inside it.
QString HeaderText(const QByteArray &header, int offset, int size) {
    return OemToUnicode(TrimField(QByteArrayView(header).sliced(offset, size)));
}

TFolderNameDialog::TFolderNameDialog(QWidget *parent, const QByteArray &name)
    : Window(LoadDialog(QStringLiteral("AddFolder"), parent)) {
    Name = FindControl<QLineEdit>(Window.get(), kNameId);
    if (Name) {
        Name->setMaxLength(FolderFormat::kMaxNameLength);
        if (!name.isEmpty())
            Name->setText(OemToUnicode(name, false));
    }
}

// Defined here because unique_ptr needs the full QDialog type to delete it, and the header only
// forward-declares that class.
TFolderNameDialog::~TFolderNameDialog() = default;

std::optional<QByteArray> TFolderNameDialog::Exec() {
    if (!Window || Window->exec() != QDialog::Accepted)
        return std::nullopt;
    // The line edit counts characters while this cut counts converted bytes, so the limit also
    // holds for what goes to the database. OK on an empty field gives an empty name, not nothing.
    return UnicodeToOem(Name ? Name->text() : QString()).left(FolderFormat::kMaxNameLength);
}

// Cancel returns without a word; a name the database turns down is reported here, so callers need
// only test the result.
std::optional<FolderEntry> AskNewFolder(QWidget *parent, FolderDatabase &db) {
    TFolderNameDialog dialog(parent, {});
    const auto name = dialog.Exec();
    if (!name)
        return std::nullopt;
    QString error;
    auto folder = db.NewFolder(*name, &error);
    if (!folder)
        CurrentPrompter().Ask(kErrorCaption, error, PromptIcon::Stop, PromptButtons::Ok);
    return folder;
}

TPickFolderDialog::TPickFolderDialog(QWidget *parent, FolderDatabase &db)
    : Db(db), Window(LoadDialog(QStringLiteral("AddFolderMessage"), parent)) {
    Folders = FindControl<QListWidget>(Window.get(), kListId);
    if (!Window || !Folders)
        return;
    QString error;
    for (const FolderEntry &folder : Db.ListFolders(&error)) {
        // Passing the list as parent both appends the item and gives the list ownership. The user
        // role carries the folder ID that Ok() reads back.
        auto *item = new QListWidgetItem(OemToUnicode(folder.name, false), Folders);
        item->setData(Qt::UserRole, folder.id);
    }
    if (!error.isEmpty())
        CurrentPrompter().Ask(kErrorCaption, error, PromptIcon::Stop, PromptButtons::Ok);
    // OK checks the choice first, so the template's accept is replaced.
    if (auto *ok = FindControl<QPushButton>(Window.get(), kOkId)) {
        // Left connected, the old handler would close the dialog even with no folder selected.
        ok->disconnect();
        connect(ok, &QPushButton::clicked, this, &TPickFolderDialog::Ok);
    }
    if (auto *add = FindControl<QPushButton>(Window.get(), kNewId))
        connect(add, &QPushButton::clicked, this, &TPickFolderDialog::NewFolder);
    connect(Folders, &QListWidget::itemDoubleClicked, this, &TPickFolderDialog::Ok);
}

TPickFolderDialog::~TPickFolderDialog() = default;

qint32 TPickFolderDialog::Exec() {
    if (!Window || Window->exec() != QDialog::Accepted)
        return -1;
    return Chosen;
}

void TPickFolderDialog::Ok() {
    QListWidgetItem *item = Folders ? Folders->currentItem() : nullptr;
    // An item can be current without being selected, so both are tested.
    if (!item || !item->isSelected()) {
        CurrentPrompter().Ask(kErrorCaption, QStringLiteral("Please select a folder before selecting Ok..."),
                              PromptIcon::Stop, PromptButtons::Ok);
        return;
    }
    Chosen = item->data(Qt::UserRole).toInt();
    Window->accept();
}

// The new folder joins the list unselected; the user still has to pick it.
void TPickFolderDialog::NewFolder() {
    if (const auto folder = AskNewFolder(Window.get(), Db)) {
        auto *item = new QListWidgetItem(OemToUnicode(folder->name, false), Folders);
        item->setData(Qt::UserRole, folder->id);
    }
}

TMoveMessageDialog::TMoveMessageDialog(QWidget *parent, const FolderDatabase &db, const QByteArray &header,
                                       qint32 folderId)
    : Window(LoadDialog(QStringLiteral("Folder_CopyMove"), parent)) {
    if (!Window)
        return;
    Choice = FindControl<QComboBox>(Window.get(), kFolderId);
    SetLabel(Window.get(), 200, HeaderText(header, QwkHeader::kToOffset, QwkHeader::kToSize));
    SetLabel(Window.get(), 201, HeaderText(header, QwkHeader::kFromOffset, QwkHeader::kFromSize));
    SetLabel(Window.get(), 202, HeaderText(header, QwkHeader::kSubjectOffset, QwkHeader::kSubjectSize));
    if (!Choice)
        return;
    for (const FolderEntry &folder : db.ListFolders()) {
        Choice->addItem(OemToUnicode(folder.name, false), folder.id);
        if (folder.id == folderId) {
            // The item was just appended, so it is the last one: with three folders added, count()
            // is 3 and the index is 2. A folderId found in no entry leaves the combo box at its
            // own default.
            Choice->setCurrentIndex(Choice->count() - 1);
            SetLabel(Window.get(), 203, OemToUnicode(folder.name, false));
        }
    }
}

TMoveMessageDialog::~TMoveMessageDialog() = default;

std::optional<qint32> TMoveMessageDialog::Exec() {
    // An index below zero means the combo box has nothing chosen, so even OK gives no folder then.
    if (!Window || !Choice || Window->exec() != QDialog::Accepted || Choice->currentIndex() < 0)
        return std::nullopt;
    return Choice->currentData().toInt();
}

TFolderMessageDialog::TFolderMessageDialog(QWidget *parent, const FolderDatabase &db, qint32 block)
    : Window(LoadDialog(QStringLiteral("ViewMsgFolder"), parent)) {
    if (!Window)
        return;
    Body = FindControl<QPlainTextEdit>(Window.get(), kTextId);
    // A header that cannot be read is replaced by a block of blanks, so the slices below stay in
    // range and the labels come out empty, the date line as " @ ".
    const QByteArray header = db.ReadHeader(block).value_or(QByteArray(kBlockSize, ' '));
    if (Body) {
        Body->setFont(LogFontToQFont(LogFont::StockOemFixed()));
        Body->setPlainText(OemToUnicode(db.RenderFolderMessage(block, false), false));
    }
    SetLabel(Window.get(), 150, HeaderText(header, QwkHeader::kToOffset, QwkHeader::kToSize));
    SetLabel(Window.get(), 151, HeaderText(header, QwkHeader::kFromOffset, QwkHeader::kFromSize));
    SetLabel(Window.get(), 152, HeaderText(header, QwkHeader::kSubjectOffset, QwkHeader::kSubjectSize));
    SetLabel(Window.get(), 153,
             HeaderText(header, QwkHeader::kDateOffset, QwkHeader::kDateSize) + QStringLiteral(" @ ") +
                 HeaderText(header, QwkHeader::kTimeOffset, QwkHeader::kTimeSize));
    if (auto *copy = FindControl<QPushButton>(Window.get(), kCopyId))
        connect(copy, &QPushButton::clicked, this, &TFolderMessageDialog::Copy);
}

TFolderMessageDialog::~TFolderMessageDialog() = default;

void TFolderMessageDialog::Exec() {
    if (Window)
        Window->exec();
}

void TFolderMessageDialog::Copy() {
    // A missing Body also gives an empty string, so the return below keeps Body->copy() from
    // running on null.
    const QString marked = Body ? Body->textCursor().selectedText() : QString();
    if (marked.isEmpty()) {
        CurrentPrompter().Ask(kErrorCaption, QStringLiteral("Nothing marked to copy."),
                              PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    Body->copy();
}
