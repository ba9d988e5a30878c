/*
 * Puts the reply editor's margins, tab settings and text conversion switch on the page and ties
 * them to State.Cfg. A number field's opening text is captured by its check and store steps, so a
 * field left alone is neither judged nor written, even if its stored value would now be refused.
 */
#include "config/editor_page.h"

#include "app/settings.h"
#include "config/config_checks.h"

#include <QLineEdit>

namespace {

constexpr int kEditorHelp = 1129;
constexpr int kNumberChars = 3;
const QList<std::pair<int, int>> kTabRadios = {{200, 1}, {201, 0}, {202, 2}};

} // namespace

TEditorPage::TEditorPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_EDITOR"), kEditorHelp, parent) {
    if (!Page)
        return;
    using Check = QString (*)(const QString &, int *);
    const auto bindNumber = [this](int id, int Config::*field, Check check) {
        auto *edit = Control<QLineEdit>(id);
        if (!edit)
            return;
        edit->setMaxLength(kNumberChars);
        edit->setText(QString::number(State.Cfg.*field));
        // Read back from the edit rather than from the configuration, because the edit cuts to
        // three characters: a stored 1000 shows as 100, and left alone it still compares equal, so
        // 1000 stays stored.
        const QString initial = edit->text();
        if (check)
            AddCheck([edit, initial, check]() -> std::optional<PageRefusal> {
                if (edit->text() == initial)
                    return std::nullopt;
                const QString refusal = check(edit->text(), nullptr);
                if (refusal.isEmpty())
                    return std::nullopt;
                return PageRefusal{edit, refusal};
            });
        AddStore([this, edit, initial, field] {
            int value = 0;
            // A tab size that is no number keeps the one in use.
            if (edit->text() != initial && ParseWholeNumber(edit->text(), &value))
                State.Cfg.*field = value;
        });
    };
    bindNumber(kRightMarginId, &Config::EditorRightMargin, CheckEditorRightMargin);
    bindNumber(kWrapMarginId, &Config::ManualWrapMargin, CheckWrapMargin);
    // No check is passed, so a bad tab size never holds up OK; the store step just skips it.
    bindNumber(kTabSizeId, &Config::TabSize, nullptr);
    BindRadios(kTabRadios, &Config::TabType);
    BindCheck(103, &Config::DoTextConversions);
}
