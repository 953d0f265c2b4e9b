// The world ranking's sender in the browser (see world/world.h): as on
// the desktop, but the page's own origin, which serves the page and the
// world ranking together, is the server unless the settings name another.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "backend/sdl/sdl_backend.h"
#include "os/single_copy.h"
#include "platform/platform.h"
#include "replay/door.h"
#include "replay/replay_folder.h"
#include "replay/run_ticket.h"
#include "world/world.h"

namespace {

// The page's origin ("https://example.org"), written into `to`.
// clang-format off
EM_JS(void, page_origin, (char* to, int room), {
    var origin = typeof location !== "undefined" ? location.origin : "";
    stringToUTF8(origin === "null" ? "" : origin, to, room);
});
// clang-format on

std::string server_of_page() {
    char origin[512] = "";
    page_origin(origin, sizeof origin);
    return origin;
}

}  // namespace

namespace platform {

void start_world_sending() {
    if (door::playback() != door::Playback::LIVE) return;  // a replay watched sends nothing
    std::string server = sdl_backend::player_settings().world_server;
    if (server.empty()) server = server_of_page();
    if (server.empty()) return;
    const std::string problem = world::server_problem(server);
    if (!problem.empty()) {
        std::fprintf(stderr, "Varnholt: world ranking: the server %s; nothing is sent\n", problem.c_str());
        return;
    }
    listen_to_saved_replays(world::send_saved_replay);
    run_ticket::listen_to_taken(world::ticket_taken);
    world::start_sending(server, replay_folder_of(single_copy::instance_file_path()) + "/" + world::OUTBOX_FOLDER);
}

void stop_world_sending() { world::stop_sending(); }

}  // namespace platform
