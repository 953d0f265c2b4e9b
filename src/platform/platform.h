// The one door between the game and the machine.
//
// Every operation the game needs from the OS (window, frame buffer, pictures,
// sounds, text, input, time, chance, the ranking file's safe save) is a plain
// function here, in the game's own terms: integer handles, colour values,
// DirectInput scan codes, button bits. No SDL type or OS header appears here.
//
// Three backends implement this header and the build picks one at link time:
// the SDL2 backend (src/backend/sdl/) for the game, the scripted backend
// (src/backend/scripted/) for tests, and the headless backend
// (src/backend/headless/: no window, no sound, no player) for the verifier.
// Game code never knows which it runs on. Beneath them the rooms of the
// basement implement the rest: the OS's services (src/os/), the replays and
// the door every answer passes (src/replay/), Shift-JIS (src/text/).
//
// Text: every `const char*` text is Shift-JIS (code page 932) bytes, as the
// game's string literals are compiled. Byte counts are Shift-JIS byte counts.
//
// Accepted and ignored: the game's calls keep the shape its rules give them,
// and some of what they pass has no effect on any backend, because the
// picture is always a 950 by 600 window with one back buffer and every font
// is drawn by one text engine:
//   - set_graphics_mode: the size, depth and refresh rate are fixed (950 by
//     600, 32-bit; a refresh rate matters only to a full-screen mode).
//   - set_draw_target: there is only the back buffer; the game passes -2.
//   - the edge colour of draw_text and draw_text_font: the game always
//     passes 0 (no edge).
//   - `vertical` of text_width and draw_text_font: text is always horizontal;
//     the game passes 0.
//   - create_font's font_type, charset, edge_size and italic: every handle
//     is an anti-aliased face at a pixel size, in the default charset.
//   - load_sound's `option` (-1) and play_sound's `restart` (a play always
//     starts from the beginning).
// The scripted backend records these values all the same, so a test can
// still see that the game passes what its rules say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exit_status.h"

