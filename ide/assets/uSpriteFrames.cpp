/*
 * Turns a sprite document and its sheet into the pictures the editor shows, and turns mouse points
 * on the pad into pivot and collider changes. LoadSheet gives the image from which
 * BuildFrameBitmaps cuts one bitmap per region, and the preview, onion skin and content bounds all
 * work from that list. For the pad, PadGeometry maps between sprite and pad pixels, PadPress picks
 * a handle through PadHitTest and fills a TPadDrag, and PadMove applies that drag to the document.
 * The functions keep no state of their own between calls: it lives in the document, the drag and
 * the caller's preferCollider flag.
 */
#include "assets/uSpriteFrames.h"

#include "assets/uSpriteDoc.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace uSpriteFrames {
namespace {
constexpr QRgb kGrey = 0xFFC8C8C8;

int roundInt(double v) { return static_cast<int>(std::nearbyint(v)); }

// The frame's place in the padded frame W x H by the alignment.
QPoint frameOffset(int w, int h, const QSize& frame, std::int32_t alignment) {
    // The same arithmetic as PlaceRegion in the exporter, including where an odd pixel goes. If
    // one changes alone, the preview and content bounds no longer match the exported frames.
    const int dx = (w - frame.width()) / 2;
    const int dy = alignment == 1 ? 0 : alignment == 2 ? h - frame.height() : (h - frame.height()) / 2;
    return {dx, dy};
}
}  // namespace

bool RegionInsideSheet(const TSpriteRegionRec& r, const QImage& sheet) {
    return !sheet.isNull() && r.X >= 0 && r.Y >= 0 && r.Width > 0 && r.Height > 0 &&
           std::int64_t(r.X) + r.Width <= sheet.width() && std::int64_t(r.Y) + r.Height <= sheet.height();
}

QImage LoadSheet(const QString& projectFolder, const TSpriteDoc& doc) {
    if (doc.State.ImageRelativePath.isEmpty() || projectFolder.isEmpty()) return {};
    const QString path = ProjectPaths::ResolveInside(projectFolder, doc.State.ImageRelativePath);
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    const QImage image = reader.read();
    // Frames cut from the sheet keep its format, so converting once here spares the later
    // per-pixel passes a conversion.
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
}

// The result has the index order of the document's regions, because a region that cannot be cut
// still gets a bitmap.
TFrameBitmaps BuildFrameBitmaps(const TSpriteDoc& doc, const QImage& sheet, int& outside) {
    outside = 0;
    TFrameBitmaps frames;
    frames.reserve(doc.State.Regions.size());
    // Stand-ins of one size share their pixels.
    std::map<std::pair<int, int>, QImage> greys;
    const int capW = sheet.isNull() ? MaxStandInSide : std::min(sheet.width(), MaxStandInSide);
    const int capH = sheet.isNull() ? MaxStandInSide : std::min(sheet.height(), MaxStandInSide);
    for (const TSpriteRegionRec& r : doc.State.Regions) {
        if (RegionInsideSheet(r, sheet)) {
            frames.push_back(sheet.copy(r.X, r.Y, r.Width, r.Height));
            continue;
        }
        if (!sheet.isNull()) ++outside;
        const int w = std::clamp(r.Width, 1, std::max(capW, 1)), h = std::clamp(r.Height, 1, std::max(capH, 1));
        // The lookup adds a null image for a new size, which is then filled once. Later pushes of
        // it are cheap, as QImage shares its pixels until one copy is written.
        QImage& grey = greys[{w, h}];
        if (grey.isNull()) {
            grey = QImage(w, h, QImage::Format_ARGB32);
            grey.fill(kGrey);
        }
        frames.push_back(grey);
    }
    return frames;
}

QImage WithoutBackground(const QImage& frame, std::uint32_t keyRgb) {
    return WithoutBackground(frame, keyRgb, frame.rect());
}

