/*
 * Draws rectangles, discs, pictures and text masks into an array of 32-bit pixels and finds which
 * rows changed since they were last taken. A draw cuts its shape to the canvas, has settle() write
 * out the rows it touches that are still held as one colour, notes the touched columns with
 * mark_drawn(), and writes pixels itself or through the loops of canvas_blend. take_changed_rows()
 * then compares the noted columns with the shown_ copy and empties the notes. The span, disc and
 * ink lists are static and shared by every Canvas, so draws must run one at a time.
 */
#include "picture/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/canvas_blend.h"

namespace sdl_backend {

namespace {

// A radius r needs 2r + 1 rows, so with every radius from 0 to 1024 in use each of the two tables
// holds 1025 * 1025 rows, about a million.
constexpr int MAX_CACHED_RADIUS = 1024;  // half-width tables kept for discs up to this radius

using Wide = __int128;  // products of picture sizes and far-off coordinates

// The tint over every span: a plain colour at full opacity, else blended.
void paint_spans(const std::vector<Span>& spans, const Tint& tint) {
    if (tint.alpha == 0 || spans.empty()) return;
    if (tint.alpha == 255) {
        for (const Span& span : spans)
            fill_span(span.start, static_cast<std::size_t>(span.count), OPAQUE_ALPHA | tint.rgb);
    } else {
        blend_spans(spans.data(), static_cast<int>(spans.size()), tint);
    }
}

// The spans of the draw being made; kept to spare an allocation a draw.
std::vector<Span>& span_list() {
    // Every caller gets this same list, and each call empties it: a draw must paint its spans
    // before another draw asks for the list.
    static std::vector<Span> spans;
    spans.clear();
    return spans;
}

// Row dy of a disc covers |dx| <= half; its outline only |dx| > inner.
struct DiscRow {
    // -1 when the row lies outside the disc.
    int half;
    // -1 when no middle part is left out, as in every row of a filled disc.
    int inner;
};

DiscRow disc_row(int radius, std::int64_t dy, bool outline) {
    DiscRow row{disc_half_width(radius, dy), -1};
    // A pixel is inside the outline when the rows above and below both reach its column and its
    // own row goes one further. With radius 2, row 0 has half 2 and inner min(1, 1, 1) = 1, so
    // only dx = -2 and 2 stay; row 2 has half 0 and a neighbour outside the disc, so inner is -1
    // and the row is drawn whole.
    if (outline) row.inner = std::min({disc_half_width(radius, dy - 1), disc_half_width(radius, dy + 1), row.half - 1});
    return row;
}

// The rows of a disc, -radius..radius, computed once per radius and kept;
// nullptr for a radius too large to keep, whose rows are computed as drawn.
const DiscRow* kept_disc_rows(int radius, bool outline) {
    // One table for filled discs and one for outlines, each indexed by radius.
    static std::vector<std::vector<DiscRow>> kept[2];
    if (radius > MAX_CACHED_RADIUS) return nullptr;
    std::vector<std::vector<DiscRow>>& table = kept[outline ? 1 : 0];
    if (table.size() <= static_cast<std::size_t>(radius)) table.resize(static_cast<std::size_t>(radius) + 1);
    std::vector<DiscRow>& rows = table[static_cast<std::size_t>(radius)];
    // Even radius 0 has one row, so an empty list can only mean a radius not computed yet.
    if (rows.empty()) {
        for (int dy = -radius; dy <= radius; ++dy) rows.push_back(disc_row(radius, dy, outline));
    }
    return rows.data();
}

// For each visible column 0..count-1 of a draw that starts at `first` (the
// first visible canvas column) over a rectangle starting at `start` and
// `length` pixels long, the source column among `source_length`: the one
// whose extent holds the centre of the destination pixel. Mirrored when
// `mirror` is set.
void sample_positions(std::int64_t start, std::int64_t length, int source_length, bool mirror, int first, int count,
                      std::vector<int>* out) {
    out->resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // 128 bits, because coordinates may be any 64-bit values and the products below would
        // overflow.
        const Wide offset = static_cast<Wide>(first + i) - start;
        // The pixel's centre, offset + 1/2, scaled by source_length / length, with both sides
        // doubled to stay in whole numbers. Two source pixels stretched over four give 2/8, 6/8,
        // 10/8 and 14/8, so columns 0, 0, 1, 1.
        int source = static_cast<int>(((2 * offset + 1) * source_length) / (2 * static_cast<Wide>(length)));
        source = std::clamp(source, 0, source_length - 1);
        (*out)[static_cast<std::size_t>(i)] = mirror ? source_length - 1 - source : source;
    }
}

}  // namespace

