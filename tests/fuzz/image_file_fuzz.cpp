// Arbitrary bytes as a picture (BMP, PNG, GIF, JPEG...), decoded as the image
// editor opens and imports files: a picture or the decoder's reason. A
// picture converts to a BMP that reads back with the same pixels, and the
// tile finder and the flood fill run on it.
#include "assets/uBmpWriter.h"
#include "assets/uImageEditorFiles.h"
#include "assets/uImageEditorFinalTools.h"
#include "assets/uTileExtraction.h"
#include "shell/IdeServices.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    QString reason;
    QImage image = uImageEditorFiles::DecodeBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), reason);
    if (image.isNull()) {
        if (reason.isEmpty()) std::abort();
        return 0;
    }
    // Large pictures are valid but slow to walk here.
    if (std::int64_t(image.width()) * image.height() > 1024 * 1024) return 0;
    QByteArray bmp;
    try {
        bmp = uBmpWriter::EncodeBmp(image);
    } catch (const EIdeError&) {
        return 0;  // a side beyond what the VM takes
    }
    const QImage back = uImageEditorFiles::DecodeBytes(bmp, reason);
    if (back.size() != image.size()) std::abort();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = back.pixel(x, y);
            if (qAlpha(a) != qAlpha(b) || (qAlpha(a) != 0 && (a & 0xFFFFFF) != (b & 0xFFFFFF))) std::abort();
        }
    }
    (void)FindTiles(image, 0, 8, 8);
    FloodFill(image, QPoint(image.width() / 2, image.height() / 2), qRgb(1, 2, 3));
    return 0;
}
