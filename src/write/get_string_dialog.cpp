#include "write/get_string_dialog.h"

#include "platform/log_font.h"
#include "platform/log_font_qfont.h"
#include "res/resource_ui.h"

#include <QDialog>
#include <QLineEdit>

#include <limits>
#include <memory>

bool TGetStringDialog::Run(QWidget *parent, QString &text, std::optional<int> maxChars) {
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("GetString"), parent));
    auto *edit = FindControl<QLineEdit>(dialog.get(), kEditId);
    if (!edit)
        return false;
    edit->setFont(LogFontToQFont(LogFont::StockOemFixed()));
    // Without a limit the edit takes far more than any line of a list file holds.
    edit->setMaxLength(maxChars ? *maxChars : std::numeric_limits<int>::max());
    edit->setText(text);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // A typed or pasted line break would split the line the text goes back to.
    QString result = edit->text();
    result.replace(QLatin1String("\r\n"), QLatin1String(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = maxChars ? result.left(*maxChars) : result;
    return true;
}
