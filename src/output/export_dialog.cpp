/*
 * Lets the user pick the file for a message export, using Qt's file dialog with renamed labels
 * and, in the full form, an added options box. The constructor adapts the dialog's inner widgets,
 * and accept checks the target before letting the dialog end. The choice is recorded in Chosen
 * just before that, and the two functions at the end run the dialog and hand the choice back.
 */
#include "output/export_dialog.h"

#include "app/settings.h"
#include "output/export_writer.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

#include <memory>

namespace {

const QString kCaption = QStringLiteral("Message Export");
const QString kTextFilter = QStringLiteral("Text files (*.txt)");
const QString kAllFilter = QStringLiteral("All files (*.*)");
const QString kEditFilter = QStringLiteral("Text Files (*.txt)");

// Takes null quietly, because the widgets are looked up by name and a lookup may find nothing.
void SetId(QWidget *w, int id) {
    if (w)
        w->setProperty("id", id);
}

} // namespace

// A remembered folder that is empty or no longer a directory gives way to the program's folder.
QString TExportFileDialog::StartDirectory(const AppState &state) {
    const QString dir = state.Cfg.ExportToDir;
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : state.ProgramDir;
}

TExportFileDialog::TExportFileDialog(AppState &state, QWidget *owner, const QString &title, bool withOptions)
    : QFileDialog(owner), State(state), Options(withOptions) {
    setObjectName(withOptions ? QStringLiteral("CEXPORT") : QStringLiteral("ExportAndEdit"));
    // The lookups below need Qt's own dialog; a native one has no such child widgets to find.
    setOption(QFileDialog::DontUseNativeDialog);
    // accept asks about overwriting itself, so Qt's question would come on top of it.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle(title);
    // Room for the name, size, type and date columns without cutting them.
    resize(760, 480);
    if (auto *tree = findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The spare width goes to the name column instead of the last one, while columns 1 to 3
        // fit their contents.
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < 4; ++column)
            tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // A name typed without a suffix gets one: "notes" is returned by selectedFiles as "notes.txt".
    setDefaultSuffix(QStringLiteral("txt"));
    // AllDirs keeps folders visible whatever the name filter says, and dropping CaseSensitive lets
    // "*.txt" list "A.TXT" too.
    setFilter((filter() | QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot) & ~QDir::CaseSensitive);
    setNameFilters(withOptions ? QStringList{kTextFilter, kAllFilter} : QStringList{kEditFilter});
    selectNameFilter(withOptions ? kTextFilter : kEditFilter);
    setDirectory(StartDirectory(state));
    setLabelText(QFileDialog::FileName, QStringLiteral("File &Name:"));
    setLabelText(QFileDialog::LookIn, QStringLiteral("&Directories:"));
    setLabelText(QFileDialog::FileType, QStringLiteral("List Files of &Type:"));
    setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    setLabelText(QFileDialog::Reject, QStringLiteral("Close"));

    // The names looked up from here on are those Qt gives its inner widgets; the numbers go into
    // the "id" property.
    SetId(findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), kNameEditId);
    SetId(findChild<QLabel *>(QStringLiteral("fileNameLabel")), kNameLabelId);
    SetId(findChild<QListView *>(QStringLiteral("listView")), kFileListId);
    SetId(findChild<QComboBox *>(QStringLiteral("lookInCombo")), kDirectoryListId);
    if (auto *lookIn = findChild<QLabel *>(QStringLiteral("lookInLabel"))) {
        SetId(lookIn, kDirectoryId);
        // The buddy makes the label's shortcut key move the focus to the combo box.
        lookIn->setBuddy(findChild<QComboBox *>(QStringLiteral("lookInCombo")));
    }
    SetId(findChild<QComboBox *>(QStringLiteral("fileTypeCombo")), kTypeComboId);
    if (auto *types = findChild<QLabel *>(QStringLiteral("fileTypeLabel"))) {
        SetId(types, kTypeLabelId);
        types->setBuddy(findChild<QComboBox *>(QStringLiteral("fileTypeCombo")));
    }
    if (auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
        for (QAbstractButton *b : buttons->buttons()) {
            const QDialogButtonBox::ButtonRole role = buttons->buttonRole(b);
            SetId(b, role == QDialogButtonBox::AcceptRole   ? 1
                     : role == QDialogButtonBox::RejectRole ? 2
                                                            : -1);
        }
    }

    connect(this, &QFileDialog::filterSelected, this, &TExportFileDialog::ListEveryFileFor);
    if (!withOptions)
        return;
    // This dialog is loaded only to take its options box and is deleted when the constructor
    // returns. The box must be given its new parent before then, or it would be deleted as well.
    std::unique_ptr<QDialog> shell(LoadDialog(QStringLiteral("CEXPORT")));
    auto *box = shell ? shell->findChild<QGroupBox *>(QStringLiteral("optionsBox")) : nullptr;
    if (!box)
        return;
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid)
        return;
    box->setParent(this);
    // rowCount is the first free row, so the box lands below the existing widgets and spans the
    // full width.
    grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    Append = FindControl<QCheckBox>(box, kAppendId);
    Include = FindControl<QCheckBox>(box, kIncludeId);
    if (Append)
        Append->setChecked(state.Cfg.AppendExport);
    if (Include)
        Include->setChecked(state.Cfg.IncludeHeaderOnExport);
}

