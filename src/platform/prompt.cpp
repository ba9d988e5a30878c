/*
 * Holds the prompter in use for the whole program and the rules for what the default button and
 * Escape mean. Code that asks a question goes through CurrentPrompter, which falls back to a
 * built-in automatic prompter when none is installed.
 */
#include "platform/prompt.h"

#include <cstdio>

namespace {

// Not owned: whoever installed a prompter must reset this before destroying it.
Prompter *g_installed = nullptr;

} // namespace

Prompter::~Prompter() = default;

Prompter &CurrentPrompter() {
    // Built on the first call, so it is ready however early a prompt comes.
    static AutoAnswerPrompter automatic;
    return g_installed ? *g_installed : automatic;
}

void SetPrompter(Prompter *prompter) {
    g_installed = prompter;
}

PromptAnswer DefaultAnswer(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        break;
    }
    return PromptAnswer::Ok;
}

PromptAnswer EscapeAnswer(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        break;
    }
    return PromptAnswer::No;
}

QString PromptAnswerName(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return QStringLiteral("Ok");
    case PromptAnswer::Cancel:
        return QStringLiteral("Cancel");
    case PromptAnswer::Yes:
        return QStringLiteral("Yes");
    case PromptAnswer::No:
        break;
    }
    return QStringLiteral("No");
}

PromptAnswer AutoAnswerPrompter::Ask(const QString &caption, const QString &text, PromptIcon,
                                     PromptButtons buttons) {
    const PromptAnswer answer = DefaultAnswer(buttons);
    // Prints a line such as "[Save] Overwrite? -> Yes". The temporary byte arrays live until the
    // call ends, so the pointers stay valid.
    std::fprintf(stderr, "[%s] %s -> %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData(),
                 PromptAnswerName(answer).toLocal8Bit().constData());
    return answer;
}
