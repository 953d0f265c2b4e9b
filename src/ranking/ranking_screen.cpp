// Not built yet: placeholder bodies so the game links.
#include "ranking/ranking_screen.h"

void ranking_frame() {}
void draw_letterbox() {}
void enter_name() {}
void draw_ranking_board() {}
