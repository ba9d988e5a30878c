#pragma once
#include "config/config_page.h"
#include "config/sounds.h"

class IniFile;
class QLabel;
class QListWidget;
class QListWidgetItem;

// "OPT_SOUND": a wave file for each event, chosen from a listing of the page's own folder.
class TSoundsPage : public TConfigPage {
public:
    static constexpr int kEventsId = 101;
    static constexpr int kFilesId = 102;
    static constexpr int kFolderId = 220;
    static constexpr char kNoFile[] = "<none>";

    TSoundsPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent = nullptr);

    // The 31 keys, for the notebook's one save of the INI file.
    void WriteSounds(IniFile &ini) const;
    const SoundAssignments &Assignments() const { return Sounds; }
    // The folder the file list shows; the process's current directory is never changed.
    QString Folder() const { return Dir; }

private:
    void ShowFolder(const QString &dir);
    void SelectEvent();
    void SelectFileEntry(const QString &name);
    void FileChosen(QListWidgetItem *item);
    void FileActivated(QListWidgetItem *item);
    void EventActivated();

    SoundAssignments Sounds;
    QString Dir;
    QListWidget *Events = nullptr;
    QListWidget *Files = nullptr;
    QLabel *FolderLabel = nullptr;
    QListWidgetItem *LastChosen = nullptr; // the entry the user chose last, while it is current
};
