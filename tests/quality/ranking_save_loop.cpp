// The ranking save under fire: saves the ranking over and over with the
// game's own insert_and_save_ranking, so that a test can kill it at random
// moments and look at what the file holds.
//
//   ranking_save_loop save FOLDER     saves forever in FOLDER/ranking/ranking.txt,
//                                     printing each finished save's number
//   ranking_save_loop check FOLDER N  exit 0 when the file is, byte for byte, the
//                                     ranking after save N or after save N + 1
//   ranking_save_loop prepare FOLDER  writes the ranking of save 9, to start from
//
// The ranking after save k holds the names "Pk", "Pk-1", ... "Pk-9" with the
// scores k, k-1, ... k-9: each save puts a new best score on top and the
// tenth row drops out, so every save changes every line of the file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "game/run_tape.h"
#include "ranking/ranking_table.h"

namespace {

constexpr int FIRST_SAVE = 9;  // the prepared file: rows P9 .. P0

// The file's bytes after save k, built by hand rather than by the code under test.
std::string ranking_after_save(long k) {
    std::string bytes;
    for (int row = 0; row < RANKING_ROWS; ++row)
        bytes += "P" + std::to_string(k - row) + " " + std::to_string(k - row) + "\r\n";
    return bytes;
}

std::string read_ranking_file() {
    std::ifstream file("ranking/ranking.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int save_forever() {
    std::strcpy(game.ranking_path, "ranking/ranking.txt");
    load_ranking();
    for (long k = game.ranking[0].score + 1;; ++k) {
        game.score = static_cast<std::int32_t>(k);
        std::snprintf(game.name_buffer, sizeof game.name_buffer, "P%ld", k);
        insert_and_save_ranking();
        std::printf("%ld\n", k);
        std::fflush(stdout);
    }
}

int check(long last_reported) {
    std::string bytes = read_ranking_file();
    for (long k = last_reported; k <= last_reported + 1; ++k)
        if (bytes == ranking_after_save(k)) {
            std::printf("%ld\n", k);
            return 0;
        }
    std::fprintf(stderr, "ranking.txt is neither save %ld nor save %ld; it holds %zu bytes:\n%s\n", last_reported,
                 last_reported + 1, bytes.size(), bytes.c_str());
    return 1;
}

}  // namespace

// This tool plays no run and opens no window: a failed save has nothing else to keep.
void end_session_early() {}

int main(int argc, char** argv) {
    if (argc < 3 || chdir(argv[2]) != 0) {
        std::fprintf(stderr, "usage: ranking_save_loop save|check|prepare FOLDER [N]\n");
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "save") return save_forever();
    if (mode == "check" && argc == 4) return check(std::strtol(argv[3], nullptr, 10));
    if (mode == "prepare") {
        std::string bytes = ranking_after_save(FIRST_SAVE);
        std::FILE* file = std::fopen("ranking/ranking.txt", "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
        return std::fclose(file) == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: ranking_save_loop save|check|prepare FOLDER [N]\n");
    return 2;
}
