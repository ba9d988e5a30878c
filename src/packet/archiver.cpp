/*
 * Packs and unpacks archives by running an outside program, either the bundled tools or an
 * archiver the user has picked. A settings snapshot selects a command template,
 * BuildArchiverCommand turns it into a program with separate arguments, and RunArchiver runs that
 * and puts the outcome into a sentence. An empty error text means success throughout. Packing
 * writes to a temporary name beside the archive and renames it at the end, so a failed run leaves
 * an existing archive as it was. The internal packer also needs its list file written before it
 * starts.
 */
#include "packet/archiver.h"

#include "app/settings.h"
#include "packet/control_dat.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>
#include <iterator>

// Command lines with %1 for the archive and %2 for the second path: the target directory when
// unpacking, the file to pack when packing.
struct TemplatePair {
    const char *unpack;
    const char *pack;
};

// Indexed by CfgData.ArchiverOption; option 6 takes the user's own templates instead.
static constexpr TemplatePair kTemplates[] = {
    {"Internal", "Internal"},
    {"WUNA -E -G %1 -P%2", "Internal"},
    {"WUNA -E -G %1 -P%2", "PkZip %1 %2"},
    {"PkUnZip %1 %2", "PkZip %1 %2"},
    {"LHA x %1 %2", "LHA a %1 %2"},
    {"WUNA -E -G %1 -P%2", "Arj a %1 %2"},
    {nullptr, nullptr},
    {"Arj x %1 %2", "Arj a %1 %2"},
};
static constexpr int kOptionCount = int(std::size(kTemplates));
static constexpr int kInternalOption = 0;
static constexpr int kUserOption = 6;

static const QString kInternal = QStringLiteral("Internal");
static const QString kShrinkTemplate = QStringLiteral("Shrink %1 %2");
static const QString kZipList = QStringLiteral("ZipList.Rvl");
static const QString kAttachmentXref = QStringLiteral("AttXRef.Dat");
static const QString kUnzipTool = QStringLiteral("rvlunzip");
static const QString kZipTool = QStringLiteral("rvlzip");
// Keeps 24 bits, which is exactly the six hex digits used in the temporary name.
static constexpr quint32 kTempTagMask = 0xFFFFFF;
// Exit codes of rvlunzip.
static constexpr int kUnzipDamaged = 1;
static constexpr int kUnzipNothingWritten = 2;
static constexpr int kUnzipWriteError = 4;
static constexpr int kUnzipTooLarge = 5;
static constexpr int kUnzipSameName = 6;
// How rvlunzip begins the last line of a run it stopped; the rest of the line is the detail.
static const QString kUnzipLinePrefix = QStringLiteral("rvlunzip: ");
static const QString kUnzipTooLargeLine = QStringLiteral("too large to unpack: ");
static const QString kUnzipSameNameLine = QStringLiteral("two files named ");

// Copies the values, so a run does not depend on the application state afterwards. toolDir and
// extraFiles keep their defaults here.
ArchiverSettings ArchiverSettingsFrom(const AppState &state) {
    ArchiverSettings settings;
    settings.option = state.Data.ArchiverOption;
    settings.packCommand = state.Data.PackCommand;
    settings.unpackCommand = state.Data.UnpackCommand;
    settings.compressionRatio = state.Cfg.CompressionRatio;
    settings.programDir = state.ProgramDir;
    settings.workPath = state.Run.WorkPath;
    return settings;
}

// A stored option outside the table, such as -1 or 8, counts as the internal one, so the table is
// not read past its ends.
static int EffectiveOption(int option) {
    return option >= 0 && option < kOptionCount ? option : kInternalOption;
}

QString ArchiverTemplate(const ArchiverSettings &settings, ArchiverMode mode) {
    const int option = EffectiveOption(settings.option);
    // Must come before the table lookup, because the row for this option holds null pointers.
    if (option == kUserOption)
        return mode == ArchiverMode::Pack ? settings.packCommand : settings.unpackCommand;
    return QString::fromLatin1(mode == ArchiverMode::Pack ? kTemplates[option].pack
                                                          : kTemplates[option].unpack);
}

