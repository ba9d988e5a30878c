/*
 * Runs a modal dialog in which addressees move between an address pick list and a recipient list.
 * Execute() fills both lists from the pick-list file and the draft, after which the button
 * handlers do the work while exec() runs. Only the OK handler writes Chosen and the IncludeCCList
 * setting, so a cancelled run leaves both as they were.
 */
#include "write/carbon_dialog.h"

#include "app/settings.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/text_files.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>

namespace {

const char kNoRecipient[] = "You must address this message to at lease one person";

// A list can have a current row that is not selected; such a row is not moved. takeItem() hands
// the item to the caller, so the unique_ptr deletes it once its text has been added at the end of
// the other list.
void MoveSelected(QListWidget *from, QListWidget *to) {
    QListWidgetItem *item = from->currentItem();
    if (!item || !item->isSelected())
        return;
    std::unique_ptr<QListWidgetItem> taken(from->takeItem(from->row(item)));
    to->addItem(taken->text());
}

} // namespace

// app and draft are kept by reference and must outlive this object. ChooseFile can be replaced any
// time before the import button is used.
TCarbonDialog::TCarbonDialog(QWidget *parent, AppState &app, const ReplyDraft &draft)
    : ChooseFile(DefaultFileChooser()), Parent(parent), App(app), Draft(draft) {}

// False means cancelled, but also that the dialog resource or a required control is missing, in
// which case nothing was shown.
bool TCarbonDialog::Execute() {
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("Carbon"), Parent));
    if (!dialog)
        return false;
    auto *recipients = FindControl<QListWidget>(dialog.get(), kRecipientListId);
    auto *addresses = FindControl<QListWidget>(dialog.get(), kAddressListId);
    auto *name = FindControl<QLineEdit>(dialog.get(), kNameId);
    auto *add = FindControl<QPushButton>(dialog.get(), kAddId);
    auto *remove = FindControl<QPushButton>(dialog.get(), kRemoveId);
    auto *removeAll = FindControl<QPushButton>(dialog.get(), kRemoveAllId);
    auto *import = FindControl<QPushButton>(dialog.get(), kImportId);
    auto *include = FindControl<QCheckBox>(dialog.get(), kIncludeListId);
    auto *ok = FindControl<QPushButton>(dialog.get(), kOkId);
    auto *cancel = FindControl<QPushButton>(dialog.get(), kCancelId);
    if (!recipients || !addresses || !name || !add || !remove || !removeAll || !import || !include || !ok ||
        !cancel)
        return false;

    QStringList book = ReadPickList(App.ProgramDir + QLatin1Char('/') + QLatin1String(kWhoToFileName));
    if (!Draft.OrigTo.isEmpty())
        book.prepend(OemToUnicode(Draft.OrigTo, false));
    addresses->addItems(book);
    // The draft's own addressee starts as a recipient, so OK without any change gives that one
    // name.
    if (!Draft.To.isEmpty())
        recipients->addItem(OemToUnicode(Draft.To, false));
    include->setChecked(App.Cfg.IncludeCCList);

    // Typed text goes first: the selected address moves only when the name field is empty. This
    // holds for a double click on an address too, since both signals run this handler.
    auto addOne = [=] {
        const QString typed = name->text().left(kMaxEntry);
        if (!typed.isEmpty()) {
            recipients->addItem(typed);
            name->clear();
            return;
        }
        MoveSelected(addresses, recipients);
    };
    QObject::connect(add, &QPushButton::clicked, dialog.get(), addOne);
    QObject::connect(addresses, &QListWidget::itemDoubleClicked, dialog.get(), addOne);
    QObject::connect(remove, &QPushButton::clicked, dialog.get(),
                     [=] { MoveSelected(recipients, addresses); });
    QObject::connect(removeAll, &QPushButton::clicked, dialog.get(), [=] {
        // Taking row 0 each time keeps the recipients' order as they are appended to the
        // addresses.
        while (recipients->count() > 0) {
            std::unique_ptr<QListWidgetItem> taken(recipients->takeItem(0));
            addresses->addItem(taken->text());
        }
    });
    // The references captured here stay valid because the handlers run only while exec() below is
    // still active.
    QObject::connect(import, &QPushButton::clicked, dialog.get(), [&, recipients] {
        const QString path = ChooseFile(dialog.get(), QStringLiteral("Import"), App.Cfg.ImportFromDir,
                                        QStringLiteral("Text Files (*.txt)"));
        if (path.isEmpty())
            return;
        const TextFileResult read = ReadTextFile(path);
        if (!read.Ok) {
            CurrentPrompter().Ask(QStringLiteral("Error"), read.Error, PromptIcon::Stop, PromptButtons::Ok);
            return;
        }
        // A final line break ends the last line and starts no new one: "A\nB\n" gives two entries,
        // not three.
        QString text = read.Text;
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // "\r\n" stands first in the pattern so that the pair counts as one break. Blank lines do
        // enter the list; the OK handler leaves them out.
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
            recipients->addItem(line.left(kMaxEntry));
    });
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), [&, recipients, include] {
        QStringList list;
        for (int i = 0; i < recipients->count(); ++i)
            if (!recipients->item(i)->text().isEmpty())
                list << recipients->item(i)->text();
        // Returning before accept() keeps the dialog open, with the lists as they are, so that a
        // recipient can still be added.
        if (list.isEmpty()) {
            CurrentPrompter().Ask(QStringLiteral("Error"), QString::fromLatin1(kNoRecipient),
                                  PromptIcon::Stop, PromptButtons::Ok);
            return;
        }
        Chosen = list;
        App.Cfg.IncludeCCList = include->isChecked();
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    // Help is optional: unlike the controls tested above, a layout without this button still runs.
    if (auto *help = FindControl<QPushButton>(dialog.get(), kHelpId))
        QObject::connect(help, &QPushButton::clicked, dialog.get(),
                         [] { CurrentHelp().ShowContext(kHelpContext); });
    return dialog->exec() == QDialog::Accepted;
}
