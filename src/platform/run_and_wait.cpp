#include "platform/run_and_wait.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int kCancelPollMs = 50;

} // namespace

RunResult RunAndWait(const QString &program, const QStringList &args, const QString &workDir,
                     const std::function<bool()> &cancelRequested) {
    RunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QEventLoop loop;
    bool done = false;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            done = true;
            loop.quit();
        }
    });

    QTimer poll;
    if (cancelRequested) {
        poll.setInterval(kCancelPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!result.cancelled && process.state() != QProcess::NotRunning && cancelRequested()) {
                result.cancelled = true;
                process.kill();
            }
        });
        poll.start();
    }

    process.start();
    if (!done)
        loop.exec();
    poll.stop();

    if (failedToStart) {
        result.started = false;
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    if (result.crashed)
        result.error = result.cancelled ? QStringLiteral("Cancelled") : process.errorString();
    else
        result.exitCode = process.exitCode();
    return result;
}
