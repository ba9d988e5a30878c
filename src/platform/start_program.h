#pragma once
#include <QString>
#include <QStringList>

// Programs the user names (a viewer, an editor) are started and left running: nothing waits for
// them. A command template is split into words first, so a path handed in is always one argument.

struct StartCommand {
    QString Program;
    QStringList Arguments;
    bool Desktop = false; // the file goes to the desktop's own handler for its type
    QString Error;        // the template names no program
};

// The template's words with the path as one more argument; a "%1" inside a word is replaced by the
// path there instead. "RVLVIEW.EXE", bare or in the program directory, is the viewer that came
// with the program: the desktop's handler.
StartCommand BuildViewerCommand(const QString &commandTemplate, const QString &path,
                                const QString &programDir);

// Starts programs without waiting; tests install one that records what would have started.
class ProgramStarter {
public:
    virtual ~ProgramStarter();
    // False with the reason when the program could not be started.
    virtual bool Start(const QString &program, const QStringList &arguments, QString *error);
    virtual bool OpenWithDesktop(const QString &path, QString *error);
};

ProgramStarter &CurrentStarter();
// Installs a starter the caller keeps alive; nullptr goes back to the real one.
void SetStarter(ProgramStarter *starter);

// BuildViewerCommand, then starts it through the current starter.
bool StartViewer(const QString &commandTemplate, const QString &path, const QString &programDir,
                 QString *error = nullptr);
