/*
 * Lets the packet code run without windows or a user. SetUpPrivateApp comes first: it points the
 * settings and directories into a temporary directory and creates them. StageUnpackedPacket can
 * then copy a packet into the work directory, while QuietPrompter answers and records the
 * questions that arise.
 */
#include "tools/tool_packet.h"

#include "platform/file_lookup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

PromptAnswer QuietPrompter::Ask(const QString &caption, const QString &text, PromptIcon icon,
                                PromptButtons buttons) {
    Q_UNUSED(icon);
    // Runs of line breaks become one blank: "a\r\n\r\nb" is kept as "a b".
    const QString oneLine =
        text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    Boxes.push_back(caption + QStringLiteral(": ") + oneLine);
    return EscapeAnswer(buttons);
}

// The paths set here lie inside temp, so temp has to outlive the use of app. The environment
// variable is changed for the whole process.
void SetUpPrivateApp(AppState &app, const QTemporaryDir &temp) {
    // Settings, read marks and saved control files all land in the private directory.
    const QString home = temp.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    qputenv("RAVLEN_HOME", QFile::encodeName(home));
    app.ProgramDir = home;
    app.Cfg = Config::Defaults(home);
    app.Cfg.UseSound = false;
    app.Cfg.UseVoice = false;
    app.Cfg.ConfirmationMessages = false;
    app.Cfg.ImportRep = false;
    app.Cfg.RebuildIndexesOnLoad = false;
    app.Cfg.UseLongConferenceNames = true;
    app.Cfg.ShowBBSWelcome = false;
    app.Cfg.SaveToFolderOnClose = false;
    app.Cfg.RenameQWK = false;
    app.Data.ArchiverOption = 0;
    app.Run.CfgFile = home + QStringLiteral("/RAVLEN.CFG");
    app.Run.WorkPath = temp.filePath(QStringLiteral("work"));
    app.Run.QwkDir = temp.filePath(QStringLiteral("qwk"));
    app.Run.RepDir = temp.filePath(QStringLiteral("rep"));
    for (const QString &dir : {app.Run.WorkPath, app.Run.QwkDir, app.Run.RepDir})
        QDir().mkpath(dir);
}

bool StageUnpackedPacket(AppState &app, const QString &packetDir, QString &error) {
    const QDir source(packetDir);
    // Only files directly in packetDir are copied, not its subdirectories. QFile::copy never
    // overwrites, so a file of the same name in the work directory makes the staging fail.
    for (const QString &name : source.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(source.filePath(name));
        if (!file.copy(app.Run.WorkPath + QLatin1Char('/') + name)) {
            error = QStringLiteral("cannot be copied: %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    if (FindFileNoCase(app.Run.WorkPath, QStringLiteral("CONTROL.DAT")).isEmpty()) {
        error = QStringLiteral("CONTROL.DAT file not found...");
        return false;
    }
    // Records where the packet came from, as one line ending in CRLF.
    QFile saveInfo(PathNoCase(app.Run.WorkPath, QStringLiteral("SaveInfo.RVL")));
    if (saveInfo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        saveInfo.write(QFile::encodeName(packetDir) + "\r\n");
    return true;
}