// Names without a dot are files too: "*.*" stands for every file.
void TExportFileDialog::ListEveryFileFor(const QString &chosen) {
    // As a wildcard "*.*" demands a dot and would hide "README", so the model's filter is replaced
    // with "*".
    if (chosen != kAllFilter)
        return;
    if (auto *model = findChild<QFileSystemModel *>())
        model->setNameFilters({QStringLiteral("*")});
}

// Checks run in order: folder, forbidden target, then overwriting. A return without the base call
// leaves the dialog open for another name.
void TExportFileDialog::accept() {
    const QStringList files = selectedFiles();
    const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // The typed text is tested as well as the selected path, because the default suffix can turn
    // the folder "sub" into "sub.txt", which is not a directory.
    const QString typed = edit ? edit->text().trimmed() : QString();
    // A directory typed or chosen is entered, as the file dialog does.
    if (files.isEmpty() || typed.isEmpty() || QFileInfo(QDir(directory()).filePath(typed)).isDir() ||
        QFileInfo(files.first()).isDir()) {
        QFileDialog::accept();
        return;
    }
    const QString path = files.first();
    // With the options box the tick decides, and a missing box counts as not appending; without it
    // the setting decides.
    const bool append = Options ? Append && Append->isChecked() : State.Cfg.AppendExport;

    ExportTarget target;
    target.Path = path;
    target.Append = append;
    target.WorkDir = State.Run.WorkPath;
    target.ProgramDir = State.ProgramDir;
    // The settings files are passed to the check beside the work and program folders. The second
    // is added only if configured.
    target.OwnFiles << ResolveIniName(State.Run.IniFile);
    if (!State.Run.CfgFile.isEmpty())
        target.OwnFiles << ResolveIniName(State.Run.CfgFile);
    // An empty text means the target is acceptable; otherwise it is the reason shown to the user.
    const QString problem = ExportTargetProblem(target);
    if (!problem.isEmpty()) {
        CurrentPrompter().Ask(kCaption, ExportTargetMessage(path, problem), PromptIcon::Exclamation,
                              PromptButtons::Ok);
        return;
    }
    // The plain form has no box for this and always includes the header.
    bool include = true;
    if (Options) {
        include = Include && Include->isChecked();
        // Stored ahead of the overwrite question, so the setting stays changed even if that is
        // answered with No. The append tick is not written back.
        State.Cfg.IncludeHeaderOnExport = include;
    }
    // Any file there is asked about, whether or not it can be read.
    if (State.Cfg.ConfirmationMessages && !append && QFileInfo(path).exists()) {
        const QString text = QStringLiteral("The file:\r\n\r\n") + path +
                             QStringLiteral("\r\n\r\nexists, would you like to overwrite it?");
        if (CurrentPrompter().Ask(kCaption, text, PromptIcon::Question, PromptButtons::YesNo) !=
            PromptAnswer::Yes)
            return;
    }
    // Must be filled in before the base call, which ends the dialog; callers read it once exec
    // returns.
    Chosen = ExportChoice{path, append, include};
    QFileDialog::accept();
}

std::optional<ExportChoice> ChooseExportFile(AppState &state, QWidget *owner, const QString &title) {
    TExportFileDialog dialog(state, owner, title);
    // An empty path means no choice was recorded, which is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.Choice().Path.isEmpty())
        return std::nullopt;
    return dialog.Choice();
}

std::optional<ExportChoice> ChooseEditExportFile(AppState &state, QWidget *owner) {
    // False leaves out the options box, so appending follows the setting and the header is
    // included.
    TExportFileDialog dialog(state, owner, QStringLiteral("Export and Edit"), false);
    if (dialog.exec() != QDialog::Accepted || dialog.Choice().Path.isEmpty())
        return std::nullopt;
    return dialog.Choice();
}
