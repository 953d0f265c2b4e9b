// Varnholt: a shooting gallery. `--replay FILE` watches a recorded run,
// `--verify FILE` checks one headless; other arguments are ignored.
#include <cstring>

#include "shell/game.h"
#include "shell/replays.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) return watch_replay(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--verify") == 0) return verify_replay(argv[2]);
    return run_game();
}
