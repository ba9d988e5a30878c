/*
 * Each box is recorded before the queue is looked at, so Boxes() also holds those that found no
 * queued answer.
 */
#include "support/scripted_prompter.h"

ScriptedPrompter::ScriptedPrompter() : m_previous(&CurrentPrompter()) {
    SetPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter() {
    // A prompter installed later that is still current stays; restoring m_previous then would push
    // it out.
    if (&CurrentPrompter() == this)
        SetPrompter(m_previous);
}

void ScriptedPrompter::Queue(PromptAnswer answer) {
    m_queue.append(answer);
}

void ScriptedPrompter::Clear() {
    m_queue.clear();
    m_boxes.clear();
    m_unexpected = 0;
}

PromptAnswer ScriptedPrompter::Ask(const QString &caption, const QString &text, PromptIcon icon,
                                   PromptButtons buttons) {
    m_boxes.push_back({caption, text, icon, buttons});
    if (m_queue.isEmpty()) {
        ++m_unexpected;
        return EscapeAnswer(buttons);
    }
    return m_queue.takeFirst();
}
