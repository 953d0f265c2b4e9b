// The window's life: refusing to start without a display or beside another
// copy, the message pump's quit and its standstill while the window is
// inactive, and the game's input state built from events.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "../scoped_env.h"
#include "backend/sdl/sdl_backend.h"
#include "backend_fixture.h"

namespace {

using backend_test::Backend;

// Queues the event and returns: nothing changes until the next process_messages() takes it from
// SDL's queue. The id is read from the backend's window, so the platform must be running.
void push_window_event(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = SDL_GetWindowID(sdl_backend::window());
    SDL_PushEvent(&event);
}

// The state is derived from the type so that the two agree, as they do in events SDL makes itself.
// The position is in window pixels.
void push_button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// Fills in the scan code and leaves the key code at 0, so the tests using it show that key_state()
// follows the scan code alone.
void push_key(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

// SDL leaves a flipped wheel's y with its sign reversed and reports that in `direction`; the
// receiver has to turn it round.
void push_wheel(int y, Uint32 direction) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = direction;
    SDL_PushEvent(&event);
}

// The position is absolute and in window pixels, before any scaling to the picture; the relative
// motion stays 0.
void push_motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// No display, or one that does not answer (where SDL would fall back to an
// invisible offscreen window): refused, unless a driver is chosen explicitly.
TEST(WindowInit, RefusesWithoutAnAnsweringDisplayRatherThanRunInvisibly) {
    backend_test::use_headless_drivers();
    const TempFolder folder;
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    struct Case {
        const char* what;
        const char* display;
    };
    // No X server listens on display 999 here: connecting is refused at once.
    const Case cases[] = {{"no display", nullptr}, {"a display that refuses the connection", ":999"}};
    // Each case fails first and then starts properly in the same process, so the second case also
    // begins from a platform that has been ended.
    for (const Case& c : cases) {
        {
            // These three settings last to the end of the inner block. The init() after it runs
            // without them, with the headless driver chosen again.
            ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
            ScopedEnv display("DISPLAY", c.display);
            ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
            testing::internal::CaptureStderr();
            EXPECT_EQ(platform::init(), -1) << c.what;
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("display"), std::string::npos) << c.what << ": " << said;
            // One newline means exactly one line of message: a second line, from SDL or from the
            // backend, would fail here.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ", one line: " << said;
        }
        // A flock belongs to the open file, not to the process, so one left behind by the failed
        // start would refuse this retry too.
        ASSERT_EQ(platform::init(), 0) << c.what << ": a failed start leaves nothing held";
        platform::end();
    }
}

// One process plays both copies. That works because flock treats two separate open() calls as two
// holders, even within one process.
TEST(WindowInit, ASecondCopyFailsWhileTheFirstHoldsTheLock) {
    backend_test::use_headless_drivers();
    const TempFolder temp;
    const std::string& folder = temp.path();
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder.c_str());
    // The first copy, as another process would hold it.
    const int first = ::open((folder + "/varnholt.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    testing::internal::CaptureStderr();
    // init() has to give up at once: this same thread holds the lock, so waiting for it would hang
    // the test for good.
    EXPECT_EQ(platform::init(), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("already running"), std::string::npos);
    ::close(first);
    // The lock file is still in the folder at this point. Its presence alone must not count as a
    // running copy, only the flock on it does.
    ASSERT_EQ(platform::init(), 0) << "the lock goes with the process that held it";
    // And while this copy runs, it holds the lock.
    const int second = ::open((folder + "/varnholt.lock").c_str(), O_RDWR);
    // Flock on a bad descriptor would fail here as well; that the same descriptor gets the lock
    // after end() shows this refusal came from the running copy.
    EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0);
    platform::end();
    EXPECT_EQ(::flock(second, LOCK_EX | LOCK_NB), 0) << "end() lets the lock go";
    ::close(second);
}