int disc_half_width(int radius, std::int64_t dy) {
    if (dy > radius || dy < -static_cast<std::int64_t>(radius)) return -1;
    const std::int64_t left = static_cast<std::int64_t>(radius) * radius - dy * dy;
    if (left < 0) return -1;
    // The square root in floating point is only a first guess, since a large `left` may be
    // rounded; the two loops then move it to the exact whole number. Radius 5 and dy 2 leave 21,
    // which gives 4, as 16 <= 21 < 25.
    auto half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(left)));
    while (half * half > left) --half;
    while ((half + 1) * (half + 1) <= left) ++half;
    return static_cast<int>(half);
}

// Starts again from opaque black, with every row written out in pixels_ and none held as one
// colour. A negative size counts as 0.
void Canvas::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, OPAQUE_ALPHA);
    one_colour_.assign(static_cast<std::size_t>(height_), 0);
    row_colour_.assign(static_cast<std::size_t>(height_), OPAQUE_ALPHA);
    one_colour_rows_ = 0;
    const std::size_t rows = static_cast<std::size_t>(height_);
    drawn_from_.assign(rows, 0);
    drawn_to_.assign(rows, width_);
    shown_.assign(pixels_.size(), 0);
    shown_one_colour_.assign(rows, 0);
    shown_colour_.assign(rows, 0);
    shown_valid_ = false;
}

// Touches neither pixels_ nor the drawn columns: take_row() judges a one-colour row by its colour,
// and settle() marks the row if it is written out before that.
void Canvas::clear(std::uint32_t rgb) {
    std::fill(one_colour_.begin(), one_colour_.end(), 1);
    std::fill(row_colour_.begin(), row_colour_.end(), OPAQUE_ALPHA | (rgb & 0xFFFFFF));
    one_colour_rows_ = height_;
}

// Columns x0..x1-1 keep stale pixels afterwards, so the caller must overwrite all of them with
// opaque ones. Both bounds must already be cut to the canvas.
void Canvas::settle(int y0, int y1, int x0, int x1) {
    // The count of held rows spares the loop when there is nothing to write out.
    if (one_colour_rows_ == 0) return;
    for (int y = y0; y < y1; ++y) {
        if (one_colour_[y] == 0) continue;
        std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
        if (x0 < x1) {
            // On a canvas 950 wide, an opaque fill of columns 100..299 leaves 0..99 and 300..949
            // to write here.
            fill_span(row, static_cast<std::size_t>(x0), row_colour_[y]);
            fill_span(row + x1, static_cast<std::size_t>(width_ - x1), row_colour_[y]);
        } else {
            fill_span(row, static_cast<std::size_t>(width_), row_colour_[y]);
        }
        one_colour_[y] = 0;
        --one_colour_rows_;
        // Written out as its colour: as taken where the window was last given
        // that colour alone, else the whole row may differ.
        if (!shown_valid_ || shown_one_colour_[y] == 0 || shown_colour_[y] != row_colour_[y])
            mark_drawn(y, y + 1, 0, width_);
    }
}

