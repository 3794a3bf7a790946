/*
 * Opens the image and font libraries at run time and fills one table of function pointers, which
 * must not be called through before a load has succeeded.
 */
#include "media/sdl_addons.h"

#include <dlfcn.h>

namespace {

SdlAddons table;
bool loaded = false;

template <typename Fn>
bool find(void* library, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(dlsym(library, name));
    // A missing symbol leaves a null entry, and the chain of finds stops there.
    if (*out) return true;
    SDL_SetError("%s is missing from its library", name);
    return false;
}

// The sonames Debian's run-time packages install.
void* open_library(const char* soname) {
    // Binding everything now makes an unresolved dependency fail here, not at a later call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) SDL_SetError("cannot open %s: %s", soname, dlerror());
    return library;
}

}  // namespace

bool sdl_addons_load() {
    // Only success is remembered, so a failed load is tried again at the next call.
    if (loaded) return true;
    void* image = open_library("libSDL2_image-2.0.so.0");
    if (!image) return false;
    void* ttf = open_library("libSDL2_ttf-2.0.so.0");
    if (!ttf) return false;
    // The libraries stay open for the process: their state outlives a window.
    loaded = find(image, "IMG_Init", &table.IMG_Init) && find(image, "IMG_Quit", &table.IMG_Quit) &&
             find(ttf, "TTF_Init", &table.TTF_Init) && find(ttf, "TTF_Quit", &table.TTF_Quit) &&
             find(ttf, "TTF_OpenFont", &table.TTF_OpenFont) && find(ttf, "TTF_CloseFont", &table.TTF_CloseFont) &&
             find(ttf, "TTF_RenderUTF8_Solid", &table.TTF_RenderUTF8_Solid);
    return loaded;
}

const SdlAddons& sdl_addons() { return table; }
