// The rising bubbles of the title and ranking screens.
#pragma once

void spawn_bubble();    // one new bubble at the bottom edge, if a slot is free
void update_bubbles();  // move every bubble; run its swell and fade
void draw_bubbles();    // stacks of translucent discs; leaves no blending
void poke_bubbles();    // start the swell of every bubble under the mouse
