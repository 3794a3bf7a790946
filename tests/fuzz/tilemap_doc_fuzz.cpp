// Arbitrary bytes as a .map file, read by the tile-map editor's rules: the
// map or a reason, never layers beyond the limits the resource build
// exports; an accepted map written and read again gives the same text.
#include "assets/uResourceBuilder.h"
#include "assets/uTileMapDoc.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TTileMapDoc doc;
    QString reason;
    const QByteArray before = doc.MapText();
    if (!doc.ReadMapText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), reason)) {
        if (reason.isEmpty() || doc.MapText() != before) std::abort();
        return 0;
    }
    const std::size_t cells = std::size_t(doc.mapWidth) * std::size_t(doc.mapHeight);
    if (cells > std::size_t(uResourceBuilder::MaxMapCells) || doc.tiles.size() != cells ||
        doc.cellValues.size() != cells) {
        std::abort();
    }
    const QByteArray first = doc.MapText();
    TTileMapDoc again;
    if (!again.ReadMapText(first, reason) || again.MapText() != first) std::abort();
    return 0;
}
