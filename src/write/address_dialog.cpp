#include "write/address_dialog.h"

#include "platform/help.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"
#include "write/header_rules.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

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
    const AddressParts parts = SplitAddressEntry(Entry);
    name->setText(parts.Name);
    address->setText(parts.Address);
    QString joined;
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), [&] {
        joined = JoinAddressEntry(name->text().left(254), address->text().left(253));
        if (joined.isEmpty()) {
            CurrentPrompter().Ask(QStringLiteral("Error"), QString::fromLatin1(kBlankAddressText),
                                  PromptIcon::Exclamation, PromptButtons::Ok);
            return;
        }
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    if (auto *help = FindControl<QPushButton>(dialog.get(), kHelpId))
        QObject::connect(help, &QPushButton::clicked, dialog.get(),
                         [] { CurrentHelp().ShowContext(kHelpContext); });
    if (dialog->exec() != QDialog::Accepted)
        return false;
    Entry = joined;
    return true;
}
