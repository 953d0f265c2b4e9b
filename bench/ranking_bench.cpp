// Helpers of bench/ranking.sh:
//   ranking_bench verify N FILE   verifies FILE N times in this one (warm)
//                                 process and prints the runs per second
//   ranking_bench date-offset FILE
//                                 prints where the header's date lies in
//                                 FILE, so the load generator can make every
//                                 submission other bytes by changing it
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/replay_file.h"
#include "shell/verify.h"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int verify_rate(int count, const std::string& bytes) {
    Verdict verdict = verify_replay_bytes(bytes);  // the first call warms up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) verdict = verify_replay_bytes(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d verifications in %.2f s: %.1f runs/s on one core (%.2f ms each); verdict: %s\n", count, seconds,
                count / seconds, 1000.0 * seconds / count, verdict.line().c_str());
    return 0;
}

int date_offset(const std::string& bytes) {
    Replay replay;
    if (decode_replay(bytes.data(), bytes.size(), &replay) != ReplayRead::OK) return 1;
    replay.date = 0;
    const std::string zero = encode_replay(replay);
    replay.date = -1;
    const std::string ones = encode_replay(replay);
    for (std::size_t i = 0; i < zero.size(); ++i) {
        if (zero[i] != ones[i]) {
            std::printf("%zu\n", i);
            return 0;
        }
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "verify" && argc == 4) return verify_rate(std::atoi(argv[2]), read_file(argv[3]));
    if (command == "date-offset" && argc == 3) return date_offset(read_file(argv[2]));
    std::fprintf(stderr, "usage: ranking_bench verify N FILE | date-offset FILE\n");
    return 2;
}
