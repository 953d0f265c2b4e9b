// A throw-away game folder for the benchmark programs: the game's pictures and
// sounds linked in from the source tree, and a ranking file to read, so the
// game's relative paths hold. The program changes into it.
#pragma once

#include <string>

// Makes the folder under /tmp, changes into it and returns its path; the
// player's settings are read from there too (XDG_CONFIG_HOME). The ranking
// is the shipped one unless `ranking_text` is given. The folder and all the
// program wrote in it are removed when the program exits.
std::string enter_game_folder(const char* ranking_text = nullptr);

// True, and the flag taken out of the arguments, when `flag` is among them.
bool take_flag(int* argc, char** argv, const char* flag);

// Runs the headless SDL backend: dummy video and audio, software renderer.
void use_headless_sdl();

// Milliseconds of CPU time used by the calling thread so far.
double thread_cpu_ms();

// Peak resident memory of this process (VmHWM), in KiB.
long peak_resident_kib();
