/*
 * Unpacks colours into channels, computes in double, then rounds, clamps and packs again.
 * Lightening and darkening are blends toward white and black, so the rounding rule lives in
 * RoundHalfEven alone.
 */
#include "debugger/uSimColors.h"

#include <cmath>

int ClampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

double ClampFloat(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

int RoundHalfEven(double value) {
    // NaN and both infinities give 0, not one of the int limits.
    if (!std::isfinite(value)) return 0;
    // nearbyint follows the current rounding mode, by default to even: 2.5 gives 2, 3.5 gives 4.
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined.
    const double r = std::nearbyint(value);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

TSimColor BlendColor(TSimColor a, TSimColor b, double t) {
    t = ClampFloat(t, 0, 1);
    auto mix = [t](int x, int y) { return ClampInt(RoundHalfEven(x + (y - x) * t), 0, 255); };
    return SimRgb(mix(SimRed(a), SimRed(b)), mix(SimGreen(a), SimGreen(b)), mix(SimBlue(a), SimBlue(b)));
}

TSimColor LightenColor(TSimColor c, double t) { return BlendColor(c, clSimWhite, t); }

TSimColor DarkenColor(TSimColor c, double t) { return BlendColor(c, clSimBlack, t); }

TSimColor ScaleColor(TSimColor c, double factor) {
    auto scale = [factor](int x) { return ClampInt(RoundHalfEven(x * factor), 0, 255); };
    return SimRgb(scale(SimRed(c)), scale(SimGreen(c)), scale(SimBlue(c)));
}
