// The ranking board, its letterbox and the name entry after a run.
#pragma once

// The board's fade-in counter stops here: every row and the button are
// opaque by then.
constexpr int RANKING_FADE_END = 4800;

void ranking_frame();       // frame function of SCENE_RANKING
void draw_letterbox();      // white screen with a dark band and soft edges
void enter_name();          // prompt and text field, once per run, if the score qualifies
void draw_ranking_board();  // heading, ten fading rows, the "タイトルへ" button
