/*
 * Finds the frames of a sprite sheet, either as cells of a padded, panned grid or as connected
 * blobs of non-background pixels, and adds them to a sprite document. SetSheet comes first: it
 * fixes the pixel format the scans read and derives the background colour that tells content from
 * emptiness. CutAll then gathers rectangles by the current mode, and AddCutRegions stores them as
 * one undoable change. Single picks go through PickCell or AutoPick, whose result
 * GetSelectedBitmap copies out. The blob paths share the visited mask and the Blob bounds, so each
 * resets them before it fills. Rectangles have exclusive right and bottom edges.
 */
#include "assets/uSheetCutter.h"

#include "assets/uSpriteDoc.h"
#include "shell/UtilsIDE.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {
// Edges are computed in 64 bits and clamped here, so an extreme pan or cell size sticks at the
// 32-bit limit instead of wrapping to the other sign.
std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Rounds down where C++ division rounds toward zero: -1 / 16 gives 0, floorDiv gives -1, so a
// point just before the grid origin falls in cell -1 and not in cell 0. The divisor must not be 0;
// callers reject steps that are not positive first.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Stable insertion sort by a key, as the row order relies on it.
template <class Key>
void insertionSort(TCutRectArray& a, std::size_t from, std::size_t to, Key key) {
    // Sorts the half-open range [from, to). The strict comparison below never moves an element
    // past an equal key, which is what keeps the sort stable.
    for (std::size_t i = from + 1; i < to; ++i) {
        const TCutRect v = a[i];
        std::size_t j = i;
        while (j > from && key(a[j - 1]) > key(v)) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = v;
    }
}
}  // namespace

// Without a background, backgroundRgb becomes 0xFFFFFFFF, a value above every 24-bit colour;
// AutoPick recognises that case by the range.
void TSheetCutter::SetBackgroundColor(std::uint32_t colour) {
    BackgroundColor = colour;
    backgroundRgb = colour == NoBackground ? 0xFFFFFFFFu : TColorToRGBValue(colour);
}

void TSheetCutter::SetSheet(const QImage& image) {
    // Every scan below casts its lines to QRgb, which is valid only for a 32-bit format such as
    // this one.
    sheet = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    // An emptied mask no longer matches a sheet that has pixels, so the next fill allocates one of
    // the right size.
    visited.clear();
    // Minimum above maximum means no blob yet: GetSelectedBitmap then returns a null image in auto
    // mode.
    BlobMinX = BlobMinY = INT32_MAX;
    BlobMaxX = BlobMaxY = INT32_MIN;
    DetectBackgroundColor();
}

// A file that cannot be read leaves the current sheet, background and picks as they were.
bool TSheetCutter::LoadFromFile(const QString& path, QString& error) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        error = reader.errorString();
        return false;
    }
    SetSheet(image);
    return true;
}

// Takes the most frequent colour on the sheet's one-pixel border as background, replacing any
// colour set before. An empty sheet gives NoBackground.
void TSheetCutter::DetectBackgroundColor() {
    const std::int32_t w = sheet.width(), h = sheet.height();
    // Counted in the order first met, so that a tie keeps the first colour.
    std::unordered_map<std::uint32_t, std::size_t> index;
    std::vector<std::pair<std::uint32_t, std::int64_t>> counts;
    auto count = [&](std::int32_t x, std::int32_t y) {
        // Alpha is masked off, so transparent pixels vote with the RGB stored beneath them.
        const std::uint32_t rgb = reinterpret_cast<const QRgb*>(sheet.constScanLine(y))[x] & 0xFFFFFFu;
        auto [it, fresh] = index.try_emplace(rgb, counts.size());
        if (fresh) counts.push_back({rgb, 0});
        ++counts[it->second].second;
    };
    if (w > 0 && h > 0) {
        for (std::int32_t x = 0; x < w; ++x) count(x, 0);
        // The height and width checks, and side columns that leave out the corners, make each
        // border pixel count once: a 4 x 3 sheet gives 4 + 4 + 2 = 10 votes.
        if (h >= 2)
            for (std::int32_t x = 0; x < w; ++x) count(x, h - 1);
        for (std::int32_t y = 1; y <= h - 2; ++y) {
            count(0, y);
            if (w >= 2) count(w - 1, y);
        }
    }
    std::uint32_t best = NoBackground;
    std::int64_t bestCount = 0;
    for (const auto& [rgb, n] : counts) {
        if (n > bestCount) {
            bestCount = n;
            best = RGBValueToTColor(rgb);
        }
    }
    SetBackgroundColor(best);
}

