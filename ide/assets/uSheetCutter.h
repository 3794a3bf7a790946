// The cutting core of the sprite editor's sheet view, without a window: the
// sheet, its grid (cell size, spacing, offset), the background colour, and
// the searches that turn clicks, dragged rectangles and Cut All into frame
// rectangles. Every read of a pixel is checked against the sheet.
#pragma once

#include "shell/IdeServices.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

// Left, top, right, bottom in sheet pixels; right and bottom exclusive.
struct TCutRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TCutRect&) const = default;
};
using TCutRectArray = std::vector<TCutRect>;

enum TEditMode : std::int32_t { emGrid = 0, emAuto = 1 };

struct TSelectedRegion {
    std::int32_t X = 0, Y = 0, W = 0, H = 0;
};

class TSheetCutter {
public:
    // No pixel on the border: the guess that matches no colour.
    static constexpr std::uint32_t NoBackground = 0x1FFFFFFF;

    TEditMode EditMode = emGrid;
    std::int32_t GridWidth = 16, GridHeight = 16;
    std::int32_t GridPadX = 0, GridPadY = 0;
    std::int32_t PanXGrid = 0, PanYGrid = 0;
    // A component colour, 0x00BBGGRR; set through SetBackgroundColor.
    std::uint32_t BackgroundColor = NoBackground;
    // The group last filled: inclusive maxima while filling, exclusive after.
    std::int32_t BlobMinX = INT32_MAX, BlobMinY = INT32_MAX, BlobMaxX = INT32_MIN, BlobMaxY = INT32_MIN;
    TSelectedRegion SelectedRegion;
    std::int32_t PickedCellX = 0, PickedCellY = 0;

    // The sheet as Format_ARGB32 (not premultiplied); the background is guessed anew.
    void SetSheet(const QImage& image);
    // False with the reader's reason; the old sheet is kept then.
    bool LoadFromFile(const QString& path, QString& error);
    const QImage& Sheet() const { return sheet; }
    std::int32_t ImageWidth() const { return sheet.width(); }
    std::int32_t ImageHeight() const { return sheet.height(); }

    void DetectBackgroundColor();
    // The colour cutting treats as background (the eyedropper's pick).
    void SetBackgroundColor(std::uint32_t colour);
    // The point of view pixels relative to the grid origin, for a view of that size.
    void ViewToGrid(double x, double y, double viewWidth, double viewHeight, std::int32_t& gx, std::int32_t& gy) const;
    TCutRect CellRect(std::int64_t column, std::int64_t row) const;
    bool PointToCell(std::int32_t x, std::int32_t y, std::int32_t& column, std::int32_t& row) const;
    bool CellInsideImage(const TCutRect& r) const;
    TCutRectArray GridCellsInRect(const TCutRect& r) const;
    TCutRectArray GridCellsWithContent() const;
    TCutRectArray DetectSprites();
    TCutRect BlobBounds(std::int32_t x, std::int32_t y);
    void FloodFillBlob(std::int32_t x, std::int32_t y);
    static void SortIntoRows(TCutRectArray& boxes);

    // A click in grid mode at the sheet pixel (x, y): true when a whole cell
    // was taken (SelectedRegion set).
    bool PickCell(std::int32_t x, std::int32_t y);
    // A release in automatic mode at a view point: true when a group was
    // taken (SelectedRegion set). A point outside the sheet takes nothing.
    bool AutoPick(double x, double y, double viewWidth, double viewHeight);
    // The pixels of the area last taken, clipped to the sheet; null when empty.
    QImage GetSelectedBitmap() const;
    // Cut All's rectangles in the current mode (empty: nothing found), and
    // the red line that says so.
    TCutRectArray CutAll();
    QString NothingFoundText() const;

    // Red, green and blue of a sheet pixel as a component colour; 0 outside.
    std::uint32_t PixelColor(std::int64_t x, std::int64_t y) const;

private:
    bool isBackground(std::uint32_t argb) const { return (argb & 0xFFFFFFu) == backgroundRgb; }
    bool isContent(std::uint32_t argb) const { return (argb >> 24) != 0 && !isBackground(argb); }
    void resetFill();

    QImage sheet;
    std::uint32_t backgroundRgb = 0xFFFFFFFFu;  // BackgroundColor as 0xRRGGBB, kept in step
    std::vector<std::uint8_t> visited;          // one byte per sheet pixel, row-major
};

class TSpriteDoc;

// The cut rectangles as regions of the document, one undo step: the number
// added and the log line with its colour. Nothing added leaves no undo step.
int AddCutRegions(TSpriteDoc& doc, const TCutRectArray& rects, const QString& label, QString& logLine,
                  TColor& colour);
