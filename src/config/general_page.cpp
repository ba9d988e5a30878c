/*
 * Binds the general switches and the two outside viewers, and handles by hand what a plain binding
 * cannot express: the toolbar letter, the window radios that stand for two flags, and the last
 * browsed directory. The constructor fills the controls and registers check and store steps that
 * remember the opening state. Button and toggle handlers change controls or LastDir only, so the
 * configuration is written by the store steps alone.
 */
#include "config/general_page.h"

#include "app/settings.h"
#include "config/config_checks.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kGeneralHelp = 1114;
constexpr int kUseWindowPosId = 111;
constexpr int kNeitherId = 113;

// Toolbar radios and the first letter of ToolbarType each stands for.
const QList<std::pair<int, QChar>> kToolbarRadios = {{1004, QLatin1Char('D')}, {1016, QLatin1Char('K')},
                                                     {1006, QLatin1Char('L')}, {1015, QLatin1Char('M')},
                                                     {1007, QLatin1Char('N')}, {1005, QLatin1Char('S')}};

} // namespace

TGeneralPage::TGeneralPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_GENERAL"), kGeneralHelp, parent),
      LastDir(state.Cfg.LastDir), InitialLastDir(state.Cfg.LastDir) {
    if (!Page)
        return;
    BindCheck(1000, &Config::StartMaximized);
    BindCheck(kImportRepId, &Config::ImportRep);
    BindCheck(1001, &Config::FileOpenOnLoad);
    BindCheck(kStripAnsiId, &Config::StripAnsi);
    BindText(kViewerId, &Config::StripAnsiViewer, QStringLiteral("The ANSI viewer"), TextKind::Settings);
    BindCheck(1003, &Config::ConfirmationMessages);
    BindCheck(1013, &Config::UseFileNames);
    BindCheck(103, &Config::DisplayWelcome);
    BindCheck(105, &Config::UseStatusBar);
    BindCheck(kFolderViewerCheckId, &Config::UseExternalFolderViewer);
    BindText(kFolderViewerId, &Config::ExternalFolderViewer, QStringLiteral("The folder viewer"),
             TextKind::Settings);
    BindCheck(121, &Config::RebuildIndexesOnLoad);
    BindCheck(104, &Config::ShowBBSWelcome);
    BindCheck(109, &Config::UseLongConferenceNames);
    BindCheck(kMinimizeAttachId, &Config::MinimizeAttachmentWindow);
    BindCheck(115, &Config::KeepAnsiCodes);

    // A program is checked when its switch is on and the user touched either.
    const auto checkProgram = [this](int checkId, int editId) {
        auto *box = Control<QAbstractButton>(checkId);
        auto *edit = Control<QLineEdit>(editId);
        if (!box || !edit)
            return;
        const bool initialOn = box->isChecked();
        const QString initialText = edit->text();
        AddCheck([box, edit, initialOn, initialText]() -> std::optional<PageRefusal> {
            // If the switch was on at opening, only a new command is checked. If it was off,
            // ticking it has the command checked even when the text is the old one. With the
            // switch off the text may be anything, since the program is not in use.
            if (!box->isChecked() || (box->isChecked() == initialOn && edit->text() == initialText))
                return std::nullopt;
            const QString refusal = CheckProgram(edit->text());
            if (refusal.isEmpty())
                return std::nullopt;
            return PageRefusal{edit, refusal};
        });
    };
    // These calls must come after the bindings above, because the opening state is read from the
    // controls themselves.
    checkProgram(kStripAnsiId, kViewerId);
    checkProgram(kFolderViewerCheckId, kFolderViewerId);

    const QChar letter = ToolbarLetter(State.Cfg.ToolbarType);
    // A stored type whose letter matches none of the radios ticks none here, and the store step
    // then writes nothing unless the user picks one.
    for (const auto &[id, radioLetter] : kToolbarRadios)
        if (auto *radio = Control<QRadioButton>(id))
            radio->setChecked(radioLetter == letter);
    AddStore([this, letter] {
        for (const auto &[id, radioLetter] : kToolbarRadios)
            if (auto *radio = Control<QRadioButton>(id);
                radio && radio->isChecked() && radioLetter != letter) {
                // The old type is passed along with the new letter, as the letter is only the
                // first part of the setting. Only a letter other than the opening one gets here,
                // so the flag means a real change.
                State.Cfg.ToolbarType = ToolbarTypeToStore(State.Cfg.ToolbarType, radioLetter);
                ToolbarLetterChanged = true;
            }
    });

    // UseWindowPos wins if both flags are set: the page then shows 111, and both flags stay as
    // they are unless another radio is ticked.
    const int windows = State.Cfg.UseWindowPos   ? kUseWindowPosId
                        : State.Cfg.AllMaximized ? kAllMaximizedId
                                                 : kNeitherId;
    for (int id : {kUseWindowPosId, kAllMaximizedId, kNeitherId})
        if (auto *radio = Control<QRadioButton>(id))
            radio->setChecked(id == windows);
    AddStore([this, windows] {
        // The zeros only fill the pairs; the result of TickedRadio is compared with ids.
        const QList<std::pair<int, int>> radios = {
            {kUseWindowPosId, 0}, {kAllMaximizedId, 0}, {kNeitherId, 0}};
        const int ticked = TickedRadio(radios);
        if (ticked == windows || ticked < 0)
            return;
        // Both flags are written together so that at most one ends up set. Ticking 112 gives false
        // and true, ticking 113 clears both.
        State.Cfg.UseWindowPos = ticked == kUseWindowPosId;
        State.Cfg.AllMaximized = ticked == kAllMaximizedId;
    });
    AddStore([this] {
        if (LastDir != InitialLastDir)
            State.Cfg.LastDir = LastDir;
    });

    // Connected after the box is bound, so a setting that was already on does not bring up the
    // message as the page opens.
    if (auto *minimize = Control<QCheckBox>(kMinimizeAttachId))
        connect(minimize, &QCheckBox::toggled, this, [this, minimize](bool on) {
            auto *all = Control<QRadioButton>(kAllMaximizedId);
            if (!on || !all || !all->isChecked())
                return;
            Tell(QStringLiteral("Error"),
                 QStringLiteral("You can't enable this feature and have windows set to all Maximized!"),
                 true);
            // This fires toggled once more, with on false, and that nested call returns at the
            // first test.
            minimize->setChecked(false);
        });
    // Ticks the switch as well as filling in the name, so the viewer chosen here is also in use.
    if (auto *internal = Control<QPushButton>(kInternalViewerId))
        connect(internal, &QPushButton::clicked, this, [this] {
            if (auto *box = Control<QCheckBox>(kStripAnsiId))
                box->setChecked(true);
            // The bare name: the program directory may hold a blank, which would split the command.
            if (auto *edit = Control<QLineEdit>(kViewerId))
                edit->setText(QStringLiteral("RVLVIEW.EXE"));
        });
    if (auto *browse = Control<QPushButton>(kBrowseViewerId))
        connect(browse, &QPushButton::clicked, this, [this] { Browse(kViewerId); });
    if (auto *browse = Control<QPushButton>(kBrowseFolderViewerId))
        connect(browse, &QPushButton::clicked, this, [this] { Browse(kFolderViewerId); });
}

// Asks for a program and puts its quoted path into the given edit. The edit then differs from its
// opening text, so the program check looks at it on OK if its switch is on.
void TGeneralPage::Browse(int editId) {
    const QString file = Dialogs.OpenFile(this, QStringLiteral("Open"), LastDir,
                                          QStringLiteral("Programs (*.exe *);;All files (*)"));
    if (file.isEmpty())
        return;
    // Remembered before the length test, so the next dialog opens here even when this path turns
    // out too long.
    LastDir = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    auto *edit = Control<QLineEdit>(editId);
    if (!edit)
        return;
    // Quoted before it is measured, because the quotes take up room in the setting too and the
    // edit would cut an overlong text without a word.
    const QString command = QuotedPath(QDir::toNativeSeparators(file));
    // A cut path would name another program.
    if (command.size() > edit->maxLength()) {
        Tell(QStringLiteral("Error"),
             QStringLiteral("The path is longer than this setting can hold: ") + file);
        return;
    }
    edit->setText(command);
}