// Turns a view position into sheet pixels relative to the grid's pan offset. A 100-pixel sheet
// shown 200 wide has sx = 2, so x = 51 gives floor(25.5) = 25, and with a pan of 5 the result is
// 20. With no sheet or no view size, the position is only rounded down.
void TSheetCutter::ViewToGrid(double x, double y, double viewWidth, double viewHeight, std::int32_t& gx,
                              std::int32_t& gy) const {
    if (sheet.isNull() || viewWidth <= 0 || viewHeight <= 0) {
        gx = saturate(std::int64_t(std::floor(x)));
        gy = saturate(std::int64_t(std::floor(y)));
        return;
    }
    double sx = viewWidth / sheet.width(), sy = viewHeight / sheet.height();
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
    gx = saturate(std::int64_t(std::floor(x / sx)) - PanXGrid);
    gy = saturate(std::int64_t(std::floor(y / sy)) - PanYGrid);
}

// The step is cell plus padding, but the rectangle covers the cell alone: width 16, padding 2, pan
// 4 and column 3 give left 3 * 18 + 4 = 58 and right 74.
TCutRect TSheetCutter::CellRect(std::int64_t column, std::int64_t row) const {
    const std::int64_t left = column * (std::int64_t(GridWidth) + GridPadX) + PanXGrid;
    const std::int64_t top = row * (std::int64_t(GridHeight) + GridPadY) + PanYGrid;
    return {saturate(left), saturate(top), saturate(left + GridWidth), saturate(top + GridHeight)};
}

// Expects sheet pixels, since the pan is taken off here. False also means a point in the padding,
// yet column and row are still set: with width 16, padding 2 and no pan, x = 35 is column 1 at
// offset 17, past the cell's 16 pixels.
bool TSheetCutter::PointToCell(std::int32_t x, std::int32_t y, std::int32_t& column, std::int32_t& row) const {
    column = row = 0;
    const std::int64_t stepX = std::int64_t(GridWidth) + GridPadX, stepY = std::int64_t(GridHeight) + GridPadY;
    if (GridWidth <= 0 || GridHeight <= 0 || stepX <= 0 || stepY <= 0) return false;
    const std::int64_t dx = std::int64_t(x) - PanXGrid, dy = std::int64_t(y) - PanYGrid;
    const std::int64_t c = floorDiv(dx, stepX), r = floorDiv(dy, stepY);
    column = saturate(c);
    row = saturate(r);
    return dx - c * stepX < GridWidth && dy - r * stepY < GridHeight;
}

// A cell must fit completely; one cut by the sheet's edge is refused. Right and Bottom may equal
// the sheet's size because they are exclusive.
bool TSheetCutter::CellInsideImage(const TCutRect& r) const {
    // 64 bits: a right edge near the top of the range must not wrap.
    return !sheet.isNull() && r.Left >= 0 && r.Top >= 0 && std::int64_t(r.Right) <= sheet.width() &&
           std::int64_t(r.Bottom) <= sheet.height();
}

