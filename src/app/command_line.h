#pragma once
#include <QString>
#include <QStringList>

class Prompter;
struct RunState;

struct CommandLine {
    QString PacketArg;       // the first argument that is not an option; empty when none
    QString ScreenshotFile;  // --screenshot FILE
};

// Reads the program's arguments (without the program name): -I:file / -C:file name the settings
// files in RunState, refused options are reported through the prompter, the rest are ignored.
CommandLine ParseCommandLine(const QStringList &args, RunState &run, Prompter &prompter);
