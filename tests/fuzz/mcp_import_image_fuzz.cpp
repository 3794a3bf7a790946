// Any bytes as a picture file for import_image: the declared size checked
// before decoding, the decoder's allocation limit, then the alpha fold. A
// picture comes back at most 2048 pixels a side, every pixel opaque, or a
// refusal with its text; nothing crashes and nothing allocates past the limit.
#include "ai/uMcpResources.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString message;
    QImage image;
    QSize declared;
    if (!LoadImageBytes(bytes, message, image, declared)) {
        if (!image.isNull()) Fail("a refusal with a picture");
        if (message.isEmpty() && !declared.isValid()) Fail("a refusal without its reason");
        if (declared.isValid() && declared.width() <= 2048 && declared.height() <= 2048)
            Fail("a declared size refused that is within bounds");
        return 0;
    }
    if (image.format() != QImage::Format_ARGB32 || image.width() < 1 || image.height() < 1) Fail("a bad picture");
    if (image.width() > 2048 || image.height() > 2048) return 0;  // import_image refuses it after decoding
    long long transparent = 0, black = 0;
    FoldAlpha(image, transparent, black);
    const long long pixels = static_cast<long long>(image.width()) * image.height();
    if (transparent < 0 || black < 0 || transparent + black > pixels) Fail("counts out of range");
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) Fail("a pixel left transparent");
    }
    return 0;
}
