/*
 * Decides how an attachment is to be opened, without starting anything itself. PlanAttachmentOpen
 * looks up the file's extension in the settings file and weighs the entry against the file's type;
 * WriteAssociation stores the entry that a later plan will read. The two share one format, a
 * program, a blank and a pattern, so AssociationValue and the splitting in the plan must change
 * together.
 */
#include "output/attachment_open.h"

#include "platform/ini_file.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace {

const QString kSection = QStringLiteral("Extensions");

} // namespace

bool IsProgramFile(const QString &path) {
    static const char *const kProgramTypes[] = {"application/x-executable",
                                                "application/x-sharedlib",
                                                "application/x-ms-dos-executable",
                                                "application/x-msdownload",
                                                "application/x-shellscript",
                                                "application/x-pie-executable",
                                                "application/x-msi",
                                                "application/x-ms-shortcut",
                                                "application/x-desktop",
                                                "application/x-bat",
                                                "application/vnd.microsoft.portable-executable",
                                                "application/x-java-archive",
                                                "text/x-python",
                                                "text/x-perl",
                                                "application/x-executable-script"};
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    // inherits() also accepts types derived from a listed one, not just exact matches.
    for (const char *name : kProgramTypes)
        if (type.inherits(QLatin1String(name)))
            return true;
    // A name alone may say so even when the content does not.
    const QMimeType byName = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    for (const char *name : kProgramTypes)
        if (byName.inherits(QLatin1String(name)))
            return true;
    return false;
}

// The extension becomes an INI key: a door's name may carry "=", blanks or brackets, which would
// write another key or another program into the association.
static bool IsPlainExtension(const QString &extension) {
    // isLetterOrNumber() alone would accept letters such as "é", hence the limit at 0x80. An empty
    // extension passes, so callers test for that themselves.
    for (const QChar c : extension)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    return true;
}

AttachmentOpenPlan PlanAttachmentOpen(const QString &iniPath, const QString &path) {
    AttachmentOpenPlan plan;
    plan.Extension = QFileInfo(path).suffix();
    // A cleared extension skips the lookup, so the file is treated as one without an association.
    if (!IsPlainExtension(plan.Extension))
        plan.Extension.clear();
    if (!plan.Extension.isEmpty())
        plan.Entry = IniFile::ReadString(iniPath, kSection, plan.Extension, QString()).trimmed();
    if (plan.Entry.isEmpty()) {
        if (IsProgramFile(path))
            plan.Kind = AttachmentOpenKind::Refused;
        else
            plan.Kind = AttachmentOpenKind::Desktop;
        return plan;
    }
    if (!plan.Entry.contains(QLatin1Char(' '))) {
        // A single word such as "NONE" names no program to run. Program types are refused here as
        // well; only an entry with a blank in it lets them through to a chosen program.
        plan.Kind = IsProgramFile(path) ? AttachmentOpenKind::Refused : AttachmentOpenKind::Associate;
        return plan;
    }
    // Only the program is taken from the entry; what follows it is the extension pattern.
    const QStringList words = QProcess::splitCommand(plan.Entry);
    // splitCommand honours double quotes: "/opt/my app/view" in quotes followed by ^.txt gives two
    // words, the first being the whole path. The check keeps first() from being called on an empty
    // list.
    if (words.isEmpty()) {
        plan.Kind = AttachmentOpenKind::Associate;
        return plan;
    }
    plan.Kind = AttachmentOpenKind::Program;
    plan.Program = words.first();
    // The path is one list element, so blanks in the file name do not split it.
    plan.Arguments = {QFileInfo(path).absoluteFilePath()};
    return plan;
}

QString AssociationValue(const QString &program, const QString &extension) {
    // Without the quotes, a program path holding a blank would be cut at that blank when the entry
    // is read back.
    const QString quoted =
        program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"') : program;
    return quoted + QStringLiteral(" ^.") + extension;
}

bool WriteAssociation(const QString &iniPath, const QString &extension, const QString &program) {
    if (extension.isEmpty() || !IsPlainExtension(extension))
        return false;
    return IniFile::WriteString(iniPath, kSection, extension, AssociationValue(program, extension));
}

QString PlanCommandText(const AttachmentOpenPlan &plan) {
    // Joined without quoting, so the text is for display and cannot be split back reliably.
    QStringList words{plan.Program};
    words << plan.Arguments;
    return words.join(QLatin1Char(' '));
}