namespace platform {

// ------------------------------------------------------------- the process
// Called first by main, before the command line is read. Windows: attaches
// stdout and stderr to the console the game was started from (for --help,
// --version and --verify; a game started from the desktop has none), gives
// the arguments as UTF-8, notes the folder the player is in, and moves to
// the game's folder (places.h). Linux: the launcher did that. Both keep what
// is said on stderr when it would reach no person (see ending_with). False,
// with a line on stderr, when the game's folder cannot be made or entered:
// the game ends with EXIT_RANKING_FILE.
bool prepare_process(int* argc, char*** argv);

// The OS this build runs on, for the rows of the exit statuses that speak
// of one (--help prints this OS's).
ExitStatusOs this_os();

// For --help, in this OS's words: where the settings file is kept
// ("$XDG_CONFIG_HOME/varnholt/settings.ini (by default ~/.config/varnholt/)"),
// and the character between a path's folders ('/' or '\\').
const char* settings_place_for_help();
char path_separator();
// A path as the game's messages show it, in this OS's one style: on Windows
// every '/' the game joined a path with becomes '\\', so that a message
// never mixes the two; on Linux the path as it is.
std::string shown_path(const std::string& path);
// How this OS's text files end a line ("\n", or "\r\n" on Windows): the
// lines the game adds to the settings file end so.
const char* text_line_end();

// The program ends with `status`; returns it, for `return ending_with(s)`
// and `std::exit(ending_with(s))`. When stderr reaches no person (a game
// started from the desktop: on Windows no console, on Linux no terminal,
// file or pipe but /dev/null, a socket or nothing), prepare_process kept
// its lines; a status other than 0 then shows them in a message box as well.
int ending_with(int status);

// A file the player named on the command line, as the game can open it from
// its own folder: on Windows a relative path is taken from the folder the
// player started the game in; on Linux the path as it is (the launcher gave
// it its full path already).
std::string file_named_by_player(const char* path);

// ---------------------------------------------------------------- handles
// A picture, sound or font is named by an integer handle; -1 means the load
// failed. Every operation given -1 does nothing (and the sound operations
// return -1), so the game never needs to test a handle.
constexpr int NO_HANDLE = -1;

// ---------------------------------------------------------------- colours
// A colour value made by colour(): 0x00RRGGBB. The game's colours are 0 to
// 255 in each channel; a value outside is held at the nearest end (300 gives
// 255, -5 gives 0), as the blend opacity is, so a computed colour that runs
// past its range saturates instead of wrapping to an unrelated shade.
using Colour = std::uint32_t;
constexpr Colour colour(int red, int green, int blue) {
    auto channel = [](int value) { return static_cast<Colour>(value < 0 ? 0 : value > 255 ? 255 : value); };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// ------------------------------------------------------- window and frame
// The picture: the window's client area in pixels, whatever size the window
// has on screen (the backend scales it). Every draw and the mouse position
// are in pixels of this picture.
constexpr int SCREEN_WIDTH = 950;
constexpr int SCREEN_HEIGHT = 600;
// The game counts time in frames, this many a second: present() paces the
// frame loop to it.
constexpr int FRAMES_PER_SECOND = 60;
// The one span the game measures on the clock rather than in frames: the
// reload lock-out, during which no weapon fires. The honest clock's bounds
// (replay/honest_clock.h) and the lock-out bar's speed follow from it.
constexpr int RELOAD_LOCKOUT_MS = 1000;

// Configuration, recorded before init(); init() opens the window.
void set_window_mode(int windowed);  // 1: in a window
void set_graphics_mode(int width, int height, int depth, int refresh_rate);
void set_background_colour(int red, int green, int blue);
void set_window_caption(const char* text);
// The file that two copies of the game must never use at once (the ranking,
// relative to the working folder). init() refuses to start, as for a second
// copy, while another copy holds the folder that really holds this file
// (behind symbolic links), whatever its runtime folder or working folder.
void set_instance_file(const char* path);

// The player's own choices for this run, from the command line, before
// init(). Each is 1, 0 or CHOICE_REMEMBERED: fullscreen 1 opens the window
// full screen, 0 in a window (whatever set_window_mode says), muted 1 starts
// with every sound silent. CHOICE_REMEMBERED takes what the player had last
// time (the settings file; see settings.h). A choice made here is not written
// back to the settings unless the player changes it while playing (F11, M).
// None of this changes a rule of the game.
constexpr int CHOICE_REMEMBERED = -1;
void set_player_choices(int fullscreen, int muted);

// Creates the window and the drawing, sound and input devices.
// 0 on success, -1 on failure: no display, a display that does not answer
// (where SDL would fall back to an invisible offscreen window; a video driver
// chosen explicitly through SDL_VIDEODRIVER is always taken), no renderer, or
// another copy of the game already running (single-instance lock). Prints a
// one-line reason on stderr when it fails. Once the window is open, a broken
// X display (the window destroyed by another client, the server gone) says
// one line on stderr and ends the game as a closed window does (see
// process_messages and end).
int init();

// Closes the window and releases every picture, sound, font and device.
// After a replay, the door answers live again. When the display broke under
// the game, it ends the process with status 3 (EXIT_DISPLAY_LOST) once the
// window is left behind: it does not return.
void end();

// The game's session around its window, begun and ended by the game
// (game/session.h) in this order: init(), start_world_sending(); the frames;
// await_replay_writes(), save_settings(), stop_world_sending(), end().
// Watching a replay opens the window alone: it sends and writes nothing.
//
// Starts the world ranking's sender when the player's settings name a server
// and the game is played live: from then on every replay saved of a run that
// scored is copied to the outbox and sent in the background.
void start_world_sending();
// Returns once the last run's replay is on the disk (it is written on a
// thread of its own) and its folder pruned.
void await_replay_writes();
// Writes the player's settings back when the player changed them (never
// after watching a replay).
void save_settings();
// Stops the sender: what it had queued waits in the outbox for the next start.
void stop_world_sending();

constexpr int DRAW_TARGET_BACK = -2;
// Selects the buffer that draws go to; the game only ever passes -2.
void set_draw_target(int target);

// Fills the back buffer with the background colour. 0, or -1 on failure.
int clear_screen();

// Shows the back buffer, then waits until the next frame is due, so that the
// loop runs at 60 frames per second whatever the display does. 0, or -1.
int present();

// Handles waiting window events. 0 normally; -1 from the moment the window is
// closed, a quit is requested (SIGINT, SIGTERM, SIGHUP, SIGQUIT included) or
// the display is lost, and on every later call. While the window is minimised or has lost focus it does not return:
// it waits for events, so the whole game stands still.
int process_messages();

// ---------------------------------------------------------------- pictures
// Loads a PNG; its alpha gives transparency. The handle, or -1.
int load_image(const char* path);
// Draws the picture at its own size, top-left corner at (x, y).
void draw_image(int x, int y, int handle, int transparent);
// Draws the picture stretched over (x1, y1)-(x2, y2), x2 and y2 exclusive.
void draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent);
// Loads a picture file, draws it at its own size at (x, y) and releases it.
void draw_image_file(int x, int y, const char* path, int transparent);

// ------------------------------------------------------------------ sounds
constexpr int PLAY_ONCE = 1;  // play once, in the background
constexpr int PLAY_LOOP = 3;  // play looped, in the background

// Loads an MP3 with `buffers` playback buffers: each play takes the next
// buffer in turn, so up to that many plays of one sound overlap. `option` is
// -1 (no further option). The handle, or -1 (also when there is no audio).
int load_sound(const char* path, int buffers, int option);
// Plays the sound; restart 1 plays from the beginning. 0, or -1.
int play_sound(int handle, int play_type, int restart);
// 1 while any playback of the sound sounds, 0 when silent, -1 for -1.
int is_sound_playing(int handle);
// Stops every playback of the sound. 0, or -1.
int stop_sound(int handle);

// ------------------------------------------------------------------- input
// DirectInput scan codes the game reads.
constexpr int KEY_ESC = 1;
constexpr int KEY_A = 30;
constexpr int KEY_S = 31;
// 1 while the key is held down (or went down since the last frame), else 0.
int key_state(int scan_code);

// Mouse position in the pixels of the 950 by 600 picture, not clamped: a
// pointer outside the picture lies outside 0..949, 0..599.
void mouse_position(int* x, int* y);

constexpr int MOUSE_LEFT = 1;
constexpr int MOUSE_RIGHT = 2;
// Bits of the buttons held now. A button pressed and released within one
// frame still reads as down once.
int mouse_buttons();

// True while `button` (MOUSE_LEFT or MOUSE_RIGHT) is down. Each call reads
// the buttons afresh, as the device may change between two tests.
inline bool mouse_button_down(int button) { return (mouse_buttons() & button) != 0; }

// Net wheel steps gathered since the last reset, on every screen (forward,
// away from the player, is positive). reset 1 sets the count back to 0.
int wheel_rotation(int reset);

// 1 shows, 0 hides the system mouse cursor over the window. A request for
// the state already in force does nothing.
void set_system_cursor_visible(int show);

// --------------------------------------------------------- time and chance
// Milliseconds of real time, as a non-negative 31-bit value that wraps to 0.
// Compare two readings with clock_elapsed_ms(), never with a plain minus.
int clock_ms();

// Milliseconds from `earlier` to `later`, two readings of clock_ms(), correct
// across a wrap of the 31-bit clock.
inline int clock_elapsed_ms(int later, int earlier) {
    return static_cast<int>((static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier)) & 0x7FFFFFFFu);
}

