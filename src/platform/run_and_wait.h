#pragma once
#include <QString>
#include <QStringList>
#include <functional>

struct RunResult {
    bool started = false;   // the program could be started at all
    bool crashed = false;   // it ended by a signal (also after a cancel)
    bool cancelled = false; // cancelRequested said so and the program was killed
    int exitCode = -1;      // valid when started and not crashed
    QString error;          // why it could not start or how it ended badly; empty on a normal end
};

// Starts program with args (never through a shell) in workDir with stdin closed and output discarded, and
// turns a local event loop until it ends. cancelRequested is asked about every 50 ms; true kills it.
RunResult RunAndWait(const QString &program, const QStringList &args, const QString &workDir,
                     const std::function<bool()> &cancelRequested = {});
