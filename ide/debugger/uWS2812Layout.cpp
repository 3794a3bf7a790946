/*
 * Fits a grid of square cells into a display, maps an LED's index to a cell, and a cell to its
 * centre in pixels. ComputeWS2812Layout comes first, and WS2812LedCenter needs the same spacing it
 * was given. With no LEDs the grid stays 0 by 0, which WS2812LedCell refuses before dividing.
 */
#include "debugger/uWS2812Layout.h"

#include "debugger/uSimColors.h"

#include <algorithm>
#include <cmath>

TWS2812Layout ComputeWS2812Layout(int ledCount, TWS2812LayoutMode mode, int matrixCols, int matrixRows,
                                  int spacing, int width, int height) {
    TWS2812Layout l;
    if (ledCount <= 0) return l;
    const int areaW = std::max(width - 12, 1), areaH = std::max(height - 12, 1);
    if (mode == lmMatrix && matrixCols > 0 && matrixRows > 0) {
        l.Columns = matrixCols;
        l.Rows = matrixRows;
        l.MatrixGrid = true;
    } else {
        const double factor = areaH > 0 ? static_cast<double>(areaW) / areaH : 4;
        // Follows the area's shape: 60 LEDs on 200 x 50 give sqrt(60 * 4) = 15.49, so 15 columns,
        // and 4 rows once rounded up.
        l.Columns = ClampInt(RoundHalfEven(std::sqrt(ledCount * factor)), 1, ledCount);
        l.Rows = (ledCount + l.Columns - 1) / l.Columns;
        if (l.Rows == 1) l.Columns = ledCount;
    }
    const int cellW = l.Columns == 1 ? areaW : (areaW - spacing * (l.Columns - 1)) / l.Columns;
    const int cellH = l.Rows == 1 ? areaH : (areaH - spacing * (l.Rows - 1)) / l.Rows;
    // The minimum of 3 can make the grid larger than the area; dx or dy is then negative and the
    // grid starts at the margin of 6 instead of being centred.
    l.Cell = ClampInt(std::min(cellW, cellH), 3, 40);
    const int dx = areaW - ((l.Columns - 1) * spacing + l.Columns * l.Cell);
    const int dy = areaH - ((l.Rows - 1) * spacing + l.Rows * l.Cell);
    l.XOffset = dx < 0 ? 6 : dx / 2 + 6;
    l.YOffset = dy < 0 ? 6 : dy / 2 + 6;
    return l;
}

bool WS2812LedCell(const TWS2812Layout& l, TWS2812WiringMode wiring, int i, int& column, int& row) {
    if (l.Columns <= 0 || l.Rows <= 0) return false;
    if (!l.MatrixGrid || wiring == wmSequential) {
        column = i % l.Columns;
        row = i / l.Columns;
    } else if (wiring == wmSerpentineH) {
        row = i / l.Columns;
        // Odd rows run backwards: with 8 columns, LED 8 is in row 1 at column 7.
        column = row % 2 == 0 ? i % l.Columns : l.Columns - 1 - i % l.Columns;
    } else {
        // Here the wiring runs along columns, so the index is divided by Rows.
        column = i / l.Rows;
        row = column % 2 == 0 ? i % l.Rows : l.Rows - 1 - i % l.Rows;
    }
    // A strip may have more LEDs than its matrix has cells: LED 64 on 8 x 8 lands in row 8 and is
    // refused.
    return column >= 0 && column < l.Columns && row >= 0 && row < l.Rows;
}

void WS2812LedCenter(const TWS2812Layout& l, int spacing, int column, int row, int& x, int& y) {
    const int r = l.Cell / 2;
    x = l.XOffset + column * (l.Cell + spacing) + r;
    y = l.YOffset + row * (l.Cell + spacing) + r;
}

int WS2812Scale(int channel, int brightness) {
    // The power lifts dim settings: brightness 64 gives a factor of about 0.54, so 255 becomes
    // 137, not 64.
    const double factor = brightness >= 255 ? 1.0 : std::pow(brightness / 255.0, 0.45);
    return ClampInt(RoundHalfEven(channel * factor), 0, 255);
}

bool WS2812IsOff(int r, int g, int b) { return (r + g + b) / 3 < 3; }
