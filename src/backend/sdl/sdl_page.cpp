// The desktop has no page around its window: SDL tells the input method
// where the text field is (see sdl_backend.h). sdl_page_web.cpp takes this
// file's place in the browser.
#include "backend/sdl/sdl_backend.h"

namespace sdl_backend {

void text_field_shown(const SDL_Rect*) {}

}  // namespace sdl_backend
