// Colour reduction for the image export: the shared palette of the images
// that ask for one, and a quantizer that picks at most 256 colours of a source
// (a median cut whose boxes are each represented by one of their own source
// colours) and maps pixels to the nearest of them, without dithering.
// Colours are 32-bit ARGB; alpha counts as a fourth component of a colour,
// and every fully transparent pixel counts as transparent black.
#pragma once

#include <QImage>
#include <QSet>
#include <cstdint>
#include <vector>

// An ordered set of colours: adding one that is there already does nothing.
class TSharedPalette {
public:
    void Add(QRgb colour);
    void Clear();
    int Count() const { return int(colours.size()); }
    const std::vector<QRgb>& Colours() const { return colours; }

private:
    std::vector<QRgb> colours;
    QSet<QRgb> members;
};

class TColorQuantizer {
public:
    // At most maxColours representative colours of the image.
    static TColorQuantizer FromImage(const QImage& image, int maxColours = 256);
    // Representatives of the given colours, each counted once.
    static TColorQuantizer FromColours(const std::vector<QRgb>& colours, int maxColours = 256);

    const std::vector<QRgb>& Palette() const { return palette; }
    // The palette colour nearest to the colour (the colour itself for an empty palette).
    QRgb Nearest(QRgb colour) const;
    // Replaces every pixel by its nearest palette colour; the image becomes ARGB32.
    void MapInPlace(QImage& image) const;

private:
    void index();
    QRgb nearestBySearch(QRgb colour) const;
    const std::vector<std::uint16_t>& candidates(int cell) const;
    std::vector<QRgb> palette;
    // The palette sorted by green, for a nearest search that stops early.
    std::vector<QRgb> byGreen;
    // Opaque colours: per cell of 16 x 16 x 16 RGB values, the palette entries
    // that can be nearest to some colour of the cell, made when first needed.
    mutable std::vector<std::vector<std::uint16_t>> cells;
    mutable std::vector<bool> cellMade;
};