QImage WithoutBackground(const QImage& frame, std::uint32_t keyRgb, const QRect& part) {
    const QRect r = part & frame.rect();
    if (frame.format() != QImage::Format_ARGB32) {
        // Only the wanted part is converted. The copy starts at (0, 0), so the second call gets
        // its own rect and not the original part.
        const QImage converted = frame.copy(r).convertToFormat(QImage::Format_ARGB32);
        return WithoutBackground(converted, keyRgb, converted.rect());
    }
    QImage out(r.size(), QImage::Format_ARGB32);
    if (out.isNull()) return out;
    // Keeps a high-resolution frame at the same logical size when it is painted.
    out.setDevicePixelRatio(frame.devicePixelRatio());
    // The key has full alpha and the whole pixel is compared, so a translucent pixel of the key
    // colour stays.
    const QRgb key = 0xFF000000u | (keyRgb & 0xFFFFFFu);
    const int w = r.width(), h = r.height();
    for (int y = 0; y < h; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(frame.constScanLine(r.top() + y)) + r.left();
        QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) to[x] = from[x] == key ? 0 : from[x];
    }
    return out;
}

void DrawChecker(QPainter& painter, const QRect& rect, int size) {
    // A step of 0 would never end the loops below.
    if (size < 1) size = 1;
    for (int y = rect.top(); y <= rect.bottom(); y += size) {
        for (int x = rect.left(); x <= rect.right(); x += size) {
            const bool even = (((x - rect.left()) / size + (y - rect.top()) / size) % 2) == 0;
            // QRect's right() and bottom() are the last pixels inside, hence the + 1. The last
            // squares are cut to the rect: a width of 40 with size 16 gives 16, 16 and 8.
            const QRect square(x, y, std::min(size, rect.right() - x + 1), std::min(size, rect.bottom() - y + 1));
            painter.fillRect(square, even ? QColor(0x69, 0x69, 0x69) : QColor(0x50, 0x50, 0x50));
        }
    }
}

QSize MaxFrameSize(const TFrameBitmaps& frames) {
    QSize size(0, 0);
    for (const QImage& f : frames) size = size.expandedTo(f.size());
    return size;
}

QImage PreviewCell(const TFrameBitmaps& frames, int index, const TPreviewStyle& style) {
    if (index < 0 || index >= int(frames.size())) return {};
    const QSize cellSize = MaxFrameSize(frames);
    QImage cell(cellSize, QImage::Format_ARGB32);
    // Padding around a smaller frame takes the swatch colour, as the build fills it with the
    // background. With RemoveBackground the checker then covers it.
    cell.fill(0xFF000000u | (style.SwatchRgb & 0xFFFFFFu));
    QPainter p(&cell);
    if (style.RemoveBackground) DrawChecker(p, cell.rect(), style.CellSize);
    const QImage& frame = frames[std::size_t(index)];
    const QPoint at = frameOffset(cellSize.width(), cellSize.height(), frame.size(), style.Alignment);
    p.drawImage(at, style.RemoveBackground ? WithoutBackground(frame, style.SwatchRgb) : frame);
    return cell;
}

QImage BuildPreviewPicture(const TFrameBitmaps& frames, const TPreviewStyle& style) {
    if (frames.empty()) return {};
    const QSize cell = MaxFrameSize(frames);
    // Four bytes a pixel, counted in 64 bits before any int size is formed. 100 frames of 512x512
    // take 104857600 bytes and fit in the 268435456 allowed; 300 frames do not.
    const std::int64_t bytes = std::int64_t(cell.width()) * cell.height() * std::int64_t(frames.size()) * 4;
    if (bytes > MaxPreviewBytes) return {};
    QImage picture(cell.width() * int(frames.size()), cell.height(), QImage::Format_ARGB32);
    picture.fill(0xFF000000u);
    QPainter p(&picture);
    for (int i = 0; i < int(frames.size()); ++i) p.drawImage(i * cell.width(), 0, PreviewCell(frames, i, style));
    return picture;
}