// Copies that share the ranking are kept apart by a lock on the folder that
// really holds it, whatever runtime folder each has and however the file is
// reached.
TEST(WindowInit, ASecondCopyIsRefusedWhileAnotherHoldsTheRankingsFolder) {
    backend_test::use_headless_drivers();
    const TempFolder temp;
    const std::string folder = temp.path();
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder.c_str());  // a runtime folder nobody else uses
    ASSERT_EQ(::mkdir((folder + "/ranking").c_str(), 0755), 0);
    // Makes an empty file. Were open() to fail, close(-1) would fail too, so the one assertion
    // covers both calls.
    ASSERT_EQ(::close(::open((folder + "/ranking/ranking.txt").c_str(), O_WRONLY | O_CREAT, 0644)), 0);
    ASSERT_EQ(::symlink((folder + "/ranking").c_str(), (folder + "/linked-folder").c_str()), 0);
    ASSERT_EQ(::mkdir((folder + "/other").c_str(), 0755), 0);
    // The hard case: this link stands in /other while its file is in /ranking. Locking the parent
    // folder of the path as given would lock /other and miss the other copy.
    ASSERT_EQ(::symlink((folder + "/ranking/ranking.txt").c_str(), (folder + "/other/linked.txt").c_str()), 0);
    // The other copy, as another process would hold it.
    const int other = ::open((folder + "/ranking").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    // A folder opened read-only can carry a flock, so no extra lock file is needed beside the
    // ranking.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The plain path, a link in place of the folder and a link in place of the file all lead to
    // /ranking, so each must meet the lock held there.
    for (const char* file : {"/ranking/ranking.txt", "/linked-folder/ranking.txt", "/other/linked.txt"}) {
        platform::set_instance_file((folder + file).c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::init(), -1) << file;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("already running"), std::string::npos) << file;
    }
    ::close(other);
    // The start that succeeds also goes through the file link, so the check below on /ranking
    // itself shows that the lock is on the link's target and not on /other.
    platform::set_instance_file((folder + "/other/linked.txt").c_str());
    ASSERT_EQ(platform::init(), 0) << "the lock goes with the copy that held it";
    const int next = ::open((folder + "/ranking").c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_NE(::flock(next, LOCK_EX | LOCK_NB), 0) << "this copy holds the ranking's folder while it runs";
    platform::end();
    EXPECT_EQ(::flock(next, LOCK_EX | LOCK_NB), 0) << "end() lets it go";
    ::close(next);
    platform::set_instance_file("");
}

using MessagePump = Backend;

// One close is queued but two calls return -1: the second finds no new close in the queue, so the
// first has to be remembered.
TEST_F(MessagePump, ReturnsMinusOneFromTheCloseOnForEveryLaterCall) {
    EXPECT_EQ(platform::process_messages(), 0);
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(platform::process_messages(), -1);
    EXPECT_EQ(platform::process_messages(), -1);
}

// Both signals would by default kill the process, so reaching the pump at all shows they are
// caught. As a quit lasts, each signal needs a fresh init(), and the pump's 0 before raise() shows
// that the last quit is gone.
TEST_F(MessagePump, AQuitSignalEndsTheGameLikeClosingTheWindow) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        platform::end();
        ASSERT_EQ(platform::init(), 0);
        EXPECT_EQ(platform::process_messages(), 0);
        std::raise(signal_number);
        EXPECT_EQ(platform::process_messages(), -1) << signal_number;
        EXPECT_EQ(platform::process_messages(), -1) << signal_number;
    }
}

// Makes the window inactive with `leave`, and from another thread brings it
// back with `back` after a while; true when the pump did not return before.
bool stands_still_until(Uint8 leave, Uint8 back, int* pumped) {
    // Shared by two threads, hence atomic. It tells whether the pump came back before or after the
    // waker had acted.
    std::atomic<bool> released{false};
    push_window_event(leave);
    // The pump blocks the calling thread, so the event that wakes it has to come from another one;
    // SDL_PushEvent may be called from any thread.
    std::thread waker([&] {
        SDL_Delay(250);
        // Set before the push: the other way round, the pump could wake and return while this
        // still read false, and a proper standstill would count as none.
        released = true;
        push_window_event(back);
    });
    *pumped = platform::process_messages();
    // Read before join(), since after it the flag is true however early the pump returned.
    const bool stood_still = released;
    waker.join();
    return stood_still;
}

TEST_F(MessagePump, StandsStillWhileTheWindowIsInactiveAndHoldsTheSounds) {
    struct Case {
        Uint8 leave, back;
        int pumped;  // what the pump returns at the end
    };
    // The close must stay last: from then on the pump returns -1 without standing still, and any
    // case after it would fail.
    const Case cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, 0},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, 0},
        {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN, 0},
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_CLOSE, -1},  // closed meanwhile
    };
    const std::string source = __FILE__;
    const int beep = platform::load_sound((source.substr(0, source.rfind('/')) + "/data/beep.mp3").c_str(), 3, -1);
    sdl_backend::wait_for_sound_decodes();
    // Looped, so that a channel is still in use in each case; a sound that had ended would leave
    // nothing to pause.
    platform::play_sound(beep, platform::PLAY_LOOP, 1);
    for (const Case& c : cases) {
        std::atomic<int> paused_meanwhile{0};
        std::thread watcher([&] {
            // 150 ms falls inside the 250 ms for which the window stays inactive, so the count is
            // taken during the standstill.
            SDL_Delay(150);
            paused_meanwhile = Mix_Paused(-1);
        });
        int pumped = 0;
        EXPECT_TRUE(stands_still_until(c.leave, c.back, &pumped)) << int(c.leave);
        // Joined before paused_meanwhile is checked, so that the watcher has written its count by
        // then.
        watcher.join();
        EXPECT_EQ(pumped, c.pumped) << int(c.leave);
        EXPECT_GT(paused_meanwhile, 0) << int(c.leave) << ": sounds held while inactive";
        if (c.pumped == 0) {
            EXPECT_EQ(Mix_Paused(-1), 0) << int(c.leave) << ": sounds go on after";
        }
    }
}

