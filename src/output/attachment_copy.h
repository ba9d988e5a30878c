#pragma once
// Copying a received attachment out of the work directory to where the user wants it.
#include <QString>

class AppState;
class Prompter;

enum class AttachmentCopyOutcome {
    Copied,
    Refused, // a link, the work directory, or a replace the user declined: choose again
    Failed,  // a box told why (the same file, the source or target could not be used)
};

// The folder a copy starts in: LastAttachCopyPath when it is an existing absolute folder outside
// the work directory and not the program's own, else the download folder, else home.
QString AttachmentCopyStartDir(const AppState &state);

// The target a typed path names: a relative one counts from the start folder.
QString AttachmentCopyTarget(const AppState &state, const QString &typed);

// Copies source to target (an absolute path). A link target (even dangling) and one inside the
// work directory are refused, an existing file is replaced only when the user says so, and the
// copy never writes through a link. The result is told through the prompter (caption "Attachment
// Copy"); LastAttachCopyPath becomes the target's folder once a copy succeeded.
AttachmentCopyOutcome CopyAttachmentOut(AppState &state, const QString &source, const QString &target,
                                        Prompter &prompter);
