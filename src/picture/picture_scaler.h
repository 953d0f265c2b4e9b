// Our own nearest scaling of the picture into the window's memory, a band of
// changed rows at a time, for machines without a graphics device.
//
// Each pixel of the scaled area shows the picture pixel under its centre:
// destination column d of D shows source column floor((2d + 1) * S / (2D)),
// and rows the same way. At a whole-number scale k a source row becomes k
// copies of each pixel, and its other k - 1 rows are copies of the first; a
// fractional scale is nearest too (some rows and columns repeated once more
// than others), so the picture stays sharp and costs little: a 3840 by 2160
// window is 600 rows scaled and the rest copied. SDL's own scaled blits cost
// several times as much (bilinear) and always scale the whole picture.
//
// Pure arithmetic on memory, no SDL: tested against the rule above.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/canvas.h"

namespace sdl_backend {

// The sampling tables for one source and one destination size.
struct ScaleMap {
    int source_width = 0;
    int source_height = 0;
    int width = 0;  // destination size, pixels
    int height = 0;
    std::vector<int> columns;    // per destination column: its source column
    std::vector<int> rows;       // per destination row: its source row
    std::vector<int> row_start;  // per source row s (and s = source_height): the first destination row
                                 // showing a row at or after s
};

// The tables for scaling source_width by source_height pixels to width by
// height (each at least 1).
ScaleMap make_scale_map(int source_width, int source_height, int width, int height);

// The destination rows that show source rows band.first..band.last-1; empty
// (first == last) where a smaller destination skips them all.
RowBand destination_rows(const ScaleMap& map, RowBand source_band);

// Writes the destination rows that show the source rows of `source_band`.
// Pitches are in pixels. The destination's other rows are left alone.
void scale_rows(const ScaleMap& map, const std::uint32_t* source, int source_pitch, std::uint32_t* destination,
                int destination_pitch, RowBand source_band);

}  // namespace sdl_backend
