/*
 * Brings the platform and sender up, and takes them down in reverse.
 */
#include "game/session.h"

#include "platform/platform.h"

int begin_session() {
    // Any result but -1 counts as success.
    if (platform::init() == -1) return -1;
    platform::start_world_sending();
    return 0;
}

void end_session() {
    platform::await_replay_writes();
    platform::save_settings();
    platform::stop_world_sending();
    platform::end();
}
