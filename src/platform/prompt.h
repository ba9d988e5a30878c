#pragma once
#include <QString>

enum class PromptIcon { None, Information, Question, Exclamation, Stop };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// Every message box and question of the program goes through this, so tests can answer them.
class Prompter {
public:
    virtual ~Prompter();
    virtual PromptAnswer Ask(const QString &caption, const QString &text, PromptIcon icon,
                             PromptButtons buttons) = 0;
};

// The prompter in use; an AutoAnswerPrompter until the program or a test installs another.
Prompter &CurrentPrompter();
// Installs a prompter the caller keeps alive; nullptr goes back to the automatic one.
void SetPrompter(Prompter *prompter);

// Answers every box with its default button (Ok or Yes) and notes it on stderr; for unattended runs.
class AutoAnswerPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString &caption, const QString &text, PromptIcon icon,
                     PromptButtons buttons) override;
};

// The answer the default button gives: Yes for the Yes/No kinds, Ok for the others.
PromptAnswer DefaultAnswer(PromptButtons buttons);
// The answer Escape gives: No for Yes/No, Cancel where there is a Cancel button, Ok for a lone Ok.
PromptAnswer EscapeAnswer(PromptButtons buttons);
// "Ok", "Cancel", "Yes", "No" for logs and test messages.
QString PromptAnswerName(PromptAnswer answer);