// Returns cells row by row, left to right. The range includes the cell at r.Right itself, so a
// cell starting exactly on that edge is taken too.
TCutRectArray TSheetCutter::GridCellsInRect(const TCutRect& r) const {
    TCutRectArray cells;
    const std::int64_t stepX = std::int64_t(GridWidth) + GridPadX, stepY = std::int64_t(GridHeight) + GridPadY;
    if (sheet.isNull() || GridWidth <= 0 || GridHeight <= 0 || stepX <= 0 || stepY <= 0) return cells;
    // Cells beyond the sheet are never inside it: the range is cut to the sheet.
    const std::int64_t c0 = std::max<std::int64_t>(floorDiv(std::int64_t(r.Left) - PanXGrid, stepX), 0);
    const std::int64_t c1 = std::min<std::int64_t>(floorDiv(std::int64_t(r.Right) - PanXGrid, stepX),
                                                   sheet.width() / stepX + 1);
    const std::int64_t r0 = std::max<std::int64_t>(floorDiv(std::int64_t(r.Top) - PanYGrid, stepY), 0);
    const std::int64_t r1 = std::min<std::int64_t>(floorDiv(std::int64_t(r.Bottom) - PanYGrid, stepY),
                                                   sheet.height() / stepY + 1);
    for (std::int64_t row = r0; row <= r1; ++row) {
        for (std::int64_t col = c0; col <= c1; ++col) {
            const TCutRect cell = CellRect(col, row);
            if (CellInsideImage(cell)) cells.push_back(cell);
        }
    }
    return cells;
}

TCutRectArray TSheetCutter::GridCellsWithContent() const {
    TCutRectArray cells;
    const std::int64_t stepX = std::int64_t(GridWidth) + GridPadX, stepY = std::int64_t(GridHeight) + GridPadY;
    if (sheet.isNull() || GridWidth <= 0 || GridHeight <= 0 || stepX <= 0 || stepY <= 0) return cells;
    const std::int64_t rows = sheet.height() / stepY + 1, cols = sheet.width() / stepX + 1;
    for (std::int64_t row = 0; row <= rows; ++row) {
        for (std::int64_t col = 0; col <= cols; ++col) {
            const TCutRect cell = CellRect(col, row);
            // This must precede the pixel loops, which index scan lines without bounds checks of
            // their own.
            if (!CellInsideImage(cell)) continue;
            bool found = false;
            // The break below leaves only the inner loop; the test on found stops the remaining
            // lines.
            for (std::int32_t y = cell.Top; y < cell.Bottom && !found; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
                for (std::int32_t x = cell.Left; x < cell.Right; ++x) {
                    if (isContent(line[x])) {
                        found = true;
                        break;
                    }
                }
            }
            if (found) cells.push_back(cell);
        }
    }
    return cells;
}

// One byte per pixel, row after row, 0 meaning not yet taken. The product is formed in size_t so
// that a large sheet does not overflow 32 bits.
void TSheetCutter::resetFill() {
    visited.assign(std::size_t(sheet.width()) * std::size_t(sheet.height()), 0);
}

// Scans in reading order and fills from each content pixel not seen yet. The fill marks its whole
// blob, so the blob's other pixels are skipped when the scan reaches them.
TCutRectArray TSheetCutter::DetectSprites() {
    TCutRectArray boxes;
    if (sheet.isNull()) return boxes;
    resetFill();
    const std::int32_t w = sheet.width(), h = sheet.height();
    for (std::int32_t y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        // This pointer stays valid during the fills: the mask already has the sheet's size, so
        // FloodFillBlob does not reallocate it.
        const std::uint8_t* seen = visited.data() + std::size_t(y) * std::size_t(w);
        for (std::int32_t x = 0; x < w; ++x) {
            if (seen[x] || !isContent(line[x])) continue;
            const TCutRect box = BlobBounds(x, y);
            // A fill that took nothing leaves the starting bounds, Left = width and Right = 1,
            // which this test drops.
            if (box.Left < box.Right && box.Top < box.Bottom) boxes.push_back(box);
        }
    }
    SortIntoRows(boxes);
    return boxes;
}

// The bounds start inverted so that the first pixel sets all four. The fill records inclusive
// maxima, hence the added 1: a lone pixel at (5, 7) gives {5, 7, 6, 8}.
TCutRect TSheetCutter::BlobBounds(std::int32_t x, std::int32_t y) {
    BlobMinX = sheet.width();
    BlobMinY = sheet.height();
    BlobMaxX = BlobMaxY = 0;
    FloodFillBlob(x, y);
    return {BlobMinX, BlobMinY, saturate(std::int64_t(BlobMaxX) + 1), saturate(std::int64_t(BlobMaxY) + 1)};
}

