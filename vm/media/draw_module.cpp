// The Draw module. Every primitive draws opaque with blending off; misuse is
// answered with an error value, except for font, which raises. Natives act
// on no renderer before Display.open and after close: they draw nothing and
// report nothing.
#include "media/draw.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/vm.h"
#include "media/bitmap.h"
#include "media/display.h"
#include "media/map_draw.h"
#include "media/media_args.h"
#include "media/sdl_addons.h"
#include "natives/bytes_module.h"

#include <SDL2/SDL2_gfxPrimitives.h>

#include <cmath>
#include <cstdlib>

// Holds what scripts set between calls. Registering the module and resetting the media library
// both assign a fresh DrawState, so no colour or font choice outlives either of them.
DrawState draw_state;
// Null means that no sprite can be drawn, so draw_sprite and draw_sprites_of test it before each
// call.
bool (*draw_sprite_hook)(Value value) = nullptr;
void (*draw_sprite_in_camera_hook)(SpriteData* sprite, float cameraX, float cameraY) = nullptr;

namespace {

Value bad_count() { return make_error(ERR_INVALID_ARG_NUMBER); }
Value bad_type() { return make_error(ERR_TYPE_MISMATCH); }

bool coord_arg(Value v, int16_t* out) {
    int32_t n = 0;
    if (!number_arg(v, &n)) return false;
    *out = static_cast<int16_t>(n);
    return true;
}

bool is_array(Value v) { return is_obj_kind(ObjType::Array, v); }

// The cast drops all bits above the wanted byte, so no mask is needed. For 0x123456, green shifts
// to 0x1234 and keeps 0x34. The top eight bits of a colour reach no channel, which is why a stored
// colour may carry them.
uint8_t red(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
uint8_t green(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
uint8_t blue(uint32_t c) { return static_cast<uint8_t>(c); }

// The renderer set for an opaque primitive in colour c, or null without a window.
SDL_Renderer* pen(uint32_t c) {
    // With no window there is nothing to set, and the null tells the caller to skip its drawing.
    // Callers check arguments before they come here, so misuse gets the same answer with or
    // without a window.
    SDL_Renderer* r = display.renderer;
    if (!r) return nullptr;
    // Blend mode and colour stay on the renderer after a call, so both are set again for each
    // primitive rather than relied on from the last one.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, red(c), green(c), blue(c), 255);
    return r;
}

// Offsets from the script's coordinates to the target's. They are int16_t but add up as int, so a
// sum passed on to a 16-bit parameter has to be narrowed again, as draw_rect does.
int16_t vx() { return display.view_x; }
int16_t vy() { return display.view_y; }

// Reads n coordinates; false at the first that is not a number.
bool coords(const Value* args, int n, int16_t* out) {
    // Stops at the first bad value, so after a false answer out is only partly filled and must not
    // be used.
    for (int i = 0; i < n; ++i)
        if (!coord_arg(args[i], &out[i])) return false;
    return true;
}

// The optional fill flag at slot index when argc reaches it.
bool fill_arg(int argc, Value* slots, int index, bool* fill) {
    *fill = false;
    // Arguments start at slots[1], so the flag's slot index equals the argument count that
    // includes it. For rect the index is 5: with argc 4 the slot is not read and the shape is an
    // outline.
    if (argc < index) return true;
    // Only a real boolean counts; a number such as 1 is refused as a type mismatch.
    if (!is_bool(slots[index])) return false;
    *fill = as_bool(slots[index]);
    return true;
}

// Serves both colour properties, telling a read from a write by the argument count. A write stores
// all 32 bits of the integer and a read gives them back, so a script that stored -1 reads -1,
// although drawing uses 0xFFFFFF.
Value draw_color(int argc, Value* slots, uint32_t* field) {
    if (argc == 0) return make_int(static_cast<int32_t>(*field));
    if (argc != 1) return bad_count();
    if (!is_int(slots[1])) return bad_type();
    *field = static_cast<uint32_t>(as_int(slots[1]));
    return TRUE_VAL;
}

Value draw_fg(int argc, Value* slots) { return draw_color(argc, slots, &draw_state.color_fg); }
Value draw_bg(int argc, Value* slots) { return draw_color(argc, slots, &draw_state.color_bg); }

// Reads or sets the index like the colour properties, but misuse raises through vm_runtime_error
// instead of returning an error value. The range test comes before the cast to uint8_t, which
// would otherwise turn 256 into a valid 0.
Value draw_font(int argc, Value* slots) {
    if (argc == 0) return make_int(draw_state.font_index);
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'font' expects %d arguments, but got %d.", 1, argc);
    if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "The «font» property must be an integer.");
    const int32_t n = as_int(slots[1]);
    if (n < 0 || n > 8) return vm_runtime_error(ERR_INVALID_VALUE, "Font index out of range in 'draw.font(nfont)'. Valid: 0..8.");
    draw_state.font_index = static_cast<uint8_t>(n);
    return TRUE_VAL;
}

Value draw_cls(int argc, Value* slots) {
    if (argc > 1) return bad_count();
    // A colour given as argument serves this call alone; color_bg keeps its value.
    uint32_t c = draw_state.color_bg;
    if (argc == 1) {
        if (!is_int(slots[1])) return bad_type();
        c = static_cast<uint32_t>(as_int(slots[1]));
    }
    // Fills the view's rectangle instead of clearing the renderer, because a clear would cover the
    // whole target and wipe what lies outside the view.
    if (SDL_Renderer* r = pen(c)) SDL_RenderFillRect(r, &display.view);
    return NIL_VAL;
}

// Takes either two numbers or one list of exactly two. A list of another length is an invalid
// value, while a member that is no number is a type mismatch.
Value draw_set_pixel(int argc, Value* slots) {
    int16_t p[2];
    if (argc == 1) {
        if (!is_list(slots[1])) return bad_type();
        ObjList* list = as<ObjList>(slots[1]);
        if (list->count != 2) return make_error(ERR_INVALID_VALUE);
        if (!coords(list->items, 2, p)) return bad_type();
    } else if (argc == 2) {
        if (!coords(slots + 1, 2, p)) return bad_type();
    } else {
        return bad_count();
    }
    if (SDL_Renderer* r = pen(draw_state.color_fg)) SDL_RenderDrawPoint(r, vx() + p[0], vy() + p[1]);
    return NIL_VAL;
}

// Answers the colour as 0xRRGGBB, or nil when there is no renderer or the read fails, so nil is
// distinct from black, which is 0.
Value draw_get_pixel(int argc, Value* slots) {
    if (argc != 2) return bad_count();
    int16_t p[2];
    if (!coords(slots + 1, 2, p)) return bad_type();
    SDL_Renderer* r = display.renderer;
    if (!r) return NIL_VAL;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    // One display pixel covers a block of scale by scale target pixels, and the surface is made
    // just large enough for it. Under a scale below 1 the cast would give 0, so one pixel is the
    // least that is read. At scale 3, pixel (10, 5) reads a 3 by 3 block from (30, 15).
    const int w = sx < 1 ? 1 : static_cast<int>(sx);
    const int h = sy < 1 ? 1 : static_cast<int>(sy);
    // Read-back works in the target's own pixels: a display pixel under a
    // window scale starts at its coordinate times the scale.
    SDL_Rect at = {static_cast<int>(p[0] * sx), static_cast<int>(p[1] * sy), w, h};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) return NIL_VAL;
    Value result = NIL_VAL;
    // Only the block's first pixel is looked at, since all of it shows the same display pixel. The
    // mask removes the unused top byte of the 32-bit format, whose content is not part of the
    // colour.
    if (SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_RGB888, surface->pixels, surface->pitch) == 0)
        result = make_int(static_cast<int32_t>(*static_cast<uint32_t*>(surface->pixels) & 0xFFFFFF));
    SDL_FreeSurface(surface);
    return result;
}