// A toolDir in the settings takes precedence over the usual place of the bundled tools.
static QString Tool(const ArchiverSettings &settings, const QString &name) {
    return settings.toolDir.isEmpty() ? ToolPath(name) : settings.toolDir + QLatin1Char('/') + name;
}

static QString SlashPath(QString path) {
    return StripTrailingSeparator(path.replace(QLatin1Char('\\'), '/'));
}

// "UnZip.Exe" and "Zip.Exe", bare or in the program directory, are the programs that came with Ravlen.
static QString ResolveProgram(const ArchiverSettings &settings, const QString &word) {
    // Works on a copy with forward slashes, since the word is handed back unchanged when it is not
    // one of ours. With program directory "C:/App", the word "C:\App\Zip.Exe" splits into "C:/App"
    // and "Zip.Exe" and resolves to the bundled packer.
    const QString path = QString(word).replace(QLatin1Char('\\'), '/');
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? QString() : path.left(slash);
    const QString name = path.mid(slash + 1);
    const bool ours =
        dir.isEmpty() || (!settings.programDir.isEmpty() && SlashPath(dir) == SlashPath(settings.programDir));
    if (!ours)
        return word;
    // The old program names match in any case, with or without the program directory. The tool's
    // present name counts only when bare and spelled exactly; with a directory it is run as
    // written.
    if (name.compare(QLatin1String("UnZip.Exe"), Qt::CaseInsensitive) == 0 ||
        (dir.isEmpty() && name == kUnzipTool))
        return Tool(settings, kUnzipTool);
    if (name.compare(QLatin1String("Zip.Exe"), Qt::CaseInsensitive) == 0 ||
        (dir.isEmpty() && name == kZipTool))
        return Tool(settings, kZipTool);
    return word;
}

// One pass, so a path that itself holds "%1" or "%2" is taken as it is.
static QString Substitute(const QString &word, const QString &archive, const QString &second) {
    QString out;
    for (qsizetype i = 0; i < word.size(); ++i) {
        // Handles a placeholder inside a word as well: "-P%2" with "/work" becomes "-P/work". A
        // lone "%" at the end or "%3" is copied as it stands.
        if (word[i] == QLatin1Char('%') && i + 1 < word.size() &&
            (word[i + 1] == '1' || word[i + 1] == '2')) {
            out += word[i + 1] == '1' ? archive : second;
            ++i;
        } else {
            out += word[i];
        }
    }
    return out;
}

struct AttachmentList {
    QString xrefPath; // empty when the work directory has no "AttXRef.Dat"
    QStringList files;
};

// "AttXRef.Dat" names one stored file per line before the first comma.
static AttachmentList ReadAttachments(const QString &workPath) {
    // Without the cross-reference file both fields stay empty. If it exists but cannot be opened,
    // xrefPath is set and files is empty, so the file itself is still passed on.
    AttachmentList list;
    list.xrefPath = FindFileNoCase(workPath, kAttachmentXref);
    if (list.xrefPath.isEmpty())
        return list;
    QFile file(list.xrefPath);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    // Holds upper-case names, so "a.txt" and "A.TXT" count as one attachment and it is packed
    // once.
    QSet<QString> seen;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString name = QString::fromLocal8Bit(line.left(line.indexOf(','))).trimmed();
        // A stored attachment name must be a bare file name of the work directory.
        if (!IsBareFileName(name.toLatin1()) || seen.contains(name.toUpper()))
            continue;
        seen.insert(name.toUpper());
        // Looks the name up without regard to case, since the case in the list may differ from
        // that on disk.
        list.files << PathNoCase(workPath, name);
    }
    return list;
}

