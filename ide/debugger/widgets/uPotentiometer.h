// TPotentiometer: a drawn rotary knob with scale, ticks and indicator,
// turned by dragging around its centre or with the wheel. Reusable: the
// simulator's knob card and other dialogs set their own range and colours.
#pragma once

#include "debugger/uKnobMath.h"
#include "debugger/widgets/uSimWidget.h"

// The position is kept in the units of the scale, not as an angle; angles appear only when the
// mouse is read or the picture drawn. The drawing fields are private and changed through setters,
// because the base class keeps the finished picture and shows an old one until it is invalidated.
class TPotentiometer : public TSimDrawnWidget {
    Q_OBJECT
public:
    explicit TPotentiometer(QWidget* parent = nullptr);

    double Position() const { return position; }
    void SetPosition(double value);
    double MinValue() const { return scale.MinValue; }
    double MaxValue() const { return scale.MaxValue; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    void SetAngleMin(double value);
    void SetAngleMax(double value);
    // Read-only on purpose of redrawing: a change to the scale has to pass through the setters to
    // reach the picture.
    const TKnobScale& Scale() const { return scale; }
    void SetKnobColor(TSimColor value);
    void SetIndicatorColor(TSimColor value);
    void SetIndicatorWidth(int value);
    void SetBorderColor(TSimColor value);
    void SetBorderWidth(int value);
    void SetTickCount(int value);
    void SetTickColor(TSimColor value);
    void SetShowTicks(bool value);
    void SetShowValue(bool value);
    void SetValueFormat(const QString& value);
    void SetScaleColor(TSimColor value);
    int TickCount() const { return tickCount; }
    int IndicatorWidth() const { return indicatorWidth; }

signals:
    // Emitted by SetPosition alone, for mouse, wheel and program changes alike. A listener that
    // sets the same position again causes no second signal.
    void OnChange();

protected:
    void Render(QImage& image) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    template <class T> void Set(T& field, T value);
    double AngleAt(const QPointF& point) const;
    double position = 0;
    TKnobScale scale;
    TSimColor knobColor = 0xC0C0C0, indicatorColor = 0xFFFFFF, borderColor = 0x000000, tickColor = 0x000000,
              scaleColor = 0x808080;
    int indicatorWidth = 2, borderWidth = 2, tickCount = 11;
    bool showTicks = true, showValue = true;
    QString valueFormat = "%.0f";
    bool dragging = false;
    // Pointer angle in degrees at the last press or move; it has meaning only while dragging is
    // true.
    double lastAngle = 0;
};
