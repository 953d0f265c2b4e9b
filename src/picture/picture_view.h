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

// The sizes a mapping between window points and picture pixels goes
// through. Window points may differ from drawable pixels (HiDPI): the window
// and drawable sizes give the ratio.
struct MappingSizes {
    int window_width = 0, window_height = 0;      // the window, in window points
    int drawable_width = 0, drawable_height = 0;  // the same window, in drawable pixels
    int picture_width = 0, picture_height = 0;    // the picture, in its own pixels
};

// The picture pixel under a window point. The result is not clamped: over a
// bar, or outside the window, it lies outside 0..picture_width-1 /
// 0..picture_height-1. (-1, -1) when the window has no area.
void window_to_picture(const PictureView& view, const MappingSizes& sizes, int window_x, int window_y, int* picture_x,
                       int* picture_y);

// A rectangle: x, y, width and height, in the units its function names.
struct Area {
    int x, y, width, height;
};

// The window rectangle (in window points) that `area` of the picture (in
// picture pixels) is shown at: the reverse of window_to_picture.
Area picture_to_window_area(const PictureView& view, const MappingSizes& sizes, const Area& area);

}  // namespace sdl_backend
