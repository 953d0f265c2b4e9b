// Sounds on the dummy audio device: handles, the three playback channels of
// a sound, looping, stopping, and silence without a device.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "backend_fixture.h"

namespace {

using backend_test::Backend;

// A 0.3 s beep, LAME-encoded.
std::string beep_path() {
    // The beep is found next to this source by its compile-time path, so the source folder must
    // still be there when the test runs.
    const std::string source = __FILE__;
    return source.substr(0, source.rfind('/')) + "/data/beep.mp3";
}

// Polls until the sound is silent; false if it still plays after `ms`.
bool falls_silent_within(int handle, int ms) {
    // Time is counted in delays of 20 ms, not read from a clock. Only 0 counts as silent; the -1
    // of an invalid handle does not.
    for (int waited = 0; waited < ms; waited += 20) {
        if (platform::is_sound_playing(handle) == 0) return true;
        SDL_Delay(20);
    }
    // One last look after the final delay; with `ms` at 0 it is the only one.
    return platform::is_sound_playing(handle) == 0;
}

using SoundChannels = Backend;

TEST_F(SoundChannels, InvalidHandlesAndMissingFilesGiveMinusOne) {
    EXPECT_EQ(platform::load_sound((folder + "/missing.mp3").c_str(), 3, -1), platform::NO_HANDLE);
    // No load has succeeded in this test, so 0 is as invalid as 999. The -1 keeps a bad handle
    // apart from a sound that is merely silent, which gives 0.
    for (int handle : {platform::NO_HANDLE, 0, 999}) {
        EXPECT_EQ(platform::play_sound(handle, platform::PLAY_ONCE, 1), -1) << handle;
        EXPECT_EQ(platform::is_sound_playing(handle), -1) << handle;
        EXPECT_EQ(platform::stop_sound(handle), -1) << handle;
    }
}

TEST_F(SoundChannels, PlaysOnceOrLoopedAndStops) {
    const int beep = platform::load_sound(beep_path().c_str(), 3, -1);
    ASSERT_GE(beep, 0);
    // Asked for at once, before its decode may be done: it counts as playing.
    EXPECT_EQ(platform::play_sound(beep, platform::PLAY_ONCE, 1), 0);
    EXPECT_EQ(platform::is_sound_playing(beep), 1);
    sdl_backend::wait_for_sound_decodes();
    // Asked again now that the decode is done: the play requested earlier must have begun, not
    // been lost.
    EXPECT_EQ(platform::is_sound_playing(beep), 1);
    // 3000 ms is ten times the beep's length, which leaves room for a slow machine.
    EXPECT_TRUE(falls_silent_within(beep, 3000)) << "a sound played once ends";

    EXPECT_EQ(platform::play_sound(beep, platform::PLAY_LOOP, 1), 0);
    SDL_Delay(600);  // twice the beep's length
    EXPECT_EQ(platform::is_sound_playing(beep), 1) << "a looped sound goes on";
    EXPECT_EQ(platform::stop_sound(beep), 0);
    EXPECT_EQ(platform::is_sound_playing(beep), 0);
}

TEST_F(SoundChannels, EachSoundHasThreeChannelsOfItsOwnTakenInTurn) {
    const int first = platform::load_sound(beep_path().c_str(), 3, -1);
    const int second = platform::load_sound(beep_path().c_str(), 3, -1);
    ASSERT_GE(second, 0);
    // Mix_Playing counts the mixer's own channels, so the decodes must be finished before the
    // counts below mean anything.
    sdl_backend::wait_for_sound_decodes();
    // With -1 the call only reports the number of channels and changes nothing; two sounds with
    // three each need at least 6.
    EXPECT_GE(Mix_AllocateChannels(-1), 6);
    // Looped, so that no channel falls free by itself and the counts stay exact: four plays leave
    // 3 channels busy, the second sound makes 4, and stopping the first leaves 1.
    for (int play = 0; play < 4; ++play) platform::play_sound(first, platform::PLAY_LOOP, 1);
    EXPECT_EQ(Mix_Playing(-1), 3) << "the fourth play takes the first play's channel";
    platform::play_sound(second, platform::PLAY_LOOP, 1);
    EXPECT_EQ(Mix_Playing(-1), 4) << "the other sound does not take the first one's channels";
    EXPECT_EQ(platform::stop_sound(first), 0);
    EXPECT_EQ(platform::is_sound_playing(first), 0);
    EXPECT_EQ(platform::is_sound_playing(second), 1) << "stopping one sound leaves the other";
    EXPECT_EQ(Mix_Playing(-1), 1);
}

// A plain TEST without the fixture, because the driver has to be changed before platform::init
// opens the audio.
TEST(SoundWithoutDevice, EveryLoadGivesMinusOneAndTheGameGoesOn) {
    backend_test::use_headless_drivers();
    const TempFolder folder;
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    // Copied into a string, since the setenv below may overwrite what getenv points to. The
    // variable must be set by now: a std::string cannot be made from null.
    const std::string driver = getenv("SDL_AUDIODRIVER");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(platform::init(), 0) << "no audio is no reason to fail";
    const int beep = platform::load_sound(beep_path().c_str(), 3, -1);
    EXPECT_EQ(beep, platform::NO_HANDLE);
    EXPECT_EQ(platform::play_sound(beep, platform::PLAY_LOOP, 1), -1);
    EXPECT_EQ(platform::present(), 0);
    platform::end();
    // The environment belongs to the whole process, so the driver is put back for the tests that
    // run after this one.
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
}

}  // namespace
