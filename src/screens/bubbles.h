// The rising bubbles of the title and ranking screens, and the click
// handling those two screens share.
#pragma once

void spawn_bubble();    // one new bubble at the bottom edge, if a slot is free
void update_bubbles();  // move every bubble; run its swell and fade
void draw_bubbles();    // stacks of translucent discs; leaves no blending
void poke_bubbles();    // start the swell of every bubble under the mouse

// The click of the title and the ranking board. True for a new left press:
// it sets the click latch, sounds the shot and pokes the bubbles under the
// mouse; the caller then acts on the press. The latch opens again in the
// first frame with the button up.
bool take_screen_click();

// The bubble field's frame: one chance draw R(400) that spawns a bubble on
// 0, 200 or 400, then the bubbles drawn, then moved.
void run_bubble_field();
