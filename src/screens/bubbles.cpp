// Not built yet: placeholder bodies so the game links.
#include "screens/bubbles.h"

void spawn_bubble() {}
void update_bubbles() {}
void draw_bubbles() {}
void poke_bubbles() {}
