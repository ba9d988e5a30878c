/*
 * Lets the user pick a remembered BBS and acts on it: prepares an empty packet, reopens a reply
 * packet or copies a pointer file. Exec fills the list and runs the dialog; the OK button and a
 * double click both lead to the derived class's Ok, which accepts the dialog only after its action
 * succeeded. The rows carry a record position, which is looked up in Listed and, where a full
 * record is needed, checked against the file again. Work on the packet itself is left to the
 * preparer function given at construction.
 */
#include "packet/bbs_list_dialogs.h"

#include "app/settings.h"
#include "packet/directory_picker.h"
#include "platform/help.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kErrorCaption = QStringLiteral("Error");
constexpr int kPositionRole = Qt::UserRole;

} // namespace

TBbsListDialog::TBbsListDialog(AppState &state, BbsListKind kind, const QString &templateName,
                               QWidget *parent)
    : State(state), Kind(kind), Window(LoadDialog(templateName, parent)) {
    // A template that does not load leaves Window null and Items null, and Exec then returns false
    // without showing anything.
    if (!Window)
        return;
    Window->setObjectName(templateName);
    Items = FindControl<QListWidget>(Window.get(), kListId);
    if (Items) {
        Items->setFont(LogFontToQFont(State.Run.ListFont));
        QObject::connect(Items, &QListWidget::itemDoubleClicked, Window.get(), [this] { Ok(); });
    }
    // Ok is pure virtual here, but the lambda calls it only at a click, when the derived object is
    // complete.
    if (auto *ok = FindControl<QPushButton>(Window.get(), 1))
        QObject::connect(ok, &QPushButton::clicked, Window.get(), [this] { Ok(); });
}

// Defined here because the header only declares QDialog, and unique_ptr needs the full type to
// delete it.
TBbsListDialog::~TBbsListDialog() = default;

void TBbsListDialog::Fill() {
    Listed = BbsList(State, Kind);
    if (!Items)
        return;
    Items->clear();
    for (const BbsListLine &line : Listed.Lines) {
        auto *item = new QListWidgetItem(line.Text, Items);
        // The row keeps the line's record position, because SelectedRecord uses that number as an
        // index into the records of the file, where a row number need not fit.
        item->setData(kPositionRole, QVariant::fromValue(line.Position));
    }
}

bool TBbsListDialog::Exec() {
    if (!Window || !Items)
        return false;
    Fill();
    return Window->exec() == QDialog::Accepted;
}

const BbsListLine *TBbsListDialog::SelectedLine() const {
    if (!Items)
        return nullptr;
    const QListWidgetItem *item = Items->currentItem();
    // Qt can have a current item that is not selected, for example one that only has the keyboard
    // focus; that does not count as a choice.
    if (!item || !item->isSelected())
        return nullptr;
    const qsizetype position = item->data(kPositionRole).value<qsizetype>();
    // The pointer returned leads into Listed, so it must not be used after Listed is assigned
    // again.
    for (const BbsListLine &line : Listed.Lines)
        if (line.Position == position)
            return &line;
    return nullptr;
}

bool TBbsListDialog::SelectedRecord(BbsRecord &record) const {
    const BbsListLine *line = SelectedLine();
    if (!line)
        return false;
    const QList<BbsRecord> records = ReadBbsRecords(BbsIdsFile(State.ProgramDir));
    // The file may have changed under the dialog: the line stands only for its own BBS.
    if (line->Position >= records.size() || records[line->Position].BbsId != line->BbsId)
        return false;
    record = records[line->Position];
    return true;
}

void TBbsListDialog::Tell(const QString &text, PromptIcon icon) const {
    CurrentPrompter().Ask(kErrorCaption, text, icon, PromptButtons::Ok);
}

// ---- "NewPacket" ----

TNewPacketDialog::TNewPacketDialog(AppState &state, EmptyPacketPreparer prepare, QWidget *parent)
    : TBbsListDialog(state, BbsListKind::NewPacket, QStringLiteral("NewPacket"), parent),
      Preparer(std::move(prepare)) {
    if (!Window)
        return;
    if (auto *remove = FindControl<QPushButton>(Window.get(), kDeleteId))
        QObject::connect(remove, &QPushButton::clicked, Window.get(), [this] { Delete(); });
    if (auto *help = FindControl<QPushButton>(Window.get(), kHelpId))
        QObject::connect(help, &QPushButton::clicked, Window.get(),
                         [] { CurrentHelp().ShowContext(kHelpContext); });
}

