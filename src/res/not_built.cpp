#include "res/resources.h"

#include <algorithm>

namespace {

// Commands of windows and features that do not exist yet, in ascending order. Remove an id here when
// the window that handles it is built.
// clang-format off
const QList<int> kNotBuiltYet = {
    105,                                // reader: print
    106, 108, 109,                      // new packet, re-open replies, copy pointer file
    201,                                // reader: spare
    222,                                // attachment window: copy
    504, 505, 507,                      // replying, export
    511,                                // attachments
    517, 518, 519, 521, 522, 523,       // taglines, quoting, stored replies, spelling, wrapping, import
    534, 535,                           // export and edit, user texts
    580, 581, 582, 583, 584,            // reply editor buttons
    598,                                // editor typing mode
    604, 606, 612, 613, 616,            // pick lists, user texts, dictionaries, settings
    654, 660, 682,                      // reader actions
    701, 702, 703, 780,                 // folders, character map
    1105, 1106,                         // folder backup and restore
    2454,                               // reader: jump between reply and original
    5233, 5454, 5455,                   // editor: wrap with quotes, undo, redo
    24320, 24322, 24323, 24324,         // editing the message text
};
// clang-format on

} // namespace

bool Resources::NotBuiltYet(int id) {
    return std::binary_search(kNotBuiltYet.begin(), kNotBuiltYet.end(), id);
}

const QList<int> &Resources::NotBuiltYetIds() {
    return kNotBuiltYet;
}
