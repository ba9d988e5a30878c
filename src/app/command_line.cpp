/*
 * Sorts the program arguments into a packet name, a screenshot file and the names of the settings
 * files. The first two are returned in CommandLine, while the INI and CFG names go straight into
 * the caller's RunState. A bad option is reported through the Prompter and parsing goes on with
 * the next argument.
 */
#include "app/command_line.h"

#include "app/settings.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QFile>
#include <QFileInfo>

namespace {

// On Unix a leading "/" usually starts a path, so "/X:..." is an option only when no such path exists.
bool IsOption(const QString &arg) {
    if (arg.startsWith(QLatin1String("--")))
        return false;
    if (arg.startsWith(QLatin1Char('-')))
        return true;
    return arg.startsWith(QLatin1Char('/')) && !QFileInfo::exists(arg);
}

// The named settings file must be readable or at least creatable.
bool SettingsFileUsable(const QString &name) {
    QFile file(name);
    if (file.open(QIODevice::ReadOnly))
        return true;
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

void Refuse(Prompter &prompter, const char *text) {
    prompter.Ask(QStringLiteral("Ravlen"), QString::fromLatin1(text), PromptIcon::Stop, PromptButtons::Ok);
}

} // namespace

CommandLine ParseCommandLine(const QStringList &args, RunState &run, Prompter &prompter) {
    CommandLine result;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--screenshot")) {
            // Stepping i past the file name keeps it from being taken as the packet on the next
            // round. As the last argument, the option has no effect.
            if (i + 1 < args.size())
                result.ScreenshotFile = args.at(++i);
            continue;
        }
        if (arg.startsWith(QLatin1String("--")))
            continue;
        if (!IsOption(arg)) {
            // The first plain argument wins and later ones are ignored.
            if (result.PacketArg.isEmpty())
                result.PacketArg = arg;
            continue;
        }
        // An option needs a letter, a colon and at least one character of name: "/I:" is refused,
        // "/I:a" passes. This also makes at(2) below valid.
        if (arg.size() <= 3) {
            Refuse(prompter, "Invalid command line paramater specified!");
            continue;
        }
        const QChar letter = arg.at(1).toUpper();
        if (arg.at(2) != QLatin1Char(':'))
            continue;
        const QString name = arg.mid(3);
        if (letter == QLatin1Char('I')) {
            run.IniFile = name;
            if (!SettingsFileUsable(ResolveIniName(name)))
                Refuse(prompter, "Invalid INI paramater specified!");
        } else if (letter == QLatin1Char('C')) {
            run.CfgFile = name;
            if (!SettingsFileUsable(name))
                Refuse(prompter, "Invalid CFG paramater specified!");
        }
    }
    return result;
}
