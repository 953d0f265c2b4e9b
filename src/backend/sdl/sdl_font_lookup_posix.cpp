// Finding installed faces through fontconfig, the system's list of fonts.
#include <fontconfig/fontconfig.h>

#include <string>

#include "backend/sdl/sdl_fonts.h"

namespace sdl_backend {

namespace {

bool lookup_started = false;  // fontconfig loaded its configuration

// The installed outline faces matching `pattern`, best first: those whose
// family names contain one of `preferred` words, then by file name, so the
// choice does not depend on the order fontconfig lists them in.
FaceFile find_face(FcPattern* pattern, std::initializer_list<const char*> preferred) {
    lookup_started = true;
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FaceFile best;
    bool best_preferred = false;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        bool preferred_here = false;
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            preferred_here = preferred_here || contains_any(reinterpret_cast<const char*>(family), preferred);
        std::string path = reinterpret_cast<const char*>(file);
        bool better = best.path.empty() || (preferred_here && !best_preferred) ||
                      (preferred_here == best_preferred && path < best.path);
        if (better) {
            best.path = path;
            best.index = index;
            best_preferred = preferred_here;
        }
    }
    if (set != nullptr) FcFontSetDestroy(set);
    return best;
}

}  // namespace

FaceFile find_family(const std::string& family) {
    if (family.empty()) return FaceFile();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    return find_face(pattern, {});
}

FaceFile find_japanese_face(const char* family, std::initializer_list<const char*> preferred) {
    FaceFile face = find_family(family);
    if (!face.path.empty()) return face;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    return find_face(pattern, preferred);
}

// Fontconfig keeps its configuration until told to let it go.
void end_font_lookup() {
    if (lookup_started) FcFini();
    lookup_started = false;
}

}  // namespace sdl_backend
