// The frame's folder commands: the manager, pack, backup and restore, and the copies at close.
#include "app/frame_packet_ui.h"
#include "app/main_frame.h"
#include "app/settings.h"
#include "config/sounds.h"
#include "folders/auto_save_folder.h"
#include "folders/folder_database.h"
#include "folders/folder_view_dialog.h"
#include "packet/directory_picker.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/run_and_wait.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString kErrorCaption = QStringLiteral("Error");

void TellError(const QString &text) {
    CurrentPrompter().Ask(kErrorCaption, text, PromptIcon::Stop, PromptButtons::Ok);
}

// An archiver run while the windows paint but take no commands.
RunResult RunArchiver(PacketUi &ui, const QString &label, const QString &program, const QStringList &args,
                      const QString &workDir) {
    // The job fills run by reference. RunBusy returns after the job has ended, so run is complete
    // when it is handed back. The job's own yes or no is dropped here because the callers judge
    // the RunResult themselves.
    RunResult run;
    ui.RunBusy(label, [&](const std::function<bool()> &cancelled) {
        run = RunAndWait(program, args, workDir, cancelled);
        return run.started && !run.crashed && run.exitCode == 0;
    });
    return run;
}

QString HowItEnded(const RunResult &run) {
    if (!run.started)
        return run.error;
    const QString line = LastErrorLine(run);
    if (run.crashed)
        return line.isEmpty() ? run.error : line;
    return line.isEmpty() ? QStringLiteral("The archiver ended with status %1.").arg(run.exitCode) : line;
}

} // namespace

void TMainFrame::CmFolderViewer() {
    PlayEventSound(App, snd_OpenFolders);
    TFolderViewDialog dialog(*this);
    dialog.Exec();
}

bool TMainFrame::CmPackFolders() {
    FolderDatabase db(App.ProgramDir);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The setting is Unicode text, while folder names are looked up in the OEM code page. The id
    // tells PackFolders which folder the days-to-keep limit belongs to.
    const qint32 autoSave = db.FindFolderId(UnicodeToOem(App.Cfg.AutoSaveFolder));
    const FolderResult result =
        db.PackFolders(QDate::currentDate(), App.Cfg.DaysToKeepAutoSavedMessages, autoSave);
    // Restored before the error box, which would otherwise come up under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!result.Ok())
        TellError(result.error);
    return result.Ok();
}

void TMainFrame::CmBackupFolders() {
    // Both choosers take dir by reference: it goes in as the starting directory and comes back as
    // the target. False from either one ends the command with nothing written. BackupDirChooser,
    // when set, takes the place of the dialog.
    QString dir = App.ProgramDir;
    if (BackupDirChooser ? !BackupDirChooser(dir)
                         : !PickDirectory(this, dir, QStringLiteral("Backup folder database to:")))
        return;
    FolderDatabase db(App.ProgramDir);
    // Done before the files are listed, so the backup is not taken while a commit is still pending
    // on them. If it cannot be finished, no archive is made.
    const FolderResult finished = db.FinishPendingCommit();
    if (!finished.Ok()) {
        TellError(finished.error);
        return;
    }
    const QStringList files = db.ExistingFiles();
    if (files.isEmpty()) {
        TellError(QStringLiteral("There is no folder database to back up."));
        return;
    }
    const QString archive = QDir(dir).filePath(QStringLiteral("folders.zip"));
    // The directory and the list in it are removed when work goes out of scope, on the early
    // returns too. It is declared before listFile so that the file is closed before its directory
    // is deleted.
    QTemporaryDir work(App.ProgramDir + QStringLiteral("/RvlBackup-XXXXXX"));
    const QString list = work.filePath(QStringLiteral("ZipList.Rvl"));
    QFile listFile(list);
    // The list holds one UTF-8 path per line with a newline after the last, so two files give
    // "a\nb\n". The flush brings a full disk to light here, before the archiver could read a
    // cut-off list.
    if (!work.isValid() || !listFile.open(QIODevice::WriteOnly) ||
        listFile.write(files.join(QLatin1Char('\n')).toUtf8() + '\n') <= 0 || !listFile.flush()) {
        TellError(QStringLiteral("The folder database could not be backed up to %1.")
                      .arg(QDir::toNativeSeparators(archive)));
        return;
    }
    listFile.close();
    // rvlzip writes beside the target and renames over it only when the archive is whole, so a
    // failed backup leaves the old one as it was.
    const RunResult run =
        RunArchiver(*PacketUiImpl, QStringLiteral("Backing up the folders..."),
                    ToolPath(QStringLiteral("rvlzip")), {archive, QLatin1Char('@') + list}, work.path());
    // A zero exit status alone is not enough: the archive must also hold bytes. QFileInfo gives
    // size 0 for a file that does not exist, so that case fails here as well.
    const bool made = run.started && !run.crashed && run.exitCode == 0 && QFileInfo(archive).size() > 0;
    if (!made) {
        TellError(QStringLiteral("The folder database could not be backed up to %1.\r\n\r\n%2")
                      .arg(QDir::toNativeSeparators(archive), HowItEnded(run)));
    }
}

