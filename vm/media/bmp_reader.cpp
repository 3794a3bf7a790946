/*
 * Decodes uncompressed and bit-field BMP images of 16, 24 or 32 bits per pixel into new RGB565
 * surfaces. Both entry points wrap their source, a file or a memory buffer, in a BmpInput and hand
 * it to one decoder, which checks the header, picks a pixel form and converts row by row. Reads
 * are checked against the source's size, so a truncated image ends in an error. Failures go
 * through one helper that prints the reason, stores it as SDL's error and sets the status. On
 * success the caller owns the surface.
 */
#include "media/bmp_reader.h"

#include "platform/regular_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Where the bytes come from: a file read in order, or a buffer.
struct BmpInput {
    FILE* file = nullptr;
    const uint8_t* data = nullptr;
    uint64_t size = 0;       // bytes in the file or buffer
    // Where the next sequential read would start; a file read at this offset needs no seek.
    uint64_t position = 0;

    bool read_at(uint64_t offset, void* out, size_t n) {
        // The offset is tested first so that the subtraction cannot wrap. With size 100, offset 90
        // and n 20, only 10 bytes remain and the read is refused.
        if (offset > size || n > size - offset) return false;
        if (data) {
            std::memcpy(out, data + offset, n);
        } else {
            if (offset != position && std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
            if (std::fread(out, 1, n, file) != n) return false;
        }
        position = offset + n;
        return true;
    }
};

uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The attribute lets the compiler check the arguments against the format. The null result has the
// surface type so that callers can report and return in one statement.
SDL_Surface* fail(int* status, int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
SDL_Surface* fail(int* status, int code, const char* format, ...) {
    char line[768];
    va_list args;
    va_start(args, format);
    // The text is formatted into a local buffer, cut at its size, before SDL_SetError runs, since
    // an argument may itself be SDL's current error text.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    // The callers report SDL's error text: keep the reason there too.
    size_t n = std::strlen(line);
    if (n && line[n - 1] == '\n') line[n - 1] = '\0';
    // Passing the line through "%s" keeps a percent sign in a path from being read as a format
    // directive.
    SDL_SetError("%s", line);
    if (status) *status = code;
    return nullptr;
}

// One component by its mask, widened or narrowed to 8 bits.
struct MaskField {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

// Mask 0x07E0 gives shift 5 and 6 bits. A zero mask returns early because __builtin_ctz(0) is
// undefined; component then yields 0 for that field. The bit count describes the field's width
// when the mask is one unbroken run.
MaskField field_of(uint32_t mask) {
    MaskField f;
    f.mask = mask;
    if (!mask) return f;
    f.shift = __builtin_ctz(mask);
    f.bits = __builtin_popcount(mask >> f.shift);
    return f;
}

inline uint32_t component(const MaskField& f, uint32_t pixel) {
    if (!f.mask) return 0;
    uint32_t value = (pixel & f.mask) >> f.shift;
    // The low bits are filled with zeros, so a 5-bit 31 becomes 248. Nothing is lost in the end,
    // as rgb565 shifts red and blue back down by 3 and gets 31 again.
    if (f.bits < 8) return value << (8 - f.bits);
    if (f.bits > 8) return value >> (f.bits - 8);
    return value;
}

// Each component must be at most 255, or it would spill into its neighbour. 255, 128, 0 packs to
// 0xFC00.
inline uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

enum class PixelForm { Bgr24, Bgr32, Masked32, X1R5G5B5, Rgb565, Masked16 };

// Converts one file row of exactly width pixels; the row padding is never touched. The masks are
// used by the two masked forms only.
void convert_row(PixelForm form, const uint8_t* src, uint16_t* dst, int32_t width, const MaskField* masks) {
    switch (form) {
    case PixelForm::Bgr24:
        for (int32_t x = 0; x < width; ++x, src += 3) dst[x] = rgb565(src[2], src[1], src[0]);
        break;
    case PixelForm::Bgr32:
        // The fourth byte of each pixel is skipped.
        for (int32_t x = 0; x < width; ++x, src += 4) dst[x] = rgb565(src[2], src[1], src[0]);
        break;
    case PixelForm::Masked32:
        for (int32_t x = 0; x < width; ++x, src += 4) {
            uint32_t p = u32_at(src);
            dst[x] = rgb565(component(masks[0], p), component(masks[1], p), component(masks[2], p));
        }
        break;
    case PixelForm::X1R5G5B5:
        for (int32_t x = 0; x < width; ++x, src += 2) {
            uint32_t p = u16_at(src);
            uint32_t g5 = (p >> 5) & 0x1F;
            // Green grows from 5 to 6 bits by repeating its top bit at the bottom, so 31 maps to
            // 63, 16 to 33 and 0 to 0. The pixel's top bit is dropped.
            dst[x] = static_cast<uint16_t>((((p >> 10) & 0x1F) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (p & 0x1F));
        }
        break;
    case PixelForm::Rgb565:
        // Already in the target layout, but still assembled from bytes because the file is
        // little-endian whatever the host is.
        for (int32_t x = 0; x < width; ++x, src += 2) dst[x] = u16_at(src);
        break;
    case PixelForm::Masked16:
        for (int32_t x = 0; x < width; ++x, src += 2) {
            uint32_t p = u16_at(src);
            dst[x] = rgb565(component(masks[0], p), component(masks[1], p), component(masks[2], p));
        }
        break;
    }
}

SDL_Surface* decode(BmpInput& in, const char* path, int* status) {
    uint8_t head[54];
    // The signature is read on its own so that a short file of another kind is called invalid,
    // while one that begins with BM but lacks a full header is reported as cut off.
    if (!in.read_at(0, head, 2) || head[0] != 'B' || head[1] != 'M')
        return fail(status, BMP_FAILED, "[ERROR] File %s is not a valid BMP\n", path);
    if (!in.read_at(0, head, sizeof head))
        return fail(status, BMP_FAILED, "[ERROR] File %s ends before its pixel data\n", path);
    const uint32_t data_offset = u32_at(head + 10);
    const uint32_t info_size = u32_at(head + 14);
    const int32_t width = static_cast<int32_t>(u32_at(head + 18));
    const int32_t raw_height = static_cast<int32_t>(u32_at(head + 22));
    const uint16_t planes = u16_at(head + 26);
    const uint16_t bpp = u16_at(head + 28);
    const uint32_t compression = u32_at(head + 30);
    const bool top_down = raw_height < 0;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart; it
    // becomes 2147483648 and fails the size limit below.
    const int64_t height = top_down ? -static_cast<int64_t>(raw_height) : raw_height;

    if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide)
        return fail(status, BMP_FAILED, "[ERROR] Invalid dimensions %dx%lld in %s\n", width,
                    static_cast<long long>(height), path);
    if (planes != 1) return fail(status, BMP_FAILED, "[ERROR] Invalid planes in %s\n", path);
    if (bpp != 16 && bpp != 24 && bpp != 32)
        return fail(status, BMP_FAILED, "[ERROR] Unsupported BMP format: %d bpp in %s\n", bpp, path);
    if (compression != 0 && compression != 3)
        return fail(status, BMP_FAILED, "[ERROR] Unsupported compression %u in %s\n", compression, path);

    // Bit fields sit at offset 54, inside a header of 52 bytes or more or
    // right after a 40-byte one; after a 40-byte header they count only when
    // the pixels leave room for them (some writers put none there).
    uint32_t masks[3] = {0, 0, 0};
    if (compression == 3 && (info_size >= 52 || (info_size >= 40 && data_offset >= 66))) {
        uint8_t m[12];
        if (!in.read_at(54, m, sizeof m))
            return fail(status, BMP_FAILED, "[ERROR] File %s ends before its pixel data\n", path);
        masks[0] = u32_at(m);
        masks[1] = u32_at(m + 4);
        masks[2] = u32_at(m + 8);
        std::printf("[DEBUG] Masks: R=0x%08X G=0x%08X B=0x%08X\n", masks[0], masks[1], masks[2]);
    }

    // Three 24-bit pixels are 9 bytes, stored as 12. The 64-bit sums keep the comparison with the
    // file size from wrapping.
    const uint64_t row_bytes = static_cast<uint64_t>(width) * (bpp / 8);
    const uint64_t pitch = (row_bytes + 3) & ~uint64_t{3};
    // Every row must be in the file before a pixel is allocated for it.
    if (static_cast<uint64_t>(data_offset) + pitch * static_cast<uint64_t>(height) > in.size)
        return fail(status, BMP_FAILED, "[ERROR] File %s ends before its pixel data\n", path);

    // 24-bit images keep this form whatever the compression says. A 32-bit image with bit fields
    // but no red mask is read as plain blue, green, red.
    PixelForm form = PixelForm::Bgr24;
    if (bpp == 32) form = compression == 3 && masks[0] ? PixelForm::Masked32 : PixelForm::Bgr32;
    if (bpp == 16) {
        if (compression == 0) form = PixelForm::X1R5G5B5;
        else form = masks[0] == 0xF800 ? PixelForm::Rgb565 : PixelForm::Masked16;
    }
    const MaskField fields[3] = {field_of(masks[0]), field_of(masks[1]), field_of(masks[2])};

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, static_cast<int>(height), 16, SDL_PIXELFORMAT_RGB565);
    if (!surface) return fail(status, BMP_NO_MEMORY, "[ERROR] Failed to create RGB565 surface: %s\n", SDL_GetError());
    // One buffer serves all rows. From here on, each exit must free it, and each failure must free
    // the surface too.
    uint8_t* row = static_cast<uint8_t*>(std::malloc(pitch));
    if (!row) {
        SDL_FreeSurface(surface);
        return fail(status, BMP_NO_MEMORY, "[ERROR] Failed to allocate line buffer\n");
    }
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0) {
        std::free(row);
        SDL_FreeSurface(surface);
        return fail(status, BMP_FAILED, "[ERROR] Failed to lock RGB565 surface: %s\n", SDL_GetError());
    }
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int64_t i = 0; i < height; ++i) {
        // Rows are fetched in file order, so in a file the reads after the first row follow on
        // without a seek.
        if (!in.read_at(data_offset + static_cast<uint64_t>(i) * pitch, row, pitch)) {
            if (locked) SDL_UnlockSurface(surface);
            std::free(row);
            SDL_FreeSurface(surface);
            return fail(status, BMP_FAILED, "[ERROR] File %s ends before its pixel data\n", path);
        }
        // Unless the height was negative, the file's first row is the bottom one: with height 4,
        // row 0 lands on y = 3.
        const int64_t y = top_down ? i : height - 1 - i;
        // The row address uses the surface's own pitch, which can exceed width * 2 through
        // padding.
        convert_row(form, row, reinterpret_cast<uint16_t*>(pixels + y * surface->pitch), width, fields);
    }
    if (locked) SDL_UnlockSurface(surface);
    std::free(row);
    if (status) *status = BMP_OK;
    return surface;
}

}  // namespace

