// The faces that stand for the game's fonts, and the fonts kept open.
//
// The default font stands in for "ＭＳ ゴシック" with a Japanese Gothic
// face; faces that are not installed here (such as "HG明朝E") are stood in
// for by the heavy Mincho or the Gothic. The ranking board creates and
// deletes three fonts in every frame, so opened fonts outlive the handles
// that asked for them.
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

#include "backend/sdl/sdl_diagnostics.h"
#include "backend/sdl/sdl_fonts.h"

namespace sdl_backend {

namespace {

// Preferred faces. The default font stands in for "ＭＳ ゴシック"; the heavy
// Mincho for faces such as "HG明朝E" that are not installed here.
const char* const GOTHIC_FAMILY = "IPAGothic";
const char* const MINCHO_FAMILY = "IPAMincho";

struct OpenFont {
    std::string path;
    int index;
    int size;
    int style;
    TTF_Font* font;
};

// Everything this file keeps, released by close_fonts() and end_fonts().
struct Fonts {
    bool ttf_started = false;
    bool looked_up = false;
    FaceFile gothic, mincho;
    std::map<std::string, FaceFile> faces;  // requested face and thickness -> file
    std::vector<OpenFont> open;             // never closed before close_fonts()
} fonts;

bool start_ttf() {
    if (!fonts.ttf_started) fonts.ttf_started = TTF_Init() == 0;
    return fonts.ttf_started;
}

void look_up_faces() {
    if (fonts.looked_up) return;
    fonts.looked_up = true;
    fonts.gothic = find_japanese_face(GOTHIC_FAMILY, {"Gothic", "ゴシック", "Sans"});
    fonts.mincho = find_japanese_face(MINCHO_FAMILY, {"Mincho", "明朝", "Serif"});
    if (fonts.mincho.path.empty()) fonts.mincho = fonts.gothic;
}

// Faces such as "HG明朝E" or "HGゴシックB" name their weight with a last
// letter; Bold, Heavy and Black say it in words.
bool names_heavy_weight(const std::string& face) {
    if (!face.empty() && (face.back() == 'E' || face.back() == 'B')) return true;
    return contains_any(face, {"Bold", "Heavy", "Black", "太"});
}

// The file and style that stand for a requested face: the face itself when
// it is installed, else the heavy Mincho for a Mincho face and the Gothic for
// anything else, made bold when the name asks for a heavy weight.
FaceFile resolve_face(const std::string& face, int thickness) {
    look_up_faces();
    bool thick = thickness > DEFAULT_THICKNESS;
    FaceFile file = find_family(face);
    if (file.path.empty()) {
        file = contains_any(face, {"明朝", "Mincho", "mincho", "MINCHO"}) ? fonts.mincho : fonts.gothic;
        thick = thick || names_heavy_weight(face);
    }
    file.style = thick ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    return file;
}

TTF_Font* open_font_file(const FaceFile& face, int size) {
    if (face.path.empty() || size < 1 || !start_ttf()) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), size, face.index);
    if (font != nullptr) TTF_SetFontStyle(font, face.style);
    return font;
}

}  // namespace

bool contains_any(const std::string& name, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (name.find(word) != std::string::npos) return true;
    return false;
}

FaceFile face_for(const std::string& face, int thickness) {
    std::string key = face + '\n' + std::to_string(thickness);
    auto found = fonts.faces.find(key);
    if (found == fonts.faces.end()) found = fonts.faces.emplace(key, resolve_face(face, thickness)).first;
    return found->second;
}

FaceFile default_face() {
    look_up_faces();
    FaceFile face = fonts.gothic;
    face.style = TTF_STYLE_NORMAL;
    return face;
}

int kept_font(const FaceFile& face, int size) {
    for (std::size_t i = 0; i < fonts.open.size(); ++i) {
        const OpenFont& f = fonts.open[i];
        if (f.path == face.path && f.index == face.index && f.size == size && f.style == face.style)
            return static_cast<int>(i);
    }
    TTF_Font* font = open_font_file(face, size);
    if (font == nullptr) return -1;
    fonts.open.push_back({face.path, face.index, size, face.style, font});
    return static_cast<int>(fonts.open.size()) - 1;
}

TTF_Font* kept_font_at(int font) { return fonts.open[static_cast<std::size_t>(font)].font; }

void close_fonts() {
    for (OpenFont& f : fonts.open) TTF_CloseFont(f.font);
    fonts.open.clear();
    fonts.faces.clear();
}

// The faces are looked up again after the next init().
void end_fonts() {
    end_font_lookup();
    fonts.looked_up = false;
    if (fonts.ttf_started) TTF_Quit();
    fonts.ttf_started = false;
}

std::size_t open_font_count() { return fonts.open.size(); }

}  // namespace sdl_backend
