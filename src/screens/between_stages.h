// The screens between stages: the stage banner, stage clear and game over.
#pragma once

void intro_frame();        // frame function of SCENE_STAGE_INTRO: the whole banner in one call
void stage_clear_frame();  // frame function of SCENE_STAGE_CLEAR
void game_over_frame();    // frame function of SCENE_GAME_OVER
