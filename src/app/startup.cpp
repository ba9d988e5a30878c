/*
 * Does the disk work around a run of the program: the flag that records an orderly exit, the
 * settings and sample packet of a first run, the test of the work directory and the removal of
 * scratch files, plus a reading of free memory. AppState carries the data: SetWorkPaths turns its
 * settings into run paths, and CheckWorkDirectory reads the result, so it must come later.
 * SetUpFirstRun fills the settings and calls SetWorkPaths itself. WriteExitFlag and
 * ConsumeExitFlag meet through one file in the program directory.
 */
#include "app/startup.h"

#include "app/settings.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr const char *kWorkSuffix = "/Work";
constexpr const char *kProbeName = "t_e_s_t_.ing";

// MemAvailable and MemTotal in kilobytes, 0 when the kernel does not tell.
QPair<qint64, qint64> MemInfo() {
    QFile file(QStringLiteral("/proc/meminfo"));
    qint64 avail = 0, total = 0;
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Runs of blanks collapse first, so "MemTotal:    16000000 kB" splits into three words
        // with the number at index 1.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words[0] == "MemAvailable:")
            avail = words[1].toLongLong();
        else if (words[0] == "MemTotal:")
            total = words[1].toLongLong();
    }
    return {avail, total};
}

} // namespace

bool ConsumeExitFlag(const QString &programDir) {
    const QString flag = programDir + QLatin1Char('/') + QLatin1String(kExitFlagName);
    if (!QFile::exists(flag))
        return false;
    QFile::remove(flag);
    return true;
}

bool WriteExitFlag(const QString &programDir) {
    QDir().mkpath(programDir);
    // The text goes to a temporary file that commit() renames, so a failed write leaves no
    // half-written flag.
    QSaveFile file(programDir + QLatin1Char('/') + QLatin1String(kExitFlagName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Exit Ok\r\n");
    return file.commit();
}

void SetWorkPaths(AppState &state) {
    RunState &run = state.Run;
    run.WorkPath = StripTrailingSeparator(state.Cfg.WorkDir) + QLatin1String(kWorkSuffix);
    run.QwkDir = StripTrailingSeparator(state.Cfg.QwkPath);
    run.RepDir = StripTrailingSeparator(state.Cfg.RepPath);
    run.UnpackCmd = state.Data.UnpackCommand;
    run.PackCmd = state.Data.PackCommand;
}

bool SetUpFirstRun(AppState &state) {
    state.Data.PackCommand = QStringLiteral("Internal");
    state.Data.UnpackCommand = QStringLiteral("Internal");
    state.Cfg.QwkPath = state.ProgramDir;
    state.Cfg.RepPath = state.ProgramDir;
    state.Cfg.WorkDir = state.ProgramDir;
    // Must come after the Cfg and Data values it copies and before Run.QwkDir is used for the
    // target below.
    SetWorkPaths(state);
    WriteSettings(state);
    const QString sample = ProgramFile(state.ProgramDir, QStringLiteral("RAVLEN.QWK"));
    const QString target = state.Run.QwkDir + QStringLiteral("/RAVLEN.QWK");
    if (!QFile::exists(sample))
        return false;
    QDir().mkpath(state.Run.QwkDir);
    // Here both paths can name the same file, and removing the target would then delete the sample
    // itself. Otherwise an old target has to go first, because QFile::copy does not overwrite.
    if (QFileInfo(sample).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        QFile::remove(target);
        if (!QFile::copy(sample, target))
            return false;
    }
    return true;
}

bool CheckWorkDirectory(const AppState &state, Prompter &prompter) {
    const QString work = state.Run.WorkPath;
    QDir().mkdir(work);  // only the last level, so a missing parent still fails the test
    // Relies on WorkPath ending in the suffix: "/data/Work" gives "/data", and plain "/Work" gives
    // an empty string, which stands for the root.
    QString parent = work.left(work.size() - int(qstrlen(kWorkSuffix)));
    if (parent.isEmpty())
        parent = QStringLiteral("/");
    bool ok = false;
    if (!QDir(parent).exists()) {
        // The test makes the directory only to see that it could; a missing one still fails.
        if (QDir().mkpath(parent))
            QDir().rmdir(parent);
    } else {
        QFile probe(parent + QLatin1Char('/') + QLatin1String(kProbeName));
        ok = probe.open(QIODevice::WriteOnly) && probe.write("x", 1) == 1;
        probe.close();
        probe.remove();
    }
    if (!ok)
        prompter.Ask(QStringLiteral("Error"),
                     QStringLiteral("The work directory:\r\n\r\n") + parent + QStringLiteral("\r\n\r\n") +
                         QStringLiteral("does not exist!"),
                     PromptIcon::Exclamation, PromptButtons::Ok);
    return ok;
}

void DeleteTmpFiles(const QString &programDir) {
    for (const QString &name : ListWildcard(programDir, QStringLiteral("*.tmp")))
        QFile::remove(programDir + QLatin1Char('/') + name);
}

FreeMemoryInfo FreeMemory() {
    const auto [avail, total] = MemInfo();
    FreeMemoryInfo info;
    info.Kb = avail;
    // Without a total there is nothing to divide by and Percent stays 0. With 4000000 of 16000000
    // kB available it is 25; multiplying first keeps the integer division from giving 0.
    if (total > 0)
        info.Percent = int(qBound(qint64(0), avail * 100 / total, qint64(100)));
    return info;
}
