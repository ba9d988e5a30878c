#pragma once
#include <QString>

#include <optional>

class QDialog;
class QWidget;

// The "GetString" dialog: edits one text in place.
class TGetStringDialog {
public:
    static constexpr int kEditId = 102;

    // The tagline thief's limit; the pick lists edit whole lines.
    static constexpr int kTextMax = 253;

    // Shows the text in edit 102; on OK text becomes what the edit holds (at most maxChars characters
    // when given) and true is returned.
    static bool Run(QWidget *parent, QString &text, std::optional<int> maxChars = std::nullopt);
    // The same with the dialog's caption and a prompt above the edit.
    static bool Run(QWidget *parent, QString &text, const QString &caption, const QString &prompt,
                    std::optional<int> maxChars = std::nullopt);
};
