#pragma once
#include "config/config_page.h"
#include "write/list_file.h"

class QListWidget;

// "OPT_FILTER": the three skip lists, each kept in its file in the program directory.
class TFiltersPage : public TConfigPage {
public:
    TFiltersPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent = nullptr);

    void Store() override;

private:
    struct SkipList {
        QString Path;
        QString Caption;
        QString Prompt;
        QListWidget *List = nullptr;
        ListFile File;
        bool Writable = true; // false for a file that could not be read whole
        bool Changed = false;
    };
    void Add(SkipList &list);
    void Remove(SkipList &list);

    SkipList Lists[3];
};
