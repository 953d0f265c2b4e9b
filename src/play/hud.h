// The stage display: side panel, weapon bar, red flashes and "+1" notices.
// They read the game state and change none of it.
#pragma once

void draw_side_panel();  // leaves the default font size at 23
void draw_weapon_bar();  // leaves the default font size at 28, used by the stage clock
void draw_flashes();     // leaves the blend mode at no blending
void draw_notice_w2();
void draw_notice_w3();
void draw_notice_life();
