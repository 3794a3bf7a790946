// SDL_image and SDL_ttf, opened when the first window opens rather than
// linked: together with what they pull in (image codecs, font shaping) they
// are a third of the libraries a linked KivoVM would map at every start,
// for programs that never open a window as much as for those that do.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

struct SdlAddons {
    int (*IMG_Init)(int flags);
    void (*IMG_Quit)();
    int (*TTF_Init)();
    void (*TTF_Quit)();
    TTF_Font* (*TTF_OpenFont)(const char* file, int points);
    void (*TTF_CloseFont)(TTF_Font* font);
    SDL_Surface* (*TTF_RenderUTF8_Solid)(TTF_Font* font, const char* text, SDL_Color colour);
};

// Opens both libraries once; false (with SDL's error set) when either or one
// of their functions is missing. The table is valid after a true answer.
bool sdl_addons_load();
const SdlAddons& sdl_addons();
