// What the files of the SDL backend share with each other, file by file.
// Game code never sees this header. Tests and benchmarks look inside the
// backend through sdl_diagnostics.h; the few that must reach the backend's
// own parts include this one as well: the window tests push events at
// window(), the text tests ask text_input_active(), and the frame benchmarks
// drive complete_picture() and show_picture() themselves.
//
// The backend draws every frame into a 950 by 600 picture in its own memory
// (canvas.h), the game's back buffer; sdl_present.cpp shows it in the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "picture/canvas.h"
#include "picture/picture_view.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace sdl_backend {

// The picture the game draws, in pixels (platform.h).
constexpr int PICTURE_WIDTH = platform::SCREEN_WIDTH;
constexpr int PICTURE_HEIGHT = platform::SCREEN_HEIGHT;

// --------------------------------------- the window (sdl_window.cpp)
// The game's window; nullptr before init() and after end().
SDL_Window* window();
// True between a successful init() and end().
bool window_open();
// The background colour the game set, as 0x00RRGGBB: the clear colour of the
// picture and the colour of the bars around it.
std::uint32_t background_rgb();

// ------------------------------ the display (sdl_display_<os>.cpp)
// True when there is a display to open the window on (Linux: DISPLAY or
// WAYLAND_DISPLAY, or a driver chosen through SDL_VIDEODRIVER); NO_DISPLAY
// is the reason init() gives when there is none.
bool display_available();
extern const char* const NO_DISPLAY;
// The display the player named, for the message when it does not answer.
std::string display_name();
// False when the display named accepts the connection but does not answer
// within DISPLAY_WAIT_MS (an X server stopped with SIGSTOP, a socket that
// never replies): SDL's own connection would wait for ever. True when it
// answers, refuses at once (SDL then says so), or is none we can probe.
constexpr int DISPLAY_WAIT_MS = 5000;
bool display_answers();
// A display that answered and then stands still while SDL opens it (inside
// SDL's own connection): from watch_display_start() (before the video system
// starts) to display_started() (the window is open), a start that takes
// longer than DISPLAY_START_WAIT_MS ends the program with the one line and
// the status of a display that does not answer. Nothing on Windows.
constexpr int DISPLAY_START_WAIT_MS = 15000;
void watch_display_start();
void display_started();
// True where a message box can show: on Linux once an X display answered
// the game's look at it (display_answers), on Windows always.
bool failure_box_possible();
// Once the video system runs: on X11, Xlib's handlers, which print several
// lines and end at once with status 1, are replaced by ones that print one
// line and note that the display is lost: the server reported an error (our
// window destroyed by another client) or the connection to it is lost (the
// server ended or dropped us). The event pump then asks the game to quit,
// and end() writes the run's replay and the settings and ends the program
// with platform::EXIT_DISPLAY_LOST. Nothing on other drivers.
void handle_display_errors();
// Once the window is open: a lost connection no longer ends the program
// inside Xlib (as it still does before, with the same line and status), so
// that the game finishes its frame and keeps its run.
void go_on_after_display_loss(SDL_Window* window);
// True from the moment the display broke under the game.
bool display_lost();
// True where the window and the devices may still be released after the
// display was lost: Windows, whose window server outlives the game's window
// and where the process should end with no thread of SDL's still running;
// false on X11, where the connection is dead.
bool release_after_display_loss();
// Ends the program with platform::EXIT_DISPLAY_LOST and no further X call
// (the connection is dead, or the window gone): end() does this once the
// session's files are written, and where release_after_display_loss() holds,
// once the window and the devices are released.
[[noreturn]] void end_after_display_lost();
// The size the window server really gave the game's window, in its pixels;
// false where it cannot be asked (no X11). Without a window manager a full
// screen request leaves the window as it was while SDL believes it covers
// the screen: the picture is scaled for what the server shows.
bool window_size_on_server(SDL_Window* window, int* width, int* height);

// ------------------------------- renderer choice (sdl_renderer.cpp)
// True where the picture should go straight into the window's surface: no
// graphics device, or SDL_RENDER_DRIVER=software asked for.
bool wants_software_rendering();
// A renderer for the window; *vsync_kept tells whether it waits for a true
// 60 Hz blank. nullptr when none can be made, and when the one SDL offers
// costs more CPU time a frame than the window's surface would (a renderer
// drawn by the CPU: no graphics device behind it, as in a virtual machine or
// under Wine without one): the picture then goes into the window's surface.
SDL_Renderer* create_renderer(SDL_Window* window, bool* vsync_kept);

// ------------------------------ the graphics device (sdl_gpu_<os>.cpp)
// True where the machine plainly has none (Linux: no /dev/dri, no NVIDIA
// device); false where that cannot be told without trying (Windows).
bool no_graphics_device();
// The process's CPU time so far, every thread's, in milliseconds.
double process_cpu_ms();

// -------------------------------- showing the picture (sdl_present.cpp)
// Makes the picture and what shows it (a renderer and its texture, or the
// window's surface) and clears it to the background. False on failure.
bool create_picture(bool draw_to_window_surface);
void destroy_picture();
// The 950 by 600 picture: the back buffer of the game. Drawn into only while
// the window is open.
Canvas& canvas();
// Writes out every row the picture still holds as one colour alone (see
// Canvas::clear); showing the picture does it first.
void complete_picture();
// Shows the picture in the window, scaled between bars: present() without
// its wait for the next frame. Only rows changed since the last show are
// handed to the window. False when it could not be shown.
bool show_picture();
// The window lost what it showed (uncovered, a lost graphics device): the
// next show gives it the whole picture and its bars.
void show_whole_picture_next();
// True when a renderer shows the picture, false when the window's surface
// does (the drawable size is then the surface's).
bool picture_has_renderer();

