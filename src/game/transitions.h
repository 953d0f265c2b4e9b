// The seven scene transitions and their music cues.
//
// A transition sets the fields the new scene starts from, stops and starts
// music, may show the system cursor, and sets `scene` last. It never draws.
// The caller's frame function still runs to its end; the new scene's frame
// function first runs in the next pass of the frame loop.
#pragma once

void enter_title();        // start-up; "タイトルへ" on the ranking board
void enter_tutorial();     // "スタート" on the title
void enter_stage_intro();  // the run's start; the stage clear screen after stages 1 and 2
// S in the tutorial, and a replay's start: R(n)'s generator is seeded afresh
// (not while a replay plays), the run begins (from here it is taped), then
// its first stage's intro.
void enter_run();
void enter_play();         // the stage banner has scrolled out
void enter_game_over();    // `life` has just dropped to exactly 0
void enter_stage_clear();  // `stage_frames` has reached 1800
void enter_ranking();      // "ランキング" on the title; A on game over; after stage 3

// The values every run starts from: START_LIFE lives, stage 1, score 0, full
// magazines, RELOADS_PER_RUN reloads for weapons 2 and 3, the stage clock at
// 0. Start-up gives them as the game's first values, enter_title again for
// every new run.
void reset_run();

// The cue rules every transition uses: stop only a sound that reports exactly
// 1 (playing); start only one that reports exactly 0 (silent), from the
// beginning. A sound that failed to load reports -1 and is left alone.
void stop_if_playing(int sound);
void start_looped(int sound);
void start_once(int sound);
