/*
 * Edits the five working directories, the archiver choice, the compression ratio and the two
 * commands of a custom archiver. The directories sit in edits on the page, while the commands are
 * edited in a dialog of their own and wait in UnpackCommand and PackCommand until the store.
 * Checks compare with the state at opening and pass over what was not touched. FollowArchiver
 * keeps the ratio radios and the commands button in step with the ticked archiver.
 */
#include "config/paths_page.h"

#include "app/settings.h"
#include "config/config_checks.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

constexpr int kPathsHelp = 1114;
constexpr int kUnpackId = 102;
constexpr int kPackId = 103;
constexpr int kCommandMax = 64;

struct PathField {
    int Edit;
    int Button;
    QString Config::*Field;
    const char *Prompt;
};
// One row makes one directory field: its edit, its browse button, the setting behind it, and the
// name used both in refusals and as the picker's prompt.
const PathField kPathFields[] = {
    {TPathsPage::kQwkPathId, 105, &Config::QwkPath, "QWK Path"},
    {TPathsPage::kRepPathId, 109, &Config::RepPath, "REP Path"},
    {TPathsPage::kWorkPathId, 112, &Config::WorkDir, "Work Path"},
    {TPathsPage::kExportPathId, 118, &Config::ExportToDir, "Export Path"},
    {TPathsPage::kImportPathId, 104, &Config::ImportFromDir, "Import Path"},
};

// Pairs of radio id and the value kept in ArchiverOption. The values 1 and 2 have no radio on this
// page.
const QList<std::pair<int, int>> kArchiverRadios = {
    {TPathsPage::kInternalId, 0}, {120, 3}, {114, 4}, {115, 5}, {TPathsPage::kCustomId, 6}, {116, 7}};
const QList<std::pair<int, int>> kRatioRadios = {{125, 0}, {124, 5}, {123, 9}};

} // namespace

