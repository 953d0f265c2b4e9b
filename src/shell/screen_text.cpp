// Not built yet: placeholder bodies so the game links.
#include "shell/screen_text.h"

void draw_cursor() {}
void draw_centered_text(int, const char*, platform::Colour) {}
