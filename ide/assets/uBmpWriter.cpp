/*
 * Builds the bytes of a BMP file by hand in one buffer sized up front. EncodeBmp checks the size,
 * lets HasTransparency choose between the 24-bit and 32-bit layouts, then writes the headers and
 * the rows at offsets that follow from that choice. SaveBmp hands the finished bytes to
 * WriteFileAtomically.
 */
#include "assets/uBmpWriter.h"

#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"

#include <cstdint>
#include <cstring>

namespace uBmpWriter {
namespace {
constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfo24 = 40;   // BITMAPINFOHEADER
constexpr std::uint32_t kInfo32 = 108;  // version 4: masks and colour space

void put16(char* at, std::uint16_t v) {
    at[0] = char(v & 0xFF);
    at[1] = char(v >> 8);
}
// Stores the low byte first, as BMP needs, and byte by byte because a field such as the file size
// at offset 2 is not aligned to four bytes.
void put32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = char((v >> (8 * i)) & 0xFF);
}
}  // namespace

bool HasTransparency(const QImage& image) {
    if (!image.hasAlphaChannel()) return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255) return true;
    }
    return false;
}

QByteArray EncodeBmp(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1) throw EIdeError("Cannot write an empty picture.");
    if (image.width() > MaxSide || image.height() > MaxSide)
        throw EIdeError(QString("The picture is %1x%2 pixels; KivoVM takes at most %3 a side.")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(MaxSide));
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = HasTransparency(argb);
    const std::uint32_t w = std::uint32_t(argb.width()), h = std::uint32_t(argb.height());
    const std::uint32_t info = alpha ? kInfo32 : kInfo24;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3)
    // & ~3 gives 16. Rows of 32-bit pixels need no padding.
    const std::uint32_t pitch = alpha ? w * 4 : (w * 3 + 3) & ~3u;
    const std::uint32_t offset = kFileHeader + info;
    // Summed in 64 bits, since two sides of 65535 would overflow 32; the limit below also keeps
    // pitch * h within its 32-bit header field.
    const std::uint64_t total = std::uint64_t(offset) + std::uint64_t(pitch) * h;
    if (total > 0x7FFFFFFF) throw EIdeError("The picture is too large for a BMP file.");
    // The zero fill supplies the row padding and the header fields not set below.
    QByteArray bytes(qsizetype(total), '\0');
    char* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, std::uint32_t(total));
    put32(p + 10, offset);
    char* i = p + kFileHeader;
    put32(i, info);
    put32(i + 4, w);
    put32(i + 8, h);  // positive: bottom-up
    put16(i + 12, 1);
    put16(i + 14, alpha ? 32 : 24);
    put32(i + 16, alpha ? 3 : 0);  // BI_BITFIELDS for the masked form
    put32(i + 20, pitch * h);
    put32(i + 24, 2835);  // 72 dots per inch
    put32(i + 28, 2835);
    if (alpha) {
        put32(i + 40, 0x00FF0000);
        put32(i + 44, 0x0000FF00);
        put32(i + 48, 0x000000FF);
        put32(i + 52, 0xFF000000);
        put32(i + 56, 0x73524742);  // 'sRGB'
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        // With h = 3, file row 0 takes picture row 2.
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(int(h - 1 - y)));
        char* dst = p + offset + std::uint64_t(pitch) * y;
        if (alpha) {
            // ARGB32 is stored as B, G, R, A in memory on little-endian hosts.
            for (std::uint32_t x = 0; x < w; ++x) put32(dst + 4 * x, src[x]);
        } else {
            for (std::uint32_t x = 0; x < w; ++x) {
                dst[3 * x] = char(qBlue(src[x]));
                dst[3 * x + 1] = char(qGreen(src[x]));
                dst[3 * x + 2] = char(qRed(src[x]));
            }
        }
    }
    return bytes;
}

void SaveBmp(const QImage& image, const QString& path) { WriteFileAtomically(path, EncodeBmp(image)); }
}  // namespace uBmpWriter
