/*
 * Runs the folder manager window. A change of the current folder makes ListMessages() load that
 * folder's messages into the model, select the first and draw its preview; a change of the current
 * message redraws the preview. The buttons lead to methods that work on the current row, call the
 * database and then bring the lists up to date. Database failures come back as text and are shown
 * in a prompt. The external viewer and printing both go through a text file from
 * WriteViewerFile(), while Reply() hands the message to the main frame.
 */
#include "folders/folder_view_dialog.h"

#include "app/frame_services.h"
#include "app/settings.h"
#include "app/stored_reply.h"
#include "folders/folder_dialogs.h"
#include "output/print_job.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/start_program.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

namespace {

const QString kErrorCaption = QStringLiteral("Error");
// Folder items carry both numbers: rename and delete address the folder by record, while listing
// its messages goes by ID.
constexpr int kRecordRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

PromptAnswer Tell(const QString &text, PromptIcon icon = PromptIcon::Stop) {
    return CurrentPrompter().Ask(kErrorCaption, text, icon, PromptButtons::Ok);
}

// Cuts or pads to exactly 25 characters, so the columns line up in a fixed font; a text of 3
// characters gets 22 blanks after it. The header must reach offset + 25 bytes.
QString Field25(const QByteArray &header, int offset) {
    return OemToUnicode(QByteArrayView(header).sliced(offset, 25)).leftJustified(25, QLatin1Char(' '), true);
}

QListWidgetItem *AddFolderItem(QListWidget *list, const FolderEntry &folder) {
    auto *item = new QListWidgetItem(OemToUnicode(folder.name, false), list);
    item->setData(kRecordRole, folder.record);
    item->setData(kIdRole, folder.id);
    return item;
}

} // namespace

// The reset makes the view drop its current index, so the caller has to select a row again.
void FolderMessageModel::SetMessages(QList<FolderMessage> messages, bool subjectFirst) {
    beginResetModel();
    Messages = std::move(messages);
    SubjectFirst = subjectFirst;
    endResetModel();
}

void FolderMessageModel::RemoveRow(int row) {
    beginRemoveRows({}, row, row);
    Messages.removeAt(row);
    endRemoveRows();
}

QString FolderMessageModel::Line(const QByteArray &header, bool subjectFirst) {
    const QString to = Field25(header, QwkHeader::kToOffset);
    const QString from = Field25(header, QwkHeader::kFromOffset);
    const QString subject = Field25(header, QwkHeader::kSubjectOffset);
    return subjectFirst ? subject + to + from : to + from + subject;
}

QVariant FolderMessageModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Messages.size())
        return {};
    return Line(Messages[index.row()].header, SubjectFirst);
}