Value draw_line(int argc, Value* slots) {
    if (argc != 4) return bad_count();
    int16_t p[4];
    if (!coords(slots + 1, 4, p)) return bad_type();
    if (SDL_Renderer* r = pen(draw_state.color_fg)) SDL_RenderDrawLine(r, p[0], p[1], p[2], p[3]);
    return NIL_VAL;
}

Value draw_rect(int argc, Value* slots) {
    if (argc != 4 && argc != 5) return bad_count();
    int16_t p[4];
    bool fill = false;
    // The coordinates are read before the flag, and both failures give the same answer, so nothing
    // is drawn from a half-read call.
    if (!coords(slots + 1, 4, p) || !fill_arg(argc, slots, 5, &fill)) return bad_type();
    const uint32_t c = draw_state.color_fg;
    SDL_Renderer* r = pen(c);
    if (!r) return NIL_VAL;
    // The sum is made in int and narrowed here so that the filled and the outlined form start from
    // the same 16-bit corner.
    const int16_t x = static_cast<int16_t>(vx() + p[0]), y = static_cast<int16_t>(vy() + p[1]);
    // The two calls describe the shape differently: the fill takes a corner and a size, the
    // outline takes two opposite corners, so width and height are added to x and y for it.
    if (fill) {
        SDL_Rect rect = {x, y, p[2], p[3]};
        SDL_RenderFillRect(r, &rect);
    } else {
        rectangleRGBA(r, x, y, static_cast<int16_t>(x + p[2]), static_cast<int16_t>(y + p[3]), red(c), green(c), blue(c), 255);
    }
    return NIL_VAL;
}

