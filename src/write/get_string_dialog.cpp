#include "write/get_string_dialog.h"

#include "platform/log_font.h"
#include "platform/log_font_qfont.h"
#include "res/resource_ui.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <limits>
#include <memory>

bool TGetStringDialog::Run(QWidget *parent, QString &text, std::optional<int> maxChars) {
    return Run(parent, text, QString(), QString(), maxChars);
}

bool TGetStringDialog::Run(QWidget *parent, QString &text, const QString &caption, const QString &prompt,
                           std::optional<int> maxChars) {
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("GetString"), parent));
    auto *edit = FindControl<QLineEdit>(dialog.get(), kEditId);
    if (!edit)
        return false;
    if (!caption.isEmpty())
        dialog->setWindowTitle(caption);
    if (!prompt.isEmpty())
        if (auto *column = qobject_cast<QBoxLayout *>(dialog->layout())) {
            auto *label = new QLabel(prompt, dialog.get());
            label->setBuddy(edit);
            column->insertWidget(0, label);
        }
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
