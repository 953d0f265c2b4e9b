// Not built yet: placeholder bodies so the game links.
#include "play/targets.h"

int lowest_free_target() { return -1; }
void spawn_enemy1() {}
void spawn_enemy2() {}
void spawn_enemy3() {}
void spawn_medic() {}
void schedule_enemy() {}
void schedule_medic() {}
