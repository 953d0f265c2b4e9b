// The target table's spawning: enemies and medics on two countdown timers
// whose intervals and enemy mix depend on the stage.
#pragma once

// Index of the lowest free target slot (hp 0), or -1 when all ten are live.
int lowest_free_target();

// Fills slot `slot` with a new target and no hit box. `grow_count` keeps the
// slot's old value: only enemies read it, and their spawn sets it to 0.
void place_target(int slot, int kind, int hp, int x, int y, int size);

// Each puts one new target into the lowest free slot; with no free slot it
// does nothing at all, not even its random draws.
void spawn_enemy1();
void spawn_enemy2();
void spawn_enemy3();
void spawn_medic();

// Called by the stage frame when its timer counts down to exactly 0: rearm
// the timer for the current stage first, then spawn.
void schedule_enemy();
void schedule_medic();
