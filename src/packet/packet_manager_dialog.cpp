/*
 * Drives the modal packet manager on controls loaded from a resource, each found by id and, apart
 * from the dialog itself, optional. Fill() is the centre: it lists the directory in Listed by
 * CurrentOrder and resets the model, after which its callers choose a row again, since a reset
 * clears the selection. The button handlers work on the selected row and turn its file name into a
 * path under Listed. The outcome leaves through State.Run.PacketPath, and the finished signal
 * stores the order and writes the settings.
 */
#include "packet/packet_manager_dialog.h"

#include "app/settings.h"
#include "packet/directory_picker.h"
#include "packet/packet_list_model.h"
#include "packet/packet_options_dialog.h"
#include "platform/file_lookup.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kErrorCaption = QStringLiteral("Error");
const QString kDeleteCaption = QStringLiteral("Delete");

QString JoinPath(const QString &dir, const QString &name) {
    // A root directory already ends in a slash: "/" and "A.QWK" give "/A.QWK", not "//A.QWK".
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

PromptAnswer Tell(const QString &caption, const QString &text, PromptIcon icon) {
    return CurrentPrompter().Ask(caption, text, icon, PromptButtons::Ok);
}

int RadioIdOf(PacketOrder order) {
    switch (order) {
    case PacketOrder::NewestFirst:
        return TPacketManagerDialog::kNewestFirstId;
    case PacketOrder::ByName:
        return TPacketManagerDialog::kByNameId;
    case PacketOrder::OldestFirst:
        break;
    }
    return TPacketManagerDialog::kOldestFirstId;
}

} // namespace

TPacketManagerDialog::TPacketManagerDialog(QWidget *parent, AppState &state, const QString &startDir)
    : State(state), Window(LoadDialog(QStringLiteral("FileOpen"), parent)) {
    // Model stays null on this path too, which is why Exec() and Lines() test for it and answer
    // false and an empty list.
    if (!Window)
        return;
    Window->installEventFilter(this);
    Packets = FindControl<QListView>(Window.get(), kPacketListId);
    Directories = FindControl<QListWidget>(Window.get(), kDirectoryListId);
    DirectoryText = FindControl<QLabel>(Window.get(), kDirectoryTextId);
    Keep = FindControl<QCheckBox>(Window.get(), kKeepId);

    Model = new PacketListModel(this);
    if (Packets) {
        Packets->setModel(Model);
        Packets->setFont(LogFontToQFont(LogFont::StockOemFixed()));
        Packets->installEventFilter(this);
        connect(Packets, &QListView::doubleClicked, this, [this] { OnOk(); });
    }
    if (Directories)
        connect(Directories, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem *item) { OnDirectoryActivated(item); });

    if (Keep) {
        Keep->setChecked(State.Data.PacketListOption2 == 1);
        // setChecked() does not emit clicked, so ticking the box from code, here or in
        // OnOptions(), writes nothing back to State.
        connect(Keep, &QCheckBox::clicked, this,
                [this](bool checked) { State.Data.PacketListOption2 = checked ? 1 : 0; });
    }
    CurrentOrder = PacketOrderFromOption(State.Data.PacketListOption);
    for (const PacketOrder order :
         {PacketOrder::NewestFirst, PacketOrder::ByName, PacketOrder::OldestFirst}) {
        auto *radio = FindControl<QRadioButton>(Window.get(), RadioIdOf(order));
        if (!radio)
            continue;
        radio->setChecked(order == CurrentOrder);
        // order is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(radio, &QRadioButton::clicked, this, [this, order] { SetOrder(order); });
    }

    const auto button = [this](int id, void (TPacketManagerDialog::*handler)()) {
        if (auto *b = FindControl<QPushButton>(Window.get(), id))
            connect(b, &QPushButton::clicked, this, handler);
    };
    button(kOkId, &TPacketManagerDialog::OnOk);
    button(kRenameId, &TPacketManagerDialog::OnRename);
    button(kDeleteId, &TPacketManagerDialog::OnDelete);
    button(kDeleteReplyId, &TPacketManagerDialog::OnDeleteReply);
    button(kOptionsId, &TPacketManagerDialog::OnOptions);
    if (auto *b = FindControl<QPushButton>(Window.get(), kTickleId))
        connect(b, &QPushButton::clicked, this, [] {
            Tell(QStringLiteral("Oh, Baby"), QStringLiteral("That tickles!"), PromptIcon::Exclamation);
        });
    if (auto *b = FindControl<QPushButton>(Window.get(), kHelpId))
        connect(b, &QPushButton::clicked, this, [] { CurrentHelp().ShowContext(kHelpTopic); });

    // However the dialog ends, the order and the keep flag are kept.
    connect(Window.get(), &QDialog::finished, this, [this] {
        StoreSortOrder();
        WriteSettings(State);
    });

    // Fill() reads Listed, CurrentOrder and Model, so all three must be set before it runs.
    Listed = ExistingDirectory(startDir, QDir::currentPath());
    Fill();
    if (Model->rowCount() > 0)
        Select(0);
    if (Packets)
        Packets->setFocus();
}