// If the window cannot be loaded, the model and the control pointers stay null and Exec() does
// nothing.
TFolderViewDialog::TFolderViewDialog(FrameServices &frame)
    : Frame(frame), Db(frame.State().ProgramDir),
      Window(LoadDialog(QStringLiteral("Folder_View"), frame.FrameWidget())) {
    if (!Window)
        return;
    const QFont fixed = LogFontToQFont(LogFont::StockOemFixed());
    FolderList = FindControl<QListWidget>(Window.get(), kFoldersId);
    MessageList = FindControl<QListView>(Window.get(), kMessagesId);
    PreviewText = FindControl<QPlainTextEdit>(Window.get(), kPreviewId);
    Heading = FindControl<QLabel>(Window.get(), kHeadingId);
    MessageModel = new FolderMessageModel(this);
    for (QWidget *w : std::initializer_list<QWidget *>{FolderList, MessageList, PreviewText, Heading})
        if (w)
            w->setFont(fixed);
    if (Heading && Frame.State().Cfg.DisplaySubjectFirstOnQML)
        Heading->setText(kSubjectFirstHeading);
    if (MessageList) {
        MessageList->setModel(MessageModel);
        // With this set the view measures one row for its height instead of asking for the text of
        // a whole folder.
        MessageList->setUniformItemSizes(true);
        // setModel() gives the view a new selection model, so this connection has to come after
        // it.
        connect(MessageList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { ShowPreview(); });
        connect(MessageList, &QListView::doubleClicked, this, &TFolderViewDialog::ReadMessage);
    }
    const auto button = [this](int id, void (TFolderViewDialog::*handler)()) {
        if (auto *b = FindControl<QPushButton>(Window.get(), id))
            connect(b, &QPushButton::clicked, this, handler);
    };
    button(kNewFolderId, &TFolderViewDialog::NewFolder);
    button(kRenameFolderId, &TFolderViewDialog::RenameFolder);
    button(kDeleteFolderId, &TFolderViewDialog::DeleteFolder);
    button(kReadId, &TFolderViewDialog::ReadMessage);
    button(kDeleteMessageId, &TFolderViewDialog::DeleteMessage);
    button(kMoveId, &TFolderViewDialog::MoveMessage);
    button(kPrintId, &TFolderViewDialog::PrintMessage);
    button(kCopyId, &TFolderViewDialog::Copy);
    button(kReplyId, &TFolderViewDialog::Reply);
    if (auto *help = FindControl<QPushButton>(Window.get(), kHelpId))
        connect(help, &QPushButton::clicked, this, [] { CurrentHelp().ShowContext(kHelpContext); });

    if (!FolderList)
        return;
    QString error;
    for (const FolderEntry &folder : Db.ListFolders(&error))
        AddFolderItem(FolderList, folder);
    if (!error.isEmpty())
        Tell(error);
    // Connected after the list is filled, so filling it cannot set off listings. The direct
    // ListMessages() call covers a list without folders, where SelectFolder() does nothing and no
    // signal comes.
    connect(FolderList, &QListWidget::currentRowChanged, this, [this] { ListMessages(); });
    SelectFolder(0);
    ListMessages();
}

// Detaches the view while the model is still alive; the model is a child of this object and is
// deleted later, by QObject's destructor.
TFolderViewDialog::~TFolderViewDialog() {
    if (MessageList)
        MessageList->setModel(nullptr);
}

void TFolderViewDialog::Exec() {
    if (Window)
        Window->exec();
}

void TFolderViewDialog::SelectFolder(int row) {
    if (FolderList && row >= 0 && row < FolderList->count())
        FolderList->setCurrentRow(row);
}

void TFolderViewDialog::SelectMessage(int row) {
    if (MessageList && row >= 0 && row < MessageModel->rowCount())
        MessageList->setCurrentIndex(MessageModel->index(row));
}

qint32 TFolderViewDialog::CurrentFolderId() const {
    QListWidgetItem *item = FolderList ? FolderList->currentItem() : nullptr;
    return item ? item->data(kIdRole).toInt() : -1;
}

int TFolderViewDialog::SelectedMessageRow() const {
    if (!MessageList || !MessageList->currentIndex().isValid())
        return -1;
    return MessageList->currentIndex().row();
}

void TFolderViewDialog::ListMessages() {
    const qint32 id = CurrentFolderId();
    QString error;
    MessageModel->SetMessages(id < 0 ? QList<FolderMessage>{} : Db.ListMessages(id, &error),
                              Frame.State().Cfg.DisplaySubjectFirstOnQML);
    if (!error.isEmpty())
        Tell(error);
    // A model reset gives no currentRowChanged, and SelectMessage(0) does nothing in an empty
    // folder. The preview is therefore drawn explicitly, which also clears the text left from the
    // folder shown before.
    SelectMessage(0);
    ShowPreview();
}

void TFolderViewDialog::ShowPreview() {
    if (!PreviewText)
        return;
    const int row = SelectedMessageRow();
    PreviewText->setPlainText(
        row < 0 ? QString()
                : OemToUnicode(Db.RenderFolderMessage(MessageModel->At(row).block, false), false));
}

void TFolderViewDialog::NewFolder() {
    if (const auto folder = AskNewFolder(Window.get(), Db))
        AddFolderItem(FolderList, *folder);
}

