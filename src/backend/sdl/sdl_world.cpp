// The world ranking's sender in the game (see world/world.h): started
// with the window for a game played live when the settings name a server,
// stopped with it.
#include <cstdio>
#include <string>

#include "replay/door.h"
#include "replay/replay_folder.h"
#include "backend/sdl/sdl_backend.h"
#include "world/world.h"

namespace sdl_backend {

void start_world_sending() {
    if (door::playback() != door::Playback::LIVE) return;  // a replay watched sends nothing
    const std::string& server = player_settings().world_server;
    if (server.empty()) return;
    const std::string problem = world::server_problem(server);
    if (!problem.empty()) {
        std::fprintf(stderr, "Varnholt: world ranking: the server in the settings %s; nothing is sent\n",
                     problem.c_str());
        return;
    }
    world::start_sending(server, replay_folder_of(instance_file_path()) + "/" + world::OUTBOX_FOLDER);
}

void stop_world_sending() { world::stop_sending(); }

}  // namespace sdl_backend