TPathsPage::TPathsPage(AppState &state, const NotebookDialogs &dialogs, std::function<bool()> packetInWork,
                       QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_PATHS"), kPathsHelp, parent),
      PacketInWork(std::move(packetInWork)), UnpackCommand(state.Data.UnpackCommand),
      PackCommand(state.Data.PackCommand) {
    if (!Page)
        return;
    for (const PathField &path : kPathFields) {
        const QString prompt = QLatin1String(path.Prompt);
        BindText(path.Edit, path.Field, prompt, TextKind::Settings);
        auto *edit = Control<QLineEdit>(path.Edit);
        if (!edit)
            continue;
        const QString initial = edit->text();
        const int editId = path.Edit;
        // The order of the tests matters: an open packet refuses the Work Path only if that path
        // was really changed. PacketInWork is asked when the check runs, not when the page opens,
        // and may be an empty function.
        AddCheck([this, edit, initial, prompt, editId]() -> std::optional<PageRefusal> {
            if (edit->text() == initial)
                return std::nullopt;
            // Packing at the close reads the work directory the packet was opened in.
            if (editId == kWorkPathId && PacketInWork && PacketInWork())
                return PageRefusal{edit, QStringLiteral("Close the packet before you change the Work Path.")};
            QString refusal = CheckDirectory(prompt, edit->text());
            // Packets are unpacked in its "Work" folder, which must be made too.
            if (refusal.isEmpty() && editId == kWorkPathId) {
                QString work = edit->text();
                // "mail//" becomes "mail", so "mail/Work" is what gets checked. The length test
                // leaves a lone "/" in place instead of emptying it.
                while (work.size() > 1 && work.endsWith(QLatin1Char('/')))
                    work.chop(1);
                refusal = CheckDirectory(prompt, work + QStringLiteral("/Work"));
            }
            if (refusal.isEmpty())
                return std::nullopt;
            return PageRefusal{edit, refusal};
        });
        if (auto *button = Control<QPushButton>(path.Button))
            connect(button, &QPushButton::clicked, this, [this, edit, prompt] {
                // The picker starts from the text in the edit, and a cancelled pick leaves that
                // text alone. A picked directory goes through the same check as a typed one.
                QString dir = edit->text();
                if (Dialogs.PickDir(this, dir, prompt))
                    edit->setText(dir);
            });
    }
    BindCheck(121, &Config::AppendExport);
    BindCfgRadios(kArchiverRadios, &CfgData::ArchiverOption);
    BindRadios(kRatioRadios, &Config::CompressionRatio);

    const QString initialUnpack = UnpackCommand;
    const QString initialPack = PackCommand;
    // Read after the radios are bound, since it is the tick on the page that is remembered, as a
    // radio id and not as the stored value.
    const int initialArchiver = TickedRadio(kArchiverRadios);
    AddCheck([this, initialUnpack, initialPack, initialArchiver]() -> std::optional<PageRefusal> {
        if (TickedRadio(kArchiverRadios) != kCustomId)
            return std::nullopt;
        // Custom commands are checked when either one changed or when Custom was ticked just now.
        // Commands edited under another archiver are therefore checked once the user turns to
        // Custom.
        if (initialArchiver == kCustomId && UnpackCommand == initialUnpack && PackCommand == initialPack)
            return std::nullopt;
        // The refusal points to the button that opens the commands, because their edits exist only
        // while that dialog is up.
        QWidget *button = Control<QWidget>(kCommandsId);
        for (const QString &command : {UnpackCommand, PackCommand}) {
            QString refusal = CheckSettingsText(QStringLiteral("The archiver command"), command);
            if (refusal.isEmpty())
                refusal = CheckProgram(command);
            if (!refusal.isEmpty())
                return PageRefusal{button, refusal};
        }
        return std::nullopt;
    });
    // Changed commands are stored whichever archiver is ticked, so they are still there when
    // Custom is chosen later.
    AddStore([this, initialUnpack, initialPack] {
        if (UnpackCommand != initialUnpack)
            State.Data.UnpackCommand = UnpackCommand;
        if (PackCommand != initialPack)
            State.Data.PackCommand = PackCommand;
    });

    // Changing the archiver toggles two radios, the old and the new, so FollowArchiver may run
    // twice. It reads the present ticks each time, so the last run settles the state.
    for (const auto &[id, value] : kArchiverRadios)
        if (auto *radio = Control<QRadioButton>(id))
            connect(radio, &QRadioButton::toggled, this, [this] { FollowArchiver(); });
    if (auto *commands = Control<QPushButton>(kCommandsId))
        connect(commands, &QPushButton::clicked, this, [this] { EditCommands(); });
    // The radios were ticked before the slots were connected, so the first state has to be set by
    // hand.
    FollowArchiver();
}

void TPathsPage::FollowArchiver() {
    const bool internal =
        Control<QRadioButton>(kInternalId) && Control<QRadioButton>(kInternalId)->isChecked();
    // Only the internal archiver uses the ratio. Disabled radios keep their tick, so the choice is
    // back when the user returns to it.
    for (const auto &[id, value] : kRatioRadios)
        if (auto *radio = Control<QRadioButton>(id))
            radio->setEnabled(internal);
    if (auto *commands = Control<QPushButton>(kCommandsId))
        commands->setEnabled(Control<QRadioButton>(kCustomId) &&
                             Control<QRadioButton>(kCustomId)->isChecked());
}

void TPathsPage::EditCommands() {
    // The dialog has this page as its parent but is deleted on return; Qt then takes it off the
    // parent's list, so it is not deleted twice.
    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("PathConfig2"), this));
    auto *unpack = FindControl<QLineEdit>(dialog.get(), kUnpackId);
    auto *pack = FindControl<QLineEdit>(dialog.get(), kPackId);
    if (!unpack || !pack)
        return;
    unpack->setMaxLength(kCommandMax);
    pack->setMaxLength(kCommandMax);
    unpack->setText(UnpackCommand);
    pack->setText(PackCommand);
    if (!Dialogs.RunDialog(dialog.get()))
        return;
    // Only the page's own copies change here, and cancelling the notebook drops them. The texts
    // must be fetched before the dialog goes.
    UnpackCommand = unpack->text();
    PackCommand = pack->text();
}
