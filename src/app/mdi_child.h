#pragma once
#include <QWidget>

class PrivateMessage;
class QMdiSubWindow;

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
    // Called once the frame put the window into its sub-window: places and shows it as the
    // window's settings say.
    virtual void SetUp(QMdiSubWindow *sub);

protected:
    bool event(QEvent *e) override;
};
