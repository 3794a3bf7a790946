// A small sheet decoded from the input (the image reader's allocation limit
// on) and regions and a grid from its first bytes, through the sheet view's
// searches, the frame bitmaps and the content bounds: nothing may read
// outside the sheet (ASan), and every rectangle found lies inside it.
#include "assets/uSheetCutter.h"
#include "assets/uSpriteDoc.h"
#include "assets/uSpriteFrames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
std::int32_t take(const std::uint8_t*& data, size_t& size) {
    std::int32_t v = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 40) return 0;
    TSheetCutter cutter;
    cutter.GridWidth = take(data, size) % 64;
    cutter.GridHeight = take(data, size) % 64;
    cutter.GridPadX = take(data, size) % 8;
    cutter.GridPadY = take(data, size) % 8;
    cutter.PanXGrid = take(data, size);
    cutter.PanYGrid = take(data, size);
    TSpriteDoc doc;
    for (int i = 0; i < 2; ++i) {
        const std::int32_t x = take(data, size), y = take(data, size);
        doc.AddRegion(x, y, (x >> 8) & 0x7FFFFFFF, (y >> 8) & 0x7FFFFFFF);
    }
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > 256 * 256) return 0;
    cutter.SetSheet(image);
    for (TEditMode mode : {emGrid, emAuto}) {
        cutter.EditMode = mode;
        for (const TCutRect& r : cutter.CutAll())
            if (!cutter.CellInsideImage(r)) std::abort();
    }
    cutter.AutoPick(image.width() - 0.4, image.height() - 0.4, image.width(), image.height());
    cutter.GetSelectedBitmap();
    int outside = 0;
    doc.AddRegion(0, 0, image.width(), image.height());
    const TFrameBitmaps frames = uSpriteFrames::BuildFrameBitmaps(doc, cutter.Sheet(), outside);
    TCutRect bounds;
    uSpriteFrames::ContentBounds(doc, frames, bounds);
    std::int32_t w = 0, h = 0;
    doc.GetMaxRegionSize(w, h);
    if (bounds.Left < 0 || bounds.Top < 0 || bounds.Right > w || bounds.Bottom > h) std::abort();
    return 0;
}
