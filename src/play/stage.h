// The stage frame: spawn timers, targets, weapons, growth and attacks, the
// stage clock and the overlays, in a fixed order.
#pragma once

#include "platform/platform.h"

constexpr int STAGE_SECONDS = 30;                                          // a stage lasts this long
constexpr int STAGE_FRAMES = STAGE_SECONDS * platform::FRAMES_PER_SECOND;  // play frames in a stage: 1800
constexpr int START_LIFE = 3;                                              // lives at the start of a run

void play_frame();       // frame function of SCENE_PLAY
void grow_enemies();     // after the weapons: growth every 301 frames, attack past size 100
void hurt_player();      // one life lost; game over when it leaves exactly 0
void run_stage_clock();  // after the growth: time left, stage number, stage clear at 1800
