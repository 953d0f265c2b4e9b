// The three weapons: firing, reloading, the shared reload lock-out and the
// weapon change by the wheel.
#pragma once

constexpr int RELOAD_LOCKOUT_MS = 1000;  // ms after any reload in which nothing fires
constexpr int AUTOFIRE_PERIOD = 7;       // counted frames per bullet of weapon 3
constexpr int MAGAZINE_SIZE[3] = {6, 12, 25};  // full magazines of weapons 1, 2, 3
constexpr int RELOADS_PER_RUN = 10;      // reloads of weapons 2 and 3 at the start of a run

// Once per play frame, after the side panel and before the weapon bar.
void update_weapons();
