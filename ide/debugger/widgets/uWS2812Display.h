// TWS2812Display: an addressable LED strip or matrix on a dark board, one
// round LED per pixel, lit ones with a glow.
#pragma once

#include "debugger/uWS2812Layout.h"
#include "debugger/widgets/uSimWidget.h"

#include <array>
#include <cstdint>

class TWS2812Display : public TSimDrawnWidget {
    Q_OBJECT
public:
    static constexpr int MaxLeds = 1024;
    explicit TWS2812Display(QWidget* parent = nullptr);

    // count RGB triples (clamped to 0..1024; nothing for 0) and the brightness.
    void SetPixels(const std::uint8_t* rgb, int count, int brightness);
    int LedCount() const { return ledCount; }
    void SetLedCount(int value);
    int Brightness() const { return brightness; }
    void SetBrightness(int value);
    TWS2812LayoutMode LayoutMode() const { return layoutMode; }
    void SetLayoutMode(TWS2812LayoutMode value);
    TWS2812WiringMode WiringMode() const { return wiring; }
    void SetWiringMode(TWS2812WiringMode value);
    void SetMatrixCols(int value);
    void SetMatrixRows(int value);
    int MatrixCols() const { return matrixCols; }
    int MatrixRows() const { return matrixRows; }
    void SetLedSpacing(int value);
    void SetGlowEnabled(bool value);
    void SetPCBColor(TSimColor value);

    // The RGB of LED i as stored.
    TSimColor Pixel(int i) const;
    const TWS2812Layout& Layout();
    // Centre of LED i on the control; false when it is not drawn.
    bool LedCenter(int i, int& x, int& y);

protected:
    void Render(QImage& image) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    std::array<std::uint8_t, MaxLeds * 3> pixels{};
    int ledCount = 8, brightness = 255;
    TWS2812LayoutMode layoutMode = lmStrip;
    TWS2812WiringMode wiring = wmSequential;
    int matrixCols = 0, matrixRows = 0, spacing = 4;
    bool glowEnabled = true;
    TSimColor pcb = 0x141814;
    TWS2812Layout layout;
    bool layoutStale = true;
};
