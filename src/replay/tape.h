// The tape: every answer of the platform door that can differ between two
// runs, in the order the game asked for it.
//
// While recording, each answer is appended as it is given. While playing,
// each question takes the next answer from the tape instead of the machine;
// a question the tape does not hold next (another kind, another key, another
// range of R(n)) marks the tape departed, and from then on every answer is
// the neutral one (0, and -1 from the message pump, so the frame loop ends).
//
// Encoding, one entry per answer: a kind byte, then the answer. Numbers are
// zigzag varints of the difference from the last answer of the same kind;
// the kind byte's top bit means "the same as the last answer of this kind"
// and then nothing follows. The tape is compressed whole into the replay
// file, so runs of equal frames cost almost nothing.
//
// Backend-independent: the door (door.cpp) and the replay files' side of
// the platform (replay.cpp) call it; game code never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tape {

enum Kind : std::uint8_t {
    KEY = 1,          // key_state: scan code, answer
    MOUSE = 2,        // mouse_position: x, y
    BUTTONS = 3,      // mouse_buttons
    WHEEL = 4,        // wheel_rotation: reset flag, answer
    CLOCK = 5,        // clock_ms
    RANDOM = 6,       // random_int: n, answer (format 1 only: format 2 regenerates draws)
    MESSAGES = 7,     // process_messages
    PRESENT = 8,      // present
    CLEAR = 9,        // clear_screen
    TEXT_INPUT = 10,  // input_text: result, the bytes written (when 0)
    FILE_READ = 11,   // read_file: result, the contents (or "as the last read")
    FILE_WRITE = 12,  // replace_file: result
    CHECKSUM = 13,    // the game state's checksum, every few seconds
    KIND_LIMIT = 14,
};

enum class Mode { OFF, RECORDING, PLAYING };

Mode mode();
bool recording();
bool playing();

// Starts an empty tape.
void start_recording();
// Bytes on the tape so far.
std::size_t length();
// Ends the recording and hands over its bytes.
std::string stop_recording();
// Plays `bytes` from their first entry. `draws_taped`: the tape holds R(n)'s
// draws (format 1); otherwise they are drawn again from the replay's generator.
void start_playing(std::string bytes, bool draws_taped = false);
bool draws_taped();
// Back to OFF: the door asks the machine again.
void stop_playing();

// The frame count, advanced by frame_end() (the frame loop's passes of the
// run, from 0 at its start).
void frame_end();
std::uint32_t frames();
// Answers of input_text on the tape so far (recording or playing).
int text_inputs();

// Playing: true once a question found another answer, or none, on the tape.
bool departed();
// Frame in which the tape departed.
std::uint32_t departed_frame();
// Playing: true when every entry has been taken.
bool exhausted();
// Marks the tape departed now (a checksum that does not match).
void depart();
// Playing: the run is over; every later question gets the neutral answer
// without taking anything from the tape.
void finish();
bool finished();

// ------------------------------------------------------------ the answers
// Recording: notes `answer`. Playing: returns the recorded answer (the
// `answer` passed in is then ignored, pass 0). OFF: returns `answer`.
int number(Kind kind, int answer);
// Answers asked with a question (key_state's scan code, R(n)'s n, the wheel's
// reset flag): the question is on the tape too, so a different one departs.
int asked(Kind kind, int question, int answer);
void mouse(int* x, int* y);
// input_text: `result`, and when it is 0 the bytes written.
int text_input(int result, std::string* typed);
// read_file: `result`, and when it is 0 the contents. Departed or finished,
// the file reads as it last did.
int file_read(int result, std::string* contents);
// CHECKSUM: recording notes it; playing compares it with the tape and
// departs when they differ. True while they agree.
bool checksum(std::uint32_t value);

}  // namespace tape
