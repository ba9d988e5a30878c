/*
 * Runs the dialog that copies one attachment to a target the user types or browses for. The
 * buttons set Outcome and end the dialog, and Run returns that value; a request to open the file
 * is only reported, leaving the opening to the caller. Browsing changes just the text of the
 * target field, and the copy itself starts from Confirm.
 */
#include "output/copy_attachment_dialog.h"

#include "app/settings.h"
#include "output/attachment_copy.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kNameLabel = 120;
constexpr int kTargetEdit = 101;
constexpr int kOkButton = 1;
constexpr int kOpenButton = 102;
constexpr int kBrowseButton = 103;

} // namespace

TCopyAttachmentDialog::TCopyAttachmentDialog(QWidget *parent, AppState &app, const QString &source)
    : App(app), Source(source), Dialog(LoadDialog(QStringLiteral("CopyAttachment"), parent)) {
    // If the resource gives no dialog, nothing is connected and Run answers Cancelled. The
    // controls are likewise optional, each being tested before use.
    if (!Dialog)
        return;
    const QString name = QFileInfo(source).fileName();
    if (auto *label = FindControl<QLabel>(Dialog.get(), kNameLabel))
        label->setText(QStringLiteral("Attachment: ") + name);
    if (auto *edit = FindControl<QLineEdit>(Dialog.get(), kTargetEdit))
        edit->setText(AttachmentCopyStartDir(app) + QLatin1Char('/') + name);
    // OK goes through Confirm, which may leave the dialog open.
    if (auto *ok = FindControl<QPushButton>(Dialog.get(), kOkButton))
        QObject::connect(ok, &QPushButton::clicked, Dialog.get(), [this] { Confirm(); });
    if (auto *open = FindControl<QPushButton>(Dialog.get(), kOpenButton))
        QObject::connect(open, &QPushButton::clicked, Dialog.get(), [this] {
            Outcome = Result::Open;
            Dialog->accept();
        });
    if (auto *browse = FindControl<QPushButton>(Dialog.get(), kBrowseButton))
        QObject::connect(browse, &QPushButton::clicked, Dialog.get(), [this] { Browse(); });
}

// Defined here because the unique_ptr needs the complete QDialog type to delete it, and the header
// only declares the class.
TCopyAttachmentDialog::~TCopyAttachmentDialog() = default;

QString TCopyAttachmentDialog::TargetText() const {
    const auto *edit = FindControl<QLineEdit>(Dialog.get(), kTargetEdit);
    return edit ? edit->text() : QString();
}

TCopyAttachmentDialog::Result TCopyAttachmentDialog::Run() {
    if (!Dialog)
        return Result::Cancelled;
    // Set before each run, so closing the dialog without a button that sets Outcome counts as
    // cancelled.
    Outcome = Result::Cancelled;
    Dialog->exec();
    return Outcome;
}

// An empty or refused target returns early and keeps the dialog open for another try. A failed
// copy does close it, with Failed as the result.
void TCopyAttachmentDialog::Confirm() {
    const QString target = AttachmentCopyTarget(App, TargetText());
    if (target.isEmpty())
        return;
    switch (CopyAttachmentOut(App, Source, target, CurrentPrompter())) {
    case AttachmentCopyOutcome::Refused:
        return;
    case AttachmentCopyOutcome::Copied:
        Outcome = Result::Copied;
        break;
    case AttachmentCopyOutcome::Failed:
        Outcome = Result::Failed;
        break;
    }
    Dialog->accept();
}

void TCopyAttachmentDialog::Browse() {
    // The typed text is resolved as Confirm would do it, so browsing starts in the folder and with
    // the name the copy would use.
    const QFileInfo target(AttachmentCopyTarget(App, TargetText()));
    QFileDialog dialog(Dialog.get(), QStringLiteral("Copy Attachment"), target.absolutePath());
    dialog.setObjectName(QStringLiteral("CopyAttachmentBrowse"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The copy asks before it replaces a file, and refuses links, itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("ZIP Files (*.zip)"), QStringLiteral("All Files (*)")});
    dialog.selectFile(target.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (auto *edit = FindControl<QLineEdit>(Dialog.get(), kTargetEdit))
        edit->setText(dialog.selectedFiles().first());
}
