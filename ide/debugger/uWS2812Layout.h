// Where a WS2812 display puts its LEDs: the grid, the cell size, the wiring
// order, and the brightness scaling.
#pragma once

#include <cstdint>

enum TWS2812LayoutMode { lmStrip = 0, lmMatrix = 1 };
enum TWS2812WiringMode { wmSequential = 0, wmSerpentineH = 1, wmSerpentineV = 2 };

struct TWS2812Layout {
    int Columns = 0, Rows = 0, Cell = 0, XOffset = 6, YOffset = 6;
    bool MatrixGrid = false;   // the matrix size was used
};
TWS2812Layout ComputeWS2812Layout(int ledCount, TWS2812LayoutMode mode, int matrixCols, int matrixRows,
                                  int spacing, int width, int height);
// Column and row of LED i; false when it falls outside the grid.
bool WS2812LedCell(const TWS2812Layout& layout, TWS2812WiringMode wiring, int i, int& column, int& row);
void WS2812LedCenter(const TWS2812Layout& layout, int spacing, int column, int row, int& x, int& y);
// A channel at the strip's brightness (gamma 0.45 below full).
int WS2812Scale(int channel, int brightness);
// Dark enough to be drawn unlit: the mean of the three below 3.
bool WS2812IsOff(int r, int g, int b);