TPacketManagerDialog::~TPacketManagerDialog() {
    // The list's model goes with this object; the view must not outlive it holding it.
    if (Packets)
        Packets->setModel(nullptr);
}

bool TPacketManagerDialog::Exec() {
    return Window && Window->exec() == QDialog::Accepted;
}

QStringList TPacketManagerDialog::Lines() const {
    return Model ? Model->Lines() : QStringList();
}

bool TPacketManagerDialog::eventFilter(QObject *watched, QEvent *event) {
    // Returning true ends the key press here, so the list view never handles Delete itself; other
    // events go on as usual.
    if (watched == Packets && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TPacketManagerDialog::Fill() {
    if (Directories)
        FillDirectoryList(Directories, Listed, false);
    if (DirectoryText)
        DirectoryText->setText(QDir::toNativeSeparators(Listed));
    // A fill can delete files, because FillPacketList() applies the age rule to the directory. Any
    // refill may therefore prune, even one that only changes the order, and rows counted before it
    // may be out of date afterwards.
    const PacketListResult result = FillPacketList(PacketListRequest::FromState(State, Listed, CurrentOrder));
    Model->Reset(result.Entries, result.Lines);
}

void TPacketManagerDialog::ChangeDirectory(const QString &dir) {
    // An unusable directory leaves the present list and its selection as they are.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    Listed = ExistingDirectory(dir, Listed);
    Fill();
    if (Model->rowCount() > 0)
        Select(0);
}

// Refills and selects the named packet again when it is still listed.
void TPacketManagerDialog::FillKeeping(const QString &fileName, int fallbackRow) {
    Fill();
    const int rows = Model->rowCount();
    if (rows == 0)
        return;
    const int row = Model->RowOf(fileName);
    // A name no longer listed falls back to fallbackRow, then to the first row: with 3 rows left,
    // a fallback of 2 is selected, while 3 is out of range and gives row 0.
    Select(row >= 0 ? row : (fallbackRow >= 0 && fallbackRow < rows ? fallbackRow : 0));
}

void TPacketManagerDialog::Select(int row) {
    if (!Packets || row < 0 || row >= Model->rowCount())
        return;
    Packets->setCurrentIndex(Model->index(row));
}

int TPacketManagerDialog::SelectedRow() const {
    if (!Packets)
        return -1;
    // This asks for the selection, not the current index, so a row that merely has the cursor does
    // not count and the handlers report that nothing is marked.
    const QModelIndexList selected = Packets->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void TPacketManagerDialog::SetOrder(PacketOrder order) {
    const int row = SelectedRow();
    // The name is taken before the refill because a row number stands for another packet once the
    // order changes. With nothing selected, the empty name leads FillKeeping() to row 0.
    const QString selected = row >= 0 ? Model->Entry(row).FileName : QString();
    CurrentOrder = order;
    FillKeeping(selected, 0);
}

void TPacketManagerDialog::StoreSortOrder() {
    // The enum's own number is stored, such as 2 for ByName; the constructor turns it back with
    // PacketOrderFromOption().
    State.Data.PacketListOption = qint16(CurrentOrder);
}

void TPacketManagerDialog::OnOk() {
    // OK with the focus on a selected directory enters that directory and leaves the dialog open,
    // instead of choosing a packet.
    if (Directories && Directories->hasFocus() && Directories->currentItem() &&
        Directories->currentItem()->isSelected()) {
        OnDirectoryActivated(Directories->currentItem());
        return;
    }
    const int row = SelectedRow();
    if (row < 0) {
        Tell(QStringLiteral("File Open Error"), QStringLiteral("There is no file marked to open!"),
             PromptIcon::Stop);
        return;
    }
    RunState &run = State.Run;
    run.PacketPath = JoinPath(Listed, Model->Entry(row).FileName);
    if (WantsAutoRename(State, run.PacketPath, Keep && Keep->isChecked())) {
        // For MAIL.QWK this is the first free name of MAIL.QWA, MAIL.QWB and so on. When all are
        // taken, the name ending in Z comes back and RenamePacket() refuses it as existing.
        const QString renamed = AutoRenameName(run.PacketPath);
        // Run.PacketPath already holds the old path, so a failed rename is only reported and the
        // packet is still accepted under its old name.
        if (RenamePacket(State.ProgramDir, run.PacketPath, renamed))
            run.PacketPath = renamed;
        else
            Tell(kErrorCaption, QStringLiteral("Auto renaming of QWK packet was not successful."),
                 PromptIcon::Stop);
    }
    StoreSortOrder();
    Window->accept();
}

void TPacketManagerDialog::OnDelete() {
    const int row = SelectedRow();
    if (row < 0) {
        Tell(kErrorCaption, QStringLiteral("There is nothing marked to delete..."), PromptIcon::Stop);
        return;
    }
    const QString fileName = Model->Entry(row).FileName;
    if (State.Cfg.ConfirmationMessages &&
        CurrentPrompter().Ask(kDeleteCaption,
                              QStringLiteral("Delete [") + fileName + QStringLiteral("], are you sure?"),
                              PromptIcon::Exclamation, PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    // A packet that could not be deleted keeps its line: the list never shows it gone when it is not.
    const QString path = JoinPath(Listed, fileName);
    // A failed remove still counts as done when the file is gone, so a packet deleted elsewhere in
    // the meantime loses its line too.
    if (!QFile::remove(path) && QFileInfo::exists(path))
        return;
    Model->RemoveEntry(row);
    const int rows = Model->rowCount();
    if (rows > 0)
        Select(row < rows ? row : 0);
}

void TPacketManagerDialog::OnDeleteReply() {
    const int row = SelectedRow();
    if (row < 0) {
        Tell(kErrorCaption, QStringLiteral("There is nothing marked to delete..."), PromptIcon::Stop);
        return;
    }
    const QString repPath = State.Cfg.RepPath;
    const QString name = ReplyPacketName(Model->Entry(row));
    const QString found = repPath.isEmpty() ? QString() : FindFileNoCase(repPath, name);
    QFile probe(found);
    // Opening the file checks that it can be read before the user is asked to confirm. The message
    // names the expected path, since found may be empty.
    if (found.isEmpty() || !QFileInfo(found).isFile() || !probe.open(QIODevice::ReadOnly)) {
        Tell(kDeleteCaption, QLatin1Char('[') + JoinPath(repPath, name) + QStringLiteral("], was not found!"),
             PromptIcon::Stop);
        return;
    }
    // The probe must be closed before the removal, as Windows does not delete a file that is held
    // open this way.
    probe.close();
    if (State.Cfg.ConfirmationMessages &&
        CurrentPrompter().Ask(kDeleteCaption,
                              QStringLiteral("Delete [") + found + QStringLiteral("], are you sure?"),
                              PromptIcon::Question, PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    QFile::remove(found);
    Fill();
    if (Model->rowCount() > 0)
        Select(row > 0 ? row - 1 : 0);
}

void TPacketManagerDialog::OnRename() {
    const int row = SelectedRow();
    if (row < 0) {
        Tell(kErrorCaption, QStringLiteral("There is nothing marked to rename..."), PromptIcon::Stop);
        return;
    }
    RunState &run = State.Run;
    // Run.PacketPath is set before the dialog opens and stays on this packet when the rename is
    // cancelled or fails.
    run.PacketPath = JoinPath(Listed, Model->Entry(row).FileName);
    QString keepSelected = Model->Entry(row).FileName;

    const std::unique_ptr<QDialog> dialog(LoadDialog(QStringLiteral("Rename"), Window.get()));
    // Id 105 is also the newest-first button of the manager; the search is made in the Rename
    // dialog, so the two do not clash.
    auto *edit = FindControl<QLineEdit>(dialog.get(), kRenameEditId);
    if (edit) {
        edit->setText(AutoRenameName(run.PacketPath));
        if (dialog->exec() == QDialog::Accepted) {
            // A bare name stays in the listed directory.
            const QString typed = edit->text().trimmed();
            // An absolute name is taken as typed, so the packet can move to another directory.
            // Empty text is kept empty, because absoluteFilePath() would turn it into the listed
            // directory itself.
            const QString target = typed.isEmpty() ? QString() : QDir(Listed).absoluteFilePath(typed);
            if (RenamePacket(State.ProgramDir, run.PacketPath, target)) {
                run.PacketPath = target;
                // The new name is selected only when the file stayed in the listed directory.
                // Otherwise the old name is looked for, is no longer found, and FillKeeping() uses
                // the row it had.
                if (QFileInfo(target).absolutePath() ==
                    QFileInfo(JoinPath(Listed, keepSelected)).absolutePath())
                    keepSelected = QFileInfo(target).fileName();
            } else {
                Tell(kErrorCaption, QStringLiteral("There was an error renaming your packet"),
                     PromptIcon::Stop);
            }
        }
    }
    FillKeeping(keepSelected, row);
}

void TPacketManagerDialog::OnOptions() {
    // The options dialog edits the same keep flag, so the box is brought into line with it.
    // Nothing is refilled here; changed settings reach the list at the next Fill().
    if (RunPacketOptions(Window.get(), State) && Keep)
        Keep->setChecked(State.Data.PacketListOption2 == 1);
}

void TPacketManagerDialog::OnDirectoryActivated(QListWidgetItem *item) {
    ChangeDirectory(DirectoryOfItem(item));
}

bool ChoosePacket(QWidget *parent, AppState &state, QString &path) {
    TPacketManagerDialog dialog(parent, state, path);
    const bool chosen = dialog.Exec();
    // path is overwritten after a cancel as well, with whatever Run.PacketPath then holds, so
    // callers must go by the return value.
    path = state.Run.PacketPath;
    return chosen;
}

QString ChoosePacketFile(QWidget *parent, AppState &state, const QString &startDir) {
    // This is a copy because ChoosePacket() overwrites its argument, and Run.QwkDir must keep its
    // value.
    QString path = startDir.isEmpty() ? state.Run.QwkDir : startDir;
    return ChoosePacket(parent, state, path) ? state.Run.PacketPath : QString();
}
