#include "res/resources.h"

#include <algorithm>

namespace {

// Commands of windows and features that do not exist yet, in ascending order. Remove an id here when
// the window that handles it is built.
// clang-format off
const QList<int> kNotBuiltYet = {
    201,                                // reader: spare
};
// clang-format on

} // namespace

bool Resources::NotBuiltYet(int id) {
    return std::binary_search(kNotBuiltYet.begin(), kNotBuiltYet.end(), id);
}

const QList<int> &Resources::NotBuiltYetIds() {
    return kNotBuiltYet;
}
