// Not built yet: placeholder bodies so the game links.
#include "shell/game.h"

int start_up() { return -1; }
void run_scene_frame() {}
bool run_frame_loop_pass() { return false; }
int run_game() { return -1; }
