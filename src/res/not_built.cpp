#include "res/resources.h"

#include <algorithm>

namespace {

// Commands of windows and features that do not exist yet, in ascending order. Remove an id here when
// the window that handles it is built.
// clang-format off
const QList<int> kNotBuiltYet = {
    106, 108, 109,                      // new packet, re-open replies, copy pointer file
    201,                                // reader: spare
    222,                                // attachment window: copy
    511,                                // attachments
    521,                                // spelling
    613, 616,                           // dictionaries, settings
    654,                                // copy attachment
    701, 702, 703,                      // folders
    1105, 1106,                         // folder backup and restore
};
// clang-format on

} // namespace

bool Resources::NotBuiltYet(int id) {
    return std::binary_search(kNotBuiltYet.begin(), kNotBuiltYet.end(), id);
}

const QList<int> &Resources::NotBuiltYetIds() {
    return kNotBuiltYet;
}
