#pragma once
// Answers modal dialogs in window tests. Header only, as it needs widgets and the support library
// does not.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

// Answers modal dialogs as they open, in order: each step waits for the dialog of its name to be the
// active modal window, then acts on it as a user would.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QDialog *)>;
    ModalScript() {
        connect(&Poll, &QTimer::timeout, this, &ModalScript::Tick);
        Poll.start(0);
    }
    void Then(const QString &name, Step step) { Steps.push_back({name, std::move(step)}); }
    bool Done() const { return Steps.empty(); }

private:
    // A step runs outside the timer's own call, so that a dialog it opens can be answered by the next one.
    void Tick() {
        if (Steps.empty() || Scheduled)
            return;
        QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != Steps.front().first)
            return;
        Step step = std::move(Steps.front().second);
        Steps.pop_front();
        Scheduled = true;
        QTimer::singleShot(0, this, [this, dialog, step] {
            Scheduled = false;
            if (!dialog)
                return;
            step(dialog);
            // A failed check inside a step must not leave the test waiting on an open dialog.
            if (QTest::currentTestFailed() && dialog && dialog->isVisible())
                dialog->reject();
        });
    }
    std::deque<std::pair<QString, Step>> Steps;
    QTimer Poll;
    bool Scheduled = false;
};