// R(n): an evenly distributed integer from 0 to n inclusive (no modulo bias),
// from one generator of the game's own (PCG32, chance.h) whose whole state
// a replay keeps: a replay regenerates its draws instead of taping them.
int random_int(int n);

// Seeds R(n)'s generator afresh from the system's entropy. Start-up and the
// S key (enter_run) call it, so no run can be told in advance; while a
// replay plays it does nothing, since the replay's start holds the generator.
void seed_random();

// Seeds R(n)'s generator for the run the S key begins: from a run ticket of
// the world ranking's server when the game holds one (run_ticket.h), whose
// id the run's replay then names, else as seed_random(). Nothing while a
// replay plays.
void seed_run();

// ------------------------------------------------------------------ shapes
constexpr int BLEND_NONE = 0;
constexpr int BLEND_ALPHA = 1;
// One global setting: mode 0 (no blending; the game passes 255) or mode 1
// (alpha blending with `param` as opacity, clamped to 0..255). It stays in
// force for all later draws until set again.
void set_blend_mode(int mode, int param);

// Rectangle with corners in either order, x2 and y2 exclusive, clipped to
// the screen. fill 1 filled, 0 the one-pixel outline.
void draw_rect(int x1, int y1, int x2, int y2, Colour colour, int fill);

// Circle centred at (cx, cy): a pixel is inside when its centre lies within
// `radius`. fill 1 filled disc, 0 outline.
void draw_circle(int cx, int cy, int radius, Colour colour, int fill);

