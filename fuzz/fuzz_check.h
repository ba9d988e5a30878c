#pragma once
#include <cstdlib>

// A property every input must keep; breaking it is a finding, so the run stops there.
inline void Check(bool condition) {
    if (!condition)
        std::abort();
}