using WindowInput = Backend;

// Both events of each pair arrive in one pump, so the state after them is already up. The press
// has to be kept for the reads until the next pump, and reading must not use it up.
TEST_F(WindowInput, AClickOrKeyTapWithinOneFrameReadsAsDownForOneFrame) {
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A);
    push_key(SDL_KEYUP, SDL_SCANCODE_A);
    ASSERT_EQ(platform::process_messages(), 0);
    EXPECT_EQ(platform::mouse_buttons(), platform::MOUSE_LEFT);
    EXPECT_EQ(platform::mouse_buttons(), platform::MOUSE_LEFT) << "every read of that frame";
    EXPECT_EQ(platform::key_state(platform::KEY_A), 1);
    ASSERT_EQ(platform::process_messages(), 0);
    EXPECT_EQ(platform::mouse_buttons(), 0);
    EXPECT_EQ(platform::key_state(platform::KEY_A), 0);
}

TEST_F(WindowInput, HeldKeysAndButtonsReadDownUntilReleased) {
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_S);
    ASSERT_EQ(platform::process_messages(), 0);
    // This pump brings no events: what is held must outlast it, where a tap would be gone.
    ASSERT_EQ(platform::process_messages(), 0);
    EXPECT_EQ(platform::mouse_buttons(), platform::MOUSE_RIGHT);
    EXPECT_EQ(platform::key_state(platform::KEY_ESC), 1);
    EXPECT_EQ(platform::key_state(platform::KEY_S), 1);
    EXPECT_EQ(platform::key_state(platform::KEY_A), 0);
    // -1 and 256 stand just outside the codes 0 to 255 and read as not held.
    EXPECT_EQ(platform::key_state(-1), 0);
    EXPECT_EQ(platform::key_state(256), 0);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 10);
    push_key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(platform::process_messages(), 0);
    // Equality, not a bit test: the right button's bit must be gone while the left one's is set,
    // although both changes came in one pump.
    EXPECT_EQ(platform::mouse_buttons(), platform::MOUSE_LEFT);
    EXPECT_EQ(platform::key_state(platform::KEY_ESC), 0);
    EXPECT_EQ(platform::key_state(platform::KEY_S), 1);
}

TEST_F(WindowInput, WheelStepsAddUpUntilResetWithFlippedWheelsTurnedRightWayRound) {
    push_wheel(1, SDL_MOUSEWHEEL_NORMAL);
    push_wheel(2, SDL_MOUSEWHEEL_NORMAL);
    push_wheel(1, SDL_MOUSEWHEEL_FLIPPED);
    ASSERT_EQ(platform::process_messages(), 0);
    ASSERT_EQ(platform::process_messages(), 0);
    // 1 + 2 - 1 = 2, the flipped step counting backwards. Argument 0 reads and keeps the sum;
    // argument 1 reads and clears it, so the reads give 2, 2 and 0.
    EXPECT_EQ(platform::wheel_rotation(0), 2) << "gathered across frames";
    EXPECT_EQ(platform::wheel_rotation(1), 2);
    EXPECT_EQ(platform::wheel_rotation(1), 0);
    push_wheel(-3, SDL_MOUSEWHEEL_NORMAL);
    ASSERT_EQ(platform::process_messages(), 0);
    EXPECT_EQ(platform::wheel_rotation(1), -3);
}