// Shared by ellipse and circle, with x and y as the centre in the target's coordinates. The alpha
// of 255 matters: SDL2_gfx sets the blend mode itself and leaves blending off only for that value.
void ellipse(int16_t x, int16_t y, int16_t rx, int16_t ry, bool fill) {
    const uint32_t c = draw_state.color_fg;
    SDL_Renderer* r = pen(c);
    // A negative radius draws nothing and is not reported. A radius of 0 is passed on.
    if (!r || rx < 0 || ry < 0) return;
    if (fill)
        filledEllipseRGBA(r, x, y, rx, ry, red(c), green(c), blue(c), 255);
    else
        ellipseRGBA(r, x, y, rx, ry, red(c), green(c), blue(c), 255);
}

Value draw_ellipse(int argc, Value* slots) {
    if (argc != 4 && argc != 5) return bad_count();
    int16_t p[4];
    bool fill = false;
    if (!coords(slots + 1, 4, p) || !fill_arg(argc, slots, 5, &fill)) return bad_type();
    ellipse(static_cast<int16_t>(vx() + p[0]), static_cast<int16_t>(vy() + p[1]), p[2], p[3], fill);
    return NIL_VAL;
}

Value draw_circle(int argc, Value* slots) {
    if (argc != 3 && argc != 4) return bad_count();
    int16_t p[3];
    bool fill = false;
    if (!coords(slots + 1, 3, p) || !fill_arg(argc, slots, 4, &fill)) return bad_type();
    // A circle is an ellipse with its one radius used for both axes.
    ellipse(p[0], p[1], p[2], p[2], fill);
    return NIL_VAL;
}

// The x and then the y of every corner, in one block. Past the heap limit it
// is refused, as a grid map's cells are, rather than taken from a machine
// that would end the program for it.
struct PointBuffers {
    Sint16* xs = nullptr;
    explicit PointBuffers(size_t count) {
        // Two coordinates of two bytes for each corner, so 100 corners need 400 bytes. Counting in
        // 64 bits keeps the product from wrapping before it is compared with the limit.
        const uint64_t bytes = uint64_t{2} * count * sizeof(Sint16);
        const uint64_t limit = heap_limit();
        // UINT64_MAX stands for no limit. The first comparison must come before the subtraction,
        // which would wrap to a huge allowance once the heap is already at or over its limit. On
        // refusal xs stays null, which the caller must test.
        if (limit != UINT64_MAX && (vm.bytes_allocated >= limit || bytes > limit - vm.bytes_allocated)) return;
        // malloc(0) may answer null, which would make an empty list look like a lack of memory.
        // Asking for at least one byte leaves null with a single meaning.
        xs = static_cast<Sint16*>(std::malloc(bytes ? bytes : 1));
    }
    // Frees the block on every way out of draw_polygon, its early error returns included. Copying
    // is deleted because two owners would free the same block twice.
    ~PointBuffers() { std::free(xs); }
    PointBuffers(const PointBuffers&) = delete;
    PointBuffers& operator=(const PointBuffers&) = delete;
};

