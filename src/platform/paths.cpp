/*
 * Finds the program's directories and files, asking environment variables first and falling back
 * to Qt's standard locations or the executable's directory. Nothing is cached, so each call sees
 * the current environment.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/file_lookup.h"

// An unset variable and an empty one both give an empty string, which callers take as the sign to
// fall back.
static QString EnvironmentDir(const char *variable) {
    return StripTrailingSeparator(qEnvironmentVariable(variable));
}

QString InitialProgramDir() {
    const QString home = EnvironmentDir("RAVLEN_HOME");
    if (!home.isEmpty())
        return home;
    return StripTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString DataDir() {
    const QString data = EnvironmentDir("RAVLEN_DATA");
    if (!data.isEmpty())
        return data;
    // An executable in /opt/app/bin gives /opt/app/share/ravlen once cleanPath has resolved the
    // "..".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ravlen"));
}

QString ResolveIniName(const QString &name) {
    if (name.contains(QLatin1Char('/')))
        return name;
    QString dir = EnvironmentDir("RAVLEN_HOME");
    if (dir.isEmpty())
        dir = StripTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    return PathNoCase(dir, name);
}

QString ProgramFile(const QString &programDir, const QString &name) {
    // The program directory is searched first, so a file there hides the shipped one of the same
    // name.
    const QString own = FindFileNoCase(programDir, name);
    if (!own.isEmpty())
        return own;
    const QString shipped = FindFileNoCase(DataDir(), name);
    if (!shipped.isEmpty())
        return shipped;
    return programDir + QLatin1Char('/') + name;
}

QString ToolPath(const QString &tool) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + tool;
}

QString StripTrailingSeparator(QString path) {
    // The size test keeps the last character: "/a//" becomes "/a", and "//" becomes "/".
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}
