// Small helpers shared by the stage-play tests.
#pragma once

#include <vector>

#include "play/targets.h"
#include "test_support.h"

// A run's weapons as it starts: full magazines, ten reloads each.
inline void fill_weapons() {
    game.ammo[0] = 6;
    game.ammo[1] = 12;
    game.ammo[2] = 25;
    game.reloads_left[0] = 10;
    game.reloads_left[1] = 10;
}

// Index in the record of the first draw that `match` accepts, or -1.
template <typename Match>
int first_draw(Match match) {
    const std::vector<scripted::DrawCall>& draws = scripted::record().draws;
    for (int i = 0; i < static_cast<int>(draws.size()); ++i)
        if (match(draws[i])) return i;
    return -1;
}
