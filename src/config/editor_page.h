#pragma once
#include "config/config_page.h"

// "OPT_EDITOR": the reply editor's margins and tabs.
class TEditorPage : public TConfigPage {
public:
    static constexpr int kRightMarginId = 101;
    static constexpr int kWrapMarginId = 102;
    static constexpr int kTabSizeId = 121;

    TEditorPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent = nullptr);
};
