/*
 * Cuts sprites out of a picture, packs them into a tileset and draws a whole map as one image.
 * FindTiles yields rectangles in the coordinates of its image, so ComposeTiles must get that same
 * image to read the pixels back. ComposeTiles and RenderMapImage follow one path: canMake checks
 * the size, the picture is filled, then copyOpaque places the tiles. Sources are converted to
 * ARGB32 first, because their scan lines are read as 32-bit QRgb values.
 */
#include "assets/uTileExtraction.h"

#include "assets/uTileMapDoc.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {
// A picture we make stays within Qt's sides and 1 GiB of pixels.
bool canMake(std::int64_t w, std::int64_t h, QString& reason) {
    constexpr std::int64_t maxSide = 32767, maxPixels = 256LL * 1024 * 1024;
    // The sides are tested first, so the product is formed from small numbers and cannot overflow.
    // 16384 x 16384 is exactly 268435456 pixels and passes; 20000 x 20000 fails although both
    // sides fit.
    if (w >= 1 && h >= 1 && w <= maxSide && h <= maxSide && w * h <= maxPixels) return true;
    reason = QString("A picture of %1x%2 pixels is too large to make.").arg(w).arg(h);
    return false;
}

QRgb opaque(QRgb p) { return p | 0xFF000000u; }

// Copies a rectangle of source to (dx, dy) of target, opaque, clipped to both.
void copyOpaque(const QImage& source, QRect from, QImage& target, int dx, int dy) {
    // A rectangle wholly outside the source becomes empty, so the loops do not run and the target
    // keeps its fill.
    from &= source.rect();
    for (int y = from.top(); y <= from.bottom(); ++y) {
        const int ty = dy + (y - from.top());
        if (ty < 0 || ty >= target.height()) continue;
        const QRgb* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* t = reinterpret_cast<QRgb*>(target.scanLine(ty));
        for (int x = from.left(); x <= from.right(); ++x) {
            const int tx = dx + (x - from.left());
            if (tx >= 0 && tx < target.width()) t[tx] = opaque(s[x]);
        }
    }
}

// Red sits in the low byte here but in the third byte of a QRgb: 0x0000FF becomes 0xFFFF0000,
// opaque red.
QRgb fromTColor(std::uint32_t c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
}  // namespace

std::vector<QRect> FindTiles(const QImage& image, std::uint32_t background, int tileWidth, int tileHeight) {
    std::vector<QRect> found;
    if (image.isNull() || tileWidth < 1 || tileHeight < 1 || image.width() < 1 || image.height() < 1) return found;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    const QRgb bg = fromTColor(background) & 0x00FFFFFF;
    auto isBackground = [&](int x, int y) {
        return (reinterpret_cast<const QRgb*>(img.constScanLine(y))[x] & 0x00FFFFFF) == bg;
    };
    std::vector<std::uint8_t> visited(std::size_t(w) * h, 0);
    std::vector<std::int32_t> queue;
    static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(x) + std::size_t(y) * w;
            if (visited[i]) continue;
            visited[i] = 1;
            if (isBackground(x, y)) continue;
            int minX = x, maxX = x, minY = y, maxY = y;
            queue.clear();
            queue.push_back(std::int32_t(i));
            for (std::size_t head = 0; head < queue.size(); ++head) {
                const int px = int(queue[head] % w), py = int(queue[head] / w);
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
                minY = std::min(minY, py);
                maxY = std::max(maxY, py);
                for (const auto& d : dirs) {
                    const int nx = px + d[0], ny = py + d[1];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const std::size_t ni = std::size_t(nx) + std::size_t(ny) * w;
                    if (visited[ni]) continue;
                    // Marked when first seen, not when taken from the queue, so a pixel with
                    // several queued neighbours enters once.
                    visited[ni] = 1;
                    if (!isBackground(nx, ny)) queue.push_back(std::int32_t(ni));
                }
            }
            // Both ends are inclusive: columns 3 to 18 make 16. Two 16 x 16 sprites side by side
            // without a gap form one component 32 wide, which is dropped.
            if (maxX - minX + 1 == tileWidth && maxY - minY + 1 == tileHeight) {
                found.emplace_back(minX, minY, tileWidth, tileHeight);
            }
        }
    }
    // The scan meets a component at the leftmost pixel of its top row, which need not lie on its
    // left edge, so equal tops still need ordering by left.
    std::stable_sort(found.begin(), found.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return found;
}

