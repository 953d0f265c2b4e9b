// Fuzz target: the replay reader, and a replay played through the game.
//
// A replay file comes from outside: any bytes must be refused or played
// without a crash, a hang, an unbounded allocation or a file written. A file
// that reads as a replay is verified as --verify does, the whole game
// answering from its tape (on the headless backend).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_state.h"
#include "game/state_image.h"
#include "replay/replay_file.h"
#include "shell/verify.h"

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "replay reader: %s\n", what);
        std::abort();
    }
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
    const bool start_reads = restore_state_image(replay.start_state);
    const Verdict verdict = verify_replay_bytes(std::string(bytes, size));
    check(start_reads == (verdict.outcome != Verdict::Outcome::NOT_A_REPLAY),
          "a replay that reads, with a start the game reads, is played");
    check(verdict.exit_status() != 0 || verdict.reason.empty(), "an eligible verdict with a reason");
    // The same bytes again: the same verdict, nothing carried over.
    const Verdict again_verdict = verify_replay_bytes(std::string(bytes, size));
    check(again_verdict.line() == verdict.line(), "a second verification says something else");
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
