// Writes replays that no person would play, for the world ranking's tests:
// the real game on the scripted backend, recorded as the game records, so
// the replay verifies as the run it is.
//
//   replay_maker FOLDER IDLE_FRAMES|bot [TICKET SEED]
//
// The idle run: the title, the tutorial, S; no shot in stage 1, so every
// life is lost; then IDLE_FRAMES frames standing on the game over screen
// before A, the board and the title again. The bot's run: a program that
// reads the game's state and, every other frame, shoots the first enemy
// where it stands (reloading weapon 1 when it is empty) until the run ends.
// With TICKET (32 hex digits) and SEED (32 hex digits), the run is seeded
// from that world ranking ticket as the game seeds it, and the replay names
// it. The replay is written to FOLDER/replays/ (FOLDER must hold
// ranking/ranking.txt). Its path is printed on stdout. Exit status 0, or 1
// when no replay was written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/scripted/scripted.h"
#include "game/game_state.h"
#include "game/run_tape.h"
#include "platform/platform.h"
#include "replay/replay_folder.h"
#include "replay/run_ticket.h"
#include "shell/game.h"

namespace {

namespace fs = std::filesystem;

constexpr int BOARD_FRAMES = 583;
constexpr long long MAX_FRAMES = 2000000;  // the board has faded in: its button takes a click

// The bot's hand in play: every other frame a click on the first enemy.
void bot_frame(long long frame) {
    if (game.weapon == 0 && game.ammo[0] == 0) {
        scripted::set_buttons(frame % 2 == 0 ? platform::MOUSE_RIGHT : 0);
        return;
    }
    for (const Target& target : game.targets) {
        if (target.hp <= 0 || !is_enemy(target.kind)) continue;
        scripted::set_mouse(target.x + target.size / 2, target.y + target.size / 2);
        scripted::set_buttons(frame % 2 == 0 ? platform::MOUSE_LEFT : 0);
        return;
    }
}

bool hex_bytes(const char* hex, std::string* bytes) {
    const std::string text = hex;
    if (text.size() != 32) return false;
    bytes->clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

// One frame of the hand: what a player standing still would press, or the bot.
void hand_frame(long long idle_frames, bool bot, long long* idled, int* titles, int* board_frames) {
    scripted::advance_clock(17);
    scripted::set_key(platform::KEY_S, false);
    scripted::set_key(platform::KEY_A, false);
    scripted::set_buttons(0);
    switch (game.scene) {
    case SCENE_TITLE:
        ++*titles;
        scripted::set_mouse(350, 315);
        scripted::set_buttons(platform::MOUSE_LEFT);
        break;
    case SCENE_TUTORIAL: scripted::set_key(platform::KEY_S, true); break;
    case SCENE_PLAY:
        if (bot) bot_frame(*idled += 1);
        break;
    case SCENE_STAGE_CLEAR:
        scripted::set_mouse(350, 315);
        if (bot && ++*idled % 60 == 0) scripted::set_buttons(platform::MOUSE_LEFT);
        break;
    case SCENE_GAME_OVER:
        if (++*idled > idle_frames) scripted::set_key(platform::KEY_A, true);
        break;
    case SCENE_RANKING:
        scripted::set_mouse(850, 50);
        if (++*board_frames >= BOARD_FRAMES) scripted::set_buttons(platform::MOUSE_LEFT);
        break;
    default: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: replay_maker FOLDER IDLE_FRAMES|bot [TICKET SEED]\n");
        return 2;
    }
    const bool bot = std::string(argv[2]) == "bot";
    const long long idle_frames = bot ? 0 : std::atoll(argv[2]);
    fs::current_path(argv[1]);
    scripted::reset();
    scripted::set_clock(0);
    scripted::use_seeded_random(4711);
    if (argc == 5) {
        run_ticket::Ticket ticket;
        ticket.id = argv[3];
        if (!hex_bytes(argv[4], &ticket.seed)) return 2;
        run_ticket::offer(ticket);
    }
    // A run that makes the ranking types its name there.
    if (bot) scripted::queue_text_input("BOT");
    if (start_up() != 0) return 1;
    long long idled = 0;
    int titles = 0;
    int board_frames = 0;
    // The run is over when the title shows the second time.
    // A bound, so that a hand the game no longer answers cannot loop forever.
    for (long long frame = 0; titles < 2 && frame < MAX_FRAMES; ++frame) {
        hand_frame(idle_frames, bot, &idled, &titles, &board_frames);
        if (titles >= 2 || !run_frame_loop_pass()) break;
    }
    end_run_tape();
    platform::end();
    wait_for_replay_writes();
    for (const auto& entry : fs::directory_iterator("replays")) {
        if (entry.path().extension() != ".replay") continue;
        std::printf("%s\n", fs::absolute(entry.path()).c_str());
        return 0;
    }
    return 1;
}
