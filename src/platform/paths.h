#pragma once
#include <QString>

// The program's writable home before the settings move it: $RAVLEN_HOME, else the per-user data
// directory.
QString InitialProgramDir();

// Where the files that ship with the program live: $RAVLEN_DATA, else <exe dir>/../share/ravlen.
QString DataDir();

// A bare INI name lives in $RAVLEN_HOME, else the per-user config directory; a name with a
// directory part is used as given.
QString ResolveIniName(const QString &name);

// programDir/name when it exists (ignoring case), else the same name in DataDir(), else
// programDir/name for a file about to be created.
QString ProgramFile(const QString &programDir, const QString &name);

// A helper program that sits beside the running executable.
QString ToolPath(const QString &tool);

// Drops trailing '/' or '\' separators; a root "/" stays as it is.
QString StripTrailingSeparator(QString path);