TEST_F(WindowInput, MousePositionIsInPicturePixelsOutsideThePictureOverTheBars) {
    push_motion(100, 200);
    ASSERT_EQ(platform::process_messages(), 0);
    int x = 0;
    int y = 0;
    platform::mouse_position(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    // A window of 1920 by 1080 shows the picture 1710 wide from x 105.
    SDL_SetWindowSize(sdl_backend::window(), 1920, 1080);
    ASSERT_EQ(platform::present(), 0);
    // The scale is 1080 / 600 = 1.8, which leaves (1920 - 1710) / 2 = 105 pixels a side. Column
    // 104 gives (104 - 105) / 1.8 = -0.56, which must round down to -1; cut towards zero it would
    // be 0, inside the picture. Row 540 gives 300.
    push_motion(104, 540);
    ASSERT_EQ(platform::process_messages(), 0);
    platform::mouse_position(&x, &y);
    EXPECT_EQ(x, -1) << "on the left bar";
    EXPECT_EQ(y, 300);
    // The picture's last pixel in the window: (1814 - 105) / 1.8 = 949.4 and 1079 / 1.8 = 599.4,
    // cut to 949 and 599.
    push_motion(1814, 1079);
    ASSERT_EQ(platform::process_messages(), 0);
    platform::mouse_position(&x, &y);
    EXPECT_EQ(x, 949);
    EXPECT_EQ(y, 599);
}

// The window's own pixels after a present (headless, the picture is copied
// straight into the window's surface).
Uint32 window_pixel(int x, int y) {
    // Fetched anew at each call, because resizing the window makes an earlier surface invalid. It
    // belongs to SDL and is not freed here.
    SDL_Surface* surface = SDL_GetWindowSurface(sdl_backend::window());
    // The pitch is the row length in bytes and can exceed the width times 4. The step of 4 takes a
    // surface of 32-bit pixels for granted.
    const Uint32 raw = *reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4);
    Uint8 red = 0, green = 0, blue = 0;
    SDL_GetRGB(raw, surface->format, &red, &green, &blue);
    // SDL_GetRGB has undone the surface's own channel order, so the result is 0xRRGGBB on any of
    // them.
    return (Uint32{red} << 16) | (Uint32{green} << 8) | blue;
}

using WindowOutput = Backend;

TEST_F(WindowOutput, PresentScalesThePictureIntoTheWindowBetweenBlackBars) {
    SDL_SetWindowSize(sdl_backend::window(), 1920, 1080);
    ASSERT_EQ(platform::process_messages(), 0);
    // Red covers the whole picture, so black in the window can only be a bar.
    platform::draw_rect(0, 0, 950, 600, platform::colour(255, 0, 0), 1);
    ASSERT_EQ(platform::present(), 0);
    // The four samples stand on both sides of each edge: the picture takes columns 105 to 105 +
    // 1710 - 1 = 1814, so 104 and 1815 are the nearest bar columns.
    EXPECT_EQ(window_pixel(104, 540), 0x000000u) << "left bar";
    EXPECT_EQ(window_pixel(105, 0), 0xFF0000u) << "picture's first column";
    EXPECT_EQ(window_pixel(1814, 1079), 0xFF0000u) << "picture's last pixel";
    EXPECT_EQ(window_pixel(1815, 540), 0x000000u) << "right bar";
}

TEST_F(WindowInput, SystemCursorFollowsTheGamesWish) {
    platform::set_system_cursor_visible(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    platform::set_system_cursor_visible(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // One show undoes two hides: the wish is a state, not a count of calls.
    platform::set_system_cursor_visible(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST(ClockAndChance, ClockCountsMillisecondsAndDrawsCoverZeroToNEvenly) {
    const int before = platform::clock_ms();
    SDL_Delay(30);
    // The game's clock moves at most 18 ms a presented frame: two frames.
    platform::clock_ms();
    // One frame would let the clock move 18 ms at most, short of the 30 waited; two allow 36.
    sdl_backend::clock_frame_presented();
    platform::clock_ms();
    sdl_backend::clock_frame_presented();
    const int elapsed = platform::clock_elapsed_ms(platform::clock_ms(), before);
    EXPECT_GE(before, 0);
    // 29, not 30, leaves a millisecond for times cut to whole milliseconds.
    EXPECT_GE(elapsed, 29);
    EXPECT_LT(elapsed, 1000);

    EXPECT_EQ(platform::random_int(0), 0);
    int counts[3] = {};
    for (int draw = 0; draw < 30000; ++draw) {
        // The upper bound is included, so 2 gives three values, 0, 1 and 2, just as 0 above can
        // only give 0.
        const int value = platform::random_int(2);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 2);
        // The assertions above end the test on a value out of range, before it could index past
        // the three counts.
        counts[value] += 1;
    }
    // 30000 draws over three values make 10000 expected for each.
    for (int count : counts) EXPECT_NEAR(count, 10000, 600);  // 6 standard deviations
}

}  // namespace
