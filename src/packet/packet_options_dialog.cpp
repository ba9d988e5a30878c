/*
 * Edits a few packet settings in a modal dialog: state fills the controls, and only an accepted
 * dialog copies them back and writes the settings.
 */
#include "packet/packet_options_dialog.h"

#include "app/settings.h"
#include "platform/help.h"
#include "res/resource_ui.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

constexpr int kKeepId = 104;
constexpr int kRenameId = 127;
constexpr int kDaysId = 114;
constexpr int kHelpId = 998;
constexpr int kDaysTextMax = 20;

} // namespace

bool RunPacketOptions(QWidget *parent, AppState &state) {
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("PACKET_OPT"), parent));
    auto *keep = FindControl<QCheckBox>(dialog.get(), kKeepId);
    auto *rename = FindControl<QCheckBox>(dialog.get(), kRenameId);
    auto *days = FindControl<QLineEdit>(dialog.get(), kDaysId);
    // These three controls are required, and a missing one ends the call like a cancel, before
    // state is touched. The help button is optional.
    if (!keep || !rename || !days)
        return false;
    keep->setChecked(state.Data.PacketListOption2 == 1);
    rename->setChecked(state.Cfg.RenameQWK);
    days->setMaxLength(kDaysTextMax);
    days->setText(QString::number(state.Cfg.DaysToKeepQwk));
    if (auto *help = FindControl<QPushButton>(dialog.get(), kHelpId))
        QObject::connect(help, &QPushButton::clicked, dialog.get(),
                         [] { CurrentHelp().ShowContext(kPacketOptionsHelpTopic); });

    if (dialog->exec() != QDialog::Accepted)
        return false;
    state.Data.PacketListOption2 = keep->isChecked() ? 1 : 0;
    state.Cfg.RenameQWK = rename->isChecked();
    // The text is cut to the limit the field was given, so ParseInt() never gets more than 20
    // characters.
    state.Cfg.DaysToKeepQwk = ParseInt(days->text().left(kDaysTextMax));
    // The settings are written last, so that they include all three new values.
    WriteSettings(state);
    return true;
}
