// Pictures the tile-map editor makes: tiles found in an image by its
// background colour and packed into a new tileset, and the map rendered as
// one picture.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class TTileMapDoc;

// The 8-connected components of non-background pixels (red, green and blue
// equal to colour 0x00BBGGRR; alpha ignored) whose extent is exactly one
// tile, sorted by top edge, then left edge.
std::vector<QRect> FindTiles(const QImage& image, std::uint32_t background, int tileWidth, int tileHeight);
// Up to 16 tiles a row on an opaque background; null with the reason when
// the picture cannot be made.
QImage ComposeTiles(const QImage& image, const std::vector<QRect>& found, std::uint32_t background, int tileWidth,
                    int tileHeight, QString& reason);
// The map's cells drawn with their tiles on a transparent picture of
// mapWidth x tileWidth by mapHeight x tileHeight; null with the reason when
// it is too large to make.
QImage RenderMapImage(const TTileMapDoc& doc, QString& reason);
// The first free "BASE_extracted_WxH.png", then "..._001.png" and so on, in folder.
QString NextExtractFileName(const QString& folder, const QString& base, int tileWidth, int tileHeight);
