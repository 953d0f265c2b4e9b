// The world ranking's sender in the game (see world/world.h): started by
// the game's session once the window is open, for a game played live when
// the settings name a server, and stopped at the session's end. While it
// runs, it hears of every replay the replay folder saves.
#include <cstdio>
#include <string>

#include "backend/sdl/sdl_backend.h"
#include "os/single_copy.h"
#include "platform/platform.h"
#include "replay/door.h"
#include "replay/replay_folder.h"
#include "replay/run_ticket.h"
#include "world/world.h"

namespace platform {

void start_world_sending() {
    if (door::playback() != door::Playback::LIVE) return;  // a replay watched sends nothing
    const std::string& server = sdl_backend::player_settings().world_server;
    if (server.empty()) return;
    const std::string problem = world::server_problem(server);
    if (!problem.empty()) {
        std::fprintf(stderr, "Varnholt: world ranking: the server in the settings %s; nothing is sent\n",
                     problem.c_str());
        return;
    }
    listen_to_saved_replays(world::send_saved_replay);
    run_ticket::listen_to_taken(world::ticket_taken);
    world::start_sending(server, replay_folder_of(single_copy::instance_file_path()) + "/" + world::OUTBOX_FOLDER);
}

void stop_world_sending() { world::stop_sending(); }

}  // namespace platform