// -------------------------------------------------------------------- text
// True for the first byte of a Shift-JIS double-byte character (0x81-0x9F,
// 0xE0-0xFC): the one rule for a character's length in bytes, used by the
// name entry, the text field and the ranking reader alike.
constexpr bool is_sjis_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The default font: a Japanese Gothic face, drawn without anti-aliasing,
// 16 pixels until set. Its size is one global setting used by every text
// draw and width measure that names no font handle.
void set_font_size(int pixels);

// Draws text with its top-left corner at (x, y) in the default font.
// `edge` is the edge colour; the game always passes 0 (no edge).
void draw_text(int x, int y, const char* text, Colour colour, Colour edge);
// printf semantics on Shift-JIS bytes, then as draw_text with edge 0.
void draw_format_text(int x, int y, Colour colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Width in pixels of the first `bytes` bytes of `text` in the default font
// at the current size (horizontal text; `vertical` is 0).
int text_width(const char* text, int bytes, int vertical);
// Screen size: 950, 600, 32.
void screen_size(int* width, int* height, int* depth);

// Font handles: an anti-aliased face at a pixel size (font_type 2). A face
// that is not installed is replaced by a close one found on the system.
// thickness, charset and edge_size take -1 for the default; `handle` -1
// asks for a new handle. The handle, or -1.
int create_font(const char* face, int size, int thickness, int font_type, int charset, int edge_size, int italic,
                int handle);
// Draws text with a font handle, top-left corner at (x, y).
void draw_text_font(int x, int y, const char* text, Colour colour, int font, Colour edge, int vertical);
void delete_font(int font);

// The modal text field: a single line at (x, y) in the default font at the
// current size, over the picture drawn so far, with a blinking caret. Runs
// its own loop of drawing, presenting and message pumping until Enter, which
// copies the typed text and a zero byte into `buffer` (at most `max_bytes`
// bytes of Shift-JIS text; a character that would pass the limit is refused
// whole). With cancel_flag 0 Esc does not end it; with 1 Esc ends it without
// writing `buffer` and it returns 1. When the window is closed meanwhile it
// returns -1 without writing `buffer`; otherwise 0. On return the back buffer
// holds what it held before the call.
int input_text(int x, int y, int max_bytes, char* buffer, int cancel_flag);

// ------------------------------------------------------------------- files
// Appends the file at `path` to `contents`: the whole file, or only its
// first `limit` bytes (the rest is never read). False when it cannot be
// opened or read (a folder in its place opens on Linux but cannot be read:
// it counts as missing); an empty file reads as true with nothing appended.
bool read_file(const char* path, std::vector<char>& contents, std::size_t limit = SIZE_MAX);

// Replaces the file at `path` with `bytes` without ever leaving it partly
// written: the new content goes to a file beside the real file (behind any
// symbolic link, which stays a link), takes the old file's mode and, where
// the system permits, its owner, is flushed and synced, renamed over the old
// one, and the folder is synced. A file that cannot be opened for writing
// (read-only, or on a read-only disk) is refused and left as it was. When the
// folder refuses the file beside it but the file itself is writable, the file
// is written in place, cut to length and synced (not crash-safe then). The
// rename gives the path a new file: another hard link to the old file keeps
// the old content. 0, or -1 when the file could not be written (the old file
// is then left as it was).
int replace_file(const char* path, const char* bytes, std::size_t length);

// Why the last read_file or replace_file that failed could not be done, in
// the system's words ("No such file or directory", "not a regular file"),
// for the one line a failure says. Untaped: the game acts on no word of it.
const char* file_failure_reason();

// ----------------------------------------------------------------- replays
// A run is recorded at this door. From begin_run_tape() to end_run_tape()
// every answer above that can differ between two runs is written to a tape
// in the order it is asked: key_state, mouse_position, mouse_buttons,
// wheel_rotation, clock_ms, process_messages, present, clear_screen,
// input_text (the bytes written), read_file (the contents) and replace_file.
// R(n) is not taped: the replay keeps the generator's state at the run's
// start and draws again. (The backends read their sounds untaped.) Playing a
// replay, the same questions take the recorded answers instead, so the run
// happens again frame for frame; the window's live mouse and keys steer
// nothing, and no file is read or written. Every other answer (picture,
// sound and font handles, is_sound_playing, text widths) only changes what
// is drawn or heard, never the game state.
// The tape is the list of questions in order: a game that asks the
// platform any of them more or fewer times departs every golden replay.

// Frames between two checksums of the game state on the tape: 2 seconds.
constexpr int CHECKSUM_FRAMES = 120;

// Starts taping a run. `start_state` is the game's own image of its state
// as the run begins (the replay keeps it as it is), `ranking` the ranking
// file's text as it stood then, `ranking_path` the ranking file: the replays
// go to the folder "replays" beside the folder that holds it.
void begin_run_tape(const std::string& start_state, const std::string& ranking, const char* ranking_path);

// True from begin_run_tape() (or begin_replay()) to end_run_tape().
int run_taped();

// 1 while a replay is played (watched or verified), from begin_replay() on;
// 0 while a run is played or recorded. A run that the ranking file ended
// ends its replay at the same place, where the game itself would exit.
int replay_playing();

// The frame loop calls this once at the end of every pass. 1 when a
// checksum of the game state is due now (every CHECKSUM_FRAMES frames of the
// run): the caller passes it to note_state_checksum(). 0 otherwise.
int end_tape_frame();

// Recording: puts the checksum on the tape. Playing: compares it with the
// recorded one; a difference marks the replay departed in this frame.
void note_state_checksum(std::uint32_t checksum);

// What a run came to, for the replay's header.
struct RunSummary {
    int score;
    int stages;        // stage reached, 1 to 3
    const char* name;  // the name entered, Shift-JIS; "" when none was asked
};

// The run is over: the title again, or the program ends during a run.
// Recording: notes the final checksum and writes the replay to "replays"
// (named by date, time and score, with the same safe replace as the ranking),
// then keeps the newest 100 replays and every replay whose score is among
// the `kept_count` scores of `kept_scores`. A replay that cannot be written
// costs one line on stderr and nothing else. Playing: compares the checksum
// and the summary with the recorded ones; from then on every question gets
// the neutral answer and the message pump -1, so the frame loop ends.
void end_run_tape(std::uint32_t checksum, const RunSummary& summary, const int* kept_scores, int kept_count);

// How a replay is played: in the window with pictures and sounds, or with
// no window and no sound as fast as the machine allows.
constexpr int REPLAY_WATCH = 1;
constexpr int REPLAY_VERIFY = 2;

// Reads the replay in `bytes` and makes ready to play it `how`: the start
// state goes to `start_state`. 0; or 2 with `reason` set ("not a replay
// (wrong magic)" and the like) when the bytes are not a replay (wrong magic,
// a newer format, truncated, corrupt). Prints nothing. From here on init()
// opens no window when verifying.
int open_replay_bytes(const std::string& bytes, int how, std::string* start_state, std::string* reason);

// The bytes of the replay file at `path` (untaped, whatever runs). 0; or 2,
// with one line on stderr, when it cannot be read or is longer than any
// replay the game writes.
int read_replay_file(const char* path, std::string* bytes);

// read_replay_file, then open_replay_bytes; a file that is not a replay
// also costs one line on stderr. 0 or 2.
int open_replay(const char* path, int how, std::string* start_state);

// Starts playing the replay opened: from here every question above takes
// the recorded answer. The game has put its start state in place.
void begin_replay();

// A replay played to its end, or left; asked before end().
struct ReplayOutcome {
    int frames;          // frames of the run played
    int departed;        // 1 when the game asked or came to something else than the tape holds
    int departed_frame;  // the frame where it departed
    int left;            // 1 when the watcher left with Esc or closed the window
    int score;           // score and stages the run came to when played
    int stages;
    std::string name;  // the name the tape typed, Shift-JIS ("" when the run asked for none)
    // The taped clock: why it was not honest ("" when it was), the frame
    // where that was seen, and the fewest frames a lock-out took (0: none).
    std::string clock_fault;
    int clock_fault_frame;
    int shortest_lockout;
    // The replay's header: what the recording said the run came to.
    int format;  // the replay's format version
    int recorded_score;
    int recorded_stages;
    int recorded_frames;
    std::string recorded_name;
    std::string game_version;
    std::int64_t date;                  // the run's start, seconds since 1970 UTC
    std::string ranking;                // the ranking file's text as the run began
    std::uint64_t generator_increment;  // R(n)'s stream at the start (format 2; odd when seeded)
    // How the run was played, for a review of the world board: the pointer's
    // travel in pixels, and the taped clock's milliseconds and the frames
    // they took, from its first reading to its last.
    std::int64_t pointer_travel;
    std::int64_t clock_ms;
    std::int64_t clock_frames;
    std::string ticket;  // the run ticket the header names (format 3; "" when none)
};
ReplayOutcome replay_outcome();

// ----------------------------------------------------------- world ranking
// The world ranking's server plays every replay sent to it and puts the
// scores that hold on one board for the whole world. Nothing is sent unless
// the player's settings name a server ([world] server = URL). With one set,
// every replay saved of a run that scored also goes there in the background,
// off the frame and off the tape; the game never waits for it.

// What the server said of one replay: accepted (with its place), refused
// (with the server's reason), or no verdict.
constexpr int WORLD_ACCEPTED = 0;
constexpr int WORLD_REFUSED = 1;
constexpr int WORLD_NOT_READ = 2;    // the file cannot be read (nothing sent)
constexpr int WORLD_NO_VERDICT = 3;  // no server set, none that answers, or no verdict in time
struct WorldVerdict {
    int outcome = WORLD_NO_VERDICT;
    long rank = 0;       // accepted: the run's place on the board of every player's best run
    long of = 0;         // accepted: how many players that board has
    std::string reason;  // refused: the server's words; otherwise why there is no verdict
};

// Sends the replay file at `path` to the server the settings name, as the
// player (whose key is made at the first submission), and waits for the
// verdict up to two minutes. Untaped; prints nothing but what reading the
// settings file may say.
WorldVerdict submit_replay(const char* path);

}  // namespace platform
