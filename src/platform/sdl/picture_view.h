// Where the 950 by 600 picture is shown inside the window, and the way back
// from a window point to a picture pixel. Pure arithmetic, no SDL, so the
// letterbox cases can be tested alone.
//
// The picture is scaled to the largest size that fits the window's drawable
// area with its aspect kept and is centred between bars. At a whole-number
// scale (1:1, 2:1, ...) it is drawn with nearest sampling and stays sharp;
// at any other scale a graphics device samples linearly, which keeps the
// text smooth, while our own software scaler stays nearest (picture_scaler.h).
#pragma once

namespace sdl_backend {

// Within this fraction of a whole-number scale, the whole-number scale wins:
// a window a few pixels larger than the picture keeps crisp pixels and gets
// thin bars instead of a blur.
constexpr double WHOLE_SCALE_SNAP = 0.02;

// The picture's place in the drawable area, in drawable pixels.
struct PictureView {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool whole_scale = false;  // a whole-number scale: sample nearest
};

// Fits the picture (picture_width by picture_height) into a drawable area
// of drawable_width by drawable_height pixels.
PictureView fit_picture(int drawable_width, int drawable_height, int picture_width, int picture_height);

// The picture pixel under a window point. Window points may differ from
// drawable pixels (HiDPI): `window_width` and `drawable_width` give the
// ratio. The result is not clamped: over a bar, or outside the window, it
// lies outside 0..picture_width-1 / 0..picture_height-1. (-1, -1) when the
// window has no area.
void window_to_picture(const PictureView& view, int window_width, int window_height, int drawable_width,
                       int drawable_height, int picture_width, int picture_height, int window_x, int window_y,
                       int* picture_x, int* picture_y);

// The window rectangle (in window points) that a rectangle of the picture
// is shown at: the reverse of window_to_picture.
struct WindowArea {
    int x, y, width, height;
};
WindowArea picture_to_window_area(const PictureView& view, int window_width, int window_height, int drawable_width,
                                  int drawable_height, int picture_width, int picture_height, int x, int y, int width,
                                  int height);

}  // namespace sdl_backend
