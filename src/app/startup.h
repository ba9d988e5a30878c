#pragma once
#include <QString>

class AppState;
class Prompter;

// Exit flag: written at an orderly exit, consumed at the next start.
constexpr const char *kExitFlagName = "RvlExit.Rvl";

// Deletes the exit flag and tells whether it was there (the last run ended in order).
bool ConsumeExitFlag(const QString &programDir);
bool WriteExitFlag(const QString &programDir);

// The paths of the run derived from the settings (work, packet and reply directories, archivers).
void SetWorkPaths(AppState &state);

// First run (no CFG file): internal archivers, every path at the program directory, settings
// written, the sample packet copied into the packet directory. Returns whether the sample was copied.
bool SetUpFirstRun(AppState &state);

// The directory above the work directory must exist and be writable; shows the message otherwise.
bool CheckWorkDirectory(const AppState &state, Prompter &prompter);

// Removes the program directory's scratch files at exit.
void DeleteTmpFiles(const QString &programDir);

// Free memory of the machine in kilobytes, and as a percentage of all memory, from one reading.
struct FreeMemoryInfo {
    qint64 Kb = 0;
    int Percent = 0;
};
FreeMemoryInfo FreeMemory();
inline qint64 FreeMemoryKb() { return FreeMemory().Kb; }
inline int FreeMemoryPercent() { return FreeMemory().Percent; }
