// Bitmap objects and the Bitmap module: loading BMP files through the reader,
// the bitmap's texture cache, and writing 24-bit BMP files row by row through
// a file object of the File module.
#include "media/bitmap.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "media/bmp_reader.h"
#include "media/display.h"
#include "natives/storage_units.h"

#include <cstdio>
#include <cstring>
#include <string>

// The path is resolved to a host file, read into a surface, and only then is a VM object made, so
// a failed load leaves neither an object nor a change to the byte count. The object takes over the
// surface, and free_bitmap_native releases it. Since status starts as BMP_FAILED, a bad path
// reports that without the reader being called.
ObjBitmap* load_bitmap(const char* program_path, uint32_t tcolor, int* status) {
    if (status) *status = BMP_FAILED;
    std::string host;
    int unit = kUnitFlash;
    UnitPathStatus path_status = unit_host_path(program_path, &host, &unit);
    if (path_status != UnitPathStatus::Ok) {
        std::printf("Failed to load image '%s': %s\n", program_path,
                    unit_path_problem(path_status, program_path).c_str());
        return nullptr;
    }
    // The SD unit is drive 1 and any other unit is drive 0.
    SDL_Surface* surface = read_bmp(unit == kUnitSd ? 1 : 0, host.c_str(), status);
    if (!surface) {
        std::printf("Failed to load image '%s': %s\n", host.c_str(), SDL_GetError());
        return nullptr;
    }
    // A colour key is always set: with the default 0, black is transparent.
    SDL_SetColorKey(surface, SDL_TRUE,
                    SDL_MapRGB(surface->format, (tcolor >> 16) & 0xFF, (tcolor >> 8) & 0xFF, tcolor & 0xFF));
    // SDL pads each row to a multiple of four bytes, so the size comes from the pitch and not from
    // the width. A 5x4 image has 10 bytes of pixels per row, a pitch of 12 and a size of 48.
    const uint32_t size = static_cast<uint32_t>(surface->h) * static_cast<uint32_t>(surface->pitch);
    ObjBitmap* bitmap = new_bitmap_object();
    bitmap->width = static_cast<uint16_t>(surface->w);
    bitmap->height = static_cast<uint16_t>(surface->h);
    bitmap->bpp = 16;
    bitmap->data_size = size;
    bitmap->tcolor = tcolor;
    bitmap->surface = surface;
    // Without a renderer, or when SDL cannot make the texture, this stays null and bitmap_texture
    // tries again on the next call.
    bitmap->texture = display.renderer ? SDL_CreateTextureFromSurface(display.renderer, surface) : nullptr;
    // A size of 48 adds 108 here. free_bitmap_native subtracts the same sum from data_size, so
    // that field must not change while the surface lives.
    vm.bitmap_bytes += static_cast<int32_t>(size) + kBitmapOverhead;
    return bitmap;
}

// The bitmap keeps the texture, so callers must not destroy it or hold it across a colour key
// change or drop_bitmap_textures.
SDL_Texture* bitmap_texture(ObjBitmap* bitmap) {
    if (!bitmap->texture && bitmap->surface && display.renderer)
        bitmap->texture = SDL_CreateTextureFromSurface(display.renderer, bitmap_surface(bitmap));
    return static_cast<SDL_Texture*>(bitmap->texture);
}

void free_bitmap_native(ObjBitmap* bitmap) {
    if (bitmap->surface) {
        vm.bitmap_bytes -= static_cast<int32_t>(bitmap->data_size) + kBitmapOverhead;
        SDL_FreeSurface(bitmap_surface(bitmap));
    }
    // Only a texture of the live renderer is ever kept (see drop_bitmap_textures).
    if (bitmap->texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(bitmap->texture));
    // With both pointers cleared, a second call neither frees anything again nor subtracts the
    // bytes twice.
    bitmap->surface = nullptr;
    bitmap->texture = nullptr;
}

