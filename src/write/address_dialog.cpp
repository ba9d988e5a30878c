/*
 * Shows one address book entry as two boxes and writes it back only when it is accepted. Execute
 * splits the entry into name and address, and the OK handler cleans and joins them again and
 * decides whether the dialog may close. Cancel, or a dialog that lacks a needed control, leaves
 * the entry as it was.
 */
#include "write/address_dialog.h"

#include "platform/help.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/header_rules.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <memory>

namespace {

// An entry is one line of the address book: a line break in it becomes a blank.
QString OneLine(QString text) {
    // The pair goes first so that a CRLF becomes one blank and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

// Entry is a reference to the caller's string, which has to outlive this object.
TAddressDialog::TAddressDialog(QWidget *parent, QString &entry) : Parent(parent), Entry(entry) {}

bool TAddressDialog::Execute() {
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("ADDADDRESS"), Parent));
    if (!dialog)
        return false;
    auto *name = FindControl<QLineEdit>(dialog.get(), kNameId);
    auto *address = FindControl<QLineEdit>(dialog.get(), kAddressId);
    auto *ok = FindControl<QPushButton>(dialog.get(), 1);
    auto *cancel = FindControl<QPushButton>(dialog.get(), 2);
    if (!name || !address || !ok || !cancel)
        return false;
    // The boxes take a whole line of the book: a longer entry is refused on OK, never cut in a box.
    name->setMaxLength(std::numeric_limits<int>::max());
    address->setMaxLength(std::numeric_limits<int>::max());
    const AddressParts parts = SplitAddressEntry(Entry);
    name->setText(parts.Name);
    address->setText(parts.Address);
    QString joined;
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), [&] {
        joined = JoinAddressEntry(OneLine(name->text()).trimmed(), OneLine(address->text()).trimmed());
        // Checks the joined text, since that is what the book stores. Exactly kAddressEntryChars
        // characters still pass.
        const char *refusal = joined.isEmpty()                     ? kBlankAddressText
                              : joined.size() > kAddressEntryChars ? kLongAddressText
                                                                   : nullptr;
        if (refusal) {
            CurrentPrompter().Ask(QStringLiteral("Error"), QString::fromLatin1(refusal),
                                  PromptIcon::Exclamation, PromptButtons::Ok);
            return;
        }
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    // The help button is optional; the four controls above are not.
    if (auto *help = FindControl<QPushButton>(dialog.get(), kHelpId))
        QObject::connect(help, &QPushButton::clicked, dialog.get(),
                         [] { CurrentHelp().ShowContext(kHelpContext); });
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // Copied only after acceptance, because joined may also hold a text that was refused before
    // the user cancelled.
    Entry = joined;
    return true;
}
