// The world ranking's sender in the game (see world/world.h): started by
// the game's session once the window is open, for a game played live when
// the settings name a server (in the browser, the page's own server, which
// serves the page and the world ranking together, unless the settings name
// another), and stopped at the session's end. While it runs, it hears of
// every replay the replay folder saves.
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
    const std::string& chosen = sdl_backend::player_settings().world_server;
    const std::string server = chosen.empty() ? world::page_server() : chosen;
    if (server.empty()) return;
    const std::string problem = world::server_problem(server);
    if (!problem.empty()) {
        std::fprintf(stderr, "Varnholt: world ranking: the %s %s; nothing is sent\n",
                     chosen.empty() ? "page's server" : "server in the settings", problem.c_str());
        return;
    }
    listen_to_saved_replays(world::send_saved_replay);
    run_ticket::listen_to_taken(world::ticket_taken);
    world::start_sending(server, replay_folder_of(single_copy::instance_file_path()) + "/" + world::OUTBOX_FOLDER);
}

void stop_world_sending() { world::stop_sending(); }

}  // namespace platform
