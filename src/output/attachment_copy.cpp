/*
 * Copies one file to a place the user picks and tells the result in a message box.
 * AttachmentCopyTarget turns typed text into a full path, using AttachmentCopyStartDir for
 * relative names, and CopyAttachmentOut checks that path, asks before replacing a file and writes.
 * A successful copy stores its folder in the settings state, where the next search for a start
 * folder looks first.
 */
#include "output/attachment_copy.h"

#include "app/settings.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kCaption = QStringLiteral("Attachment Copy");
constexpr qint64 kChunk = 64 * 1024;

// The canonical form of a folder, or of the folder a path that does not exist yet would be in.
QString Canonical(const QString &path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A path that does not exist has no canonical form, so its folder is resolved and the name put
    // back on. If the folder is missing too, the path is only tidied as text and its links stay
    // unresolved.
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                         : dir + QLatin1Char('/') + info.fileName();
}

bool IsInside(const QString &path, const QString &dir) {
    const QString base = Canonical(dir);
    const QString inner = Canonical(path);
    // The added slash keeps siblings apart: "/tmp/work2/a" starts with "/tmp/work" but is not
    // inside it.
    return !base.isEmpty() && (inner == base || inner.startsWith(base + QLatin1Char('/')));
}

bool SameFolder(const QString &a, const QString &b) {
    return !a.isEmpty() && !b.isEmpty() && Canonical(a) == Canonical(b);
}

AttachmentCopyOutcome Tell(Prompter &prompter, const QString &text, AttachmentCopyOutcome outcome,
                           PromptIcon icon = PromptIcon::Information) {
    prompter.Ask(kCaption, text, icon, PromptButtons::Ok);
    return outcome;
}

} // namespace

QString AttachmentCopyStartDir(const AppState &state) {
    const QString last = state.Cfg.LastAttachCopyPath;
    const QFileInfo info(last);
    if (!last.isEmpty() && info.isAbsolute() && info.isDir() && !IsInside(last, state.Run.WorkPath) &&
        !SameFolder(last, state.ProgramDir))
        return QDir::cleanPath(last);
    const QString download = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!download.isEmpty() && QFileInfo(download).isDir())
        return download;
    return QDir::homePath();
}

QString AttachmentCopyTarget(const AppState &state, const QString &typed) {
    const QString path = typed.trimmed();
    // Empty input stays empty instead of naming the start folder, so the caller can still tell
    // that nothing was typed.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(AttachmentCopyStartDir(state) + QLatin1Char('/') + path);
}

AttachmentCopyOutcome CopyAttachmentOut(AppState &state, const QString &source, const QString &target,
                                        Prompter &prompter) {
    const QFileInfo to(target);
    // The text comparison works even when neither file exists; the canonical one also finds the
    // source behind a link or another spelling of its folder.
    if (QDir::cleanPath(QFileInfo(source).absoluteFilePath()) == QDir::cleanPath(to.absoluteFilePath()) ||
        (to.exists() && Canonical(source) == Canonical(target)))
        return Tell(prompter, QStringLiteral("Source and target cannot be the same!"),
                    AttachmentCopyOutcome::Failed);
    // QSaveFile follows a link and would write to the file it points at, so this has to come
    // before the open.
    if (to.isSymLink())
        return Tell(prompter, target + QStringLiteral(" is a link; choose another name."),
                    AttachmentCopyOutcome::Refused, PromptIcon::Exclamation);
    if (IsInside(target, state.Run.WorkPath))
        return Tell(
            prompter,
            target + QStringLiteral(" is in the work directory of the open packet; choose another folder."),
            AttachmentCopyOutcome::Refused, PromptIcon::Exclamation);

    QFile in(source);
    const QFileInfo from(source);
    // The source is opened before the replace question, so nobody is asked about a copy that
    // cannot start.
    if (!from.isFile() || !in.open(QIODevice::ReadOnly))
        return Tell(prompter, QStringLiteral("Cannot open source file!"), AttachmentCopyOutcome::Failed);
    if (to.exists()) {
        if (!to.isFile())
            return Tell(prompter, QStringLiteral("Unable to create target file!"),
                        AttachmentCopyOutcome::Failed);
        if (prompter.Ask(kCaption, target + QStringLiteral(" already exists.  Replace it?"),
                         PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return AttachmentCopyOutcome::Refused;
    }

    // Written beside the target and renamed over it, so a failed copy leaves an old file whole.
    QSaveFile out(target);
    // With the fallback on, a folder that takes no temporary file would have its old target
    // overwritten in place, and a failed copy would lose it.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return Tell(prompter, QStringLiteral("Unable to create target file!"), AttachmentCopyOutcome::Failed);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            break;
    }
    // A failed write of the last chunk leaves the source at its end, so only commit() reports it:
    // it fails after an earlier write error. The order also matters because commit() must not run
    // on a source that was only partly read.
    if (!in.atEnd() || in.error() != QFileDevice::NoError || !out.commit()) {
        out.cancelWriting();
        return Tell(prompter, QStringLiteral("Error during copy!"), AttachmentCopyOutcome::Failed);
    }
    state.Cfg.LastAttachCopyPath = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
    return Tell(prompter, QStringLiteral("Copy successfull!"), AttachmentCopyOutcome::Copied);
}
