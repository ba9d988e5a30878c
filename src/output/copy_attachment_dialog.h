#pragma once
// The dialog that copies a received attachment out ("CopyAttachment").
#include <QString>

#include <memory>

class AppState;
class QDialog;
class QWidget;

class TCopyAttachmentDialog {
public:
    enum class Result { Cancelled, Copied, Failed, Open };

    // source: the file in "Attach"; its name is offered in the start folder.
    TCopyAttachmentDialog(QWidget *parent, AppState &app, const QString &source);
    ~TCopyAttachmentDialog();

    // Shows the dialog until it ends: OK copies (a refused target keeps it open), "Open" asks the
    // window to open the file.
    Result Run();
    QDialog *Window() const { return Dialog.get(); }
    // The target as edit 101 holds it.
    QString TargetText() const;

private:
    void Confirm();
    void Browse();

    AppState &App;
    QString Source;
    std::unique_ptr<QDialog> Dialog;
    Result Outcome = Result::Cancelled;
};
