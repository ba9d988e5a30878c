#pragma once
#include "config/config_page.h"

// "OPT_READ": the sort order and the reader's switches.
class TReadPage : public TConfigPage {
public:
    TReadPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent = nullptr);
};
