#pragma once
#include "platform/prompt.h"

#include <QList>
#include <QString>
#include <vector>

// A prompter for tests: answers from a queue and records every box it was asked to show.
// Installs itself on construction and puts the previous prompter back on destruction.
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        QString caption;
        QString text;
        PromptIcon icon;
        PromptButtons buttons;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void Queue(PromptAnswer answer);
    const std::vector<Box> &Boxes() const { return m_boxes; }
    // Boxes that came with no queued answer; each got the Escape answer (Cancel, No, or Ok for a lone Ok).
    int Unexpected() const { return m_unexpected; }
    int Pending() const { return int(m_queue.size()); }
    void Clear();

    PromptAnswer Ask(const QString &caption, const QString &text, PromptIcon icon,
                     PromptButtons buttons) override;

private:
    Prompter *m_previous;
    QList<PromptAnswer> m_queue;
    std::vector<Box> m_boxes;
    int m_unexpected = 0;
};
