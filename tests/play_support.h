// Small helpers shared by the stage-play tests.
#pragma once

#include <vector>

#include "play/targets.h"
#include "test_support.h"

// Index in the record of the first draw that `match` accepts, or -1.
template <typename Match>
int first_draw(Match match) {
    const std::vector<scripted::DrawCall>& draws = scripted::record().draws;
    for (int i = 0; i < static_cast<int>(draws.size()); ++i)
        if (match(draws[i])) return i;
    return -1;
}
