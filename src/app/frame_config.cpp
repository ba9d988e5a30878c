/*
 * Opens the configuration notebook as a window of its own, one at a time. A second command raises
 * the open one, and while it exists the menu command is disabled and NotebookOpen is set.
 */
#include "app/main_frame.h"

#include "app/settings.h"
#include "config/config_notebook.h"
#include "config/sounds.h"
#include "folders/folder_database.h"
#include "res/command_ids.h"

void TMainFrame::CmConfiguration() {
    if (NotebookWindow) {
        NotebookWindow->raise();
        NotebookWindow->activateWindow();
        return;
    }
    PlayEventSound(App, snd_ConfigurationPanel);
    FolderNameSource folders = FolderNames;
    if (!folders)
        folders = [this] { return FolderDatabase(App.ProgramDir).FolderNames(); };
    auto *notebook = new TConfigNotebook(*this, std::move(folders), this);
    notebook->setWindowFlag(Qt::Window);
    NotebookWindow = notebook;
    NotebookOpen = true;
    EnableCommand(cm_Configuration, false);
    // Both are undone at destruction, so a notebook that is merely hidden still counts as open.
    connect(notebook, &QObject::destroyed, this, [this] {
        NotebookOpen = false;
        EnableCommand(cm_Configuration, true);
    });
    notebook->show();
}

QDialog *TMainFrame::Notebook() const {
    return NotebookWindow;
}
