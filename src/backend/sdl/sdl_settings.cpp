// The player's settings while the game runs: read at init() with the
// command line's choices over them, changed by the player's keys (F11, M,
// - and +) and by resizing the window, and written back soon after a change
// and at end(). See settings.h for the file itself.
//
// Two sets of values: those in force, and those remembered for the next run.
// A choice from the command line changes only the first (--mute is for this
// run); whatever the player changes while playing changes both.
//
// Watching a replay reads the settings and lets the keys work, but writes
// nothing: watching writes no file.
#include <SDL.h>

#include "backend/sdl/sdl_backend.h"
#include "platform/platform.h"
#include "replay/tape.h"
#include "settings/settings.h"

namespace sdl_backend {

namespace {

constexpr Uint32 SAVE_DELAY_MS = 1000;  // a change is written once the player has left it alone this long

struct PlayerSettings {
    std::string path;
    settings::File file;  // as read, for the lines it keeps
    settings::Values in_force;
    settings::Values remembered;  // what the file should say
    bool kept = true;             // changes are written back: false while watching a replay
    bool unsaved = false;
    Uint32 changed_at = 0;  // SDL ticks of the last change
};

PlayerSettings player;

void note_change() {
    // Only a replay plays a tape: a change made watching one is for this
    // session alone, and nothing is written at its end either.
    if (tape::playing()) player.kept = false;
    player.unsaved = true;
    player.changed_at = SDL_GetTicks();
}

}  // namespace

void load_player_settings(int fullscreen_choice, int muted_choice) {
    player = PlayerSettings{};
    player.path = settings::file_path();
    player.file = settings::load(player.path);
    player.remembered = player.file.values;
    player.in_force = player.file.values;
    if (fullscreen_choice != platform::CHOICE_REMEMBERED) player.in_force.fullscreen = fullscreen_choice != 0;
    if (muted_choice != platform::CHOICE_REMEMBERED) player.in_force.muted = muted_choice != 0;
}

const settings::Values& player_settings() { return player.in_force; }

void toggle_mute() {
    player.in_force.muted = !player.in_force.muted;
    player.remembered.muted = player.in_force.muted;
    note_change();
    set_sound_output(player.in_force.muted, player.in_force.volume);
}

void change_volume(int steps) {
    const int volume = SDL_clamp(player.in_force.volume + steps, 0, settings::VOLUME_STEPS);
    if (volume == player.in_force.volume) return;
    player.in_force.volume = volume;
    player.remembered.volume = volume;
    note_change();
    set_sound_output(player.in_force.muted, player.in_force.volume);
}

void note_fullscreen(bool fullscreen) {
    if (fullscreen == player.remembered.fullscreen && fullscreen == player.in_force.fullscreen) return;
    player.in_force.fullscreen = fullscreen;
    player.remembered.fullscreen = fullscreen;
    note_change();
}

void note_window_size(int width, int height) {
    width = SDL_clamp(width, settings::MIN_WINDOW_WIDTH, settings::MAX_WINDOW_SIDE);
    height = SDL_clamp(height, settings::MIN_WINDOW_HEIGHT, settings::MAX_WINDOW_SIDE);
    if (width == player.remembered.window_width && height == player.remembered.window_height) return;
    player.in_force.window_width = player.remembered.window_width = width;
    player.in_force.window_height = player.remembered.window_height = height;
    note_change();
}

void save_player_settings(bool now) {
    if (!player.unsaved || !player.kept) return;
    if (!now && SDL_GetTicks() - player.changed_at < SAVE_DELAY_MS) return;
    // A file that cannot be written says so once; the game goes on.
    settings::save(player.path, player.file, player.remembered);
    // The file as it now stands, for the next save; one that may not be
    // rewritten stays so.
    if (player.file.rewritable) player.file = settings::parse(settings::format(player.file, player.remembered));
    player.unsaved = false;
}

}  // namespace sdl_backend

void platform::save_settings() { sdl_backend::save_player_settings(true); }
