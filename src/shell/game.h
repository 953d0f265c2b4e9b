// Start-up, the frame loop and shut-down.
#pragma once

// Start-up in order: configure and open the window, first values, the
// ranking, every picture and sound, the tables, the spawn timers, then
// enter_title. Returns 0, or -1 when the window could not be opened (then
// nothing else has been done). Ends the process with status 1 when the
// ranking file cannot be read.
int start_up();

// Start-up for playing a replay: the window and every picture and sound as
// start_up() has them; the game state then comes from the replay. 0, or -1
// when the window could not be opened.
int start_up_replay();

// The frame function of the current scene; a scene code outside 1..7 runs
// nothing and leaves the frame black.
void run_scene_frame();

// One pass of the frame loop: clear, scene frame, present, message pump, Esc.
// Returns false when the loop is over (window closed or Esc held).
bool run_frame_loop_pass();

// The pass after its scene frame: the run's tape frame, present, message
// pump, Esc. False when the loop is over.
bool finish_frame_loop_pass();

// The whole program: start-up, frame loop, shut-down. The exit status.
int run_game();
