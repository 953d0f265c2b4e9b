/*
 * Scales by table lookup: the division that finds a source pixel is done while the map is built,
 * and copying rows only reads the result. A map fits one pair of sizes and has to be rebuilt when
 * either changes. For a changed band, the map first gives the destination rows it reaches, then
 * each needed source row is scaled once and its repeats are copied.
 */
#include "picture/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace sdl_backend {

namespace {

// The source index under the centre of destination index d: floor((2d + 1) * S / (2D)).
int nearest_source(int d, int destination_length, int source_length) {
    // The product is formed in 64 bits because two large lengths could overflow int. Scaling 3
    // pixels to 5 gives 0, 0, 1, 2, 2.
    const std::int64_t index =
        (2 * static_cast<std::int64_t>(d) + 1) * source_length / (2 * static_cast<std::int64_t>(destination_length));
    return static_cast<int>(index < source_length ? index : source_length - 1);
}

// One destination row from one source row.
void scale_row(const ScaleMap& map, const std::uint32_t* from, std::uint32_t* to) {
    if (map.width == map.source_width) {
        std::memcpy(to, from, static_cast<std::size_t>(map.width) * sizeof(std::uint32_t));
        return;
    }
    // Here the rule reduces to d / k, so plain repetition gives the same pixels as the column
    // table.
    if (map.width % map.source_width == 0) {
        // A whole-number scale: each pixel k times.
        const int k = map.width / map.source_width;
        for (int x = 0; x < map.source_width; ++x) {
            const std::uint32_t pixel = from[x];
            for (int j = 0; j < k; ++j) *to++ = pixel;
        }
        return;
    }
    const int* column = map.columns.data();
    for (int x = 0; x < map.width; ++x) to[x] = from[column[x]];
}

}  // namespace

ScaleMap make_scale_map(int source_width, int source_height, int width, int height) {
    ScaleMap map;
    map.source_width = source_width;
    map.source_height = source_height;
    map.width = width;
    map.height = height;
    map.columns.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) map.columns[static_cast<std::size_t>(x)] = nearest_source(x, width, source_width);
    map.rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) map.rows[static_cast<std::size_t>(y)] = nearest_source(y, height, source_height);
    // Source rows only grow down the destination, so each source row's
    // destination rows follow one another.
    map.row_start.assign(static_cast<std::size_t>(source_height) + 1, height);
    // Going upwards, the last write for a source row is its smallest y.
    for (int y = height - 1; y >= 0; --y)
        map.row_start[static_cast<std::size_t>(map.rows[static_cast<std::size_t>(y)])] = y;
    // A source row that no destination row shows still holds height, so it takes the start of the
    // next one. From 4 rows to 2, rows is 1, 3 and row_start becomes 0, 0, 1, 1, 2; band 2..3 is
    // then empty.
    for (int s = source_height - 1; s >= 0; --s) {
        map.row_start[static_cast<std::size_t>(s)] =
            std::min(map.row_start[static_cast<std::size_t>(s)], map.row_start[static_cast<std::size_t>(s) + 1]);
    }
    return map;
}

RowBand destination_rows(const ScaleMap& map, RowBand source_band) {
    return RowBand{map.row_start[static_cast<std::size_t>(source_band.first)],
                   map.row_start[static_cast<std::size_t>(source_band.last)]};
}

// Both pointers address row 0 of the whole image, not of the band, and source_band.last may be at
// most source_height.
void scale_rows(const ScaleMap& map, const std::uint32_t* source, int source_pitch, std::uint32_t* destination,
                int destination_pitch, RowBand source_band) {
    const RowBand rows = destination_rows(map, source_band);
    const std::size_t row_bytes = static_cast<std::size_t>(map.width) * sizeof(std::uint32_t);
    for (int y = rows.first; y < rows.last; ++y) {
        std::uint32_t* to = destination + static_cast<std::ptrdiff_t>(y) * destination_pitch;
        const int from_row = map.rows[static_cast<std::size_t>(y)];
        // The first test keeps y = 0 from reading index -1.
        if (y > rows.first && map.rows[static_cast<std::size_t>(y) - 1] == from_row) {
            // The same source row as the row above: a copy of it.
            std::memcpy(to, to - destination_pitch, row_bytes);
        } else {
            scale_row(map, source + static_cast<std::ptrdiff_t>(from_row) * source_pitch, to);
        }
    }
}

}  // namespace sdl_backend