// Reduces the stored ratio to the levels passed to the packer: 0 stays 0, 9 becomes 3 and anything
// else, such as 6, becomes 2.
static QString LevelArgument(int compressionRatio) {
    if (compressionRatio == 0)
        return QStringLiteral("0");
    if (compressionRatio == 9)
        return QStringLiteral("3");
    return QStringLiteral("2");
}

// Builds the call for the bundled packer, which reads its file names from a list instead of the
// command line. This only fills packList; RunArchiver writes it to disk. The caller must check
// error first, as the other fields are filled in even when it is set.
static ArchiverCommand InternalPacker(const ArchiverSettings &settings, const QString &archive,
                                      const QString &second) {
    ArchiverCommand command;
    command.program = Tool(settings, kZipTool);
    command.internalPacker = true;
    const AttachmentList attachments = ReadAttachments(settings.workPath);
    if (!attachments.xrefPath.isEmpty()) {
        command.packList << attachments.files;
        command.packList << attachments.xrefPath;
    }
    command.packList << settings.extraFiles;
    // Only the file name of second is used, so the file is expected in the work directory whatever
    // path was given.
    command.packList << settings.workPath + QLatin1Char('/') + QFileInfo(second).fileName();
    // The list holds one path per line, so a name with a line break in it would be read as two
    // files.
    for (const QString &path : std::as_const(command.packList)) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            command.error = QStringLiteral("The file name \"%1\" cannot be packed.").arg(path);
    }
    command.arguments = {archive, QLatin1Char('@') + settings.workPath + QLatin1Char('/') + kZipList,
                         LevelArgument(settings.compressionRatio)};
    return command;
}

// Turns the template into a program and arguments without running anything. Failure is reported in
// error, and the command must not be run then.
ArchiverCommand BuildArchiverCommand(const ArchiverSettings &settings, const QString &archive,
                                     const QString &second, ArchiverMode mode) {
    QString commandTemplate = ArchiverTemplate(settings, mode);
    // Matches in any case, while the unpack test below wants the exact spelling. Option 0 leaves
    // through InternalPacker before the template is split, so the replacement takes effect for
    // other options whose pack command says "Internal".
    if (mode == ArchiverMode::Pack && commandTemplate.toUpper() == QLatin1String("INTERNAL"))
        commandTemplate = kShrinkTemplate;

    ArchiverCommand command;
    if (mode == ArchiverMode::Unpack && commandTemplate == kInternal) {
        command.program = Tool(settings, kUnzipTool);
        command.arguments = {archive, second};
        command.internalUnpacker = true;
        return command;
    }
    if (mode == ArchiverMode::Pack && EffectiveOption(settings.option) == kInternalOption)
        return InternalPacker(settings, archive, second);

    // Split first, replace inside the words: a path is one argument whatever characters it holds.
    const QStringList words = QProcess::splitCommand(commandTemplate);
    // Reached when the user's own template is empty or blank.
    if (words.isEmpty()) {
        command.error = QStringLiteral("No archiver command is set.");
        return command;
    }
    // The first word is never substituted, so a placeholder there is refused: otherwise the
    // archive or a packed file would be in the place of the program.
    if (words.first().contains(QLatin1String("%1")) || words.first().contains(QLatin1String("%2"))) {
        command.error = QStringLiteral("The archiver command \"%1\" does not start with a program name.")
                            .arg(commandTemplate);
        return command;
    }
    command.program = ResolveProgram(settings, words.first());
    for (qsizetype i = 1; i < words.size(); ++i)
        command.arguments << Substitute(words[i], archive, second);
    // Attached files go out with the replies; an unpack command would take them for names to extract.
    if (mode == ArchiverMode::Pack) {
        // The files become extra arguments after those of the template, so a pack template needs
        // no placeholder for them.
        const AttachmentList attachments = ReadAttachments(settings.workPath);
        if (!attachments.xrefPath.isEmpty()) {
            command.arguments << attachments.xrefPath;
            command.arguments << attachments.files;
        }
        command.arguments << settings.extraFiles;
    }
    return command;
}

