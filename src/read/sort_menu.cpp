/*
 * Brings the frame's four sort actions in line with a list's sort mode: an id without an action is
 * passed over, and a mode in no row checks none.
 */
#include "read/sort_menu.h"

#include "app/frame_services.h"
#include "read/message_list.h"
#include "res/command_ids.h"

#include <QAction>

void CheckSortActions(FrameServices &frame, int mode) {
    const struct {
        int Id;
        int Mode;
    } items[] = {{cm_SortByNumber, kSortByNumber},
                 {cm_SortByThread, kSortByThread},
                 {cm_SortByTo, kSortByWhoTo},
                 {cm_SortByFrom, kSortByWhoFrom}};
    for (const auto &item : items)
        if (QAction *action = frame.Action(item.Id)) {
            action->setCheckable(true);
            action->setChecked(item.Mode == mode);
        }
}
