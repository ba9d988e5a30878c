/*
 * Assigns wave files to events through two lists. A row chosen in Events makes SelectEvent show
 * the folder and entry of its file, and an entry chosen in Files goes to FileChosen, which puts
 * the path into Sounds. The assignments stay in memory until WriteSounds hands them to an IniFile.
 * While the page itself fills or selects in Files, that list's signals are blocked, since
 * FileChosen would take such a change for the user's choice and overwrite an assignment.
 */
#include "config/sounds_page.h"

#include "app/settings.h"
#include "config/config_checks.h"
#include "packet/directory_picker.h"
#include "platform/ini_file.h"
#include "platform/wave_player.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

constexpr int kSoundsHelp = 1136;
constexpr int kPathMax = 255;
const QString kWavePattern = QStringLiteral("*.WAV");

} // namespace

TSoundsPage::TSoundsPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_SOUND"), kSoundsHelp, parent),
      Sounds(SoundAssignments::Read(state)) {
    if (!Page)
        return;
    BindCheck(104, &Config::UseSound);
    BindCheck(105, &Config::StopSystemForSounds);
    BindCheck(106, &Config::UseVoice);
    Events = Control<QListWidget>(kEventsId);
    Files = Control<QListWidget>(kFilesId);
    FolderLabel = Control<QLabel>(kFolderId);
    // Both lists are required, but the folder label may be missing.
    if (!Events || !Files)
        return;
    ShowFolder(ExistingDirectory(State.ProgramDir, QDir::homePath()));
    for (const SoundEvent &event : SoundEvents())
        Events->addItem(QString::fromLatin1(event.name));
    connect(Events, &QListWidget::currentRowChanged, this, [this] { SelectEvent(); });
    connect(Events, &QListWidget::itemDoubleClicked, this, [this] { EventActivated(); });
    connect(Files, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *item) { FileChosen(item); });
    // A click on the entry the page itself selected is a choice too.
    connect(Files, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // A click that moves the selection has already reached FileChosen through
        // currentItemChanged; the test keeps it from being handled, or refused with a message,
        // twice.
        if (item != LastChosen)
            FileChosen(item);
    });
    connect(Files, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { FileActivated(item); });
    // This comes after the connections so that SelectEvent runs for the first event and the file
    // list starts in step with it.
    Events->setCurrentRow(0);
}

void TSoundsPage::WriteSounds(IniFile &ini) const {
    Sounds.WriteTo(ini);
}

void TSoundsPage::ShowFolder(const QString &dir) {
    Dir = QDir::cleanPath(dir);
    // The old entries go with the refill, so the pointer to one of them is dropped first.
    LastChosen = nullptr;
    const QSignalBlocker block(Files);
    FillDirectoryList(Files, Dir, true, kWavePattern);
    // Row 0 is the "no file" entry, and the other methods rely on that position.
    Files->insertItem(0, QLatin1String(kNoFile));
    if (FolderLabel)
        FolderLabel->setText(QDir::toNativeSeparators(Dir));
}

void TSoundsPage::SelectFileEntry(const QString &name) {
    const QSignalBlocker block(Files);
    LastChosen = nullptr;
    int found = 0;
    // The whole list is searched for the exact case first, so with both a.wav and A.WAV present
    // each name finds its own entry. Folder entries are skipped, and without a match row 0 is
    // selected.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int row = 1; row < Files->count() && found == 0; ++row) {
            const QListWidgetItem *item = Files->item(row);
            if (DirectoryOfItem(item).isEmpty() && item->text().compare(name, cs) == 0)
                found = row;
        }
        if (found)
            break;
    }
    Files->setCurrentRow(found);
}

void TSoundsPage::SelectEvent() {
    const int row = Events->currentRow();
    if (row < 0)
        return;
    const QString file = Sounds.File(row);
    if (file.isEmpty()) {
        SelectFileEntry(QString());
        return;
    }
    const QFileInfo info(file);
    // A file whose folder is gone keeps its assignment; the list shows "<none>".
    if (!QFileInfo(info.absolutePath()).isDir()) {
        SelectFileEntry(QString());
        return;
    }
    // The folder must be shown first, because SelectFileEntry searches only the entries now in the
    // list.
    ShowFolder(info.absolutePath());
    SelectFileEntry(info.fileName());
}

void TSoundsPage::FileChosen(QListWidgetItem *item) {
    // Recorded even for a folder entry, which assigns nothing, so that the click that follows is
    // not handled again.
    LastChosen = item;
    const int row = Events->currentRow();
    if (!item || row < 0 || !DirectoryOfItem(item).isEmpty())
        return;
    if (Files->row(item) == 0) {
        Sounds.SetFile(row, QString());
        return;
    }
    const QString path = QDir(Dir).filePath(item->text());
    QString refusal = CheckSettingsText(QStringLiteral("The path of the sound file"), path);
    if (refusal.isEmpty() && path.size() > kPathMax)
        refusal = QStringLiteral("The path of the sound file is longer than 255 characters: ") + path;
    // A refused path leaves the event's earlier assignment in place.
    if (!refusal.isEmpty()) {
        Tell(QStringLiteral("Error"), refusal);
        return;
    }
    Sounds.SetFile(row, path);
}

void TSoundsPage::FileActivated(QListWidgetItem *item) {
    if (!item || Files->row(item) == 0)
        return;
    // The folder is copied out of the entry before ShowFolder rebuilds the list; item must not be
    // used after that.
    const QString dir = DirectoryOfItem(item);
    if (dir.isEmpty()) {
        CurrentWavePlayer().Play(QDir(Dir).filePath(item->text()), kSndAsync | kSndNoDefault);
        return;
    }
    ShowFolder(dir);
    const int row = Events->currentRow();
    if (row < 0 || Sounds.File(row).isEmpty())
        return;
    // Returning to the folder of the event's own file selects that file again. In any other folder
    // the assignment stands, though no entry shows it.
    if (QFileInfo(Sounds.File(row)).absolutePath().compare(Dir, Qt::CaseInsensitive) == 0)
        SelectEvent();
}

void TSoundsPage::EventActivated() {
    const int row = Events->currentRow();
    // The assigned path is played whatever folder the file list shows.
    if (row >= 0 && !Sounds.File(row).isEmpty())
        CurrentWavePlayer().Play(Sounds.File(row), kSndAsync | kSndNoDefault);
}