// What rvlunzip's last line says after its own prefix and the given lead, or empty when it said otherwise.
static QString UnzipDetail(const RunResult &run, const QString &lead) {
    const QString line = LastErrorLine(run);
    const QString start = kUnzipLinePrefix + lead;
    return line.startsWith(start) ? line.mid(start.size()) : QString();
}

// The sentence for each way the internal unpacker ends, which tells why better than its code alone.
static QString UnpackerProblem(const RunResult &run, const QString &ended) {
    switch (run.exitCode) {
    case kUnzipDamaged:
        return QStringLiteral("The archive is damaged. ") + ended;
    case kUnzipNothingWritten:
        return QStringLiteral(
                   "Nothing could be unpacked from it: it is not an archive, or none of the files in "
                   "it is a plain file with a name of its own. ") +
               ended;
    case kUnzipWriteError: {
        // With an empty lead the whole rest of the line after the program's prefix is the detail.
        const QString detail = UnzipDetail(run, QString());
        return detail.isEmpty()
                   ? QStringLiteral("The unpacked files could not be written to the disk; it may be full. ") +
                         ended
                   : QStringLiteral("The unpacked files could not be written to the disk: %1. ").arg(detail) +
                         ended;
    }
    case kUnzipTooLarge: {
        const QString detail = UnzipDetail(run, kUnzipTooLargeLine);
        return QStringLiteral("The packet is too large to unpack: %1. ")
                   .arg(detail.isEmpty() ? QStringLiteral("it passes a limit of the unpacker") : detail) +
               ended;
    }
    case kUnzipSameName: {
        const QString detail = UnzipDetail(run, kUnzipSameNameLine);
        return (detail.isEmpty() ? QStringLiteral("The packet holds two files of one name. ")
                                 : QStringLiteral("The packet holds two files named %1. ").arg(detail)) +
               ended;
    }
    default:
        return {};
    }
}

// Gives the reason a run failed, or an empty text for success. The order matters: the exit code is
// looked at only after a failed start, a cancel and a crash are ruled out, since it tells nothing
// in those cases.
static QString RunProblem(const ArchiverCommand &command, const RunResult &run) {
    const QString program = QFileInfo(command.program).fileName();
    if (!run.started)
        return QStringLiteral("The archiver program \"%1\" could not be started. %2")
            .arg(program, run.error)
            .trimmed();
    if (run.cancelled)
        return QStringLiteral("The archiver program \"%1\" was stopped.").arg(program);
    // Another program's own words are the only account of why it failed.
    const QString said = LastErrorLine(run);
    const QString saidText = said.isEmpty() ? QString() : QStringLiteral(" It said: \"%1\"").arg(said);
    if (run.crashed)
        return QStringLiteral("The archiver program \"%1\" ended abnormally.").arg(program) + saidText;
    if (run.exitCode == 0)
        return {};
    const QString ended = QStringLiteral("The archiver program \"%1\" ended with error code %2.")
                              .arg(program)
                              .arg(run.exitCode);
    // These codes belong to the bundled unpacker; the same number from another archiver may mean
    // something else.
    if (command.internalUnpacker) {
        if (const QString sentence = UnpackerProblem(run, ended); !sentence.isEmpty())
            return sentence;
    }
    return ended + saidText;
}

// A new name beside the archive with its extension kept, since packers add their own to a name without one.
static QString TemporaryArchiveName(const QString &archive) {
    const QFileInfo info(archive);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name;
    // exists() follows links, so a link whose target is gone needs the separate isSymLink test to
    // count as a name in use.
    do {
        const quint32 tag = QRandomGenerator::global()->generate() & kTempTagMask;
        name = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('~') +
               QString::number(tag, 16).rightJustified(6, QLatin1Char('0')) + suffix;
    } while (QFileInfo::exists(name) || QFileInfo(name).isSymLink());
    return name;
}

