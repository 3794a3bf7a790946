// The image editor's pixel rules: the round brush, brush lines, the shapes
// and the flood fill, on ARGB32 pictures. The canvas calls them between a
// history step and MarkModified.
#pragma once

#include <QImage>
#include <QPoint>
#include <vector>

// Every pixel within BrushSize - 1 of the centre, set opaque.
void StampBrush(QImage& image, QPoint centre, int brushSize, QRgb colour);
// The Bresenham line from a to b, both ends included.
std::vector<QPoint> BrushLinePoints(QPoint a, QPoint b);
void DrawBrushLine(QImage& image, QPoint a, QPoint b, int brushSize, QRgb colour);
// A one-pixel border in colour; filled, the inside in other.
void DrawRectangleShape(QImage& image, QPoint a, QPoint b, bool filled, QRgb colour, QRgb other);
// The ellipse in the box of a and b, its outline stamped with the brush;
// filled, the inside in other first.
void DrawEllipseShape(QImage& image, QPoint a, QPoint b, bool filled, int brushSize, QRgb colour, QRgb other);
// 4-connected fill of the pixel's exact value (alpha included) with the
// colour made opaque; false when the pixel already holds it or lies outside.
bool FloodFill(QImage& image, QPoint at, QRgb colour);
