// KivoVM's own definitions of the SDL2 and SDL2_gfx functions that the VM's
// libraries call, each forwarding to the real one in the library opened at
// the first call. Linked, SDL2 brings some forty libraries (X11, wayland,
// audio servers, codecs) that every start-up would load and relocate, for
// console programs as much as for windowed ones; defined here first on the
// link line, they leave nothing for the shared libraries to satisfy, and
// --as-needed drops them. The tests and benchmarks link the real libraries.
//
// Not exported (KivoVM is not linked -rdynamic): SDL2_gfx, SDL_image and
// SDL_ttf, once opened, must bind to the real SDL, not to these.
#include <SDL2/SDL.h>
#include <SDL2/SDL2_gfxPrimitives.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// library, return type, name, parameters, arguments. SDL_SetError, variadic,
// is forwarded by hand below.
#define KIVO_SDL_CALLS(X)                                                                                          \
    X(kSdl, int, SDL_Init, (Uint32 flags), (flags))                                                                \
    X(kSdl, int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                       \
    X(kSdl, Uint32, SDL_WasInit, (Uint32 flags), (flags))                                                          \
    X(kSdl, void, SDL_Quit, (void), ())                                                                            \
    X(kSdl, const char*, SDL_GetError, (void), ())                                                                 \
    X(kSdl, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))                           \
    X(kSdl, Uint64, SDL_GetPerformanceCounter, (void), ())                                                         \
    X(kSdl, Uint64, SDL_GetPerformanceFrequency, (void), ())                                                       \
    X(kSdl, void, SDL_Delay, (Uint32 ms), (ms))                                                                    \
    X(kSdl, int, SDL_PollEvent, (SDL_Event * event), (event))                                                      \
    X(kSdl, const Uint8*, SDL_GetKeyboardState, (int* numkeys), (numkeys))                                         \
    X(kSdl, int, SDL_GetDisplayUsableBounds, (int index, SDL_Rect* rect), (index, rect))                           \
    X(kSdl, int, SDL_GetDesktopDisplayMode, (int index, SDL_DisplayMode* mode), (index, mode))                     \
    X(kSdl, int, SDL_CreateWindowAndRenderer, (int w, int h, Uint32 flags, SDL_Window** window, SDL_Renderer** renderer), \
      (w, h, flags, window, renderer))                                                                             \
    X(kSdl, void, SDL_DestroyWindow, (SDL_Window * window), (window))                                              \
    X(kSdl, void, SDL_DestroyRenderer, (SDL_Renderer * r), (r))                                                    \
    X(kSdl, int, SDL_GetRendererInfo, (SDL_Renderer * r, SDL_RendererInfo* info), (r, info))                       \
    X(kSdl, SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int w, int h, int depth, Uint32 format),  \
      (flags, w, h, depth, format))                                                                                \
    X(kSdl, void, SDL_FreeSurface, (SDL_Surface * s), (s))                                                         \
    X(kSdl, int, SDL_LockSurface, (SDL_Surface * s), (s))                                                          \
    X(kSdl, void, SDL_UnlockSurface, (SDL_Surface * s), (s))                                                       \
    X(kSdl, int, SDL_SetColorKey, (SDL_Surface * s, int flag, Uint32 key), (s, flag, key))                         \
    X(kSdl, int, SDL_GetColorKey, (SDL_Surface * s, Uint32* key), (s, key))                                        \
    X(kSdl, Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b), (format, r, g, b))     \
    X(kSdl, SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * r, Uint32 format, int access, int w, int h),          \
      (r, format, access, w, h))                                                                                   \
    X(kSdl, SDL_Texture*, SDL_CreateTextureFromSurface, (SDL_Renderer * r, SDL_Surface* s), (r, s))                \
    X(kSdl, void, SDL_DestroyTexture, (SDL_Texture * t), (t))                                                      \
    X(kSdl, int, SDL_QueryTexture, (SDL_Texture * t, Uint32* format, int* access, int* w, int* h),                 \
      (t, format, access, w, h))                                                                                   \
    X(kSdl, int, SDL_SetTextureBlendMode, (SDL_Texture * t, SDL_BlendMode mode), (t, mode))                        \
    X(kSdl, SDL_Texture*, SDL_GetRenderTarget, (SDL_Renderer * r), (r))                                            \
    X(kSdl, int, SDL_SetRenderTarget, (SDL_Renderer * r, SDL_Texture* t), (r, t))                                  \
    X(kSdl, int, SDL_RenderSetLogicalSize, (SDL_Renderer * r, int w, int h), (r, w, h))                            \
    X(kSdl, void, SDL_RenderGetScale, (SDL_Renderer * r, float* sx, float* sy), (r, sx, sy))                       \
    X(kSdl, int, SDL_RenderSetClipRect, (SDL_Renderer * r, const SDL_Rect* rect), (r, rect))                       \
    X(kSdl, void, SDL_RenderGetClipRect, (SDL_Renderer * r, SDL_Rect* rect), (r, rect))                            \
    X(kSdl, SDL_bool, SDL_RenderIsClipEnabled, (SDL_Renderer * r), (r))                                            \
    X(kSdl, int, SDL_GetRenderDrawColor, (SDL_Renderer * r, Uint8 * red, Uint8 * g, Uint8 * b, Uint8 * a),         \
      (r, red, g, b, a))                                                                                           \
    X(kSdl, int, SDL_SetRenderDrawColor, (SDL_Renderer * r, Uint8 red, Uint8 g, Uint8 b, Uint8 a), (r, red, g, b, a)) \
    X(kSdl, int, SDL_SetRenderDrawBlendMode, (SDL_Renderer * r, SDL_BlendMode mode), (r, mode))                    \
    X(kSdl, int, SDL_RenderClear, (SDL_Renderer * r), (r))                                                         \
    X(kSdl, int, SDL_RenderDrawPoint, (SDL_Renderer * r, int x, int y), (r, x, y))                                 \
    X(kSdl, int, SDL_RenderDrawLine, (SDL_Renderer * r, int x1, int y1, int x2, int y2), (r, x1, y1, x2, y2))      \
    X(kSdl, int, SDL_RenderFillRect, (SDL_Renderer * r, const SDL_Rect* rect), (r, rect))                          \
    X(kSdl, int, SDL_RenderCopy, (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* from, const SDL_Rect* to),     \
      (r, t, from, to))                                                                                            \
    X(kSdl, int, SDL_RenderCopyEx,                                                                                 \
      (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* from, const SDL_Rect* to, const double angle,             \
       const SDL_Point* centre, const SDL_RendererFlip flip),                                                      \
      (r, t, from, to, angle, centre, flip))                                                                       \
    X(kSdl, int, SDL_RenderCopyExF,                                                                                \
      (SDL_Renderer * r, SDL_Texture* t, const SDL_Rect* from, const SDL_FRect* to, const double angle,            \
       const SDL_FPoint* centre, const SDL_RendererFlip flip),                                                     \
      (r, t, from, to, angle, centre, flip))                                                                       \
    X(kSdl, int, SDL_RenderReadPixels, (SDL_Renderer * r, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch), \
      (r, rect, format, pixels, pitch))                                                                            \
    X(kSdl, void, SDL_RenderPresent, (SDL_Renderer * r), (r))                                                      \
    X(kSdl, SDL_AudioDeviceID, SDL_OpenAudioDevice,                                                                \
      (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int changes),     \
      (device, iscapture, desired, obtained, changes))                                                             \
    X(kSdl, void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))                                            \
    X(kSdl, void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))                    \
    X(kSdl, SDL_AudioStatus, SDL_GetAudioDeviceStatus, (SDL_AudioDeviceID dev), (dev))                             \
    X(kSdl, void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))                                             \
    X(kSdl, void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))                                           \
    X(kGfx, int, rectangleRGBA,                                                                                    \
      (SDL_Renderer * r, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint8 red, Uint8 g, Uint8 b, Uint8 a),        \
      (r, x1, y1, x2, y2, red, g, b, a))                                                                           \
    X(kGfx, int, ellipseRGBA,                                                                                      \
      (SDL_Renderer * r, Sint16 x, Sint16 y, Sint16 rx, Sint16 ry, Uint8 red, Uint8 g, Uint8 b, Uint8 a),          \
      (r, x, y, rx, ry, red, g, b, a))                                                                             \
    X(kGfx, int, filledEllipseRGBA,                                                                                \
      (SDL_Renderer * r, Sint16 x, Sint16 y, Sint16 rx, Sint16 ry, Uint8 red, Uint8 g, Uint8 b, Uint8 a),          \
      (r, x, y, rx, ry, red, g, b, a))                                                                             \
    X(kGfx, int, polygonRGBA,                                                                                      \
      (SDL_Renderer * r, const Sint16* vx, const Sint16* vy, int n, Uint8 red, Uint8 g, Uint8 b, Uint8 a),         \
      (r, vx, vy, n, red, g, b, a))                                                                                \
    X(kGfx, int, filledPolygonRGBA,                                                                                \
      (SDL_Renderer * r, const Sint16* vx, const Sint16* vy, int n, Uint8 red, Uint8 g, Uint8 b, Uint8 a),         \
      (r, vx, vy, n, red, g, b, a))