// Writes one path per line in the file system's own encoding. The result of flush is returned
// because buffered writes may fail only there, for example on a full disk.
static bool WritePackList(const QString &workPath, const QStringList &paths) {
    QFile list(workPath + QLatin1Char('/') + kZipList);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &path : paths) {
        if (list.write(QFile::encodeName(path) + "\r\n") < 0)
            return false;
    }
    return list.flush();
}

// Without a work path, unpacking runs in the target directory and packing in the directory of the
// file to pack.
static QString WorkDirectory(const ArchiverSettings &settings, const QString &second, ArchiverMode mode) {
    if (!settings.workPath.isEmpty())
        return settings.workPath;
    return mode == ArchiverMode::Unpack ? second : QFileInfo(second).absolutePath();
}

// Runs one pack or unpack to its end. ok is true only with an empty error; command and run are
// filled in as far as the job got, so the caller can show what was tried.
ArchiverResult RunArchiver(const ArchiverSettings &settings, const QString &archive, const QString &second,
                           ArchiverMode mode, const std::function<bool()> &cancelRequested) {
    ArchiverResult result;
    const QString workDir = WorkDirectory(settings, second, mode);
    QDir().mkpath(workDir);

    // Unpacks straight into the target directory, so files written before a failure stay there.
    if (mode == ArchiverMode::Unpack) {
        QDir().mkpath(second);
        result.command = BuildArchiverCommand(settings, archive, second, mode);
        if (!result.command.error.isEmpty()) {
            result.error = result.command.error;
            return result;
        }
        result.run = RunAndWait(result.command.program, result.command.arguments, workDir, cancelRequested);
        result.error = RunProblem(result.command, result.run);
        result.ok = result.error.isEmpty();
        return result;
    }

    QDir().mkpath(QFileInfo(archive).absolutePath());
    const QString temporary = TemporaryArchiveName(archive);
    // The packer is given the temporary name, so the real archive is not touched while it works.
    result.command = BuildArchiverCommand(settings, temporary, second, mode);
    if (!result.command.error.isEmpty()) {
        result.error = result.command.error;
        return result;
    }
    // The command line already refers to this list, so it has to be complete on disk before the
    // program starts.
    if (result.command.internalPacker && !WritePackList(workDir, result.command.packList)) {
        result.error =
            QStringLiteral("The list file \"%1\" could not be written.").arg(workDir + '/' + kZipList);
        return result;
    }
    result.run = RunAndWait(result.command.program, result.command.arguments, workDir, cancelRequested);
    result.error = RunProblem(result.command, result.run);
    // Looked at after the run, because an exit code of 0 does not prove that a file was made. A
    // missing or empty file, or a link, counts as failure and never replaces the archive.
    const QFileInfo made(temporary);
    if (result.error.isEmpty() && (!made.isFile() || made.isSymLink() || made.size() == 0))
        result.error = QStringLiteral("The archiver program \"%1\" did not make \"%2\".")
                           .arg(QFileInfo(result.command.program).fileName(), QFileInfo(archive).fileName());
    // QFile::rename refuses a name already in use, while the POSIX rename replaces the old archive
    // in one step. It comes last, after the new file has passed the tests above.
    if (result.error.isEmpty() &&
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(archive).constData()) != 0)
        result.error = QStringLiteral("\"%1\" could not be replaced.").arg(archive);
    // Failures from the run onwards meet here, so the temporary file does not stay behind;
    // removing one that was never made does no harm.
    if (!result.error.isEmpty()) {
        QFile::remove(temporary);
        return result;
    }
    result.ok = true;
    return result;
}

// Takes the settings from the application state at the moment of the call; later changes do not
// reach this run.
ArchiverResult RunArchiver(const AppState &state, const QString &archive, const QString &second,
                           ArchiverMode mode, const std::function<bool()> &cancelRequested) {
    return RunArchiver(ArchiverSettingsFrom(state), archive, second, mode, cancelRequested);
}