void Canvas::mark_drawn(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1) {
    y0 = std::max<std::int64_t>(y0, 0);
    y1 = std::min<std::int64_t>(y1, height_);
    const int from = static_cast<int>(std::max<std::int64_t>(x0, 0));
    const int to = static_cast<int>(std::min<std::int64_t>(x1, width_));
    if (from >= to) return;
    for (std::int64_t y = y0; y < y1; ++y) {
        // An empty range must be replaced, not widened: take_row() leaves it as 0..0, and the
        // minimum would stretch it to column 0. A row keeps a single range, so drawing 40..59 and
        // then 10..19 gives 10..60, gap included.
        if (drawn_from_[y] >= drawn_to_[y]) {
            drawn_from_[y] = from;
            drawn_to_[y] = to;
        } else {
            drawn_from_[y] = std::min(drawn_from_[y], from);
            drawn_to_[y] = std::max(drawn_to_[y], to);
        }
    }
}

// The caller may write anywhere, so all rows are written out and marked in full. The marks last
// until the next take; to write after it, call this again.
std::uint32_t* Canvas::pixels() {
    settle(0, height_, 0, 0);
    mark_drawn(0, height_, 0, width_);
    return pixels_.data();
}

bool Canvas::take_row(int y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    const std::size_t bytes = static_cast<std::size_t>(width_) * sizeof(std::uint32_t);
    bool changed = false;
    if (one_colour_[y] != 0) {
        // One colour: a change only when the window showed another.
        changed = !shown_valid_ || shown_one_colour_[y] == 0 || shown_colour_[y] != row_colour_[y];
        if (changed) {
            // The record is updated before settle(), which compares against it. settle() is needed
            // because the caller shows this row from pixels_, where the colour has not been
            // written yet.
            shown_one_colour_[y] = 1;
            shown_colour_[y] = row_colour_[y];
            fill_span(shown_.data() + row, static_cast<std::size_t>(width_), row_colour_[y]);
            settle(y, y + 1, 0, 0);
        }
    } else if (!shown_valid_) {
        // With no valid record the drawn columns prove nothing, so the whole row is copied.
        changed = true;
        std::memcpy(shown_.data() + row, pixels_.data() + row, bytes);
        shown_one_colour_[y] = 0;
    } else if (drawn_from_[y] < drawn_to_[y]) {
        // Only the columns drawn into can differ from the copy.
        const std::size_t from = row + static_cast<std::size_t>(drawn_from_[y]);
        const std::size_t span = static_cast<std::size_t>(drawn_to_[y] - drawn_from_[y]) * sizeof(std::uint32_t);
        changed = std::memcmp(shown_.data() + from, pixels_.data() + from, span) != 0;
        if (changed) {
            std::memcpy(shown_.data() + from, pixels_.data() + from, span);
            shown_one_colour_[y] = 0;
        }
    }
    // Changed or not, the row now equals its copy, so nothing is left to compare.
    drawn_from_[y] = 0;
    drawn_to_[y] = 0;
    return changed;
}

void Canvas::take_changed_rows(std::vector<RowBand>* bands) {
    bands->clear();
    for (int y = 0; y < height_; ++y) {
        if (!take_row(y)) continue;
        // Changed rows 3, 4 and 7 give the bands 3..5 and 7..8, the end being one past the last
        // row.
        if (!bands->empty() && bands->back().last == y) {
            bands->back().last = y + 1;
        } else {
            bands->push_back({y, y + 1});
        }
    }
    // Set only after the loop, since each row must be judged by the old value.
    shown_valid_ = true;
}

