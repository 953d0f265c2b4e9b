// Not built yet: placeholder bodies so the game links.
#include "screens/title.h"

void title_frame() {}
void tutorial_frame() {}