Value draw_polygon(int argc, Value* slots) {
    if (argc != 1 && argc != 2) return bad_count();
    bool fill = false;
    if (!is_list(slots[1]) || !fill_arg(argc, slots, 2, &fill)) return bad_type();
    ObjList* list = as<ObjList>(slots[1]);
    // The list is flat, x then y for each corner, so an odd count leaves a corner without its y.
    if (list->count % 2 != 0) return make_error(ERR_INVALID_VALUE);
    const int n = list->count / 2;
    PointBuffers points(static_cast<size_t>(n));
    if (!points.xs) return make_error(ERR_OUT_OF_MEMORY);
    Sint16* xs = points.xs;
    // The y values start right after the n x values. A list of 6 numbers gives n = 3, with xs in
    // places 0 to 2 of the block and ys in 3 to 5.
    Sint16* ys = points.xs + n;
    // A corner that is not a number refuses the call: there is nothing to draw it from.
    for (int i = 0; i < n; ++i)
        if (!coord_arg(list->items[2 * i], &xs[i]) || !coord_arg(list->items[2 * i + 1], &ys[i])) return bad_type();
    const uint32_t c = draw_state.color_fg;
    SDL_Renderer* r = pen(c);
    // Fewer than three corners enclose nothing. Such a list, even an empty one, is accepted
    // without drawing and still answers true.
    if (r && n >= 3) {
        if (fill)
            filledPolygonRGBA(r, xs, ys, n, red(c), green(c), blue(c), 255);
        else
            polygonRGBA(r, xs, ys, n, red(c), green(c), blue(c), 255);
    }
    return TRUE_VAL;
}

