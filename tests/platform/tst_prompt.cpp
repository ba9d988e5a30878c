/*
 * Checks the prompter interface that asks questions without tying callers to a real message box.
 * Code under test asks through CurrentPrompter, which is an AutoAnswerPrompter unless another has
 * been installed. A ScriptedPrompter installs itself when constructed, replies from a queue,
 * records each box and gives way to the previous prompter when destroyed. The tests therefore
 * depend on scopes: a script is in force just as long as its object lives, unless SetPrompter
 * replaces it.
 */
#include "platform/prompt.h"
#include "support/scripted_prompter.h"

#include <QtTest>

// Needed for these enums to be used as test data columns.
Q_DECLARE_METATYPE(PromptButtons)
Q_DECLARE_METATYPE(PromptAnswer)

class TestPrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultAndEscapeAnswers_data();
    void defaultAndEscapeAnswers();
    void autoAnswerTakesTheDefaultButton();
    void scriptedPrompterRecordsBoxesAndAnswersInOrder();
    void unexpectedBoxIsCountedAndDeclined();
    void installingAndRemovingPrompters();
};

void TestPrompt::defaultAndEscapeAnswers_data() {
    QTest::addColumn<PromptButtons>("buttons");
    QTest::addColumn<PromptAnswer>("byDefault");
    QTest::addColumn<PromptAnswer>("byEscape");
    // With a single button both ways of closing the box give the same answer.
    QTest::newRow("Ok") << PromptButtons::Ok << PromptAnswer::Ok << PromptAnswer::Ok;
    QTest::newRow("OkCancel") << PromptButtons::OkCancel << PromptAnswer::Ok << PromptAnswer::Cancel;
    QTest::newRow("YesNo") << PromptButtons::YesNo << PromptAnswer::Yes << PromptAnswer::No;
    QTest::newRow("YesNoCancel") << PromptButtons::YesNoCancel << PromptAnswer::Yes << PromptAnswer::Cancel;
}

void TestPrompt::defaultAndEscapeAnswers() {
    QFETCH(PromptButtons, buttons);
    QFETCH(PromptAnswer, byDefault);
    QFETCH(PromptAnswer, byEscape);
    QCOMPARE(DefaultAnswer(buttons), byDefault);
    QCOMPARE(EscapeAnswer(buttons), byEscape);
}

void TestPrompt::autoAnswerTakesTheDefaultButton() {
    // Asked directly, without being installed, so the result does not depend on the current
    // prompter.
    AutoAnswerPrompter automatic;
    QCOMPARE(automatic.Ask("Close Mail Packet", "Close mail packet, are you sure?", PromptIcon::Question,
                           PromptButtons::YesNo),
             PromptAnswer::Yes);
    QCOMPARE(automatic.Ask("Error", "Nothing", PromptIcon::Stop, PromptButtons::OkCancel), PromptAnswer::Ok);
}

void TestPrompt::scriptedPrompterRecordsBoxesAndAnswersInOrder() {
    ScriptedPrompter script;
    script.Queue(PromptAnswer::No);
    script.Queue(PromptAnswer::Yes);
    // Asking through CurrentPrompter, not through the script object, also proves that constructing
    // the script installed it.
    QCOMPARE(CurrentPrompter().Ask("First", "one", PromptIcon::Question, PromptButtons::YesNo),
             PromptAnswer::No);
    QCOMPARE(CurrentPrompter().Ask("Second", "two", PromptIcon::Exclamation, PromptButtons::YesNoCancel),
             PromptAnswer::Yes);
    QCOMPARE(script.Unexpected(), 0);
    // Both queued answers were used up, so the code asked as often as the script foresaw.
    QCOMPARE(script.Pending(), 0);
    QCOMPARE(int(script.Boxes().size()), 2);
    QCOMPARE(script.Boxes()[0].caption, QStringLiteral("First"));
    QCOMPARE(script.Boxes()[0].text, QStringLiteral("one"));
    QCOMPARE(script.Boxes()[0].icon, PromptIcon::Question);
    QCOMPARE(script.Boxes()[1].caption, QStringLiteral("Second"));
    QCOMPARE(script.Boxes()[1].icon, PromptIcon::Exclamation);
    QCOMPARE(script.Boxes()[1].buttons, PromptButtons::YesNoCancel);
}

void TestPrompt::unexpectedBoxIsCountedAndDeclined() {
    ScriptedPrompter script;
    // Nothing is queued, so the script gives the Escape answer: No here and Cancel below. An
    // unforeseen "delete?" is thus declined, not confirmed.
    QCOMPARE(CurrentPrompter().Ask("Q", "delete?", PromptIcon::Question, PromptButtons::YesNo),
             PromptAnswer::No);
    QCOMPARE(CurrentPrompter().Ask("Q", "go on?", PromptIcon::Question, PromptButtons::OkCancel),
             PromptAnswer::Cancel);
    QCOMPARE(script.Unexpected(), 2);
    // Unexpected boxes are recorded like the others, so a failing test can still show what was
    // asked.
    QCOMPARE(int(script.Boxes().size()), 2);
    script.Clear();
    QCOMPARE(script.Unexpected(), 0);
    QVERIFY(script.Boxes().empty());
}

void TestPrompt::installingAndRemovingPrompters() {
    Prompter *before = &CurrentPrompter();
    // This holds only if the earlier tests left no prompter installed, which their local scripts
    // ensure by removing themselves.
    QVERIFY(dynamic_cast<AutoAnswerPrompter *>(before));
    {
        ScriptedPrompter outer;
        QCOMPARE(&CurrentPrompter(), static_cast<Prompter *>(&outer));
        {
            ScriptedPrompter inner;
            QCOMPARE(&CurrentPrompter(), static_cast<Prompter *>(&inner));
        }
        // The inner script must bring back the prompter it replaced, not the default one, so
        // nested scripts have to be destroyed in reverse order.
        QCOMPARE(&CurrentPrompter(), static_cast<Prompter *>(&outer));
    }
    QCOMPARE(&CurrentPrompter(), before);
    ScriptedPrompter mine;
    // Null selects the automatic prompter even though a script is still alive. That script is then
    // destroyed while no longer being the current one.
    SetPrompter(nullptr);
    QVERIFY(dynamic_cast<AutoAnswerPrompter *>(&CurrentPrompter()));
}

QTEST_GUILESS_MAIN(TestPrompt)
#include "tst_prompt.moc"
