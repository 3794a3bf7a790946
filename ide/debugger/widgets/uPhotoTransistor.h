// TPhotoTransistor: a drawn light sensor whose lens brightens, glows and
// sends out rays as its value rises; dragged vertically or wheeled.
#pragma once

#include "debugger/widgets/uSimWidget.h"

class TPhotoTransistor : public TSimDrawnWidget {
    Q_OBJECT
public:
    explicit TPhotoTransistor(QWidget* parent = nullptr);

    double Position() const { return position; }
    void SetPosition(double value);
    double MinValue() const { return minValue; }
    double MaxValue() const { return maxValue; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    void SetBodyColor(TSimColor value);
    void SetLensColor(TSimColor value);
    void SetBorderColor(TSimColor value);
    void SetBorderWidth(int value);
    void SetShowValue(bool value);
    void SetValueFormat(const QString& value);
    void SetShowRays(bool value);
    void SetGlowEnabled(bool value);
    void SetGlowSize(int value);
    int BorderWidth() const { return borderWidth; }
    int GlowSize() const { return glowSize; }

    // (Position - Min) / (Max - Min) in 0..1.
    double Level() const;
    // What the present picture holds.
    bool DrawsRays() const;
    bool DrawsGlow() const;
    // Position change per pixel of a vertical drag.
    double DragStep(bool shift) const;

signals:
    void OnChange();

protected:
    void Render(QImage& image) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    template <class T> void Set(T& field, T value);
    double position = 0, minValue = 0, maxValue = 4095;
    TSimColor bodyColor = 0x000000, lensColor = 0xC8B478, borderColor = 0x808080;
    int borderWidth = 2, glowSize = 4;
    bool showValue = true, showRays = true, glowEnabled = true;
    QString valueFormat = "%.0f";
    bool dragging = false;
    double startY = 0, startPosition = 0;
};
