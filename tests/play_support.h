// Small helpers shared by the stage-play tests.
#pragma once

#include <vector>

#include "play/targets.h"
#include "test_support.h"

// How often `handle` was started since the record was last cleared.
inline int plays_of(int handle) {
    int plays = 0;
    for (const scripted::SoundCall& call : scripted::record().sounds)
        if (call.op == scripted::SoundOp::Play && call.handle == handle) ++plays;
    return plays;
}

// Index in the record of the first draw that `match` accepts, or -1.
template <typename Match>
int first_draw(Match match) {
    const std::vector<scripted::DrawCall>& draws = scripted::record().draws;
    for (int i = 0; i < static_cast<int>(draws.size()); ++i)
        if (match(draws[i])) return i;
    return -1;
}