QImage ComposeTiles(const QImage& image, const std::vector<QRect>& found, std::uint32_t background, int tileWidth,
                    int tileHeight, QString& reason) {
    const std::int64_t count = std::int64_t(found.size());
    const std::int64_t columns = std::clamp<std::int64_t>(count, 1, 16);
    // 20 tiles give 16 columns and (20 + 15) / 16 = 2 rows. No tiles give 1 column and 0 rows,
    // raised to 1 below, so the result is one blank tile.
    const std::int64_t rows = (count + columns - 1) / columns;
    if (!canMake(columns * tileWidth, std::max<std::int64_t>(rows, 1) * tileHeight, reason)) return QImage();
    QImage out(int(columns * tileWidth), int(std::max<std::int64_t>(rows, 1) * tileHeight), QImage::Format_ARGB32);
    if (out.isNull()) {
        reason = "Not enough memory for the picture.";
        return out;
    }
    out.fill(fromTColor(background));
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (std::int64_t i = 0; i < count; ++i) {
        copyOpaque(src, found[std::size_t(i)], out, int(i % columns) * tileWidth, int(i / columns) * tileHeight);
    }
    return out;
}

QImage RenderMapImage(const TTileMapDoc& doc, QString& reason) {
    const std::int64_t w = std::int64_t(doc.mapWidth) * doc.tileWidth, h = std::int64_t(doc.mapHeight) * doc.tileHeight;
    if (!canMake(w, h, reason)) return QImage();
    QImage out(int(w), int(h), QImage::Format_ARGB32);
    if (out.isNull()) {
        reason = "Not enough memory for the picture.";
        return out;
    }
    out.fill(Qt::transparent);
    const int columns = doc.TilesetColumns();
    // With no tileset columns the transparent picture itself is returned, not a null one, and no
    // reason is set.
    if (columns < 1) return out;
    const QImage src = doc.Tileset().convertToFormat(QImage::Format_ARGB32);
    for (std::int32_t y = 0; y < doc.mapHeight; ++y) {
        for (std::int32_t x = 0; x < doc.mapWidth; ++x) {
            const std::uint16_t t = doc.tiles[std::size_t(x) + std::size_t(y) * doc.mapWidth];
            if (t == TTileMapDoc::EmptyTile) continue;
            // With 8 columns of 16 x 16 tiles, tile 18 lies at column 2, row 2, so it is read from
            // (32, 32). A number past the tileset's last row is clipped away and its cell stays
            // transparent.
            const QRect from((t % columns) * doc.tileWidth, (t / columns) * doc.tileHeight, doc.tileWidth,
                             doc.tileHeight);
            copyOpaque(src, from, out, x * doc.tileWidth, y * doc.tileHeight);
        }
    }
    return out;
}

QString NextExtractFileName(const QString& folder, const QString& base, int tileWidth, int tileHeight) {
    const QDir dir(folder);
    QString name = QString("%1_extracted_%2x%3.png").arg(base).arg(tileWidth).arg(tileHeight);
    // The name is tested but not reserved, so a second call before the file is saved returns the
    // same one.
    for (int n = 1; QFileInfo::exists(dir.filePath(name)); ++n) {
        name = QString("%1_extracted_%2x%3_%4.png").arg(base).arg(tileWidth).arg(tileHeight).arg(n, 3, 10, QChar('0'));
    }
    return dir.filePath(name);
}