// The drive is only checked for range; the path is used as given, already a host path. The file is
// closed here whatever decode returns.
SDL_Surface* read_bmp(int drive, const char* path, int* status) {
    if (status) *status = BMP_FAILED;
    if (drive != 0 && drive != 1) return fail(status, BMP_FAILED, "[ERROR] Invalid drive %d\n", drive);
    // A regular file only: a FIFO would block the program.
    FILE* file = path ? fopen_regular(path, "rb") : nullptr;
    if (!file) return fail(status, BMP_FAILED, "[ERROR] File %s could not be opened.\n", path ? path : "");
    BmpInput in;
    in.file = file;
    long size = -1;
    // When the size cannot be found it counts as 0, and decode refuses its first read.
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    in.size = size > 0 ? static_cast<uint64_t>(size) : 0;
    in.position = in.size + 1;  // forces the first seek
    SDL_Surface* surface = decode(in, path, status);
    std::fclose(file);
    return surface;
}

// The buffer is only borrowed and must stay valid until the call returns. Null data counts as
// empty and fails the signature check.
SDL_Surface* read_bmp_memory(const uint8_t* data, size_t size, const char* name, int* status) {
    if (status) *status = BMP_FAILED;
    BmpInput in;
    in.data = data;
    in.size = data ? size : 0;
    return decode(in, name ? name : "", status);
}
