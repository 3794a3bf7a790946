/*
 * Paints a round lamp with QPainter by laying filled discs over one another from the outside in,
 * so that a smaller disc leaves a ring of the one below visible. The size setters clamp their
 * input, and a repaint is asked for only when a value really changes; SetIsOn goes through
 * ToggleLook instead of Invalidate. Render works out its radii afresh on each call, so no geometry
 * is cached.
 */
#include "debugger/widgets/uLedIndicator.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TLedIndicator::TLedIndicator(QWidget* parent) : TSimDrawnWidget(parent) { resize(24, 24); }

template <class T>
void TLedIndicator::Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TLedIndicator::SetIsOn(bool value) {
    if (on == value) return;
    on = value;
    ToggleLook();
}
void TLedIndicator::SetLedColor(TSimColor value) { Set(ledColor, value); }
void TLedIndicator::SetBorderColor(TSimColor value) { Set(borderColor, value); }
void TLedIndicator::SetBorderWidth(int value) { Set(borderWidth, ClampInt(value, 0, 20)); }
void TLedIndicator::SetBevelSize(int value) { Set(bevelSize, ClampInt(value, 0, 24)); }
void TLedIndicator::SetGlowEnabled(bool value) { Set(glowEnabled, value); }
void TLedIndicator::SetGlowSize(int value) { Set(glowSize, ClampInt(value, 0, 12)); }

TSimColor TLedIndicator::ShownColor() const {
    return on ? ledColor : DarkenColor(BlendColor(ledColor, SimRgb(70, 65, 60), 0.7), 0.3);
}

int TLedIndicator::BezelRadius() const {
    // Room for the glow is taken off even while the lamp is off, so switching it does not change
    // its size. At 24x24 with glow 4 this gives 12 - 1 - 4 = 7.
    return std::min(width(), height()) / 2 - 1 - (glowEnabled ? glowSize : 0);
}

int TLedIndicator::LensRadius() const { return std::max(BezelRadius() - borderWidth, 1); }

void TLedIndicator::Render(QImage& image) {
    const int R = BezelRadius();
    if (R < 2) return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const TSimColor parent = ParentColor(), c = ShownColor();
    const double cx = width() / 2, cy = height() / 2;
    const int L = LensRadius();
    if (glowEnabled && on && glowSize > 0)
        for (int i = glowSize; i >= 1; --i)
            SimDisc(p, cx, cy, R + i,
                    BlendColor(parent, LightenColor(c, 0.3), (1 - static_cast<double>(i) / glowSize) * 0.15 + 0.1));
    SimDisc(p, cx + 2, cy + 2, R, BlendColor(parent, clSimBlack, 0.08));
    SimDisc(p, cx + 1, cy + 2, R - 1, BlendColor(parent, clSimBlack, 0.12));
    SimDisc(p, cx + 1, cy + 1, R, BlendColor(parent, clSimBlack, 0.18));
    SimDisc(p, cx, cy, R, borderColor);
    if (bevelSize > 0) {
        // At least two steps, since the loop divides by n - 1.
        const int n = ClampInt(bevelSize, 2, 24);
        for (int i = 0; i < n; ++i) {
            // The shade peaks 0.3 of the way in: s runs from about 0.79 at the rim through 1 down
            // to about 0.21.
            const double s = ClampFloat(std::cos((static_cast<double>(i) / (n - 1) - 0.3) * M_PI) / 2 + 0.5, 0, 1);
            SimDisc(p, cx, cy, R - borderWidth - i, BlendColor(DarkenColor(c, 0.55), LightenColor(c, 0.35), s));
        }
    }
    // May be zero or negative: at the default size 5 - 6 = -1, and the tests below then skip the
    // dome and highlights.
    const int r = L - bevelSize;
    if (r > 2) {
        SimDisc(p, cx, cy, r, BlendColor(DarkenColor(c, 0.25), clSimBlack, 0.25));
        if (r - 1 > 1) SimDisc(p, cx, cy, r - 1, BlendColor(DarkenColor(c, 0.25), clSimBlack, 0.1));
    }
    if (r - 2 > 1) {
        const int n = ClampInt(L / 2, 10, 48);
        // Integer division: r = 23 gives -4, so the dome's centre drifts up and left in whole
        // pixels.
        const double shift = -(r / 5);
        for (int j = n; j >= 1; --j) {
            const double t = 1 - static_cast<double>(j) / n;
            SimDisc(p, cx + RoundHalfEven(t * shift), cy + RoundHalfEven(t * shift),
                    RoundHalfEven((r - 2) * static_cast<double>(j) / n),
                    BlendColor(DarkenColor(c, 0.25), LightenColor(c, 0.55), t));
        }
    }
    if (on && r > 6) SimDisc(p, cx + r / 5, cy + r / 3, std::max(r / 6, 1), BlendColor(c, clSimWhite, 0.15));
    if (r > 4) {
        SimDisc(p, cx - r / 4, cy - r / 4, std::max(r / 3, 2), BlendColor(c, clSimWhite, on ? 0.35 : 0.15));
        SimDisc(p, cx - r / 3, cy - r / 3, std::max(r / 5, 1), BlendColor(c, clSimWhite, on ? 0.75 : 0.30));
    }
}