namespace {

// The sonames of Debian's run-time packages; SDL2 first, as SDL2_gfx needs it.
enum Library { kSdl, kGfx, kLibraries };
// Indexed by Library, so the order here has to follow the enum: kSdl picks the first name and kGfx
// the second. A further library needs an enumerator before kLibraries and its name at the same
// position, since kLibraries serves as the count for this array and for the loop in load().
const char* const kSonames[kLibraries] = {"libSDL2-2.0.so.0", "libSDL2_gfx-1.0.so.0"};

// One function pointer for each function the VM's libraries may call, each under the function's
// own name. load() fills a table completely or ends the process, so code that gets one through
// sdl() can call any member without testing it for null.
struct Table {
// The pointer's type is taken from the SDL header's declaration, so its signature and calling
// convention follow the header and not the list. The leading :: names the global function, not the
// member being declared. decltype does not evaluate its operand, so this creates no link-time
// reference to the function.
#define KIVO_SDL_SLOT(library, type, name, parameters, arguments) decltype(&::name) name = nullptr;
    // The list is expanded three times in this file: here for the slots, in load() for the lookups
    // and at the end for the forwarders. One new X line therefore adds all three together, and no
    // slot can be left without its lookup.
    KIVO_SDL_CALLS(KIVO_SDL_SLOT)
#undef KIVO_SDL_SLOT
    decltype(&::SDL_SetError) SDL_SetError = nullptr;
};

// Without SDL a program that draws or plays cannot go on, and there is no
// caller to tell: the message goes out and the process ends here. _Exit, as
// this runs inside the table's first use, perhaps on the audio or timer
// thread: exit handlers might call in again.
[[noreturn]] void give_up(const char* what, const char* soname, const char* detail) {
    // _Exit does not flush stdio buffers, so whatever the program had printed would be lost
    // without this. Flushing it before the message also puts the program's last output ahead of
    // the error when both streams go to the same place.
    std::fflush(stdout);
    // The three parts read as one sentence: a library that does not open gives "KivoVM: cannot
    // open libSDL2-2.0.so.0: " followed by the loader's own reason.
    std::fprintf(stderr, "KivoVM: %s %s: %s\n", what, soname, detail);
    std::fflush(stderr);
    // Ends the process with status 1 without running atexit handlers or static destructors.
    std::_Exit(1);
}

// Fn is deduced from the table member that out points to, so the untyped address from dlsym is
// cast to that slot's type. The name is the only tie between the two: nothing checks that the
// function found has that signature.
template <typename Fn>
void find(void* const* libraries, Library library, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(dlsym(libraries[library], name));
    // A function that was found has a non-null address, so null can be taken as a failed lookup
    // without clearing and testing dlerror around the call.
    if (!*out) {
        // dlerror hands its message out once and then forgets it, so the result is kept in a
        // variable and not asked for twice. It can also be null, and then the function's name
        // stands in as the detail.
        const char* error = dlerror();
        give_up("cannot find a function in", kSonames[library], error ? error : name);
    }
}

// Every function at once: a missing one is reported at the first call into
// SDL, not in the middle of a program's drawing.
Table load() {
    // The handles are needed just for the lookups below and are then dropped without dlclose. The
    // libraries stay mapped, which keeps the addresses in the table valid until the process ends.
    void* libraries[kLibraries];
    // RTLD_NOW makes the loader resolve the library's own references here, so a library with a
    // missing dependency or symbol fails at this point and not at some later call. RTLD_LOCAL
    // keeps its symbols from being used to resolve libraries opened afterwards; this file reaches
    // them through the handle.
    for (int i = 0; i < kLibraries; ++i) {
        // Open for the process: SDL's state outlives any one window.
        libraries[i] = dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
        // give_up does not return, so past this loop both handles are non-null and find() can use
        // them unchecked.
        if (!libraries[i]) give_up("cannot open", kSonames[i], dlerror());
    }
    // Each member starts as null and is then either filled by find() or the process ends, so the
    // table returned has no gaps.
    Table t;
// For SDL_Delay this becomes find(libraries, kSdl, "SDL_Delay", &t.SDL_Delay). The same token
// supplies the text to look up and the member to fill, so an address cannot land in another
// function's slot.
#define KIVO_SDL_FIND(library, type, name, parameters, arguments) find(libraries, library, #name, &t.name);
    KIVO_SDL_CALLS(KIVO_SDL_FIND)
#undef KIVO_SDL_FIND
    find(libraries, kSdl, "SDL_SetError", &t.SDL_SetError);
    return t;
}

// Filled once, on whichever thread calls first; the others wait for it.
const Table& sdl() {
    // C++ lets one thread run this initialiser while others that arrive wait. Nothing under load()
    // may call one of the forwarders below: that would come back into this initialiser on the same
    // thread before it has finished. This is why give_up reports through stdio and not through
    // SDL. Once filled, the table is const and is read without a lock.
    static const Table table = load();
    return table;
}

}  // namespace

