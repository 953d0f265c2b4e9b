// --submit (see submit.h): the world ranking's verdict, printed, and its
// status from the table of exit statuses.
#include "shell/submit.h"

#include <cstdio>

#include "platform/platform.h"

int submit_replay_file(const char* path) {
    const platform::WorldVerdict verdict = platform::submit_replay(path);
    switch (verdict.outcome) {
    case platform::WORLD_ACCEPTED:
        std::printf("accepted: world rank %ld of %ld\n", verdict.rank, verdict.of);
        return platform::EXIT_OK;
    case platform::WORLD_REFUSED:
        std::printf("refused: %s\n", verdict.reason.c_str());
        return platform::EXIT_SUBMIT_REFUSED;
    case platform::WORLD_NOT_READ:
        std::fprintf(stderr, "Varnholt: %s\n", verdict.reason.c_str());
        return platform::EXIT_SUBMIT_NOT_READ;
    default: std::fprintf(stderr, "Varnholt: %s\n", verdict.reason.c_str()); return platform::EXIT_SUBMIT_NO_VERDICT;
    }
}