QImage MakeOnionBitmap(const TFrameBitmaps& frames, std::uint32_t backgroundRgb) {
    if (frames.empty()) return {};
    const QImage last = frames.back().convertToFormat(QImage::Format_ARGB32);
    QImage ghost(last.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the loop below writes only the drawn ones.
    ghost.fill(0);
    for (int y = 0; y < last.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(last.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(ghost.scanLine(y));
        for (int x = 0; x < last.width(); ++x) {
            // The background colour is left out at any alpha here, and without asking whether the
            // sprite is transparent, unlike in MakeGhostSilhouette.
            if ((src[x] >> 24) != 0 && (src[x] & 0xFFFFFFu) != (backgroundRgb & 0xFFFFFFu)) dst[x] = qRgba(0x00, 0x5A, 0xFF, 130);
        }
    }
    return ghost;
}

QImage MakeGhostSilhouette(const QImage& frame, bool isTransparent, std::uint32_t backgroundRgb) {
    const QImage f = frame.convertToFormat(QImage::Format_ARGB32);
    QImage ghost(f.size(), QImage::Format_ARGB32);
    ghost.fill(0);
    const QRgb key = 0xFF000000u | (backgroundRgb & 0xFFFFFFu);
    for (int y = 0; y < f.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(f.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(ghost.scanLine(y));
        for (int x = 0; x < f.width(); ++x) {
            // An opaque sprite keeps its background in the silhouette. For a transparent one, only
            // fully opaque pixels of the key are left out.
            if ((src[x] >> 24) == 0 || (isTransparent && src[x] == key)) continue;
            dst[x] = qRgba(255, 155, 230, 115);
        }
    }
    return ghost;
}

void FrameBottomDelta(int height, int pivotY, int ghostHeight, int ghostPivotY, int& delta, int& suggestedPivotY) {
    // The distance from the ghost's pivot down to its floor. Height 64 with pivot 50 against a
    // ghost of 48 with pivot 40 gives g = 8, delta = 64 - 50 - 8 = 6 and a suggested pivot of 56.
    // A positive delta means this floor lies further below its pivot than the ghost's.
    const int g = ghostHeight - ghostPivotY;
    delta = height - pivotY - g;
    suggestedPivotY = height - g;
}

QString GhostStampKey(const QString& path) {
    const QString stamp = uProjectManager::GetFileStamp(path);
    // A file without a stamp gets "?", so its key changes once a stamp can be read.
    return path + "|" + (stamp.isEmpty() ? QString("?") : stamp);
}

// False has two meanings for bounds: empty when there is no region size or no frame, the whole
// padded frame when nothing is drawn. Right and Bottom are exclusive.
bool ContentBounds(const TSpriteDoc& doc, const TFrameBitmaps& frames, TCutRect& bounds) {
    bounds = {};
    std::int32_t w = 0, h = 0;
    if (!doc.GetMaxRegionSize(w, h) || frames.empty()) return false;
    const std::uint32_t key = std::uint32_t(doc.State.BackgroundColor) & 0xFFFFFFu;
    // Starts inside out, so that the first drawn pixel sets every edge.
    bounds = {w, h, 0, 0};
    bool found = false;
    for (const QImage& frame : frames) {
        const QImage f = frame.format() == QImage::Format_ARGB32 ? frame : frame.convertToFormat(QImage::Format_ARGB32);
        const QPoint at = frameOffset(w, h, f.size(), doc.State.Alignment);
        for (int y = 0; y < f.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < f.width(); ++x) {
                // Alpha does not matter for the key colour, the same test as ComputeTrimBounds
                // uses for the exported trim.
                if ((line[x] >> 24) == 0 || (line[x] & 0xFFFFFFu) == key) continue;
                found = true;
                bounds.Left = std::min(bounds.Left, at.x() + x);
                bounds.Top = std::min(bounds.Top, at.y() + y);
                bounds.Right = std::max(bounds.Right, at.x() + x + 1);
                bounds.Bottom = std::max(bounds.Bottom, at.y() + y + 1);
            }
        }
    }
    if (!found) bounds = {0, 0, w, h};
    return found;
}

std::int64_t TrimSavingBytes(const TSpriteDoc& doc, const TFrameBitmaps& frames) {
    std::int32_t w = 0, h = 0;
    TCutRect c;
    if (!doc.GetMaxRegionSize(w, h) || !ContentBounds(doc, frames, c)) return 0;
    // Two bytes a pixel, as in the exporter's log: 64x64 with content of 40x50 over 8 regions
    // saves 2096 * 2 * 8 = 33536.
    const std::int64_t saving = (std::int64_t(w) * h - std::int64_t(c.Right - c.Left) * (c.Bottom - c.Top)) * 2 *
                                doc.RegionCount();
    return std::max<std::int64_t>(saving, 0);
}

// ---------------------------------------------------------------------------

QPoint TPadGeometry::SpriteToPad(int x, int y) const {
    if (!Ok) return {x, y};
    // With Sx = 3 and Ox = 10, sprite x = 5 lands on pad x = 25, and pad x = 26 comes back as 16 /
    // 3, rounded to 5. At scales of 1 or more a sprite point survives the way there and back.
    return {roundInt(x * Sx) + Ox, roundInt(y * Sy) + Oy};
}

QPoint TPadGeometry::PadToSprite(int x, int y) const {
    if (!Ok) return {x, y};
    return {roundInt((x - Ox) / Sx), roundInt((y - Oy) / Sy)};
}

// Fits the frame into the preview with its proportions kept and centres it. A size below 1 returns
// with Ok false, and the two mappings then pass points through unchanged.
TPadGeometry PadGeometry(int w, int h, const QRect& preview, const QPoint& pad) {
    TPadGeometry g;
    const int pw = preview.width(), ph = preview.height();
    if (w < 1 || h < 1 || pw < 1 || ph < 1) return g;
    // The full width is tried first, and the height decides only if that is too tall. 64x32 in a
    // 200x200 preview gives dw = 200, dh = 100, scales of 3.125 and 50 pixels above.
    int dw = pw, dh = int(std::int64_t(h) * pw / w);
    if (ph < dh) {
        dw = int(std::int64_t(w) * ph / h);
        dh = ph;
    }
    g.Ok = true;
    g.Sx = double(dw) / w;
    g.Sy = double(dh) / h;
    g.Ox = (preview.left() - pad.x()) + (pw - dw) / 2;
    g.Oy = (preview.top() - pad.y()) + (ph - dh) / 2;
    return g;
}

namespace {
struct TCollider {
    std::int32_t Type = 1, X = 0, Y = 0, W = 0, H = 0, R = 0;
};
bool colliderInUse(const TSpriteDoc& doc, TCollider& c) { return doc.GetCollider(c.Type, c.X, c.Y, c.W, c.H, c.R); }
// The reach is measured in pad pixels, so handles are equally easy to grab at every zoom.
bool near(const QPoint& m, const QPoint& p) { return std::abs(m.x() - p.x()) <= 8 && std::abs(m.y() - p.y()) <= 8; }
}  // namespace

// Pivot and size handles are tested before the body, since they may lie on or inside it.
// preferCollider settles which of the two kinds wins where they overlap.
TPadHandle PadHitTest(const TSpriteDoc& doc, const TPadGeometry& g, const QPoint& m, bool preferCollider) {
    TCollider c;
    if (!colliderInUse(doc, c)) return phNone;
    std::int32_t px = 0, py = 0;
    doc.GetPivot(px, py);
    auto pivotHit = [&] { return near(m, g.SpriteToPad(px, py)) ? phPivot : phNone; };
    auto handleHit = [&] {
        if (c.Type == 2) return near(m, g.SpriteToPad(c.X + c.R, c.Y)) ? phRadius : phNone;
        // The bottom right corner comes first, so on a collider small enough for all corners to be
        // in reach, that one is taken.
        const std::pair<TPadHandle, QPoint> corners[] = {{phBottomRight, {c.X + c.W, c.Y + c.H}},
                                                         {phBottomLeft, {c.X, c.Y + c.H}},
                                                         {phTopRight, {c.X + c.W, c.Y}},
                                                         {phTopLeft, {c.X, c.Y}}};
        for (const auto& [handle, point] : corners)
            if (near(m, g.SpriteToPad(point.x(), point.y()))) return handle;
        return phNone;
    };
    TPadHandle hit = preferCollider ? handleHit() : pivotHit();
    if (hit == phNone) hit = preferCollider ? pivotHit() : handleHit();
    // With ColliderType 0 the handles can still be grabbed, but the body cannot.
    if (hit != phNone || doc.State.ColliderType == 0) return hit;
    if (c.Type == 2) {
        const QPoint centre = g.SpriteToPad(c.X, c.Y);
        const double rx = c.R * g.Sx, ry = c.R * g.Sy;
        if (rx <= 0 || ry <= 0) return phNone;
        // Each axis is divided by its own radius, because Sx and Sy come from whole-pixel sizes
        // and can differ slightly.
        const double ex = (m.x() - centre.x()) / rx, ey = (m.y() - centre.y()) / ry;
        return ex * ex + ey * ey <= 1 ? phBody : phNone;
    }
    const QPoint a = g.SpriteToPad(c.X, c.Y), b = g.SpriteToPad(c.X + c.W, c.Y + c.H);
    return m.x() >= a.x() && m.x() <= b.x() && m.y() >= a.y() && m.y() <= b.y() ? phBody : phNone;
}

bool PadPress(const TSpriteDoc& doc, const TPadGeometry& g, const QPoint& m, bool& preferCollider, TPadDrag& drag) {
    drag = {};
    const TPadHandle handle = PadHitTest(doc, g, m, preferCollider);
    if (handle == phNone) return false;
    TCollider c;
    colliderInUse(doc, c);
    drag.Handle = handle;
    drag.PressRect = QRect(QPoint(c.X, c.Y), QPoint(c.X + c.W, c.Y + c.H));  // right/bottom as points
    QPoint point(c.X, c.Y);
    std::int32_t px = 0, py = 0;
    doc.GetPivot(px, py);
    switch (handle) {
    case phPivot: point = {px, py}; break;
    case phTopRight: point = {c.X + c.W, c.Y}; break;
    case phBottomLeft: point = {c.X, c.Y + c.H}; break;
    case phBottomRight: point = {c.X + c.W, c.Y + c.H}; break;
    case phRadius: point = {c.X + c.R, c.Y}; break;
    default: break;
    }
    // Keeps the handle from jumping to the mouse: a handle at 20 pressed where the mouse maps to
    // 22 gives 2, and a move to 30 then puts it at 28.
    drag.Grab = g.PadToSprite(m.x(), m.y()) - point;
    // Remembered for the next press, so an overlapping pivot and handle stay with the kind grabbed
    // last.
    preferCollider = handle != phPivot;
    return true;
}

bool PadMove(TSpriteDoc& doc, const TPadGeometry& g, const QPoint& m, TPadDrag& drag) {
    std::int32_t w = 0, h = 0;
    if (drag.Handle == phNone || !doc.GetMaxRegionSize(w, h)) return false;
    const QPoint p = g.PadToSprite(m.x(), m.y()) - drag.Grab;
    bool hasPivot = doc.State.HasPivot;
    std::int32_t pivotX = doc.State.PivotX, pivotY = doc.State.PivotY, usedX = 0, usedY = 0;
    doc.GetPivot(usedX, usedY);
    TCollider c;
    colliderInUse(doc, c);
    const TCollider before = c;
    switch (drag.Handle) {
    case phPivot:
        // Compared with the pivot in use and not the stored one, so a press without movement does
        // not turn a default pivot into a set one.
        if (p.x() != usedX || p.y() != usedY) {
            hasPivot = true;
            pivotX = p.x();
            pivotY = p.y();
        }
        break;
    case phBody:
        if (c.Type == 2) {
            // A circle is held by its centre, so it stays its radius away from each edge. The
            // outer max wins when the circle is too large for the frame.
            c.X = std::max(c.R, std::min(p.x(), w - c.R));
            c.Y = std::max(c.R, std::min(p.y(), h - c.R));
        } else {
            // In a frame 64 wide, a rectangle 20 wide dragged to 50 stops at 44. One wider than
            // the frame goes to 0.
            c.X = std::max(0, std::min(p.x(), w - c.W));
            c.Y = std::max(0, std::min(p.y(), h - c.H));
        }
        break;
    case phTopLeft:
    case phTopRight:
    case phBottomLeft:
    case phBottomRight: {
        // Edges start from the rectangle at the press and not the current one, so the opposite
        // corner stays fixed throughout the drag.
        int l = drag.PressRect.left(), t = drag.PressRect.top(), r = drag.PressRect.right(), b = drag.PressRect.bottom();
        // The moving edge stops one pixel before the opposite one: with r = 30 and the mouse at
        // 40, l becomes 29 and the width 1.
        if (drag.Handle == phTopLeft || drag.Handle == phBottomLeft) l = std::max(0, std::min(p.x(), r - 1));
        if (drag.Handle == phTopRight || drag.Handle == phBottomRight) r = std::max(l + 1, std::min(w, p.x()));
        if (drag.Handle == phTopLeft || drag.Handle == phTopRight) t = std::max(0, std::min(p.y(), b - 1));
        if (drag.Handle == phBottomLeft || drag.Handle == phBottomRight) b = std::max(t + 1, std::min(h, p.y()));
        c.X = l;
        c.Y = t;
        // A collider that lay left of or above the frame at the press can still give an empty or
        // negative size here, so 1 is the least.
        c.W = r - l > 0 ? r - l : 1;
        c.H = b - t > 0 ? b - t : 1;
        break;
    }
    case phRadius: {
        const double dist = std::hypot(double(p.x() - c.X), double(p.y() - c.Y));
        // The circle may grow to the nearest frame edge: centre (20, 30) in 64x48 allows min(20,
        // 44) and min(30, 18), so 18.
        c.R = std::max(1, std::min({roundInt(dist), std::min(c.X, w - c.X), std::min(c.Y, h - c.Y)}));
        break;
    }
    default: break;
    }
    const bool pivotChanged = hasPivot != doc.State.HasPivot || pivotX != doc.State.PivotX || pivotY != doc.State.PivotY;
    const bool colliderChanged =
        c.X != before.X || c.Y != before.Y || c.W != before.W || c.H != before.H || c.R != before.R;
    if (!pivotChanged && !colliderChanged) return false;
    // Comes before the first write to the state and runs once a drag, so the whole drag is a
    // single undo step.
    if (!drag.UndoRecorded) {
        doc.BeginChange({});
        drag.UndoRecorded = true;
    }
    doc.State.HasPivot = hasPivot;
    doc.State.PivotX = pivotX;
    doc.State.PivotY = pivotY;
    if (colliderChanged) {
        // Dragging a handle of a sprite without a collider switches one on, as a rectangle.
        if (doc.State.ColliderType == 0) doc.State.ColliderType = 1;
        doc.State.ColliderX = c.X;
        doc.State.ColliderY = c.Y;
        doc.State.ColliderW = c.W;
        doc.State.ColliderH = c.H;
        doc.State.ColliderR = c.R;
    }
    doc.Modified = true;
    return true;
}

void PivotPreset(TSpriteDoc& doc, int preset) {
    std::int32_t w = 0, h = 0;
    if (!doc.GetMaxRegionSize(w, h)) return;
    // Comes after the size check, so a document without a region size gets no undo step.
    doc.BeginChange({});
    switch (preset) {
    case 0:
        doc.State.HasPivot = false;
        doc.State.PivotX = doc.State.PivotY = 0;
        break;
    case 1:
        doc.State.HasPivot = true;
        // The bottom middle, with Y on the edge below the last row: a 64x48 frame gives (32, 48).
        doc.State.PivotX = w / 2;
        doc.State.PivotY = h;
        break;
    default:
        doc.State.HasPivot = true;
        doc.State.PivotX = doc.State.PivotY = 0;
        break;
    }
    doc.Modified = true;
}

void ColliderPreset(TSpriteDoc& doc, int preset, bool found, const TCutRect& b) {
    doc.BeginChange({});
    TSpriteDocState& s = doc.State;
    if (preset == 0) {
        // Only the type is cleared; the stored position and size stay in the document.
        s.ColliderType = 0;
    } else if (found && preset == 1) {
        s.ColliderType = 1;
        s.ColliderX = b.Left;
        s.ColliderY = b.Top;
        s.ColliderW = b.Right - b.Left;
        s.ColliderH = b.Bottom - b.Top;
    } else if (found && preset == 2) {
        s.ColliderType = 2;
        // The circle sits in the middle of the content and spans its shorter side: 10 to 50 across
        // and 0 to 30 down gives centre (30, 15) and radius 15.
        s.ColliderX = (b.Left + b.Right) / 2;
        s.ColliderY = (b.Top + b.Bottom) / 2;
        s.ColliderR = std::min(b.Right - b.Left, b.Bottom - b.Top) / 2;
    }
    doc.Modified = true;
}
}  // namespace uSpriteFrames
