/*
 * Loads the reader options into the page's controls and registers how they go back to State.Cfg,
 * all in the constructor. Most switches need one bind call, but the sort order is one integer
 * shared by four radio buttons and so has its own load and store code.
 */
#include "config/read_page.h"

#include "app/settings.h"
#include "config/config_checks.h"

#include <QRadioButton>

namespace {

constexpr int kReadHelp = 1114;
const QList<std::pair<int, int>> kSortRadios = {{102, 0}, {103, 1}, {104, 2}, {105, 3}};

} // namespace

TReadPage::TReadPage(AppState &state, const NotebookDialogs &dialogs, QWidget *parent)
    : TConfigPage(state, dialogs, QStringLiteral("OPT_READ"), kReadHelp, parent) {
    if (!Page)
        return;
    const int shown = ShownSortOrder(State.Cfg.SortOrder);
    for (const auto &[id, value] : kSortRadios)
        if (auto *radio = Control<QRadioButton>(id))
            radio->setChecked(value == shown);
    // The button ticked after loading is the baseline for the store. The lambda copies it, since
    // it runs after the constructor's locals are gone.
    const int initial = TickedRadio(kSortRadios);
    AddStore([this, initial] {
        const int ticked = TickedRadio(kSortRadios);
        if (ticked == initial) {
            // The sort commands may have changed the order meanwhile; only a value no radio shows goes.
            State.Cfg.SortOrder = ShownSortOrder(State.Cfg.SortOrder);
            return;
        }
        // With button 104 ticked this stores 2; an id outside the table changes nothing.
        for (const auto &[id, value] : kSortRadios)
            if (id == ticked)
                State.Cfg.SortOrder = value;
    });
    BindCheck(107, &Config::ListMsgsOnOpen);
    BindCheck(119, &Config::ScanNotify);
    BindCheck(118, &Config::ReScanReplies);
    BindCheck(124, &Config::AutoANSI);
    BindCheck(108, &Config::SwitchToFrom);
    BindCheck(127, &Config::WrapText);
    BindIntCheck(110, &Config::HidePersonal);
    BindCheck(111, &Config::HideInternetHeader);
    BindCheck(112, &Config::MsgWindowFollowsQML);
    BindCheck(113, &Config::TrackReadWindows);
    BindCheck(114, &Config::UsePCBoardCodes);
    BindCheck(116, &Config::DisplaySubjectFirstOnQML);
}
