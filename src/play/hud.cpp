// Not built yet: placeholder bodies so the game links.
#include "play/hud.h"

void draw_side_panel() {}
void draw_weapon_bar() {}
void draw_flashes() {}
void draw_notice_w2() {}
void draw_notice_w3() {}
void draw_notice_life() {}
