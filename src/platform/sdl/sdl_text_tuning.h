// Switches and counters of the text module for benchmarks and tests, never
// for game code.
#pragma once

#include <cstddef>

namespace sdl_backend {

// With the caches off the text module works as a naive platform would: every
// create_font() looks the face up and opens its own font, delete_font()
// closes it, and every text draw renders afresh. On (the default) faces,
// opened fonts and rendered texts are kept across frames and font handles.
// Switching clears the kept texts and faces and ends every live font handle;
// the default font stays open (a naive platform would keep it too).
void set_text_caches_enabled(bool enabled);

// Rendered texts kept, and the fonts kept open (by file, size and style).
std::size_t cached_text_count();
std::size_t open_font_count();
// Font handles created and not yet deleted.
int live_font_handles();

}  // namespace sdl_backend