// Only widens the Blob bounds and adds to the mask; callers prepare both. The explicit stack keeps
// a large blob from exhausting the call stack, as recursion could.
void TSheetCutter::FloodFillBlob(std::int32_t x, std::int32_t y) {
    const std::int32_t w = sheet.width(), h = sheet.height();
    if (visited.size() != std::size_t(w) * std::size_t(h)) resetFill();
    // A pixel is marked when pushed, so each enters the stack once at most.
    auto take = [&](std::int32_t px, std::int32_t py) {
        if (px < 0 || py < 0 || px >= w || py >= h) return false;
        std::uint8_t& seen = visited[std::size_t(py) * std::size_t(w) + std::size_t(px)];
        if (seen) return false;
        if (isBackground(reinterpret_cast<const QRgb*>(sheet.constScanLine(py))[px])) return false;
        seen = 1;
        return true;
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    if (take(x, y)) stack.push_back({x, y});
    // Diagonals count as neighbours, so parts touching only at a corner form one blob.
    static constexpr int kNeighbours[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        BlobMinX = std::min(BlobMinX, px);
        BlobMinY = std::min(BlobMinY, py);
        BlobMaxX = std::max(BlobMaxX, px);
        BlobMaxY = std::max(BlobMaxY, py);
        for (const auto& d : kNeighbours) {
            if (take(px + d[0], py + d[1])) stack.push_back({px + d[0], py + d[1]});
        }
    }
}

// Orders boxes as they are read: rows downwards, left to right within each. A box joins the row if
// its top lies above the lowest bottom so far, so spans 0-10, 8-20 and 19-30 chain into one row,
// while a top of 30 starts the next.
void TSheetCutter::SortIntoRows(TCutRectArray& boxes) {
    const std::size_t n = boxes.size();
    if (n < 2) return;
    insertionSort(boxes, 0, n, [](const TCutRect& r) { return r.Top; });
    std::size_t rowStart = 0;
    std::int32_t rowBottom = boxes[0].Bottom;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && boxes[i + 1].Top < rowBottom) {
            rowBottom = std::max(rowBottom, boxes[i + 1].Bottom);
            continue;
        }
        // Reached at the last box as well, so the final row is sorted too. Equal left edges keep
        // their order by top.
        insertionSort(boxes, rowStart, i + 1, [](const TCutRect& r) { return r.Left; });
        if (i + 1 < n) {
            rowStart = i + 1;
            rowBottom = boxes[i + 1].Bottom;
        }
    }
}

bool TSheetCutter::PickCell(std::int32_t x, std::int32_t y) {
    std::int32_t column = 0, row = 0;
    if (!PointToCell(x, y, column, row)) return false;
    const TCutRect cell = CellRect(column, row);
    // The picked corner is stored before the inside test, so a cell crossing the sheet's edge
    // updates it while SelectedRegion keeps its old value.
    PickedCellX = cell.Left;
    PickedCellY = cell.Top;
    if (!CellInsideImage(cell)) return false;
    SelectedRegion = {cell.Left, cell.Top, GridWidth, GridHeight};
    return true;
}

bool TSheetCutter::AutoPick(double x, double y, double viewWidth, double viewHeight) {
    if (sheet.isNull()) return false;
    double sx = viewWidth > 0 ? viewWidth / sheet.width() : 1, sy = viewHeight > 0 ? viewHeight / sheet.height() : 1;
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
    // The check below is written as a negation so that a NaN position, which fails every
    // comparison, is refused before the conversion to integers.
    const double fx = std::nearbyint(x / sx), fy = std::nearbyint(y / sy);
    // The last half pixel rounds to the width: outside, like any other miss.
    if (!(fx >= 0 && fy >= 0 && fx < sheet.width() && fy < sheet.height())) return false;
    const std::int32_t px = std::int32_t(fx), py = std::int32_t(fy);
    const QRgb pixel = reinterpret_cast<const QRgb*>(sheet.constScanLine(py))[px];
    if (backgroundRgb <= 0xFFFFFFu && pixel == (0xFF000000u | backgroundRgb)) return false;
    BlobMinX = sheet.width();
    BlobMinY = sheet.height();
    BlobMaxX = BlobMaxY = 0;
    // Marks left by an earlier fill of the same sheet would make the fill refuse this pixel, and
    // FloodFillBlob clears the mask only when its size differs.
    resetFill();
    FloodFillBlob(px, py);
    // Makes the maxima exclusive, as GetSelectedBitmap expects: columns 3 to 6 become 3 and 7, a
    // width of 4.
    BlobMaxX = saturate(std::int64_t(BlobMaxX) + 1);
    BlobMaxY = saturate(std::int64_t(BlobMaxY) + 1);
    SelectedRegion = {BlobMinX, BlobMinY, BlobMaxX - BlobMinX, BlobMaxY - BlobMinY};
    return true;
}

