/*
 * Stores LED colours in a fixed buffer and paints them as round LEDs on a board. Setters that take
 * one value return early when it is unchanged; otherwise they make the picture stale, and the
 * layout too when the geometry depends on that value. Render fetches the layout through Layout(),
 * which recomputes it only when stale, and gets each position from LedCenter. Colours are stored
 * unscaled, and brightness is applied while drawing.
 */
#include "debugger/widgets/uWS2812Display.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

TWS2812Display::TWS2812Display(QWidget* parent) : TSimDrawnWidget(parent) { resize(300, 60); }

void TWS2812Display::Relayout() {
    layoutStale = true;
    Invalidate();
}

// The layout is computed from width() and height(), so it goes stale with every size change,
// before the base class handles the event.
void TWS2812Display::resizeEvent(QResizeEvent* event) {
    layoutStale = true;
    TSimDrawnWidget::resizeEvent(event);
}

// rgb must hold three bytes for each LED taken, so a count of 2000 reads 1024 triples. A count of
// zero or less changes nothing, not even the brightness.
void TWS2812Display::SetPixels(const std::uint8_t* rgb, int count, int value) {
    const int n = ClampInt(count, 0, MaxLeds);
    if (n == 0) return;
    std::memcpy(pixels.data(), rgb, static_cast<std::size_t>(n) * 3);
    // When the strip shrinks, the tail is blacked out, because Pixel can read past ledCount. Going
    // from 8 LEDs to 5 clears bytes 15 to 23.
    if (n < ledCount) std::fill(pixels.begin() + n * 3, pixels.begin() + ledCount * 3, 0);
    brightness = ClampInt(value, 0, 255);
    // New colours at the same count keep the computed layout, so a stream of frames only redraws.
    if (n != ledCount) {
        ledCount = n;
        layoutStale = true;
    }
    Invalidate();
}

void TWS2812Display::SetLedCount(int value) {
    value = ClampInt(value, 0, MaxLeds);
    if (value == ledCount) return;
    // Shrinking here leaves old colours behind the end, so growing must clear them or they would
    // light up again.
    if (value > ledCount) std::fill(pixels.begin() + ledCount * 3, pixels.begin() + value * 3, 0);
    ledCount = value;
    Relayout();
}

void TWS2812Display::SetBrightness(int value) {
    value = ClampInt(value, 0, 255);
    if (value == brightness) return;
    brightness = value;
    Invalidate();
}

void TWS2812Display::SetLayoutMode(TWS2812LayoutMode value) {
    if (value == layoutMode) return;
    layoutMode = value;
    Relayout();
}

// Wiring is no input of the layout: LedCenter applies it on each lookup, so a redraw is enough.
void TWS2812Display::SetWiringMode(TWS2812WiringMode value) {
    if (value == wiring) return;
    wiring = value;
    Invalidate();
}

void TWS2812Display::SetMatrixCols(int value) {
    value = ClampInt(value, 0, MaxLeds);
    if (value == matrixCols) return;
    matrixCols = value;
    Relayout();
}

void TWS2812Display::SetMatrixRows(int value) {
    value = ClampInt(value, 0, MaxLeds);
    if (value == matrixRows) return;
    matrixRows = value;
    Relayout();
}

void TWS2812Display::SetLedSpacing(int value) {
    value = ClampInt(value, 0, 20);
    if (value == spacing) return;
    spacing = value;
    Relayout();
}

void TWS2812Display::SetGlowEnabled(bool value) {
    if (value == glowEnabled) return;
    glowEnabled = value;
    Invalidate();
}

void TWS2812Display::SetPCBColor(TSimColor value) {
    if (value == pcb) return;
    pcb = value;
    Invalidate();
}

TSimColor TWS2812Display::Pixel(int i) const {
    if (i < 0 || i >= MaxLeds) return 0;
    const std::size_t at = static_cast<std::size_t>(i) * 3;
    return SimRgb(pixels[at], pixels[at + 1], pixels[at + 2]);
}

// Computed on demand, so several setters in a row cost one computation.
const TWS2812Layout& TWS2812Display::Layout() {
    if (layoutStale) {
        layout = ComputeWS2812Layout(ledCount, layoutMode, matrixCols, matrixRows, spacing, width(), height());
        layoutStale = false;
    }
    return layout;
}

