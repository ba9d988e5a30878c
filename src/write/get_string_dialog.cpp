#include "write/get_string_dialog.h"

#include "platform/log_font.h"
#include "platform/log_font_qfont.h"
#include "res/resource_ui.h"

#include <QDialog>
#include <QLineEdit>

#include <memory>

bool TGetStringDialog::Run(QWidget *parent, QString &text) {
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("GetString"), parent));
    auto *edit = FindControl<QLineEdit>(dialog.get(), kEditId);
    if (!edit)
        return false;
    edit->setFont(LogFontToQFont(LogFont::StockOemFixed()));
    edit->setMaxLength(kTextMax);
    edit->setText(text);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    text = edit->text().left(kTextMax);
    return true;
}