// Draws one string with its top left corner at (x, y). A fourth argument colours this string only
// and leaves color_fg alone.
Value draw_text(int argc, Value* slots) {
    if (argc != 3 && argc != 4) return bad_count();
    int16_t p[2];
    if (!coords(slots + 1, 2, p) || !is_string(slots[3])) return bad_type();
    uint32_t c = draw_state.color_fg;
    if (argc == 4) {
        if (!is_int(slots[4])) return bad_type();
        c = static_cast<uint32_t>(as_int(slots[4]));
    }
    SDL_Renderer* r = display.renderer;
    // These checks follow the argument checks, so wrong types are reported even without a window.
    // Empty text ends here because there is no image to make from it.
    if (!r || !display.font || as_string(slots[3])->length == 0) return NIL_VAL;
    // Solid rendering gives a surface whose background is colour-keyed, so only the glyphs cover
    // what is already on the target.
    SDL_Surface* surface = sdl_addons().TTF_RenderUTF8_Solid(display.font, as_cstring(slots[3]), SDL_Color{red(c), green(c), blue(c), 255});
    if (!surface) return NIL_VAL;
    // The texture is built for this call and destroyed after the copy; nothing is cached between
    // calls. The surface is freed whether or not the texture could be made.
    if (SDL_Texture* texture = SDL_CreateTextureFromSurface(r, surface)) {
        SDL_Rect at = {vx() + p[0], vy() + p[1], surface->w, surface->h};
        SDL_RenderCopy(r, texture, nullptr, &at);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
    return NIL_VAL;
}

bool is_bitmap(Value v) { return is_obj_kind(ObjType::Bitmap, v); }

// x, y, bitmap [, angle]: the checks bitmap and bitmapOpaque share.
Value placement(int argc, Value* slots, int16_t* p, int32_t* angle) {
    // Nil here means that the arguments are good and p and angle are filled; any other result is
    // the error the caller must return. A fractional angle is truncated, so 45.9 turns the bitmap
    // by 45 degrees.
    if (argc != 3 && argc != 4) return bad_count();
    if (!coords(slots + 1, 2, p) || !is_bitmap(slots[3])) return bad_type();
    *angle = 0;
    if (argc == 4 && !number_arg(slots[4], angle)) return bad_type();
    return NIL_VAL;
}

void copy_bitmap(SDL_Texture* texture, ObjBitmap* bitmap, const int16_t* p, int32_t angle) {
    SDL_Rect at = {vx() + p[0], vy() + p[1], bitmap->width, bitmap->height};
    // An unturned bitmap takes the plain copy and needs no centre.
    if (angle == 0) {
        SDL_RenderCopy(display.renderer, texture, nullptr, &at);
        return;
    }
    // The pivot is relative to the destination rectangle, not to the target, so it does not
    // include x and y. The halves are whole pixels: a width of 5 gives 2.
    SDL_Point centre = {bitmap->width / 2, bitmap->height / 2};
    SDL_RenderCopyEx(display.renderer, texture, nullptr, &at, angle, &centre, SDL_FLIP_NONE);
}

Value draw_bitmap(int argc, Value* slots) {
    int16_t p[2];
    int32_t angle = 0;
    Value misuse = placement(argc, slots, p, &angle);
    if (!is_nil(misuse)) return misuse;
    ObjBitmap* bitmap = as<ObjBitmap>(slots[3]);
    // Without a texture nothing is drawn, and the script still gets nil.
    if (SDL_Texture* texture = bitmap_texture(bitmap)) copy_bitmap(texture, bitmap, p, angle);
    return NIL_VAL;
}

// Draws the bitmap with the pixels of its transparent colour visible. The key is turned off just
// while a temporary texture is built from the surface, so the bitmap's own texture is neither used
// nor changed for it.
Value draw_bitmap_opaque(int argc, Value* slots) {
    int16_t p[2];
    int32_t angle = 0;
    Value misuse = placement(argc, slots, p, &angle);
    if (!is_nil(misuse)) return misuse;
    ObjBitmap* bitmap = as<ObjBitmap>(slots[3]);
    SDL_Surface* surface = bitmap_surface(bitmap);
    if (!surface || !display.renderer) return NIL_VAL;
    Uint32 key = 0;
    // A nonzero answer means that the surface has no colour key. Its usual texture then hides no
    // keyed pixels, and building another would be wasted work.
    if (SDL_GetColorKey(surface, &key) != 0) {
        if (SDL_Texture* texture = bitmap_texture(bitmap)) copy_bitmap(texture, bitmap, p, angle);
        return NIL_VAL;
    }
    SDL_SetColorKey(surface, SDL_FALSE, key);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(display.renderer, surface);
    // Restored before the texture is tested, so that a failed creation does not leave the bitmap
    // without its transparency.
    SDL_SetColorKey(surface, SDL_TRUE, key);
    if (texture) {
        copy_bitmap(texture, bitmap, p, angle);
        SDL_DestroyTexture(texture);
    }
    return NIL_VAL;
}

// Draws one bitmap at many places, from a flat array of x, y pairs. The texture is looked up once
// and only the position changes, so six elements make three copies.
Value draw_bitmap_batch(int argc, Value* slots) {
    if (argc != 2) return bad_count();
    if (!is_bitmap(slots[1]) || !is_array(slots[2])) return bad_type();
    ObjArray* points = as<ObjArray>(slots[2]);
    // An empty array is refused as well, unlike the empty list that polygon accepts.
    if (points->count < 2 || points->count % 2 != 0) return make_error(ERR_INVALID_VALUE);
    ObjBitmap* bitmap = as<ObjBitmap>(slots[1]);
    SDL_Texture* texture = bitmap_texture(bitmap);
    if (!texture) return NIL_VAL;
    SDL_Rect at = {0, 0, bitmap->width, bitmap->height};
    for (int32_t i = 0; i + 1 < points->count; i += 2) {
        int16_t p[2];
        // A pair with a value that is no number is passed over and the remaining pairs are still
        // drawn.
        if (!coords(points->elements + i, 2, p)) continue;
        at.x = vx() + p[0];
        at.y = vy() + p[1];
        SDL_RenderCopy(display.renderer, texture, nullptr, &at);
    }
    return NIL_VAL;
}

Value draw_bytes(int argc, Value* slots) {
    if (argc != 6) return bad_count();
    for (int i = 1; i <= 4; ++i)
        if (!is_int(slots[i])) return bad_type();
    // Null covers both a value that is no Bytes object and a buffer that was released, so the kind
    // is tested separately below to refuse only the former.
    BytesBuffer* buffer = bytes_buffer_of(slots[5]);
    if (!is_obj_kind(ObjType::Abstract, slots[5]) || as<ObjAbstract>(slots[5])->subkind != AbstractKind::Bytes ||
        !is_array(slots[6]))
        return bad_type();
    const int32_t w = as_int(slots[3]), h = as_int(slots[4]);
    // Two negative sides multiply to a positive size: refuse them before the size test.
    if (w < 0 || h < 0) return make_error(ERR_INVALID_VALUE);
    const uint32_t size = buffer ? buffer->length : 0;
    // The product is made in 64 bits, since 65536 by 65536 would overflow 32. A buffer longer than
    // the image needs is accepted.
    if (static_cast<int64_t>(w) * h > size) return make_error(ERR_INDEX_OUT_OF_RANGE);
    // After this line buffer cannot be null: a released one counts as size 0, so a positive image
    // was refused above and an empty one returns here.
    if (!display.renderer || w == 0 || h == 0) return NIL_VAL;
    // A byte with no palette entry (or an entry that is no number) is black.
    ObjArray* palette = as<ObjArray>(slots[6]);
    // The palette is turned into plain colours once, so that the pixel loop needs no type tests.
    // All 256 entries exist, hence no byte can index past the table; palette elements beyond 256
    // are ignored.
    uint32_t colours[256] = {};
    for (int i = 0; i < 256 && i < palette->count; ++i) {
        int32_t c = 0;
        if (number_arg(palette->elements[i], &c)) colours[i] = static_cast<uint32_t>(c) & 0xFFFFFF;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) return NIL_VAL;
    const uint8_t* bytes = buffer->data;
    for (int32_t row = 0; row < h; ++row) {
        // Rows are stepped by the surface's pitch, in bytes, because SDL may pad them. The source
        // has no padding: with w = 320, row 2 and column 5 come from byte 645.
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + row * surface->pitch);
        for (int32_t col = 0; col < w; ++col) out[col] = colours[bytes[static_cast<size_t>(row) * w + col]];
    }
    if (SDL_Texture* texture = SDL_CreateTextureFromSurface(display.renderer, surface)) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(display.renderer, texture, nullptr, nullptr);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
    return NIL_VAL;
}

