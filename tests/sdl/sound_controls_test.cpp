// The player's sound keys: M mutes and unmutes everything, - and + step the
// volume; a muted loop plays on (the game's cues see no difference); keys
// typed into the name entry are text; and both are remembered for next time.
#include <SDL.h>
#include <SDL_mixer.h>

#include <fstream>
#include <sstream>
#include <string>

#include "backend/sdl/sdl_diagnostics.h"
#include "backend_fixture.h"

namespace {

using backend_test::Backend;

std::string beep_path() {
    const std::string source = __FILE__;
    return source.substr(0, source.rfind('/')) + "/data/beep.mp3";
}

// A key going down (with `mod` held), or with `down` false coming up.
void press(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

// What reaches the speakers, 0..MIX_MAX_VOLUME.
int master_volume() { return Mix_MasterVolume(-1); }

int pump_keys() { return platform::process_messages(); }

std::string settings_text(const std::string& folder) {
    std::ifstream file(folder + "/varnholt/settings.ini");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

using SoundControls = Backend;

TEST_F(SoundControls, MMutesEverythingAndTheLoopPlaysOnUnheard) {
    const int loop = platform::load_sound(beep_path().c_str(), 3, -1);
    ASSERT_GE(loop, 0);
    sdl_backend::wait_for_sound_decodes();
    ASSERT_EQ(platform::play_sound(loop, platform::PLAY_LOOP, 1), 0);
    EXPECT_EQ(master_volume(), MIX_MAX_VOLUME);

    press(SDLK_m);
    pump_keys();
    EXPECT_EQ(master_volume(), 0);
    SDL_Delay(400);  // longer than the beep: a stopped loop would have ended
    EXPECT_EQ(platform::is_sound_playing(loop), 1) << "a muted loop plays on";

    press(SDLK_m);
    pump_keys();
    EXPECT_EQ(master_volume(), MIX_MAX_VOLUME);
    EXPECT_EQ(platform::is_sound_playing(loop), 1);
}

TEST_F(SoundControls, MinusAndPlusStepTheVolumeInTenStepsWithinItsRange) {
    struct Step {
        SDL_Keycode key;
        Uint16 mod;
        int volume_steps;  // expected afterwards
    };
    const Step steps[] = {
        {SDLK_PLUS, KMOD_NONE, 10},  // already at the top
        {SDLK_MINUS, KMOD_NONE, 9},   {SDLK_KP_MINUS, KMOD_NONE, 8},
        {SDLK_MINUS, KMOD_NONE, 7},   {SDLK_EQUALS, KMOD_NONE, 8},  // + without Shift
        {SDLK_KP_PLUS, KMOD_NONE, 9}, {SDLK_MINUS, KMOD_CTRL, 9},   // left to the desktop
    };
    for (const Step& step : steps) {
        press(step.key, step.mod);
        pump_keys();
        EXPECT_EQ(master_volume(), step.volume_steps * MIX_MAX_VOLUME / 10) << SDL_GetKeyName(step.key);
    }
    for (int i = 0; i < 12; ++i) press(SDLK_MINUS);
    pump_keys();
    EXPECT_EQ(master_volume(), 0);
    press(SDLK_m);  // unmuting a volume of 0 is still silent, and muting changes no step
    press(SDLK_m);
    press(SDLK_PLUS);
    pump_keys();
    EXPECT_EQ(master_volume(), MIX_MAX_VOLUME / 10);
}

// The game's keys and the player's sound keys share the keyboard: S, A and
// Esc reach the game and leave the sound alone; M, - and + change the sound
// and never reach the game (M has a scan code the game could ask for).
TEST_F(SoundControls, SAAndEscReachTheGameWhileMMinusAndPlusAreTaken) {
    constexpr int SCAN_CODE_M = 50;  // DirectInput
    constexpr int NONE = 0;          // no scan code the game reads
    struct Case {
        SDL_Keycode key;
        int game_code;
        int held_in_the_game;  // key_state(game_code) after the press
        int volume_after;
    };
    const Case cases[] = {
        {SDLK_s, platform::KEY_S, 1, MIX_MAX_VOLUME},
        {SDLK_a, platform::KEY_A, 1, MIX_MAX_VOLUME},
        {SDLK_ESCAPE, platform::KEY_ESC, 1, MIX_MAX_VOLUME},
        {SDLK_m, SCAN_CODE_M, 0, 0},               // muted
        {SDLK_m, SCAN_CODE_M, 0, MIX_MAX_VOLUME},  // and back
        {SDLK_MINUS, NONE, 0, 9 * MIX_MAX_VOLUME / 10},
        {SDLK_PLUS, NONE, 0, MIX_MAX_VOLUME},
    };
    for (const Case& c : cases) {
        press(c.key);
        ASSERT_EQ(pump_keys(), 0);
        if (c.game_code != NONE) {
            EXPECT_EQ(platform::key_state(c.game_code), c.held_in_the_game) << SDL_GetKeyName(c.key);
        }
        EXPECT_EQ(master_volume(), c.volume_after) << SDL_GetKeyName(c.key);
        press(c.key, KMOD_NONE, false);
        ASSERT_EQ(pump_keys(), 0);
    }
}

TEST_F(SoundControls, InTheNameEntryMIsText) {
    // Typed while the field is open, the key is the field's; Enter ends it.
    press(SDLK_m);
    press(SDLK_MINUS);
    press(SDLK_RETURN);
    char name[16] = "";
    EXPECT_EQ(platform::input_text(100, 100, 12, name, 0), 0);
    EXPECT_EQ(master_volume(), MIX_MAX_VOLUME);
}

TEST_F(SoundControls, ThePlayersChangesAreRememberedButACommandLineChoiceIsNot) {
    press(SDLK_m);
    press(SDLK_MINUS);
    pump_keys();
    platform::save_settings();  // as the session's end does
    platform::end();
    const std::string written = settings_text(folder);
    EXPECT_NE(written.find("mute = 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("volume = 9\n"), std::string::npos) << written;

    // The next run starts as left; a choice for one run (in a window, not
    // muted, as from the command line) writes nothing new.
    ASSERT_EQ(platform::init(), 0);
    EXPECT_EQ(master_volume(), 0);
    platform::end();
    platform::set_player_choices(0, 0);
    ASSERT_EQ(platform::init(), 0);
    EXPECT_EQ(master_volume(), 9 * MIX_MAX_VOLUME / 10) << "--mute 0 for this run";
    platform::save_settings();
    platform::end();
    EXPECT_EQ(settings_text(folder), written) << "a choice for one run is not remembered";
    platform::set_player_choices(platform::CHOICE_REMEMBERED, platform::CHOICE_REMEMBERED);
    ASSERT_EQ(platform::init(), 0);  // for TearDown
}

}  // namespace
