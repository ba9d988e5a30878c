#pragma once
#include "config/config_page.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The names of the folders in use, as PC bytes.
using FolderNameSource = std::function<QList<QByteArray>()>;

// "OPT_REPLIES": quoting, the signature, reply switches and the auto-save folder.
class TRepliesPage : public TConfigPage {
public:
    static constexpr int kImportRepId = 103;
    static constexpr int kSignatureId = 108;
    static constexpr int kLoadSignatureId = 119;
    static constexpr int kFolderId = 121;
    static constexpr int kFolderOptionsId = 122;
    static constexpr char kNoFolder[] = "* < none > *";

    TRepliesPage(AppState &state, const NotebookDialogs &dialogs, const FolderNameSource &folders,
                 QWidget *parent = nullptr);

private:
    void LoadSignature();
    void FolderOptions();

    bool PackFolders; // "FOLDEROPTIONS", held until OK
    QString DaysToKeep;
};