// Call this after changing tcolor. A texture takes its transparency from the surface when it is
// made, so the cached one is thrown away and bitmap_texture builds the next with the new key.
void apply_bitmap_color_key(ObjBitmap* bitmap) {
    SDL_Surface* surface = bitmap_surface(bitmap);
    if (!surface) return;
    const uint32_t c = bitmap->tcolor;
    // The key is reduced to the surface's RGB565 format: 0xFF8000 becomes 0xFC00, and colours that
    // differ from it only in the dropped low bits turn transparent too.
    SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    if (bitmap->texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(bitmap->texture));
    bitmap->texture = nullptr;
}

static void drop_textures_of(Obj* object) {
    for (; object; object = object->next) {
        if (object->type != ObjType::Bitmap) continue;
        auto* bitmap = static_cast<ObjBitmap*>(object);
        if (bitmap->texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(bitmap->texture));
        bitmap->texture = nullptr;
    }
}

// SDL_DestroyRenderer frees the renderer's textures as well, so pointers still cached after it
// would dangle. Bitmaps can sit in either of the VM's two object lists, and both are walked. The
// surfaces stay, so bitmap_texture can rebuild for the next renderer.
void drop_bitmap_textures() {
    drop_textures_of(vm.objects);
    drop_textures_of(vm.permanent);
}

