/*
 * Drives real message boxes to check what TMessageBoxPrompter shows and which answer each key
 * gives. Ask does not return until its box is closed, so a BoxWatcher is armed beforehand and does
 * its work from timers that fire in the box's own event loop. It copies what the box shows and
 * then presses a key, which closes the box and lets Ask return. One test skips the loop and
 * inspects an unshown box from CreateBox.
 */
#include "platform/message_box_prompter.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// These declarations let the prompt enums travel through the test data columns.
Q_DECLARE_METATYPE(PromptIcon)
Q_DECLARE_METATYPE(PromptButtons)
Q_DECLARE_METATYPE(PromptAnswer)

namespace {

// Waits for the prompter's box to appear, records what it shows, and presses a key on it.
struct BoxWatcher {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // Stays false if no box was ever found, which tells an empty record from a box that really
    // showed nothing.
    bool seen = false;

    // Call this before Ask, because afterwards the test is blocked until the box closes. The timer
    // fires only once an event loop runs. It keeps a pointer to this watcher, which must therefore
    // outlive the polling.
    void PressWhenShown(int key) {
        QTimer::singleShot(0, [this, key] { Poll(key); });
    }
    void Poll(int key) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The first poll may come before the box is up, or find some other modal widget. It then
        // tries again every 10 ms.
        if (!box || !box->isVisible()) {
            QTimer::singleShot(10, [this, key] { Poll(key); });
            return;
        }
        seen = true;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // Button texts may carry a shortcut mark, so "&Yes" is stored as "Yes". Sorting follows
        // because the order of buttons in a box depends on the platform's style.
        for (QAbstractButton *b : box->buttons())
            buttons << b->text().remove(u'&');
        buttons.sort();
        // The key comes last, since it closes the box and nothing can be relied on to be readable
        // afterwards.
        QTest::keyClick(box, Qt::Key(key));
    }
};

} // namespace

class TestMessageBoxPrompter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxShowsCaptionTextIconAndButtons_data();
    void boxShowsCaptionTextIconAndButtons();
    void keysGiveDefaultAndEscapeAnswers_data();
    void keysGiveDefaultAndEscapeAnswers();
    void textIsShownAsIsNotAsMarkup();
};

void TestMessageBoxPrompter::boxShowsCaptionTextIconAndButtons_data() {
    QTest::addColumn<PromptIcon>("icon");
    QTest::addColumn<PromptButtons>("buttons");
    QTest::addColumn<int>("boxIcon");
    QTest::addColumn<QStringList>("labels");
    // Labels are listed alphabetically to match the watcher's sorted list, hence "No" before
    // "Yes".
    QTest::newRow("information, Ok") << PromptIcon::Information << PromptButtons::Ok
                                     << int(QMessageBox::Information) << QStringList{"OK"};
    QTest::newRow("question, YesNo") << PromptIcon::Question << PromptButtons::YesNo
                                     << int(QMessageBox::Question) << QStringList{"No", "Yes"};
    QTest::newRow("exclamation, OkCancel") << PromptIcon::Exclamation << PromptButtons::OkCancel
                                           << int(QMessageBox::Warning) << QStringList{"Cancel", "OK"};
    QTest::newRow("stop, YesNoCancel") << PromptIcon::Stop << PromptButtons::YesNoCancel
                                       << int(QMessageBox::Critical) << QStringList{"Cancel", "No", "Yes"};
    QTest::newRow("no icon") << PromptIcon::None << PromptButtons::Ok << int(QMessageBox::NoIcon)
                             << QStringList{"OK"};
}

void TestMessageBoxPrompter::boxShowsCaptionTextIconAndButtons() {
    QFETCH(PromptIcon, icon);
    QFETCH(PromptButtons, buttons);
    QFETCH(int, boxIcon);
    QFETCH(QStringList, labels);
    TMessageBoxPrompter prompter;
    BoxWatcher watcher;
    // Escape closes the box for every button set in the table, even a lone OK. The answer is
    // ignored here, as the other table covers it.
    watcher.PressWhenShown(Qt::Key_Escape);
    prompter.Ask("Close Mail Packet", "Close mail packet, are you sure?", icon, buttons);
    QVERIFY(watcher.seen);
    QCOMPARE(watcher.caption, QStringLiteral("Close Mail Packet"));
    QCOMPARE(watcher.text, QStringLiteral("Close mail packet, are you sure?"));
    QCOMPARE(int(watcher.icon), boxIcon);
    QCOMPARE(watcher.buttons, labels);
}

void TestMessageBoxPrompter::keysGiveDefaultAndEscapeAnswers_data() {
    QTest::addColumn<PromptButtons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<PromptAnswer>("answer");
    QTest::newRow("YesNo, Return") << PromptButtons::YesNo << int(Qt::Key_Return) << PromptAnswer::Yes;
    QTest::newRow("YesNo, Escape") << PromptButtons::YesNo << int(Qt::Key_Escape) << PromptAnswer::No;
    QTest::newRow("YesNoCancel, Return")
        << PromptButtons::YesNoCancel << int(Qt::Key_Return) << PromptAnswer::Yes;
    // With three buttons Escape means Cancel, while with Yes and No alone it means No.
    QTest::newRow("YesNoCancel, Escape")
        << PromptButtons::YesNoCancel << int(Qt::Key_Escape) << PromptAnswer::Cancel;
    QTest::newRow("OkCancel, Return") << PromptButtons::OkCancel << int(Qt::Key_Return) << PromptAnswer::Ok;
    QTest::newRow("OkCancel, Escape")
        << PromptButtons::OkCancel << int(Qt::Key_Escape) << PromptAnswer::Cancel;
    // A lone OK is the only possible answer, so Escape gives Ok too.
    QTest::newRow("Ok, Escape") << PromptButtons::Ok << int(Qt::Key_Escape) << PromptAnswer::Ok;
}

void TestMessageBoxPrompter::keysGiveDefaultAndEscapeAnswers() {
    QFETCH(PromptButtons, buttons);
    QFETCH(int, key);
    QFETCH(PromptAnswer, answer);
    // This test gives the prompter a visible owner, while the one above runs without. The owner is
    // declared first so that it is destroyed after the prompter that points to it.
    QWidget owner;
    owner.show();
    TMessageBoxPrompter prompter(&owner);
    BoxWatcher watcher;
    watcher.PressWhenShown(key);
    QCOMPARE(prompter.Ask("Question", "Go on?", PromptIcon::Question, buttons), answer);
    QVERIFY(watcher.seen);
}

void TestMessageBoxPrompter::textIsShownAsIsNotAsMarkup() {
    // The box has no parent to delete it, so the caller owns it and the unique_ptr frees it.
    std::unique_ptr<QMessageBox> box(TMessageBoxPrompter::CreateBox(
        nullptr, "Error", "<b>MYBBS.QWK</b> & more", PromptIcon::Stop, PromptButtons::Ok));
    // This is the check that counts: text() returns the string as it was set in any format, but
    // under Qt's default automatic format the <b> would be taken as markup.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), QStringLiteral("<b>MYBBS.QWK</b> & more"));
}

QTEST_MAIN(TestMessageBoxPrompter)
#include "tst_message_box_prompter.moc"
