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
    QByteArray errorTail;   // the end of what it wrote on standard error, at most kErrorTailBytes
};

// Enough for the last lines of an archiver's complaint; a program that prints more cannot fill memory.
inline constexpr qsizetype kErrorTailBytes = 4096;

// The last line with text in errorTail, control characters made blanks and cut to a readable length;
// empty when the program wrote nothing there.
QString LastErrorLine(const RunResult &run);

// Starts program with args (never through a shell) in workDir with stdin closed and standard output
// discarded, keeps the tail of standard error, and turns a local event loop until it ends. cancelRequested is
// asked about every 50 ms; true kills it.
RunResult RunAndWait(const QString &program, const QStringList &args, const QString &workDir,
                     const std::function<bool()> &cancelRequested = {});