namespace {

// Arguments start at slots[1]. Without a colour the key is 0, which is black.
Value bitmap_load(int argc, Value* slots) {
    if (argc != 1 && argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "load() expects 1 or 2 arguments, got %d.", argc);
    if (!is_string(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 1 of load() must be a string (file name).");
    uint32_t tcolor = 0;
    if (argc == 2) {
        if (!is_int(slots[2]))
            return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 2 of load() must be an integer (color).");
        tcolor = static_cast<uint32_t>(as_int(slots[2]));
    }
    int status = BMP_FAILED;
    ObjBitmap* bitmap = load_bitmap(as_cstring(slots[1]), tcolor, &status);
    if (!bitmap) {
        // Only a lack of memory gets its own error; a bad path, an unreadable file and a malformed
        // image all become ERR_FILE_NOT_FOUND.
        if (status == BMP_NO_MEMORY)
            return vm_runtime_error(ERR_OUT_OF_MEMORY, "Out of memory loading bitmap '%s'.", as_cstring(slots[1]));
        return vm_runtime_error(ERR_FILE_NOT_FOUND, "Cannot load bitmap file: '%s'.", as_cstring(slots[1]));
    }
    return make_obj(bitmap);
}

Value bitmap_new(int argc, Value* slots) {
    if (argc != 3) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "new() expects 3 arguments, got %d.", argc);
    for (int i = 1; i <= 3; ++i)
        if (!is_string(slots[i])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument %d of new() is invalid.", i);
    return NIL_VAL;
}

// Stores the low 16 bits, low byte first, whatever the host's byte order. put_u32 relies on the
// upper bits being ignored: 0x12345678 is stored as 78 56 34 12.
void put_u16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    put_u16(p, v);
    put_u16(p + 2, v >> 16);
}

// Writes the 54 bytes that precede the pixels, at the stream's current position. All arguments are
// checked before the first byte goes out.
Value bitmap_write_header(int argc, Value* slots) {
    if (argc != 4)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER,
                                "writeHeader() expects 4 arguments (file, width, height, bpp), but got %d.", argc);
    if (!is_obj_kind(ObjType::File, slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument for writeHeader() must be a file object.");
    if (!is_int(slots[2]) || !is_int(slots[3]) || !is_int(slots[4]))
        return vm_runtime_error(ERR_TYPE_MISMATCH,
                                "Arguments width, height, and bpp for writeHeader() must be integers.");
    const int32_t width = as_int(slots[2]), height = as_int(slots[3]), bpp = as_int(slots[4]);
    if (bpp != 24) return vm_runtime_error(ERR_INVALID_VALUE, "writeHeader() only supports 24 bpp, got %d.", bpp);
    if (width <= 0 || height <= 0)
        return vm_runtime_error(ERR_INVALID_VALUE, "writeHeader() width and height must be positive.");
    // Rows are padded to four bytes: width 5 needs 15 bytes, stored as 16, so height 2 gives 32
    // and a file size of 86. The 64-bit product cannot wrap even for the largest int width and
    // height, which lets the check below see the true size.
    const uint64_t image_size = static_cast<uint64_t>(height) * ((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3});
    // The header's 32-bit sizes would wrap into a file that lies about itself.
    if (image_size > 0xFFFFFFFFull - 54)
        return vm_runtime_error(ERR_INVALID_VALUE, "writeHeader() image of %dx%d is too large for a BMP file.", width,
                                height);
    FILE* stream = as<ObjFile>(slots[1])->stream;
    if (!stream) return vm_runtime_error(ERR_FILE_WRITE_FAIL, "File is not open.");
    // Fields not set below stay zero, among them the compression at offset 30, where zero means
    // plain pixels.
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    put_u32(header + 2, static_cast<uint32_t>(54 + image_size));
    put_u32(header + 10, 54);
    put_u32(header + 14, 40);
    put_u32(header + 18, static_cast<uint32_t>(width));
    // A negative height marks the rows as stored top first, so scripts call writeLine from the top
    // row down. Height is positive here, so negating it cannot overflow.
    put_u32(header + 22, static_cast<uint32_t>(-height));
    put_u16(header + 26, 1);
    put_u16(header + 28, 24);
    put_u32(header + 34, static_cast<uint32_t>(image_size));
    if (std::fwrite(header, 1, sizeof header, stream) != sizeof header)
        return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Failed to write BMP header.");
    return NIL_VAL;
}

// Appends one row at the stream's position. The module keeps no state between calls; the file
// position alone carries the progress from writeHeader through the rows.
Value bitmap_write_line(int argc, Value* slots) {
    if (argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "writeLine() expects 2 arguments (file, list), but got %d.",
                                argc);
    if (!is_obj_kind(ObjType::File, slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument for writeLine() must be a file object.");
    if (!is_list(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Second argument for writeLine() must be a list of colors.");
    FILE* stream = as<ObjFile>(slots[1])->stream;
    if (!stream) return vm_runtime_error(ERR_FILE_WRITE_FAIL, "File is not open.");
    ObjList* list = as<ObjList>(slots[2]);
    const int32_t count = list->count;
    if (count == 0) return NIL_VAL;
    // The whole list is checked before allocating or writing, so a wrong element leaves the file
    // as it was.
    for (int32_t i = 0; i < count; ++i)
        if (!is_int(list->items[i]))
            return vm_runtime_error(ERR_TYPE_MISMATCH, "writeLine() list element at index %d is not an integer.", i);
    // The padding equals count modulo 4, because 3 * count + (count & 3) is a multiple of 4: five
    // pixels take 15 + 1 = 16 bytes.
    const size_t size = static_cast<size_t>(count) * 3 + static_cast<size_t>(count & 3);
    auto* row = static_cast<uint8_t*>(ReallocAlloc(nullptr, 0, size));
    if (!row) return vm_runtime_error(ERR_OUT_OF_MEMORY, "Not enough memory for writeLine() row buffer.");
    // ReallocAlloc may have collected: the list is still the argument slot's.
    list = as<ObjList>(slots[2]);
    size_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = static_cast<uint32_t>(as_int(list->items[i]));
        // BMP stores blue first, so 0xFF8000 is written as 00 80 FF. Bits above the low 24 are
        // ignored.
        row[n++] = static_cast<uint8_t>(v & 0xFF);
        row[n++] = static_cast<uint8_t>((v >> 8) & 0xFF);
        row[n++] = static_cast<uint8_t>((v >> 16) & 0xFF);
    }
    while (n < size) row[n++] = 0;
    const bool written = std::fwrite(row, 1, size, stream) == size;
    // The buffer is released before the result is looked at, so the error return does not leak it.
    ReallocAlloc(row, size, 0);
    if (!written) return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Failed to write pixel row to BMP file.");
    return NIL_VAL;
}

}  // namespace

ObjModule* register_bitmap_module() {
    ObjModule* module = new_module(copy_string("Bitmap"));
    define_native(&module->members, "load", bitmap_load);
    define_native(&module->members, "new", bitmap_new);
    define_native(&module->members, "writeHeader", bitmap_write_header);
    define_native(&module->members, "writeLine", bitmap_write_line);
    return module;
}
