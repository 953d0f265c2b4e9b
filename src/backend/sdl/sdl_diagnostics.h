// Looks inside the SDL backend, for its tests and benchmarks only: game code
// never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sdl_backend {

// The picture (back buffer) as drawn so far, 950 × 600 values 0x00RRGGBB,
// row by row. False before init().
bool read_picture(std::vector<std::uint32_t>* pixels);

// What shows the picture: "window surface" (the picture copied into the
// window by the CPU) or the name of the renderer.
const char* presenter_name();

// The window's drawable size in pixels (0 by 0 before init()).
void window_pixels(int* width, int* height);

// True when init() kept the display's vsync (a true 60 Hz blank) rather
// than pacing frames by the clock alone.
bool vsync_kept();

// Blocks until every sound given to load_sound() so far is decoded, and
// takes the results in.
void wait_for_sound_decodes();

// Bytes of decoded sound held in memory.
std::size_t decoded_sound_bytes();

// ------------------------------------------------------------ text
// Faces looked up, opened fonts and rendered texts are kept across frames
// and font handles. This forgets them all, closes the fonts and ends every
// live font handle, as end() does: called before every frame, it shows what
// a frame's text costs when nothing is kept from one frame to the next.
void forget_text_caches();

// Rendered texts kept, and the fonts kept open (by file, size and style).
std::size_t cached_text_count();
std::size_t open_font_count();
// Font handles created and not yet deleted.
int live_font_handles();

}  // namespace sdl_backend
