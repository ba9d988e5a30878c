#pragma once
#include "config/config_page.h"

// "OPT_GENERAL": start-up, display, toolbar and window switches, the outside viewers.
class TGeneralPage : public TConfigPage {
public:
    static constexpr int kImportRepId = 1008;
    static constexpr int kStripAnsiId = 1010;
    static constexpr int kViewerId = 1011;
    static constexpr int kInternalViewerId = 999;
    static constexpr int kBrowseViewerId = 1012;
    static constexpr int kFolderViewerCheckId = 106;
    static constexpr int kFolderViewerId = 107;
    static constexpr int kBrowseFolderViewerId = 108;
    static constexpr int kAllMaximizedId = 112;
    static constexpr int kMinimizeAttachId = 114;

    TGeneralPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent = nullptr);

    // After the store: whether the toolbar letter changed, so the notice is due.
    bool ToolbarChanged() const { return ToolbarLetterChanged; }

private:
    void Browse(int editId);

    QString LastDir; // held until OK
    QString InitialLastDir;
    bool ToolbarLetterChanged = false;
};
