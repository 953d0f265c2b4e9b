// Not built yet: placeholder bodies so the game links.
#include "shell/transitions.h"

void enter_title() {}
void enter_tutorial() {}
void enter_stage_intro() {}
void enter_play() {}
void enter_game_over() {}
void enter_stage_clear() {}
void enter_ranking() {}
void stop_if_playing(int) {}
void start_looped(int) {}
void start_once(int) {}
