/*
 * Runs a helper program to its end while the caller's event loop work goes on in a local loop.
 * Signal handlers fill the result and end the loop, a timer asks about cancelling, and the exit
 * state is sorted out afterwards. LastErrorLine then picks one displayable line from the kept
 * error output.
 */
#include "platform/run_and_wait.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int kCancelPollMs = 50;
constexpr qsizetype kLineShown = 300;

// Appends first, then drops the oldest bytes: 4000 kept plus 200 new makes 4200, so the first 104
// go.
void KeepTail(QByteArray &tail, const QByteArray &more) {
    tail += more;
    if (tail.size() > kErrorTailBytes)
        tail.remove(0, tail.size() - kErrorTailBytes);
}

} // namespace

RunResult RunAndWait(const QString &program, const QStringList &args, const QString &workDir,
                     const std::function<bool()> &cancelRequested) {
    RunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(workDir);
    // A program that reads its input meets end of file at once instead of waiting for somebody to
    // type.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);

    QEventLoop loop;
    bool done = false;
    bool failedToStart = false;
    // The handlers are connected before start, because a failure may be reported from inside that
    // call.
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        // No finished signal follows a failed start, so this must end the loop itself. A crash
        // does bring finished.
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            done = true;
            loop.quit();
        }
    });

    // Read as it comes, so the process's own buffer never grows with what the program prints.
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
                     [&] { KeepTail(result.errorTail, process.readAllStandardError()); });

    QTimer poll;
    if (cancelRequested) {
        poll.setInterval(kCancelPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            // The kill takes effect later; the cancelled flag keeps the callback from being asked
            // again meanwhile.
            if (!result.cancelled && process.state() != QProcess::NotRunning && cancelRequested()) {
                result.cancelled = true;
                process.kill();
            }
        });
        poll.start();
    }

    process.start();
    // If the start has already failed, quit came before the loop ran, and exec would wait forever.
    if (!done)
        loop.exec();
    poll.stop();
    KeepTail(result.errorTail, process.readAllStandardError());

    if (failedToStart) {
        result.started = false;
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    // A killed program also counts as crashed, so the cancel is checked first to give the plainer
    // message.
    if (result.crashed)
        result.error = result.cancelled ? QStringLiteral("Cancelled") : process.errorString();
    else
        result.exitCode = process.exitCode();
    return result;
}

QString LastErrorLine(const RunResult &run) {
    QList<QByteArray> lines = run.errorTail.split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    QString line = QString::fromLocal8Bit(lines.last());
    for (QChar &c : line) {
        // Text direction marks could turn the rest of the message box around.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    // Joins the blanks left by the replacement: "bad\tfile\r" ends as "bad file".
    line = line.simplified();
    if (line.size() > kLineShown)
        line = line.left(kLineShown) + QStringLiteral("...");
    return line;
}
