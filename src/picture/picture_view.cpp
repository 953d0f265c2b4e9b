/*
 * Places the picture centred in the drawable area and converts positions between window and
 * picture through that placement. Both conversions pass through drawable pixels, so the view and
 * the sizes must describe the same window. A view without area means nothing is shown, and each
 * conversion checks for it before it divides.
 */
#include "picture/picture_view.h"

#include <algorithm>
#include <cmath>

namespace sdl_backend {

PictureView fit_picture(int drawable_width, int drawable_height, int picture_width, int picture_height) {
    PictureView view;
    if (drawable_width <= 0 || drawable_height <= 0 || picture_width <= 0 || picture_height <= 0) return view;
    const double scale = std::min(static_cast<double>(drawable_width) / picture_width,
                                  static_cast<double>(drawable_height) / picture_height);
    const double whole = std::floor(scale);
    // Only a scale just above a whole number snaps, since rounding up would overflow the window. A
    // 960 by 610 area gives 1.0105 for a 950 by 600 picture, so it stays 950 by 600 with bars of
    // 5.
    if (whole >= 1.0 && scale - whole < WHOLE_SCALE_SNAP) {
        const int factor = static_cast<int>(whole);
        view.width = picture_width * factor;
        view.height = picture_height * factor;
        view.whole_scale = true;
    } else {
        view.width = std::min(drawable_width, static_cast<int>(std::lround(picture_width * scale)));
        view.height = std::min(drawable_height, static_cast<int>(std::lround(picture_height * scale)));
        view.whole_scale = false;
    }
    // An odd leftover pixel goes to the right or bottom bar.
    view.x = (drawable_width - view.width) / 2;
    view.y = (drawable_height - view.height) / 2;
    return view;
}

void window_to_picture(const PictureView& view, const MappingSizes& sizes, int window_x, int window_y, int* picture_x,
                       int* picture_y) {
    if (view.width <= 0 || view.height <= 0 || sizes.window_width <= 0 || sizes.window_height <= 0) {
        *picture_x = -1;
        *picture_y = -1;
        return;
    }
    // The centre of the window point, in drawable pixels.
    const double drawable_x = (window_x + 0.5) * sizes.drawable_width / sizes.window_width;
    const double drawable_y = (window_y + 0.5) * sizes.drawable_height / sizes.window_height;
    // floor, not truncation: a point just left of the picture is -1, not 0.
    *picture_x = static_cast<int>(std::floor((drawable_x - view.x) * sizes.picture_width / view.width));
    *picture_y = static_cast<int>(std::floor((drawable_y - view.y) * sizes.picture_height / view.height));
}

Area picture_to_window_area(const PictureView& view, const MappingSizes& sizes, const Area& area) {
    if (view.width <= 0 || view.height <= 0 || sizes.drawable_width <= 0 || sizes.drawable_height <= 0) return area;
    // Window points per picture pixel; the cast comes first so that the division is not an integer
    // one.
    const double scale_x =
        static_cast<double>(view.width) / sizes.picture_width * sizes.window_width / sizes.drawable_width;
    const double scale_y =
        static_cast<double>(view.height) / sizes.picture_height * sizes.window_height / sizes.drawable_height;
    const double left = static_cast<double>(view.x) * sizes.window_width / sizes.drawable_width;
    const double top = static_cast<double>(view.y) * sizes.window_height / sizes.drawable_height;
    // Edges are rounded outwards, not the size, so the result covers the whole area: with left 70
    // and scale 1.2, x = 1 and width 1 span 71.2 to 72.4, giving 71 and width 2.
    const int x0 = static_cast<int>(std::floor(left + area.x * scale_x));
    const int y0 = static_cast<int>(std::floor(top + area.y * scale_y));
    const int x1 = static_cast<int>(std::ceil(left + (area.x + area.width) * scale_x));
    const int y1 = static_cast<int>(std::ceil(top + (area.y + area.height) * scale_y));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace sdl_backend