// On false, x and y are left untouched, so callers must skip that LED.
bool TWS2812Display::LedCenter(int i, int& x, int& y) {
    const TWS2812Layout& l = Layout();
    int column = 0, row = 0;
    if (i < 0 || i >= ledCount || !WS2812LedCell(l, wiring, i, column, row)) return false;
    WS2812LedCenter(l, spacing, column, row, x, y);
    return true;
}

void TWS2812Display::Render(QImage& image) {
    QPainter p(&image);
    p.fillRect(rect(), SimQColor(pcb));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SimQColor(BlendColor(pcb, clSimWhite, 0.07)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 8, 8);
    const TWS2812Layout& l = Layout();
    // Cells under 3 pixels leave just the board and its outline.
    if (l.Cell < 3 || ledCount == 0) return;
    const int r = l.Cell / 2;
    const TSimColor socket = BlendColor(pcb, SimRgb(35, 38, 35), 0.6), off = BlendColor(pcb, SimRgb(45, 48, 45), 0.4);
    // Discs cover x - q .. x + q inclusive.
    auto disc = [&p](int x, int y, int q, TSimColor c) { SimDisc(p, x + 0.5, y + 0.5, q + 0.5, c); };
    // The halo is soft: it is drawn without smoothing, which halves the cost.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Halos get a pass of their own before any LED body. They reach past the radius, and in a
    // single pass one would paint over the neighbour drawn before it.
    if (glowEnabled && r >= 5 && ledCount <= 512)
        for (int i = 0; i < ledCount; ++i) {
            int x, y;
            if (!LedCenter(i, x, y)) continue;
            const TSimColor c = Pixel(i);
            const int a = (SimRed(c) + SimGreen(c) + SimBlue(c)) / 3;
            if (a <= 10) continue;
            const int g = r + std::max(r / 2, 2);
            // Halo strength grows with brightness and mean colour, within 0.15 to 0.7: full
            // brightness with a mean of 100 gives 0.5, while a mean of 255 gives 1.275, cut to
            // 0.7.
            const double s = ClampFloat(brightness / 255.0 * a / 200, 0.15, 0.7);
            if (a > 40 && r > 5) disc(x, y, g + 2, BlendColor(pcb, c, s * 0.5));
            disc(x, y, g, BlendColor(pcb, c, s));
        }
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < ledCount; ++i) {
        int x, y;
        if (!LedCenter(i, x, y)) continue;
        disc(x, y, r, socket);
        const TSimColor raw = Pixel(i);
        const int sr = WS2812Scale(SimRed(raw), brightness), sg = WS2812Scale(SimGreen(raw), brightness),
                  sb = WS2812Scale(SimBlue(raw), brightness);
        const TSimColor shown = SimRgb(sr, sg, sb);
        // Tested on the scaled channels, so a stored colour that brightness has dimmed far enough
        // is drawn as an unlit LED.
        if (WS2812IsOff(sr, sg, sb)) {
            disc(x, y, std::max(r - 1, 1), off);
            if (r > 4) {
                p.setPen(QPen(SimQColor(BlendColor(pcb, clSimWhite, 0.05)), 1));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QRectF(x - r + 2, y - r + 2, 2 * r - 3, 2 * r - 3));
            }
            continue;
        }
        disc(x, y, std::max(r - 1, 1), shown);
        if (r > 5) {
            p.setPen(QPen(SimQColor(DarkenColor(shown, 0.4)), 1));
            p.setBrush(Qt::NoBrush);
            // The rim follows the edge of the disc below it: for r = 6 both span x - 5 to x + 6,
            // centred on x + 0.5.
            p.drawEllipse(QRectF(x - r + 1, y - r + 1, 2 * r - 1, 2 * r - 1));
        }
        // Larger LEDs get a highlight up and to the left, and the largest a smaller, brighter one
        // on top. With r = 14 the first sits 4 pixels off centre with radius 3, the second 5 off
        // with radius 1.
        if (r > 9) disc(x - r / 3, y - r / 3, std::max(r / 4, 1), BlendColor(shown, clSimWhite, 0.45));
        if (r > 13) disc(x - r / 3 - 1, y - r / 3 - 1, std::max((r / 4) / 2, 1), BlendColor(shown, clSimWhite, 0.65));
    }
}
