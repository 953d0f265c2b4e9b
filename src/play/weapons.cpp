// Not built yet: placeholder bodies so the game links.
#include "play/weapons.h"

void update_weapons() {}