// Typed text wins over the selected line: if the edit holds more than blanks, the list is not
// looked at, even when the typed id is refused. A refused id keeps the dialog open for correction.
void TNewPacketDialog::Ok() {
    const QLineEdit *edit = FindControl<QLineEdit>(Window.get(), kEditId);
    const QString typed = edit ? edit->text() : QString();
    if (!typed.trimmed().isEmpty()) {
        const TypedBbsId id = ParseTypedBbsId(typed);
        if (!id.Problem.isEmpty()) {
            Tell(id.Problem, PromptIcon::Stop);
            return;
        }
        PrepareRequest request;
        request.Record = UnknownBbsRecord(id.BbsId, State.Cfg.UserName);
        request.Kind = PrepareKind::TypedId;
        request.SaveInfoLine = id.SaveInfoLine;
        Prepare(request);
        return;
    }
    PrepareRequest request;
    // SelectedRecord also fails when the file no longer matches the line, so that case gets the
    // same message as no selection.
    if (!Listed.Opened || !SelectedRecord(request.Record)) {
        Tell(QStringLiteral("There is no packet marked to create!"), PromptIcon::Stop);
        return;
    }
    request.Kind = PrepareKind::NewPacket;
    Prepare(request);
}

void TNewPacketDialog::Prepare(const PrepareRequest &request) {
    const PrepareResult result = Preparer(request);
    if (result.Ok) {
        // The empty packet's conferences have no messages: without this the list would be empty.
        State.Run.ShowAllConfs = true;
        Window->accept();
        return;
    }
    // Reported means the user has already been told, so a second message box is held back.
    if (!result.Reported)
        Tell(result.Message(), PromptIcon::Stop);
    // Only a failed write ends the dialog here; after any other failure it stays open and another
    // BBS can be tried.
    if (result.WriteFailed) {
        State.Run.ShowAllConfs = false;
        Window->reject();
    }
}

void TNewPacketDialog::Delete() {
    const BbsListLine *line = SelectedLine();
    if (!line)
        return;
    const QString problem = DeleteBbs(State.ProgramDir, line->BbsId);
    if (!problem.isEmpty()) {
        Tell(QStringLiteral("The BBS could not be deleted: %1").arg(problem), PromptIcon::Exclamation);
        return;
    }
    const int row = Items->currentRow();
    delete Items->takeItem(row);
    Listed = BbsList(State, Kind);
    if (Items->count() > 0) {
        // The selection stays on the same row, or moves to the new last one: deleting row 2 of
        // three leaves two rows, and qMin(2, 1) gives row 1.
        Items->setCurrentRow(qMin(row, Items->count() - 1));
        Items->currentItem()->setSelected(true);
    }
}

// ---- "ReOpenReplies" ----

TReopenRepliesDialog::TReopenRepliesDialog(AppState &state, EmptyPacketPreparer prepare, QWidget *parent)
    : TBbsListDialog(state, BbsListKind::ReOpenReplies, QStringLiteral("ReOpenReplies"), parent),
      Preparer(std::move(prepare)) {}

// Only an unopened list is answered with a message; when no line is selected, or its record has
// changed in the file, the click has no effect.
void TReopenRepliesDialog::Ok() {
    if (!Listed.Opened) {
        Tell(QStringLiteral("There is no packet marked to open!"), PromptIcon::Stop);
        return;
    }
    PrepareRequest request;
    if (!SelectedRecord(request.Record))
        return;
    request.Kind = PrepareKind::ReOpenReplies;
    const PrepareResult result = Preparer(request);
    if (result.Ok) {
        Window->accept();
        return;
    }
    if (!result.Reported)
        Tell(result.Message(), PromptIcon::Stop);
    if (result.WriteFailed)
        Window->reject();
}

// ---- "CopyPtr" ----

TCopyPtrDialog::TCopyPtrDialog(AppState &state, QWidget *parent)
    : TBbsListDialog(state, BbsListKind::CopyPtr, QStringLiteral("CopyPtr"), parent) {}

void TCopyPtrDialog::Ok() {
    const BbsListLine *line = SelectedLine();
    if (!line) {
        Tell(QStringLiteral("You have not selected a PTR file to copy!"), PromptIcon::Exclamation);
        return;
    }
    // The id is copied before the directory picker runs, so the copy below does not depend on the
    // pointer into Listed.
    const QByteArray id = line->BbsId;
    QString dir = State.ProgramDir;
    // The picker starts from the program directory and writes the choice back into dir.
    if (!PickDirectory(Window.get(), dir, QStringLiteral("Copy PTR file to:")))
        return;
    const CopyPtrResult copied = CopyPointerFile(State.ProgramDir, id, dir);
    if (!copied.Ok) {
        Tell(QStringLiteral("The pointer file could not be copied to %1: %2")
                 .arg(copied.Target, copied.Reason),
             PromptIcon::Stop);
        return;
    }
    Window->accept();
}
