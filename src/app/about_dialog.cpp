/*
 * Shows the About box, in which a picture scrolls away through the credit lines and ends on the
 * same picture. CreateAboutDialog loads the template, puts the view in its frame and lays the
 * other controls out below it. A click on the credits button calls Start, which resets the offset
 * and arms the timer. Each tick then moves Scroll and asks for a repaint, and paintEvent works out
 * what to draw from Scroll and the timer alone.
 */
#include "app/about_dialog.h"

#include "app/startup.h"
#include "platform/paths.h"
#include "platform/wave_player.h"
#include "res/resource_ui.h"
#include "res/resources.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>

TCreditsView::TCreditsView(const QPixmap &picture, const QStringList &credits, QWidget *parent)
    : QWidget(parent), Picture(picture), Credits(credits) {
    // paintEvent fills the whole rectangle itself, so Qt need not erase first. Without that fill,
    // old pixels would stay on screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Scrolling and painting use height() as the height of the picture, so the view must keep
    // exactly this size.
    setFixedSize(Picture.isNull() ? QSize(240, 160) : Picture.deviceIndependentSize().toSize());
}

int TCreditsView::LineHeight() const {
    const QFontMetrics fm(font());
    return fm.height() + fm.leading() + 5;
}

int TCreditsView::ContentHeight() const { return 2 * height() + int(Credits.size()) * LineHeight(); }

void TCreditsView::Start() {
    Scroll = 0;
    Timer.start(kStepMs, this);
    update();
}

void TCreditsView::timerEvent(QTimerEvent *e) {
    if (e->timerId() != Timer.timerId())
        return QWidget::timerEvent(e);
    // With a view 160 pixels high and 13 lines of 20 pixels, the content is 580 high and the run
    // ends at 420, after 210 ticks or about 17 seconds.
    Scroll += kStepPixels;
    // Once the closing picture has scrolled fully into view, everything has passed by.
    if (Scroll >= ContentHeight() - height()) {
        Timer.stop();
        // At the end the closing picture sits at the top of the view, just where the opening one
        // is drawn at offset 0, so the reset causes no visible jump.
        Scroll = 0;
    }
    update();
}

void TCreditsView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    int y = -Scroll;
    p.drawPixmap(0, y, Picture);
    y += height();
    if (Scroll == 0 && !Timer.isActive())
        return;
    p.setPen(Qt::white);
    const int line = LineHeight();
    for (const QString &text : Credits) {
        if (y + line > 0 && y < height())
            p.drawText(QRect(0, y, width(), line), Qt::AlignCenter, text);
        y += line;
    }
    p.drawPixmap(0, y, Picture);
}

QStringList AboutCredits() {
    return {QStringLiteral("Ravlen"),
            QStringLiteral("an offline reader for QWK mail"),
            QString(),
            QStringLiteral("Written by the Ravlen developers"),
            QString(),
            QStringLiteral("Built with Qt and libarchive"),
            QStringLiteral("Spelling by Hunspell"),
            QString(),
            QStringLiteral("Thanks to every sysop"),
            QStringLiteral("who keeps a board running,"),
            QStringLiteral("and to every caller"),
            QStringLiteral("who still packs a reply."),
            QString()};
}

QDialog *CreateAboutDialog(QWidget *owner, const QString &programDir) {
    QDialog *dlg = LoadDialog(QStringLiteral("About2"), owner);
    if (!dlg)
        return nullptr;
    dlg->setWindowTitle(QStringLiteral("About"));
    auto *frame = FindControl<QFrame>(dlg, 100);
    auto *line = FindControl<QFrame>(dlg, 101);
    auto *resources = FindControl<QLabel>(dlg, 108);
    auto *ok = FindControl<QPushButton>(dlg, 1);
    auto *credits = FindControl<QPushButton>(dlg, 103);
    // The credits button is not required: without it the OK button is centred alone. If one of the
    // others is missing, the dialog is returned as the template laid it out, with no picture.
    if (!frame || !line || !resources || !ok)
        return dlg;

    auto *view = new TCreditsView(Resources::Bitmap(QStringLiteral("About")), AboutCredits(), frame);
    view->setObjectName(QStringLiteral("creditsView"));
    const QScreen *screen = owner ? owner->screen() : nullptr;
    // An eighth of an inch: 96 dots per inch give 12 pixels, the same as the fallback without an
    // owner.
    const int margin = screen ? qMax(4, int(screen->logicalDotsPerInch() / 8)) : 12;
    view->move(margin, margin);
    frame->setFixedSize(view->width() + 2 * margin, view->height() + 2 * margin);

    const int width = frame->width() + 2 * margin;
    frame->move(margin, margin);
    int y = frame->y() + frame->height() + margin;
    line->setGeometry(0, y, width, 3);
    y += 3 + margin / 2;
    resources->setText(QStringLiteral("System Resources: %1% free").arg(FreeMemoryPercent()));
    resources->setGeometry(0, y, width, resources->sizeHint().height());
    y += resources->height() + margin / 2;
    const int buttonWidth = qMax(ok->sizeHint().width(), 80);
    const int buttonHeight = ok->sizeHint().height();
    if (credits) {
        const int gap = margin;
        const int x = (width - 2 * buttonWidth - gap) / 2;
        ok->setGeometry(x, y, buttonWidth, buttonHeight);
        credits->setGeometry(x + buttonWidth + gap, y, buttonWidth, buttonHeight);
        // The view is the context object, so the connection ends with it and the captured pointer
        // is not used afterwards. programDir is captured by value because the click comes after
        // this function has returned.
        QObject::connect(credits, &QPushButton::clicked, view, [view, programDir] {
            CurrentWavePlayer().Play(ProgramFile(programDir, QStringLiteral("Vodev.dlc")),
                                     kSndAsync | kSndNoDefault);
            view->Start();
        });
    } else {
        ok->setGeometry((width - buttonWidth) / 2, y, buttonWidth, buttonHeight);
    }
    dlg->setFixedSize(width, y + buttonHeight + margin);
    if (owner)
        dlg->move(owner->geometry().center() - dlg->rect().center());
    return dlg;
}
