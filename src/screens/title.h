// The title menu and the tutorial page.
#pragma once

void title_frame();     // frame function of SCENE_TITLE
void tutorial_frame();  // frame function of SCENE_TUTORIAL