void Canvas::fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::uint32_t rgb,
                  std::uint8_t alpha) {
    // The cut is made in 64 bits, so the casts to int below cannot lose anything.
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min<std::int64_t>(x1, width_);
    y1 = std::min<std::int64_t>(y1, height_);
    if (x0 >= x1 || y0 >= y1 || alpha == 0) return;
    mark_drawn(y0, y1, x0, x1);
    const std::uint32_t solid = OPAQUE_ALPHA | (rgb & 0xFFFFFF);
    std::vector<Span>& spans = span_list();
    if (x0 == 0 && x1 == width_) {
        // Across the whole width: rows of one colour stay so.
        for (std::int64_t y = y0; y < y1; ++y) {
            if (one_colour_[y] != 0) {
                // Black at alpha 128 over a white row just turns its colour to 0x7F7F7F, with no
                // pixel written.
                row_colour_[y] = alpha == 255 ? solid : blend_pixel(row_colour_[y], rgb, alpha);
            } else if (alpha == 255) {
                // The row's old pixels in pixels_ are stale from here on, until settle() writes
                // the colour over them.
                one_colour_[y] = 1;
                row_colour_[y] = solid;
                ++one_colour_rows_;
            } else {
                spans.push_back({pixels_.data() + y * width_, width_});
            }
        }
    } else {
        // An opaque fill replaces its columns, so settle() may skip them; a blended one reads what
        // lies beneath and needs the rows written out whole.
        if (alpha == 255) {
            settle(static_cast<int>(y0), static_cast<int>(y1), static_cast<int>(x0), static_cast<int>(x1));
        } else {
            settle(static_cast<int>(y0), static_cast<int>(y1), 0, 0);
        }
        for (std::int64_t y = y0; y < y1; ++y)
            spans.push_back({pixels_.data() + y * width_ + x0, static_cast<int>(x1 - x0)});
    }
    paint_spans(spans, make_tint(rgb, alpha));
}

void Canvas::disc(std::int64_t cx, std::int64_t cy, int radius, bool outline, std::uint32_t rgb, std::uint8_t alpha) {
    if (radius < 0 || alpha == 0) return;
    // Past this test the disc's bounding box meets the canvas.
    if (cx + radius < 0 || cy + radius < 0 || cx - radius >= width_ || cy - radius >= height_) return;
    const DiscRow* kept = kept_disc_rows(radius, outline);
    // Marks the whole bounding box, more than the disc covers; the extra columns only cost some
    // comparing.
    mark_drawn(cy - radius, cy + radius + 1, cx - radius, cx + radius + 1);
    settle(static_cast<int>(std::max<std::int64_t>(cy - radius, 0)),
           static_cast<int>(std::min<std::int64_t>(cy + radius + 1, height_)), 0, 0);
    std::vector<Span>& spans = span_list();
    // One span of row y, x0..x1-1, cut to the canvas.
    const auto span = [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        x0 = std::max<std::int64_t>(x0, 0);
        x1 = std::min<std::int64_t>(x1, width_);
        if (x0 < x1) spans.push_back({pixels_.data() + y * width_ + x0, static_cast<int>(x1 - x0)});
    };
    // Keeps cy + dy within the canvas: with cy = -3 and radius 10, dy starts at 3, which is row 0.
    const std::int64_t first = std::max<std::int64_t>(-radius, -cy);
    const std::int64_t last = std::min<std::int64_t>(radius, height_ - 1 - cy);
    for (std::int64_t dy = first; dy <= last; ++dy) {
        const DiscRow row = kept != nullptr ? kept[dy + radius] : disc_row(radius, dy, outline);
        const std::int64_t y = cy + dy;
        // With inner at -1 the two spans below would both contain column cx and blend it twice, so
        // such a row is drawn as one span. For cx = 10, half 2 and inner 1 they are columns 8 and
        // 12 alone.
        if (row.inner < 0) {
            span(y, cx - row.half, cx + row.half + 1);
        } else {
            span(y, cx - row.half, cx - row.inner);
            span(y, cx + row.inner + 1, cx + row.half + 1);
        }
    }
    paint_spans(spans, make_tint(rgb, alpha));
}

