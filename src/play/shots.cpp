// Not built yet: placeholder bodies so the game links.
#include "play/shots.h"

void fire_shot() {}
void damage_target(int) {}
void drop_crate_w2(int) {}
void drop_crate_w3(int) {}
