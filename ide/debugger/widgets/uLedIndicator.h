// TLedIndicator: a drawn round LED with bezel, domed lens and glow.
#pragma once

#include "debugger/widgets/uSimWidget.h"

class TLedIndicator : public TSimDrawnWidget {
    Q_OBJECT
public:
    explicit TLedIndicator(QWidget* parent = nullptr);

    bool IsOn() const { return on; }
    void SetIsOn(bool value);
    TSimColor LedColor() const { return ledColor; }
    void SetLedColor(TSimColor value);
    void SetBorderColor(TSimColor value);
    void SetBorderWidth(int value);
    void SetBevelSize(int value);
    void SetGlowEnabled(bool value);
    void SetGlowSize(int value);
    int BorderWidth() const { return borderWidth; }
    int BevelSize() const { return bevelSize; }
    int GlowSize() const { return glowSize; }

    // The colour the lens shows (dulled while off).
    TSimColor ShownColor() const;
    // Bezel and lens radii for the present size; R < 2 draws nothing.
    int BezelRadius() const;
    int LensRadius() const;

protected:
    void Render(QImage& image) override;
    QSize sizeHint() const override { return {24, 24}; }

private:
    template <class T> void Set(T& field, T value);
    bool on = true;
    TSimColor ledColor = 0x00FF00, borderColor = 0x000000;
    int borderWidth = 2, bevelSize = 6;
    bool glowEnabled = true;
    int glowSize = 4;
};
