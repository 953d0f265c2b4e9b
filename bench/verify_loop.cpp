// Figures of the verifier library: each replay verified once, then again
// and again in the same process (warm), with its verdict and the fewest
// frames a reload lock-out took on its clock.
//   verify_loop ROUNDS REPLAY...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/verify.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: verify_loop ROUNDS REPLAY...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::printf("%-36s %9s %9s %9s  %s\n", "replay", "first ms", "warm ms", "lock-out", "verdict");
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string replay = bytes.str();
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        const Verdict verdict = verify_replay_bytes(replay);
        const double first = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        const auto warm_started = Clock::now();
        for (int round = 0; round < rounds; ++round) verify_replay_bytes(replay);
        const double warm =
            std::chrono::duration<double, std::milli>(Clock::now() - warm_started).count() / (rounds > 0 ? rounds : 1);
        std::string name = argv[i];
        name = name.substr(name.rfind('/') + 1);
        std::printf("%-36s %9.2f %9.2f %9d  %s\n", name.c_str(), first, warm, verdict.shortest_lockout,
                    verdict.line().c_str());
    }
    return 0;
}
