// Two drawing helpers that the screens share: the crosshair at the mouse and
// one line of text centred on the screen's width.
#pragma once

#include "platform/platform.h"

// Called once per frame by every scene but the stage intro. Loads
// "img/cur.png" on its first call; hides the system cursor while the mouse is
// strictly inside the picture (x 0 and y 0 count as outside) and shows it
// otherwise; draws the crosshair stretched over 64 by 63 pixels with the mouse
// point 29 from its left and 28 from its top edge.
void draw_cursor();

// Draws `text` (Shift-JIS) with its top at `y`, centred on the screen by its
// width in the default font at the size the caller has set, spaces included.
void draw_centered_text(int y, const char* text, platform::Colour colour);
