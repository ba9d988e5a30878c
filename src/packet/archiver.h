#pragma once
#include "platform/run_and_wait.h"

#include <QString>
#include <QStringList>
#include <functional>

class AppState;

// The numbers are the mode values callers pass around: 1 packs, 2 unpacks.
enum class ArchiverMode { Pack = 1, Unpack = 2 };

// What an archiver run depends on, taken from the settings (ArchiverSettingsFrom) or set by a test.
struct ArchiverSettings {
    int option = 0;           // CfgData.ArchiverOption; outside 0 to 7 it works as 0
    QString packCommand;      // CfgData.PackCommand, the user's template for option 6
    QString unpackCommand;    // CfgData.UnpackCommand, the user's template for option 6
    int compressionRatio = 0; // Config.CompressionRatio: 0, 5 or 9
    QString programDir;       // ProgramDir: a template may name UnZip.Exe or Zip.Exe there
    QString workPath;         // RunState.WorkPath: working directory and home of "ZipList.Rvl"
    QString toolDir;          // where rvlzip and rvlunzip are; empty means beside the running program
    QStringList extraFiles;   // packing: full paths of more files to pack, each under its own name
};

ArchiverSettings ArchiverSettingsFrom(const AppState &state);

// The program to start and its arguments, each argument one word whatever it holds.
struct ArchiverCommand {
    QString program;
    QStringList arguments;
    bool internalUnpacker = false; // rvlunzip: its exit status says why nothing came out
    bool internalPacker = false;   // the lines of "ZipList.Rvl" must be written before the start
    QStringList packList;          // those lines: full paths of the files to pack
    QString error;                 // not empty: there is nothing that can be run
};

// The command template of an option for a mode, before any replacement.
QString ArchiverTemplate(const ArchiverSettings &settings, ArchiverMode mode);

// The command for archive and second path (unpack: the target directory; pack: the file to pack).
// Reads "AttXRef.Dat" of the work directory when packing; writes nothing.
ArchiverCommand BuildArchiverCommand(const ArchiverSettings &settings, const QString &archive,
                                     const QString &second, ArchiverMode mode);

struct ArchiverResult {
    bool ok = false;
    QString error; // for the user when not ok
    ArchiverCommand command;
    RunResult run;
};

// Runs the archiver in the work directory and waits, turning the event loop; cancelRequested may end it.
// Unpack: ok when the program ended with status 0 (a caller may still look at what it left).
// Pack: the archive is built under a temporary name beside it and replaces the old one only when the
// program ended with status 0 and left a non-empty file; otherwise the old archive stays as it was.
ArchiverResult RunArchiver(const ArchiverSettings &settings, const QString &archive, const QString &second,
                           ArchiverMode mode, const std::function<bool()> &cancelRequested = {});
ArchiverResult RunArchiver(const AppState &state, const QString &archive, const QString &second,
                           ArchiverMode mode, const std::function<bool()> &cancelRequested = {});