void Canvas::image(const Image& source, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                   bool use_alpha, std::uint8_t alpha) {
    if (source.width <= 0 || source.height <= 0 || alpha == 0 || x1 == x2 || y1 == y2) return;
    const bool mirror_x = x2 < x1;
    const bool mirror_y = y2 < y1;
    if (mirror_x) std::swap(x1, x2);
    if (mirror_y) std::swap(y1, y2);
    const int left = static_cast<int>(std::max<std::int64_t>(x1, 0));
    const int top = static_cast<int>(std::max<std::int64_t>(y1, 0));
    const int right = static_cast<int>(std::min<std::int64_t>(x2, width_));
    const int bottom = static_cast<int>(std::min<std::int64_t>(y2, height_));
    if (left >= right || top >= bottom) return;
    mark_drawn(top, bottom, left, right);
    const bool plain = !use_alpha || source.opaque;
    const bool unscaled = x2 - x1 == source.width && y2 - y1 == source.height && !mirror_x && !mirror_y;
    // Only here is every covered pixel replaced; any other draw may let the background through and
    // needs it written out first.
    if (plain && alpha == 255) {
        settle(top, bottom, left, right);
    } else {
        settle(top, bottom, 0, 0);
    }

    if (plain && alpha == 255 && unscaled) {  // a straight copy, row by row
        for (int y = top; y < bottom; ++y) {
            // Skips the source rows and columns cut off at the top and left: with x1 = -5 the copy
            // starts at source column 5.
            const std::uint32_t* from = source.pixels.data() + (y - y1) * source.width + (left - x1);
            copy_span(pixels_.data() + static_cast<std::size_t>(y) * width_ + left, from,
                      static_cast<std::size_t>(right - left), source.opaque);
        }
        return;
    }

    std::vector<int> columns;
    std::vector<int> rows;
    // The source positions are worked out once per column and per row, relative to the uncut
    // rectangle, so cutting does not shift the picture.
    sample_positions(x1, x2 - x1, source.width, mirror_x, left, right - left, &columns);
    sample_positions(y1, y2 - y1, source.height, mirror_y, top, bottom - top, &rows);
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* from = source.pixels.data() + static_cast<std::size_t>(rows[y - top]) * source.width;
        std::uint32_t* to = pixels_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = left; x < right; ++x) {
            const std::uint32_t pixel = from[columns[x - left]];
            std::uint32_t opacity = plain ? 255 : pixel >> 24;
            // The two opacities multiply: 128 in the pixel and 128 for the draw give 16384 / 255,
            // rounded to 64.
            if (alpha != 255) opacity = div255(opacity * alpha);
            if (opacity == 255) {
                // The alpha is forced to 255 because a plain draw ignores the pixel's own, which
                // may be lower.
                to[x] = pixel | OPAQUE_ALPHA;
            } else if (opacity != 0) {
                to[x] = blend_pixel(to[x], pixel, opacity);
            }
        }
    }
}

void Canvas::mask(const Mask& ink, std::int64_t x, std::int64_t y, std::uint32_t rgb, std::uint8_t alpha) {
    if (ink.width <= 0 || ink.height <= 0 || alpha == 0) return;
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(x + ink.width, width_);
    const std::int64_t bottom = std::min<std::int64_t>(y + ink.height, height_);
    if (left >= right || top >= bottom) return;
    // Whole rows, even at full opacity, because the background shows wherever the mask has little
    // or no ink.
    settle(static_cast<int>(top), static_cast<int>(bottom), 0, 0);
    mark_drawn(top, bottom, left, right);
    static std::vector<InkRow> rows;
    rows.clear();
    for (std::int64_t row = top; row < bottom; ++row) {
        // Both pointers start at the first visible column: with x = -4 the coverage is read from
        // its column 4.
        rows.push_back({pixels_.data() + row * width_ + left, ink.coverage.data() + (row - y) * ink.width + (left - x),
                        static_cast<int>(right - left)});
    }
    ink_rows(rows.data(), static_cast<int>(rows.size()), rgb & 0xFFFFFF, alpha);
}

}  // namespace sdl_backend
