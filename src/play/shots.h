// Shots at the mouse point: hits, score, kill bonuses, rewards, crate drops.
#pragma once

// One shot at the mouse point: every live target whose square (both bounds
// inclusive) holds the point is hit once, lower slots first.
void fire_shot();

// One hit on the live target in slot `slot` (0..9).
void damage_target(int slot);

// The crate roll after the enemy in `slot` was shot down: one chance in
// eleven puts a crate at its place, in the lowest free slot.
void drop_crate_w2(int slot);
void drop_crate_w3(int slot);
