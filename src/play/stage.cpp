// Not built yet: placeholder bodies so the game links.
#include "play/stage.h"

void play_frame() {}
void grow_enemies() {}
void hurt_player() {}
void run_stage_clock() {}
