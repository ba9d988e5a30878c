#pragma once
#include "folders/message_search.h"

#include <QObject>

#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

// The "SearchDlg" dialog shown while the packet is scanned: the meter, the percentage and Stop.
// It is modal to the whole program, so the other windows repaint but take no commands.
class TSearchProgressDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int kMeterId = 104;
    static constexpr int kPercentId = 120;
    static constexpr int kStopId = 202;

    explicit TSearchProgressDialog(QWidget *parent);
    ~TSearchProgressDialog() override;

    // Shows the dialog centred on the screen.
    void Show();
    void Close();

    // The meter's position and the percentage text; events then get their turn.
    void SetPercent(int percent);
    bool StopPressed() const { return Stop; }
    // The scan's window on this dialog.
    SearchHooks Hooks();

    QDialog *Dialog() const { return Window.get(); }
    QProgressBar *Meter() const { return Bar; }
    QLabel *PercentText() const { return Percent; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<QDialog> Window;
    QProgressBar *Bar = nullptr;
    QLabel *Percent = nullptr;
    bool Stop = false;
};
