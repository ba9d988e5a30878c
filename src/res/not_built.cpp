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
    401, 402, 403, 404, 405, 406, 407,  // packet text files and BBS information
    502, 503, 507,                      // reading, export
    508, 509, 510, 511,                 // conferences, ANSI view, attachments
    517, 521,                           // taglines, spelling
    525, 534, 535, 559,                 // reader moves, export and edit, user texts
    580,                                // reply editor: store
    587, 588, 589, 592, 593,            // ANSI viewer
    594, 595,                           // ANSI viewer
    604, 606, 612, 613, 616,            // pick lists, user texts, dictionaries, settings
    645, 654, 660, 682,                 // reader actions
    701, 702, 703,                      // folders
    1105, 1106,                         // folder backup and restore
    1601, 1602, 1603, 1604, 1605, 1606, // ANSI viewer: bulletins 1 to 30
    1607, 1608, 1609, 1610, 1611, 1612,
    1613, 1614, 1615, 1616, 1617, 1618,
    1619, 1620, 1621, 1622, 1623, 1624,
    1625, 1626, 1627, 1628, 1629, 1630,
    2454,                               // reader: jump between reply and original
};
// clang-format on

} // namespace

bool Resources::NotBuiltYet(int id) {
    return std::binary_search(kNotBuiltYet.begin(), kNotBuiltYet.end(), id);
}

const QList<int> &Resources::NotBuiltYetIds() {
    return kNotBuiltYet;
}
