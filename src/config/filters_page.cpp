/*
 * Edits three skip lists that live as files in the program directory. The constructor reads each
 * file into its SkipList record and fills the list box from it. Add and Remove then change the box
 * and the entries in memory together, and the files are written only in Store. Row n of the box
 * has to stay entry n of File.Entries, because Remove uses one index for both.
 */
#include "config/filters_page.h"

#include "app/settings.h"
#include "config/config_checks.h"
#include "platform/file_lookup.h"
#include "read/skip_lists.h"

#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kFiltersHelp = 1124;
constexpr int kEntryMax = 255;

struct ListIds {
    int List;
    int Add;
    int Remove;
    const QString *File;
    const char *Caption;
    const char *Prompt;
};
const ListIds kLists[3] = {
    {101, 104, 107, &kSkipToFile, "Add Skip To", "Name"},
    {102, 105, 108, &kSkipFromFile, "Add Skip From", "Name"},
    {103, 106, 109, &kSkipSubjFile, "Add Subject Skip", "Subject"},
};

} // namespace

TFiltersPage::TFiltersPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_FILTER"), kFiltersHelp, parent) {
    if (!Page)
        return;
    for (int i = 0; i < 3; ++i) {
        SkipList &list = Lists[i];
        const ListIds &ids = kLists[i];
        list.Path = PathNoCase(State.ProgramDir, *ids.File);
        list.Caption = QLatin1String(ids.Caption);
        list.Prompt = QLatin1String(ids.Prompt);
        list.List = Control<QListWidget>(ids.List);
        // Without its list box the record is never read, and Store leaves its file alone for the
        // same reason.
        if (!list.List)
            continue;
        const ListFileResult read = ReadListFile(list.Path);
        list.File = read.File;
        list.Writable = read.Ok && !read.File.TooLarge;
        if (!read.Ok)
            Tell(QStringLiteral("Error"), read.Error);
        else if (read.File.TooLarge)
            Tell(QStringLiteral("Error"), TooLargeListMessage(list.Path));
        list.List->addItems(list.File.Entries);
        auto *add = Control<QPushButton>(ids.Add);
        auto *remove = Control<QPushButton>(ids.Remove);
        // A list whose file could not be read is shown as far as it was read, never changed.
        for (QWidget *w :
             {static_cast<QWidget *>(list.List), static_cast<QWidget *>(add), static_cast<QWidget *>(remove)})
            if (w)
                w->setEnabled(list.Writable);
        // The slot captures the index, since the loop's own references are gone by the time the
        // button is clicked.
        if (add)
            connect(add, &QPushButton::clicked, this, [this, i] { Add(Lists[i]); });
        if (remove)
            connect(remove, &QPushButton::clicked, this, [this, i] { Remove(Lists[i]); });
    }
}

void TFiltersPage::Add(SkipList &list) {
    QString text;
    if (!Dialogs.AskText(this, text, list.Caption, list.Prompt, kEntryMax) || text.trimmed().isEmpty())
        return;
    // The cut comes last, so the limit of 255 applies to the text that is really kept.
    text = OneLineEntry(text).left(kEntryMax);
    // Only a list file in the PC character set has its entry checked; with another encoding the
    // refusal stays empty and the entry is taken.
    const QString refusal = list.File.Encoding == ListFileEncoding::PcSet
                                ? CheckMessageText(QStringLiteral("The entry"), text)
                                : QString();
    if (!refusal.isEmpty()) {
        Tell(QStringLiteral("Error"), refusal);
        return;
    }
    list.List->addItem(text);
    list.File.Entries.append(text);
    list.Changed = true;
}

void TFiltersPage::Remove(SkipList &list) {
    const int row = list.List->currentRow();
    // An item can be current without being selected, so both are asked. The row is tested first
    // because item(-1) would give null.
    if (row < 0 || !list.List->item(row)->isSelected()) {
        Tell(QStringLiteral("Error"), QStringLiteral("Nothing marked to delete"));
        return;
    }
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete list.List->takeItem(row);
    list.File.Entries.removeAt(row);
    list.Changed = true;
}

void TFiltersPage::Store() {
    TConfigPage::Store();
    for (SkipList &list : Lists) {
        if (!list.List || !list.Changed || !list.Writable)
            continue;
        const TextWriteResult written = WriteSkipList(list.Path, list.File);
        // After a failed write Changed stays set, and a further Store tries that list again.
        if (!written.Ok)
            Tell(QStringLiteral("Error"), written.Error);
        else
            list.Changed = false;
    }
}
