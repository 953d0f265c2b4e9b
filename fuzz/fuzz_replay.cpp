// Fuzz target: the replay reader, and a replay played through the game.
//
// A replay file comes from outside: any bytes must be refused or played
// without a crash, a hang, an unbounded allocation or a file written. A file
// that reads as a replay is verified as --verify does, the whole game
// answering from its tape (on a backend that does nothing).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_state.h"
#include "game/state_image.h"
#include "platform/replay_file.h"
#include "shell/replays.h"

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "replay reader: %s\n", what);
        std::abort();
    }
}

// The file verify_replay reads: one per fuzzing process.
std::string input_path() {
    static const std::string path = "/tmp/varnholt-fuzz-replay-" + std::to_string(::getpid()) + ".replay";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    Replay replay;
    if (decode_replay(bytes, size, &replay) != ReplayRead::OK) return 0;
    check(replay.tape.size() + replay.start_state.size() <= REPLAY_MAX_PACKED_BYTES, "the packed part is too long");

    // Written again, a replay reads the same.
    const std::string again = encode_replay(replay);
    Replay back;
    check(decode_replay(again.data(), again.size(), &back) == ReplayRead::OK, "a written replay does not read");
    check(back.tape == replay.tape && back.start_state == replay.start_state && back.score == replay.score,
          "a replay changed on write and read");

    game = GameState{};
    if (!restore_state_image(replay.start_state)) return 0;
    std::FILE* file = std::fopen(input_path().c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
    game = GameState{};
    const int status = verify_replay(input_path().c_str());
    check(status == 0 || status == 1, "a replay that reads ends with neither 0 nor 1");
    std::remove(input_path().c_str());
    return 0;
}

// The verdict lines go nowhere.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check(std::freopen("/dev/null", "w", stdout) != nullptr, "stdout cannot be silenced");
    return 0;
}

#ifdef VARNHOLT_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Most mutations of a compressed file only break its compression. Three in
// four go inside instead: the start state or the tape is mutated unpacked
// and the replay written again, so the tape reader and the game see them.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    Replay replay;
    if (seed % 4 != 0 && decode_replay(reinterpret_cast<const char*>(data), size, &replay) == ReplayRead::OK) {
        std::string& part = seed % 8 < 4 ? replay.tape : replay.start_state;
        const std::size_t length = part.size();
        part.resize(length + 64);
        part.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(&part[0]), length, part.size()));
        const std::string bytes = encode_replay(replay);
        if (!bytes.empty() && bytes.size() <= max_size) {
            std::copy(bytes.begin(), bytes.end(), data);
            return bytes.size();
        }
    }
    return LLVMFuzzerMutate(data, size, max_size);
}
#endif
