#pragma once
#include <QFileDialog>
#include <QString>

#include <optional>

class AppState;
class QCheckBox;

// The file an export goes to and the two choices that belong to it.
struct ExportChoice {
    QString Path;
    bool Append = false;
    bool IncludeHeader = false;
};

// The export file dialog "CEXPORT": the file dialog with an "Options" box holding "Append" (1039)
// and "Include" header (1041). A name is taken only when messages may go there; replacing an
// existing file is confirmed when the settings ask for it.
class TExportFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static constexpr int kAppendId = 1039;
    static constexpr int kIncludeId = 1041;
    static constexpr int kNameEditId = 1152;
    static constexpr int kNameLabelId = 1090;
    static constexpr int kFileListId = 1120;
    static constexpr int kDirectoryListId = 1121;
    static constexpr int kDirectoryId = 1088;
    static constexpr int kTypeComboId = 1136;
    static constexpr int kTypeLabelId = 1089;

    // withOptions false: the plain save dialog of "Export and edit", whose append choice is
    // Config.AppendExport.
    TExportFileDialog(AppState &state, QWidget *owner, const QString &title, bool withOptions = true);

    QCheckBox *AppendBox() const { return Append; }
    QCheckBox *IncludeBox() const { return Include; }
    const ExportChoice &Choice() const { return Chosen; }
    // Where the dialog opened.
    static QString StartDirectory(const AppState &state);

public Q_SLOTS:
    void accept() override;

private:
    void ListEveryFileFor(const QString &filter);

    AppState &State;
    QCheckBox *Append = nullptr;
    QCheckBox *Include = nullptr;
    bool Options = true;
    ExportChoice Chosen;
};

// Runs "CEXPORT" with the title; nothing when the user cancelled. Config.IncludeHeaderOnExport
// takes the "Include" state at confirmation; Config.AppendExport only starts "Append".
std::optional<ExportChoice> ChooseExportFile(AppState &state, QWidget *owner, const QString &title);
// The save dialog of "Export and edit...": the same file rules, append as the settings say.
std::optional<ExportChoice> ChooseEditExportFile(AppState &state, QWidget *owner);