void TMainFrame::CmRestoreFolders() {
    QString chosen;
    if (RestoreFileChooser) {
        chosen = RestoreFileChooser();
    } else {
        QFileDialog dialog(this, QString(), App.ProgramDir, QStringLiteral("Folder Backups (F*.Zip)"));
        // The filter's case must not hide "folders.zip" on a file system that tells cases apart.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Leaving out QDir::CaseSensitive makes the name filter ignore case, so "F*.Zip" also
        // matches "folders.zip". AllDirs keeps directories visible although their names do not
        // match the filter.
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    // Empty stands for a cancelled dialog or a RestoreFileChooser that chose nothing; both end
    // without a message.
    if (chosen.isEmpty())
        return;
    const QString question = QStringLiteral("Are you sure you want to restore your folders from: \r\n\r\n") +
                             QDir::toNativeSeparators(chosen).toUpper() + QStringLiteral(" to ") +
                             QDir::toNativeSeparators(App.ProgramDir).toUpper() + QStringLiteral("\r\n\r\n") +
                             QStringLiteral("This procedure will overwrite any messages you currently") +
                             QStringLiteral("\r\n") + QStringLiteral("have saved in your folders!");
    if (CurrentPrompter().Ask(QStringLiteral("Restore Folders"), question, PromptIcon::Exclamation,
                              PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    const QString failed =
        QStringLiteral("The folders could not be restored from %1.").arg(QDir::toNativeSeparators(chosen));
    // Unpacked apart, so nothing the archive holds lands beside the program's own files.
    QTemporaryDir work(App.ProgramDir + QStringLiteral("/RvlRestore-XXXXXX"));
    if (!work.isValid()) {
        TellError(failed);
        return;
    }
    const RunResult run = RunArchiver(*PacketUiImpl, QStringLiteral("Restoring the folders..."),
                                      ToolPath(QStringLiteral("rvlunzip")),
                                      {QStringLiteral("--"), chosen, work.path()}, work.path());
    // The current folders have not been touched up to this point, so a failed or cancelled
    // unpacking costs nothing but the temporary directory.
    if (!run.started || run.crashed || run.exitCode != 0) {
        TellError(failed + QStringLiteral("\r\n\r\n") + HowItEnded(run));
        return;
    }
    // An archive may hold the names in another case, which an exact lookup would miss on a
    // case-sensitive file system.
    const QString dat = FindFileNoCase(work.path(), FolderDatabase::kDatName);
    const QString ndx = FindFileNoCase(work.path(), FolderDatabase::kNdxName);
    const QString msg = FindFileNoCase(work.path(), FolderDatabase::kMsgName);
    auto present = [](const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); };
    // The dat file is required, while the ndx and msg files must come as a pair or not at all. A
    // dat file alone passes; dat and ndx without msg is refused. A directory bearing one of the
    // names does not count as present.
    if (!present(dat) || present(ndx) != present(msg)) {
        TellError(failed + QStringLiteral("\r\n\r\nThe archive holds no whole folder database."));
        return;
    }
    FolderDatabase db(App.ProgramDir);
    // A missing pair is passed as empty paths. The sources lie in work, which is deleted when this
    // method returns, so nothing may refer to them afterwards.
    const FolderResult result =
        db.ReplaceFolders(dat, present(ndx) ? ndx : QString(), present(msg) ? msg : QString());
    if (!result.Ok())
        TellError(failed + QStringLiteral("\r\n\r\n") + result.error);
}

void TMainFrame::SaveRepliesToFolder(const QString &replyFile) {
    // An error can mean that just some of the replies were copied, hence "not all" in the text.
    // The caller gets no result and goes on either way.
    const AutoSaveResult result = CopyReplyFileToAutoSaveFolder(App, replyFile);
    if (!result.Error.isEmpty())
        TellError(QStringLiteral("The replies could not all be copied to the folder.\r\n\r\n") +
                  result.Error);
}

void TMainFrame::FinishFolderCommit() {
    const FolderResult result = FolderDatabase(App.ProgramDir).FinishPendingCommit();
    if (!result.Ok())
        TellError(result.error);
}
