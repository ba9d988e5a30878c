#pragma once
#include <QWidget>

class PrivateMessage;

// Base of every MDI child window: commands the frame does not handle and private messages
// arrive here by number.
class TMdiChild : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Window class name other windows look for ("ReadMsg", "ListConfs", ...).
    virtual QString ClassName() const = 0;
    // Returns whether the command was handled.
    virtual bool HandleCommand(int id) {
        Q_UNUSED(id);
        return false;
    }
    virtual qintptr HandleMessage(PrivateMessage &message);
    // The display fonts were re-created.
    virtual void FontsChanged() {}
    // Asked before the window closes; false keeps it open.
    virtual bool CanClose() { return true; }

protected:
    bool event(QEvent *e) override;
};
