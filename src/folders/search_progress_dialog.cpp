/*
 * Shows how far a running scan has come and carries the user's wish to stop back to it. The scan
 * calls the hooks; each progress call updates the controls and runs pending events, during which a
 * click, Escape or a close request can set Stop. The scan then sees the flag when it next asks,
 * and the box stays up until its owner calls Close.
 */
#include "folders/search_progress_dialog.h"

#include "platform/private_message.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

TSearchProgressDialog::TSearchProgressDialog(QWidget *parent) : Window(LoadDialog("SearchDlg", parent)) {
    if (!Window)
        return;
    Window->setWindowModality(Qt::ApplicationModal);
    Bar = FindControl<QProgressBar>(Window.get(), kMeterId);
    Percent = FindControl<QLabel>(Window.get(), kPercentId);
    if (Bar) {
        Bar->setRange(0, 100);
        // The bar is a plain QProgressBar, so eventFilter answers the meter message on its behalf.
        Bar->installEventFilter(this);
    }
    if (auto *stop = FindControl<QPushButton>(Window.get(), kStopId))
        connect(stop, &QPushButton::clicked, this, [this] { Stop = true; });
    // Closing the box or pressing Escape asks for a stop too; the scan ends the dialog.
    Window->installEventFilter(this);
}

TSearchProgressDialog::~TSearchProgressDialog() = default;

void TSearchProgressDialog::Show() {
    if (!Window)
        return;
    Window->adjustSize();
    Window->show();
    // The frame's size is known once the window is shown.
    if (const QScreen *screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = Window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        Window->move(frame.topLeft());
    }
    Window->raise();
    QCoreApplication::processEvents();
}

void TSearchProgressDialog::Close() {
    if (Window) {
        // The filter goes first, so that later close events are no longer taken as a stop request.
        Window->removeEventFilter(this);
        Window->hide();
    }
}

void TSearchProgressDialog::SetPercent(int percent) {
    if (Bar)
        SendPrivateMessage(Bar, pm_MeterPosition, percent, 0);
    if (Percent)
        Percent->setText(QString::asprintf("%d%% complete ", percent));
    // Lets the box repaint and the Stop button react while the scan holds the thread.
    QCoreApplication::processEvents();
}

SearchHooks TSearchProgressDialog::Hooks() {
    SearchHooks hooks;
    // Both functions capture this object, so it must live as long as the hooks are in use.
    hooks.Progress = [this](int percent) { SetPercent(percent); };
    hooks.StopRequested = [this] { return Stop; };
    return hooks;
}

bool TSearchProgressDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Bar)
        return DispatchPrivateMessage(event, [this](PrivateMessage &m) -> qintptr {
            if (m.number == pm_MeterPosition)
                Bar->setValue(int(qBound(qintptr(0), m.wParam, qintptr(100))));
            return 0;
        });
    if (watched == Window.get()) {
        if (event->type() == QEvent::Close) {
            Stop = true;
            // Ignoring the event and reporting it as handled keeps the box open while the scan
            // still uses it. Escape is swallowed below for the same reason, as QDialog would
            // otherwise reject itself.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            Stop = true;
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
