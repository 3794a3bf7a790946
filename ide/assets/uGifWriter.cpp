/*
 * Encodes a picture as a single-image GIF in memory through giflib. EncodeGif checks the size and
 * converts to ARGB32, indexPicture turns the pixels into palette indices, and the encoder's output
 * reaches the QByteArray through appendBytes and a TSink. The giflib calls must keep their order:
 * screen description, transparency extension, image description, rows from top to bottom, close. A
 * giflib step that reports failure is raised as EIdeError by fail.
 */
#include "assets/uGifWriter.h"

#include "assets/uPaletteUnifier.h"
#include "shell/IdeServices.h"

#include <gif_lib.h>

#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace uGifWriter {
namespace {
// What the encoder's UserData points at: the output, borrowed from EncodeGif, and whether growing
// it ran out of memory.
struct TSink {
    QByteArray* bytes;
    bool failed = false;
};

// giflib calls this for each piece of output. The exception is caught here because it must not
// unwind through C code; returning 0 instead of length tells giflib that the write fell short.
int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* sink = static_cast<TSink*>(gif->UserData);
    try {
        sink->bytes->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        return 0;
    }
    return length;
}

QString reasonOf(int error) {
    const char* text = GifErrorString(error);
    return text ? QString::fromUtf8(text) : QString("error %1").arg(error);
}

[[noreturn]] void fail(const char* step, int error) {
    throw EIdeError(QString("Could not write the GIF picture (%1): %2").arg(step, reasonOf(error)));
}

struct TCloseGif {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
struct TFreeMap {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The colour key of a pixel that is not fully transparent: its colour, opaque.
QRgb opaque(QRgb pixel) { return pixel | 0xFF000000u; }

// The palette (opaque colours, then the transparent one when a pixel needs it)
// and each pixel's index into it.
struct TIndexed {
    std::vector<QRgb> palette;
    int transparent = -1;
    std::vector<GifPixelType> pixels;
};

TIndexed indexPicture(const QImage& argb) {
    const int w = argb.width(), h = argb.height();
    TIndexed out;
    std::unordered_map<QRgb, int> index;
    bool hasTransparent = false, exact = true;
    std::size_t opaqueCount = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(row[x]) == 0) {
                hasTransparent = true;
                continue;
            }
            ++opaqueCount;
            // The number is the map's size before the insertion, so colours count up from 0 in
            // order of first appearance. The 257th distinct colour ends exact mode and the map
            // stops growing, while the loop goes on for opaqueCount.
            if (exact && index.emplace(opaque(row[x]), int(index.size())).second && index.size() > 256) exact = false;
        }
    }
    // 256 colours plus a transparent entry make 257, one more than a byte can index.
    if (exact && index.size() + (hasTransparent ? 1 : 0) > 256) exact = false;

    TColorQuantizer quantizer;
    if (exact) {
        out.palette.resize(index.size());
        for (const auto& [colour, i] : index) out.palette[std::size_t(i)] = colour;
    } else {
        // The quantizer sees only the opaque pixels, packed into rows; the last
        // row is padded with the first of them.
        const int packedHeight = int((opaqueCount + std::size_t(w) - 1) / std::size_t(w));
        // Width 10 with 25 opaque pixels gives (25 + 9) / 10 = 3 rows, the last five places
        // padded. Padding with a colour already present adds no new one.
        QImage packed(w, packedHeight, QImage::Format_ARGB32);
        if (packed.isNull()) throw EIdeError("Not enough memory for the picture.");
        std::size_t n = 0;
        QRgb first = 0;
        // Rows of 32-bit pixels have no gaps between them, so n can run across row ends as one
        // index.
        auto* to = reinterpret_cast<QRgb*>(packed.bits());
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(row[x]) == 0) continue;
                if (n == 0) first = opaque(row[x]);
                to[n++] = opaque(row[x]);
            }
        }
        for (; n < std::size_t(w) * std::size_t(packedHeight); ++n) to[n] = first;
        quantizer = TColorQuantizer::FromImage(packed, 255);
        out.palette = quantizer.Palette();
        index.clear();
        // Leads from a colour back to its palette position; index.at below throws for a colour
        // that is not in the palette.
        for (std::size_t i = 0; i < out.palette.size(); ++i) index.emplace(out.palette[i], int(i));
    }
    if (hasTransparent) {
        // Placed after the opaque colours, so their indices stay valid.
        out.transparent = int(out.palette.size());
        out.palette.push_back(0);
    }

    out.pixels.resize(std::size_t(w) * std::size_t(h));
    std::size_t n = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x, ++n) {
            if (qAlpha(row[x]) == 0) {
                out.pixels[n] = GifPixelType(out.transparent);
                continue;
            }
            const QRgb colour = exact ? opaque(row[x]) : quantizer.Nearest(opaque(row[x]));
            out.pixels[n] = GifPixelType(index.at(colour));
        }
    }
    return out;
}
}  // namespace

QByteArray EncodeGif(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1) throw EIdeError("The picture is empty.");
    if (image.width() > MaxSide || image.height() > MaxSide) {
        throw EIdeError(QString("A GIF picture is at most %1 pixels wide and high.").arg(MaxSide));
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    TIndexed indexed = indexPicture(argb);

    // The colour table holds a power of two colours, at least two.
    int bits = 1;
    while ((1 << bits) < int(indexed.palette.size())) ++bits;
    // Five colours give bits = 3 and a table of 8, the last three left black.
    std::vector<GifColorType> colours(std::size_t(1) << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < indexed.palette.size(); ++i) {
        const QRgb c = indexed.palette[i];
        colours[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    const std::unique_ptr<ColorMapObject, TFreeMap> map(GifMakeMapObject(1 << bits, colours.data()));
    if (!map) throw EIdeError("Not enough memory for the GIF colour table.");

    QByteArray bytes;
    TSink sink{&bytes, false};
    int error = 0;
    // Declared after bytes and sink so that it is destroyed before them: closing the encoder may
    // still write through the sink.
    std::unique_ptr<GifFileType, TCloseGif> gif(EGifOpen(&sink, appendBytes, &error));
    if (!gif) fail("opening the encoder", error);
    EGifSetGifVersion(gif.get(), true);
    const int w = argb.width(), h = argb.height();
    if (EGifPutScreenDesc(gif.get(), w, h, bits, 0, map.get()) != GIF_OK) fail("the screen", gif->Error);
    if (indexed.transparent >= 0) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, indexed.transparent};
        GifByteType extension[4];
        const auto length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK) {
            fail("the transparent colour", gif->Error);
        }
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) != GIF_OK) fail("the image", gif->Error);
    for (int y = 0; y < h; ++y) {
        if (EGifPutLine(gif.get(), indexed.pixels.data() + std::size_t(y) * std::size_t(w), w) != GIF_OK) {
            fail("the pixels", gif->Error);
        }
    }
    // EGifCloseFile frees the encoder, so release() takes it from the deleter to prevent a second
    // close. Closing also writes the end of the file, so bytes is complete only afterwards.
    if (EGifCloseFile(gif.release(), &error) != GIF_OK) fail("closing the file", error);
    // Checked last, so a failed append is noticed even when the giflib calls reported success.
    if (sink.failed) throw EIdeError("Not enough memory for the GIF picture.");
    return bytes;
}
}  // namespace uGifWriter