// ------------------------------ the system's clock (sdl_sleep_<os>.cpp)
constexpr std::uint64_t NS_PER_SECOND = 1000000000;
// Nanoseconds of the system's monotonic clock, the one sleep_until sleeps on.
std::uint64_t monotonic_ns();
// Sleeps until monotonic_ns() reaches `deadline`. An absolute deadline
// neither drifts nor adds up the sleep's own overshoot, and the processor is
// idle meanwhile: no spinning.
void sleep_until(std::uint64_t deadline);

// ----------------------------------- the frame clock (sdl_frame_clock.cpp)
// Waits until the next frame is due; restarting it after a standstill keeps
// the game from rushing to catch up. Started once the picture is made, since
// a kept vsync changes how early a present may wait.
void start_frame_clock();
void wait_for_next_frame();
void restart_frame_clock();

// ----------------- the picture's place in the window (sdl_window_mapping.cpp)
// Where the picture is shown in the window's drawable area now.
PictureView picture_view_in_window();
// The picture pixel under a window point, through the current scaling; not
// clamped (see picture_view.h).
void window_point_to_picture(int window_x, int window_y, int* picture_x, int* picture_y);
// The window rectangle that a rectangle of the picture is shown at, after
// scaling (for the input method's candidate window).
SDL_Rect picture_to_window(const SDL_Rect& area);

// ------------------------------------ the event pump (sdl_events.cpp)
// Window state back to open, focused and shown: at init().
void reset_window_events();

// ------------------------------------------- input (sdl_input.cpp)
// Nothing held, nothing counted: at init() and end().
void reset_input();
// At the start of each message pump: presses that the game has had a frame
// to see are forgotten, so only keys and buttons still held read as down.
void begin_input_frame();
// Keys, buttons, wheel and pointer events into the game's input state.
void handle_input_event(const SDL_Event& event);

// ------------------------------ pictures and shapes (sdl_draw.cpp)
// The blend state in force, as a draw should apply it: alpha is the opacity
// (0..255, already clamped; 255 when no blending is in force) and blending is
// false in mode 0.
bool blending();
Uint8 blend_alpha();
// Frees every picture, cached picture file and disc; end() calls it.
void release_pictures();

// ------------------------------------------- sound (sdl_sound.cpp)
// Opens the audio device; without one every sound load returns -1.
void open_sound();
// Stops and frees every sound and closes the device.
void close_sound();
// Holds every playing sound while the window is inactive, and lets it go on.
void pause_sounds(bool paused);
// Starts the plays that waited for their sound's decode; once per message pump.
void start_decoded_sounds();

// What reaches the speakers: every sound at `volume` of
// settings::VOLUME_STEPS, or nothing while muted. Sounds play on all the
// same (a muted loop keeps its place) and is_sound_playing() answers as
// before: no cue of the game sees the difference.
void set_sound_output(bool muted, int volume);

// ------------------------------ the player's settings (sdl_settings.cpp)
// Reads the settings file and puts the command line's choices (1, 0 or
// platform::CHOICE_REMEMBERED) over it: at init(), before the window opens.
void load_player_settings(int fullscreen_choice, int muted_choice);
// The settings in force.
const settings::Values& player_settings();
// The player's changes while playing; each is remembered for the next run.
// M and - / + (the sound follows at once):
void toggle_mute();
void change_volume(int steps);
// The window went full screen or back (F11), or was resized while not full
// screen (its inner size in window points):
void note_fullscreen(bool fullscreen);
void note_window_size(int width, int height);
// Writes the remembered settings if they changed: with now false only once
// the last change is a second old (once a pump), with now true at once (end()).
void save_player_settings(bool now);

// ----------------------------------------------- text (sdl_text.cpp)
// Releases the text module's fonts and caches; end() calls it.
void shutdown_text();
// The default font size in force, in pixels.
int default_font_size();
// Width in pixels of UTF-8 text in the default font; 0 for "". The text
// field works in UTF-8 since it also shows the input method's composition,
// which Shift-JIS may not be able to hold.
int default_font_width(const std::string& utf8);
// Draws UTF-8 text in the default font with its top-left corner at (x, y),
// in `colour` with its alpha as opacity, whatever blend mode the game has set.
void draw_default_font(int x, int y, const std::string& utf8, SDL_Color colour);

// ---------------------------- the modal text field (sdl_text_input.cpp)
// While text_input_active() is true, the event pump hands every
// SDL_TEXTINPUT, SDL_TEXTEDITING, SDL_TEXTEDITING_EXT (a long composition,
// whose text handle_text_event() frees) and SDL_KEYDOWN event to
// handle_text_event() instead of the game's key state.
bool text_input_active();
void handle_text_event(const SDL_Event& event);

// ------------------------------------ the page (sdl_page.cpp, sdl_page_web.cpp)
// The text field opened at `area` of the picture, or closed (nullptr). The
// browser's page lays its own input element there for the input method; on
// the desktop SDL tells the input method itself.
void text_field_shown(const SDL_Rect* area);

// A frame was presented: the game's clock may move on again (sdl_clock.cpp).
void clock_frame_presented();

}  // namespace sdl_backend
