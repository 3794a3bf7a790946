// What the sprite editor draws from a document, without a window: the frame
// bitmaps cut from the sheet, the preview's strip picture padded as the build
// pads the frames, the onion-skin ghost, the bounds of the drawn content, and
// the pivot and collider pad's mapping, hit test and drag rules.
#pragma once

#include "assets/uSheetCutter.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class TSpriteDoc;
struct TSpriteRegionRec;

using TFrameBitmaps = std::vector<QImage>;

namespace uSpriteFrames {
// Beyond this the preview draws each cell from the frame bitmaps.
inline constexpr std::int64_t MaxPreviewBytes = std::int64_t(256) << 20;
// A frame that lies outside the sheet is a grey stand-in no larger than this.
inline constexpr int MaxStandInSide = 4096;

// The region lies wholly inside the sheet (in 64 bits).
bool RegionInsideSheet(const TSpriteRegionRec& r, const QImage& sheet);
// The document's sheet, resolved inside the project folder; null when the
// path is empty, leads out of the folder, or names no readable image.
QImage LoadSheet(const QString& projectFolder, const TSpriteDoc& doc);
// One bitmap per region; a region outside the sheet (or without one) is
// opaque grey C8C8C8. outside counts those regions when a sheet was given.
TFrameBitmaps BuildFrameBitmaps(const TSpriteDoc& doc, const QImage& sheet, int& outside);
// The frame with every opaque pixel of the key colour (0xRRGGBB) transparent.
QImage WithoutBackground(const QImage& frame, std::uint32_t keyRgb);
// The same of the part of the frame inside part, read straight from the
// frame: one pass and no copy of the whole.
QImage WithoutBackground(const QImage& frame, std::uint32_t keyRgb, const QRect& part);
void DrawChecker(QPainter& painter, const QRect& rect, int size);

struct TPreviewStyle {
    std::int32_t Alignment = 0;
    std::uint32_t SwatchRgb = 0;  // 0xRRGGBB
    bool RemoveBackground = false;
    int CellSize = 16;
};
// Cell i of the preview: the largest frame size, the frame placed in it.
QImage PreviewCell(const TFrameBitmaps& frames, int index, const TPreviewStyle& style);
// The strip of every cell side by side; null when there is no frame or the
// strip would pass MaxPreviewBytes (then each cell is drawn on its own).
QImage BuildPreviewPicture(const TFrameBitmaps& frames, const TPreviewStyle& style);
QSize MaxFrameSize(const TFrameBitmaps& frames);

// The last frame's drawn pixels in translucent blue; null without frames.
QImage MakeOnionBitmap(const TFrameBitmaps& frames, std::uint32_t backgroundRgb);

// The ghost pose: the frame's drawn pixels in translucent pink (the colour
// key left out when the ghost sprite is transparent).
QImage MakeGhostSilhouette(const QImage& frame, bool isTransparent, std::uint32_t backgroundRgb);
// How far the current frame's floor (padded height H below pivot Y) is from
// the ghost's, and the pivot Y that makes them stand on one floor.
void FrameBottomDelta(int height, int pivotY, int ghostHeight, int ghostPivotY, int& delta, int& suggestedPivotY);
// The ghost cache's key of a file: its path, last-write time in nanoseconds and size.
QString GhostStampKey(const QString& path);

// The drawn content of every frame placed in the padded frame, as left, top,
// right, bottom; the whole padded frame when nothing is drawn.
bool ContentBounds(const TSpriteDoc& doc, const TFrameBitmaps& frames, TCutRect& bounds);
// Defined with the project's poses (uPoseContent.cpp).
// The content and pivot of a pose's sprite file, read with its sheet.
bool PoseFileContent(const QString& projectFolder, const QString& spritePath, TCutRect& bounds, QPoint& pivot);
// This sprite's content united with its actor's other poses aligned on the
// pivots, clipped to the padded frame. poseContent answers for another pose
// by node id (an open tab's unsaved document first, else the file).
using TPoseContent = std::function<bool(std::int32_t nodeId, TCutRect& bounds, QPoint& pivot)>;
bool ActorContentBounds(const TSpriteDoc& doc, const TFrameBitmaps& frames, std::int32_t nodeId,
                        const TPoseContent& poseContent, TCutRect& bounds);
// Bytes the trim would save, for the inspector's note.
std::int64_t TrimSavingBytes(const TSpriteDoc& doc, const TFrameBitmaps& frames);

// ---------------------------------------------------------------------------
// The pivot and collider pad over the preview.

struct TPadGeometry {
    bool Ok = false;
    int Ox = 0, Oy = 0;
    double Sx = 1, Sy = 1;
    QPoint SpriteToPad(int x, int y) const;
    QPoint PadToSprite(int x, int y) const;
};
// The padded frame W x H in a preview at previewRect, on a pad at padTopLeft.
TPadGeometry PadGeometry(int frameWidth, int frameHeight, const QRect& previewRect, const QPoint& padTopLeft);

enum TPadHandle : int {
    phNone = 0, phPivot = 1, phBody = 2, phTopLeft = 3, phTopRight = 4, phBottomLeft = 5, phBottomRight = 6,
    phRadius = 7
};
TPadHandle PadHitTest(const TSpriteDoc& doc, const TPadGeometry& g, const QPoint& m, bool preferCollider);

// A drag from its press to the current mouse point on the pad.
struct TPadDrag {
    TPadHandle Handle = phNone;
    QPoint Grab;        // sprite pixels between the mouse and the handle's point
    QRect PressRect;    // the collider in use at the press; right() and bottom() are its far edges
    bool UndoRecorded = false;
};
// Starts a drag at pad point m; false (nothing grabbed) for no handle.
bool PadPress(const TSpriteDoc& doc, const TPadGeometry& g, const QPoint& m, bool& preferCollider, TPadDrag& drag);
// Applies the drag to the document; true when a value changed (the first
// change of a drag records its undo step).
bool PadMove(TSpriteDoc& doc, const TPadGeometry& g, const QPoint& m, TPadDrag& drag);

void PivotPreset(TSpriteDoc& doc, int preset);
// rectangle and circle fit use the content bounds when found.
void ColliderPreset(TSpriteDoc& doc, int preset, bool found, const TCutRect& content);
}  // namespace uSpriteFrames
