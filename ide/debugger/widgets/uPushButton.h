// TPushButton: a drawn bevelled button, momentary (down while held) or a
// toggle switch (each complete click inside flips it).
#pragma once

#include "debugger/widgets/uSimWidget.h"

#include <QFont>

// The corner radius has an effect only with bsRoundRect; a value that is neither circle nor
// rounded is drawn as a plain rectangle.
enum TButtonShape { bsRectangle = 0, bsRoundRect = 1, bsCircle = 2 };
// Switching between the two clears the toggle state and any press in progress.
enum TButtonMode { bmMomentary = 0, bmToggle = 1 };

// Toggled is the lasting state, while the press flags live only as long as the mouse interaction.
class TPushButton : public TSimDrawnWidget {
    Q_OBJECT
public:
    explicit TPushButton(QWidget* parent = nullptr);

    bool Toggled() const { return toggled; }
    void SetToggled(bool value);
    TButtonMode ButtonMode() const { return mode; }
    void SetButtonMode(TButtonMode value);
    void SetButtonColor(TSimColor value);
    void SetBorderColor(TSimColor value);
    void SetBorderWidth(int value);
    void SetBevelSize(int value);
    void SetCornerRadius(int value);
    void SetButtonShape(TButtonShape value);
    void SetCaption(const QString& value);
    void SetCaptionColor(TSimColor value);
    void SetGlowOnPress(bool value);
    void SetHoverHighlight(bool value);
    int BorderWidth() const { return borderWidth; }
    int BevelSize() const { return bevelSize; }
    int CornerRadius() const { return cornerRadius; }

    // Shown down: while held in momentary mode; pressed differing from
    // Toggled in toggle mode.
    bool IsDown() const;
    // The bare mouse state. A switch that is on and left alone has IsPressed false but IsDown
    // true.
    bool IsPressed() const { return pressed; }

signals:
    void OnPress();
    void OnRelease();
    // On a completed click in toggle mode this comes before OnRelease, and Toggled already has its
    // new value.
    void OnToggle();

protected:
    void Render(QImage& image) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Defined in the source file, so it can be used only there.
    template <class T> void Set(T& field, T value);
    void SetPressed(bool value);
    bool toggled = false;
    TButtonMode mode = bmMomentary;
    TSimColor buttonColor = 0xC0C0C0, borderColor = 0x000000, captionColor = 0x000000;
    int borderWidth = 2, bevelSize = 4, cornerRadius = 6;
    TButtonShape shape = bsRoundRect;
    QString caption;
    QFont captionFont;
    bool glowOnPress = true, hoverHighlight = true;
    // held lasts from the left press to its release, even with the pointer outside; pressed also
    // needs the pointer inside. inside serves hovering too, with no button down.
    bool pressed = false, inside = false, held = false;
};
