/*
 * Turns a command template and a file path into a started program or a hand-over to the desktop.
 * StartViewer first has the template parsed, returns early with its error if no program is named,
 * and otherwise goes through CurrentStarter, which picks the installed starter or a built-in one.
 * The installed starter is a shared plain pointer that this code never deletes.
 */
#include "platform/start_program.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace {

ProgramStarter *g_installed = nullptr;

const QString kOwnViewer = QStringLiteral("RVLVIEW.EXE");

bool IsOwnViewer(const QString &word, const QString &programDir) {
    const QString path = QString(word).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash this is -1, so the mid() below starts at 0 and takes the whole word as the
    // file name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (path.mid(slash + 1).compare(kOwnViewer, Qt::CaseInsensitive) != 0)
        return false;
    return slash < 0 || QDir::cleanPath(path.left(slash)) == QDir::cleanPath(programDir);
}

} // namespace

StartCommand BuildViewerCommand(const QString &commandTemplate, const QString &path,
                                const QString &programDir) {
    StartCommand command;
    const QStringList words = QProcess::splitCommand(commandTemplate);
    // A "%1" in the first word would make the file itself the program to run, so it counts as
    // naming none.
    if (words.isEmpty() || words.first().contains(QLatin1String("%1"))) {
        command.Error = QStringLiteral("No viewer program is named.");
        return command;
    }
    if (IsOwnViewer(words.first(), programDir)) {
        command.Desktop = true;
        command.Arguments = {path};
        return command;
    }
    command.Program = words.first();
    bool placed = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        QString word = words[i];
        if (word.contains(QLatin1String("%1"))) {
            // The path goes in after the split, so its spaces cannot make new words: "--file=%1"
            // with "/tmp/a b.txt" stays the one argument "--file=/tmp/a b.txt".
            word.replace(QLatin1String("%1"), path);
            placed = true;
        }
        command.Arguments << word;
    }
    if (!placed)
        command.Arguments << path;
    return command;
}

ProgramStarter::~ProgramStarter() = default;

bool ProgramStarter::Start(const QString &program, const QStringList &arguments, QString *error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The started program outlives this call, so it gets an empty input instead of sharing the
    // caller's.
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

bool ProgramStarter::OpenWithDesktop(const QString &path, QString *error) {
    // openUrl reports only success or failure, so the error is a fixed text.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    if (error)
        *error = QStringLiteral("no program is set to open this kind of file");
    return false;
}

ProgramStarter &CurrentStarter() {
    static ProgramStarter real;
    return g_installed ? *g_installed : real;
}

void SetStarter(ProgramStarter *starter) {
    g_installed = starter;
}

bool StartViewer(const QString &commandTemplate, const QString &path, const QString &programDir,
                 QString *error) {
    const StartCommand command = BuildViewerCommand(commandTemplate, path, programDir);
    if (!command.Error.isEmpty()) {
        if (error)
            *error = command.Error;
        return false;
    }
    if (command.Desktop)
        return CurrentStarter().OpenWithDesktop(path, error);
    return CurrentStarter().Start(command.Program, command.Arguments, error);
}