// SDL_Delay becomes void SDL_Delay(Uint32 ms) { return sdl().SDL_Delay(ms); }, where returning a
// void expression is legal C++, so one pattern serves both kinds of function. The header has
// already declared these names extern "C", and a matching definition keeps that linkage. The
// parameter types must therefore agree with the header exactly: a different list would define a
// C++ overload, and calls to the C name would not reach it. Parameters and arguments are
// parenthesised in the list so that their commas do not split them into several macro arguments.
#define KIVO_SDL_FORWARD(library, type, name, parameters, arguments) \
    type SDLCALL name parameters { return sdl().name arguments; }
// Expanded outside the unnamed namespace, because inside it the names would not define the global
// functions that the header declares and the VM's libraries call.
KIVO_SDL_CALLS(KIVO_SDL_FORWARD)
#undef KIVO_SDL_FORWARD

int SDLCALL SDL_SetError(const char* format, ...) {
    // A longer message is cut short.
    char message[1024];
    // The arguments behind the ellipsis cannot be passed on to another variadic function, so the
    // text is formatted here and handed over finished. vsnprintf writes at most 1023 characters
    // and a terminating NUL.
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The finished text goes through "%s" and not as the format itself: a message that contains a
    // percent sign, such as "50% done", would otherwise be read as a conversion with no argument
    // behind it. The real function's return value is passed on, so callers can still write return
    // SDL_SetError(...).
    return sdl().SDL_SetError("%s", message);
}