void TFolderViewDialog::RenameFolder() {
    QListWidgetItem *item = FolderList ? FolderList->currentItem() : nullptr;
    if (!item) {
        Tell(QStringLiteral("There is no folder selected to edit!"));
        return;
    }
    TFolderNameDialog dialog(Window.get(), UnicodeToOem(item->text()));
    const auto name = dialog.Exec();
    if (!name)
        return;
    const FolderResult result = Db.RenameFolder(item->data(kRecordRole).toInt(), *name);
    if (!result.Ok()) {
        Tell(result.error);
        return;
    }
    // Read from the item before it is deleted below; the record and ID stay, the name is the new
    // one.
    const FolderEntry renamed{item->data(kRecordRole).toInt(), item->data(kIdRole).toInt(), *name};
    // Deleting the current item would make another folder current and load its messages. With the
    // signals blocked, the messages on screen stay, since they belong to the same folder ID. The
    // replacement item is appended, so a renamed folder moves to the end of the list.
    const QSignalBlocker quiet(FolderList);
    delete item;
    FolderList->setCurrentItem(AddFolderItem(FolderList, renamed));
    ShowPreview();
}

void TFolderViewDialog::DeleteFolder() {
    QListWidgetItem *item = FolderList ? FolderList->currentItem() : nullptr;
    if (!item) {
        Tell(QStringLiteral("There is no folder selected to delete..."));
        return;
    }
    if (CurrentPrompter().Ask(QStringLiteral("Delete Folder"), item->text(), PromptIcon::Exclamation,
                              PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    const FolderResult result = Db.DeleteFolder(item->data(kRecordRole).toInt());
    if (!result.Ok()) {
        Tell(result.error);
        return;
    }
    {
        // The blocker ends with this scope: deleting and reselecting stay silent, and
        // ListMessages() then runs once for the final choice. If this was the last folder, it
        // finds no ID and empties the messages and the preview.
        const QSignalBlocker quiet(FolderList);
        delete item;
        SelectFolder(0);
    }
    ListMessages();
}

void TFolderViewDialog::ReadMessage() {
    const int row = SelectedMessageRow();
    if (row < 0) {
        Tell(QStringLiteral("There is no message selected to read..."));
        return;
    }
    const qint32 block = MessageModel->At(row).block;
    const AppState &app = Frame.State();
    if (app.Cfg.UseExternalFolderViewer) {
        const QString file = WriteViewerFile(block);
        if (file.isEmpty())
            return;
        QString error;
        if (!StartViewer(app.Cfg.ExternalFolderViewer, file, app.ProgramDir, &error))
            Tell(error.isEmpty() ? QStringLiteral("The folder viewer could not be started.") : error);
        return;
    }
    TFolderMessageDialog dialog(Window.get(), Db, block);
    dialog.Exec();
}

void TFolderViewDialog::DeleteMessage() {
    const int row = SelectedMessageRow();
    if (row < 0) {
        Tell(QStringLiteral("There is no message selected to delete..."));
        return;
    }
    if (Frame.State().Cfg.ConfirmationMessages &&
        CurrentPrompter().Ask(QStringLiteral("Delete"), QStringLiteral("Are you sure?"),
                              PromptIcon::Exclamation, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    const FolderResult result = Db.DeleteMessage(MessageModel->At(row).block);
    if (!result.Ok()) {
        Tell(result.error);
        return;
    }
    MessageModel->RemoveRow(row);
    if (MessageModel->rowCount() == 0) {
        PreviewText->setPlainText(QStringLiteral("    "));
        return;
    }
    // The message that moved up into the gap becomes current, or else the new last one: of five
    // messages, deleting row 1 selects row 1 again, and deleting row 4 selects row 3.
    // ShowPreview() follows because a row that is already current gives no signal.
    SelectMessage(std::min(row, MessageModel->rowCount() - 1));
    ShowPreview();
}

void TFolderViewDialog::MoveMessage() {
    const int row = SelectedMessageRow();
    if (row < 0)
        return;
    // The index record serves twice: its folder ID preselects the present folder in the dialog,
    // and its record number is what MoveMessage() works on. A message without one is left alone.
    const auto record = Db.FindIndexRecord(MessageModel->At(row).block);
    if (!record)
        return;
    TMoveMessageDialog dialog(Window.get(), Db, MessageModel->At(row).header, record->folderId);
    if (const auto target = dialog.Exec()) {
        const FolderResult result = Db.MoveMessage(record->indexRecord, *target);
        if (!result.Ok())
            Tell(result.error);
    }
    // Runs after Cancel or a failure as well, which puts the selection back on the first message.
    ListMessages();
}

// The number goes up with each call, giving Folder$$.1, then Folder$$.2, so a viewer still showing
// an earlier file from this dialog keeps its text. A failure is reported here, and callers just
// stop on an empty path.
QString TFolderViewDialog::WriteViewerFile(qint32 block) {
    const QString dir = Frame.State().Run.WorkPath;
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/Folder$$.") + QString::number(++ViewerCounter);
    QSaveFile file(path);
    const QByteArray text = OemToUnicode(Db.RenderFolderMessage(block, true), false).toUtf8();
    // The order matters: QSaveFile writes to a temporary file and commit() puts it under the final
    // name, so a short write leaves no half file there.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        Tell(QStringLiteral("The file %1 could not be written.").arg(QDir::toNativeSeparators(path)));
        return {};
    }
    return path;
}

void TFolderViewDialog::PrintMessage() {
    const int row = SelectedMessageRow();
    if (row < 0)
        return;
    const QString file = WriteViewerFile(MessageModel->At(row).block);
    if (file.isEmpty())
        return;
    QFile printFile(file);
    if (!printFile.open(QIODevice::ReadOnly))
        return;
    // A text that ends in a line break leaves an empty last element: "a\r\nb\r\n" splits into a, b
    // and an empty string, which would print as a blank line.
    QStringList lines = QString::fromUtf8(printFile.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const AppState &app = Frame.State();
    TPrintJob job(Window.get(), QStringLiteral("N/A"), ResolveIniName(app.Run.IniFile));
    job.SetPdfStartDir(app.Cfg.ExportToDir);
    int first = 1;
    int last = int(lines.size());
    if (!job.PrintDialog(QStringLiteral("Ravlen"), first, last, false))
        return;
    for (int i = std::max(1, first); i <= std::min(last, int(lines.size())); ++i)
        job.PrintLine(lines[i - 1]);
    job.EndPrint();
}

void TFolderViewDialog::Copy() {
    if (!PreviewText)
        return;
    if (PreviewText->textCursor().hasSelection())
        PreviewText->copy();
    else
        QApplication::clipboard()->setText(PreviewText->toPlainText());
}

void TFolderViewDialog::Reply() {
    const int row = SelectedMessageRow();
    if (row < 0)
        return;
    const FolderMessage &message = MessageModel->At(row);
    StoredReplyRequest request;
    request.header = message.header;
    for (const QByteArray &line : Db.MessageLines(message.block))
        request.lines << OemToUnicode(line, false);
    const AppState &app = Frame.State();
    if (Frame.OpenPacket()) {
        // Both IDs are trimmed and upper-cased, so padding and letter case do not make the same
        // board look like another. With no packet open there is nothing to compare or close.
        const QByteArray stored =
            TrimField(
                QByteArrayView(message.header).sliced(FolderFormat::kBbsIdOffset, FolderFormat::kBbsIdSize))
                .toUpper();
        if (app.Run.BbsId.trimmed().toUpper().toLatin1() != stored) {
            if (app.Cfg.ConfirmationMessages &&
                CurrentPrompter().Ask(
                    QStringLiteral("Re-open Reply File"),
                    QStringLiteral("Are you sure you want to close the current packet and open "
                                   "another?"),
                    PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
                return;
            Frame.RunCommand(cm_ClosePacket);
        }
    }
    // The request is a local object passed by its address, so the frame has to finish with it
    // before returning. An answer of 1 closes this window; any other leaves it open.
    if (Frame.SendToFrame(pm_ReplyToHeader, request.lines.size(), reinterpret_cast<qintptr>(&request)) == 1)
        Window->accept();
}