// The hook's answer is dropped, so a member that is no sprite is passed over without an error.
void draw_sprites_of(const Value* items, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (draw_sprite_hook) draw_sprite_hook(items[i]);
}

// A list or an array draws its members in order, later ones over earlier ones. For a single value
// the hook's answer doubles as the type check, and without a hook any such value is refused.
Value draw_sprite(int argc, Value* slots) {
    if (argc != 1) return bad_count();
    Value v = slots[1];
    if (is_list(v)) {
        draw_sprites_of(as<ObjList>(v)->items, as<ObjList>(v)->count);
    } else if (is_array(v)) {
        draw_sprites_of(as<ObjArray>(v)->elements, as<ObjArray>(v)->count);
    } else if (!draw_sprite_hook || !draw_sprite_hook(v)) {
        return bad_type();
    }
    return NIL_VAL;
}


}  // namespace

ObjModule* register_draw_module() {
    ObjModule* module = new_module(copy_string("Draw"));
    Table* t = &module->members;
    define_native(t, "sprite", draw_sprite);
    define_native(t, "bitmap", draw_bitmap);
    define_native(t, "bitmapOpaque", draw_bitmap_opaque);
    define_native(t, "bytes", draw_bytes);
    define_native(t, "circle", draw_circle);
    define_native(t, "line", draw_line);
    define_native(t, "ellipse", draw_ellipse);
    define_native(t, "rect", draw_rect);
    define_native(t, "polygon", draw_polygon);
    // Registered as properties; the natives tell a read from a write by whether they receive an
    // argument.
    define_native_property(t, "color", draw_fg);
    define_native_property(t, "colorBG", draw_bg);
    define_native(t, "setPixel", draw_set_pixel);
    define_native(t, "getPixel", draw_get_pixel);
    define_native(t, "cls", draw_cls);
    define_native(t, "text", draw_text);
    define_native(t, "font", draw_font);
    // This one, tilemap and scene come from map_draw, which passes them on to hooks that may be
    // unset.
    define_native(t, "gridBitmap", map_draw_grid_bitmap);
    define_native(t, "bitmapBatch", draw_bitmap_batch);
    define_native(t, "tilemap", map_draw_tilemap);
    define_native(t, "scene", map_draw_scene);
    draw_state = DrawState();
    // Both ticks start at the same moment, so the first difference taken from them does not count
    // time from before the registration.
    frame_clock.ticks = media_clock.ticks_ms();
    frame_clock.previous_ticks = frame_clock.ticks;
    frame_clock.delta = 0.0f;
    return module;
}
