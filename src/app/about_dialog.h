#pragma once
#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDialog;

// The picture window of the About dialog: the bitmap, and on request the credits scrolling by.
class TCreditsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepPixels = 2;
    static constexpr int kStepMs = 80;

    TCreditsView(const QPixmap &picture, const QStringList &credits, QWidget *parent = nullptr);
    void Start();
    bool Scrolling() const { return Timer.isActive(); }
    int Offset() const { return Scroll; }
    // Height of everything that scrolls by: picture, credit lines, picture.
    int ContentHeight() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *e) override;

private:
    int LineHeight() const;

    QPixmap Picture;
    QStringList Credits;
    QBasicTimer Timer;
    int Scroll = 0;
};

// Builds the About dialog from its template around the picture window; the caller runs it.
QDialog *CreateAboutDialog(QWidget *owner, const QString &programDir);

// The credit lines of the About dialog.
QStringList AboutCredits();
