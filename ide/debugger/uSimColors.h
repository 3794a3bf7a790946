// Colours of the GPIO simulator and its drawn controls, as 0xRRGGBB, with the
// clamps and blends they all share. Rounding is half to even throughout.
#pragma once

#include <cstdint>

using TSimColor = std::uint32_t;   // 0xRRGGBB

constexpr TSimColor SimRgb(int r, int g, int b) {
    return static_cast<TSimColor>((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
}
constexpr int SimRed(TSimColor c) { return static_cast<int>(c >> 16 & 0xFF); }
constexpr int SimGreen(TSimColor c) { return static_cast<int>(c >> 8 & 0xFF); }
constexpr int SimBlue(TSimColor c) { return static_cast<int>(c & 0xFF); }

constexpr TSimColor clSimWhite = 0xFFFFFF;
constexpr TSimColor clSimBlack = 0x000000;

int ClampInt(int value, int low, int high);
double ClampFloat(double value, double low, double high);
// Half to even, as the whole simulator rounds.
int RoundHalfEven(double value);
// Each channel clamp(round(a + (b - a) * t), 0, 255), with t clamped to 0..1.
TSimColor BlendColor(TSimColor a, TSimColor b, double t);
TSimColor LightenColor(TSimColor c, double t);
TSimColor DarkenColor(TSimColor c, double t);
// Each channel multiplied by factor and rounded.
TSimColor ScaleColor(TSimColor c, double factor);
