#pragma once
#include "app/cfg_data.h"

#include <QWidget>

class PrivateMessage;
class QMdiSubWindow;
struct Config;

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

// Places and shows a new child by its stored rectangle: maximized with AllMaximized, or with
// UseWindowPos and an empty rectangle; at the rectangle with UseWindowPos; else at fallback's size.
void PlaceSubWindow(QMdiSubWindow *sub, const Config &cfg, const Rect16 &rect, const QSize &fallback);
// A child's rectangle as it is remembered: all zeros when maximized.
Rect16 RememberedRect(const QMdiSubWindow *sub);
// Stores the child's rectangle into rect when UseWindowPos and RememberWindowPositions are both on.
void RememberSubWindowRect(const QMdiSubWindow *sub, const Config &cfg, Rect16 &rect);