QImage TSheetCutter::GetSelectedBitmap() const {
    if (sheet.isNull()) return {};
    std::int64_t l, t, r, b;
    if (EditMode == emAuto) {
        l = BlobMinX, t = BlobMinY, r = BlobMaxX, b = BlobMaxY;
    } else {
        l = PickedCellX, t = PickedCellY, r = std::int64_t(PickedCellX) + GridWidth,
        b = std::int64_t(PickedCellY) + GridHeight;
    }
    // Clips to the sheet, because QImage::copy would otherwise fill the area outside with blank
    // pixels; nothing left gives a null image.
    l = std::max<std::int64_t>(l, 0);
    t = std::max<std::int64_t>(t, 0);
    r = std::min<std::int64_t>(r, sheet.width());
    b = std::min<std::int64_t>(b, sheet.height());
    if (l >= r || t >= b) return {};
    return sheet.copy(int(l), int(t), int(r - l), int(b - t));
}

// Alpha is dropped, and a point outside gives 0, which is also the value of black.
std::uint32_t TSheetCutter::PixelColor(std::int64_t x, std::int64_t y) const {
    if (sheet.isNull() || x < 0 || y < 0 || x >= sheet.width() || y >= sheet.height()) return 0;
    return RGBValueToTColor(reinterpret_cast<const QRgb*>(sheet.constScanLine(int(y)))[x] & 0xFFFFFFu);
}

TCutRectArray TSheetCutter::CutAll() { return EditMode == emAuto ? DetectSprites() : GridCellsWithContent(); }

QString TSheetCutter::NothingFoundText() const {
    return EditMode == emAuto ? "Cut All: nothing found. Check the background color (the eyedropper sets it)."
                              : "Cut All: every grid cell looks empty. Check the grid size and the background color.";
}

// Returns how many regions were new. An empty list returns at once with an empty log line, leaving
// the document and colour untouched.
int AddCutRegions(TSpriteDoc& doc, const TCutRectArray& rects, const QString& label, QString& logLine,
                  TColor& colour) {
    logLine.clear();
    if (rects.empty()) return 0;
    TSpriteRegionArray regions;
    regions.reserve(rects.size());
    for (const TCutRect& r : rects) {
        regions.push_back({r.Left, r.Top, saturate(std::int64_t(r.Right) - r.Left),
                           saturate(std::int64_t(r.Bottom) - r.Top)});
    }
    // The undo step has to be opened before the regions go in; when none turns out to be new,
    // DiscardLastUndo removes it again, so no empty step remains.
    doc.BeginChange({});
    const int added = doc.AddRegions(regions);
    const int total = static_cast<int>(rects.size());
    if (added > 0) {
        doc.Modified = true;
        // Rectangles not added are reported as present: 10 given and 7 added logs 3 already there.
        logLine = added < total ? QString("%1: %2 frame(s) added, %3 already there.").arg(label).arg(added).arg(total - added)
                                : QString("%1: %2 frame(s) added.").arg(label).arg(added);
        colour = 0xB0C850;  // RGB 50C8B0
    } else {
        doc.DiscardLastUndo();
        logLine = QString("%1: the %2 region(s) were already cut.").arg(label).arg(total);
        colour = 0xB3DEF5;  // RGB F5DEB3
    }
    return added;
}
