// Not built yet: placeholder bodies so the game links.
#include "screens/between_stages.h"

void intro_frame() {}
void stage_clear_frame() {}
void game_over_frame() {}
