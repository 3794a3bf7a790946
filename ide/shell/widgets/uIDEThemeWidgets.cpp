#include "shell/widgets/uIDEThemeWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QToolTip>

namespace uIDETheme {
QColor ToQColor(TColor colour) {
    const TColor c = ResolveToRGB(colour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {
QString css(TColor colour) { return ToQColor(colour).name(); }

QString stateSheet(const TButtonState& s) {
    QString background;
    switch (s.Style) {
        case TBackgroundStyle::Clear: background = "transparent"; break;
        case TBackgroundStyle::Solid: background = css(s.Background); break;
        case TBackgroundStyle::Gradient:
            background = QString("qradialgradient(cx:0.5, cy:1, radius:1, fx:0.5, fy:1, stop:0 %1, stop:1 %2)")
                             .arg(css(s.Gradient.Start), css(s.Gradient.End));
            break;
    }
    return QString("background: %1; color: %2; border: none; border-radius: 3px;").arg(background, css(s.Text));
}
}  // namespace

QString ButtonStyleSheet(const TButtonLook& look) {
    return QString("QAbstractButton { %1 } QAbstractButton:hover { %2 } QAbstractButton:pressed { %3 }")
        .arg(stateSheet(look.Normal), stateSheet(look.Hover), stateSheet(look.Pressed));
}

void StyleButton(QAbstractButton* button, int kind, bool active) {
    if (!button) return;
    button->setStyleSheet(ButtonStyleSheet(ButtonLook(kind, active)));
    button->update();
}

void StyleToggleButton(QAbstractButton* button, bool pressed) {
    if (!button) return;
    button->setStyleSheet(ButtonStyleSheet(ToggleButtonLook(pressed)));
}

void ApplySlateStyle(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    const TDarkPalette p = SlateDarkPalette();
    QPalette pal;
    auto set = [&](QPalette::ColorRole role, int index) { pal.setColor(role, ToQColor(p[index])); };
    set(QPalette::Window, 31);
    set(QPalette::WindowText, 8);
    set(QPalette::Base, 5);
    set(QPalette::AlternateBase, 15);
    set(QPalette::Text, 8);
    set(QPalette::Button, 15);
    set(QPalette::ButtonText, 18);
    set(QPalette::Highlight, 13);
    set(QPalette::HighlightedText, 14);
    set(QPalette::Light, 22);
    set(QPalette::Midlight, 20);
    set(QPalette::Mid, 16);
    set(QPalette::Dark, 21);
    set(QPalette::Shadow, 21);
    set(QPalette::Link, 26);
    pal.setColor(QPalette::ToolTipBase, ToQColor(SlateHintBackground));
    pal.setColor(QPalette::ToolTipText, ToQColor(SlateHintText));
    pal.setColor(QPalette::PlaceholderText, ToQColor(SlateMutedText));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Disabled, role, ToQColor(p[17]));
    }
    app.setPalette(pal);
    QToolTip::setPalette(pal);
    // The hint window: its fill, a one-pixel frame, 4 px inside.
    app.setStyleSheet(QString("QToolTip { background-color: %1; color: %2; border: 1px solid %3; padding: 3px; }")
                          .arg(css(SlateHintBackground), css(SlateHintText), css(SlateHintFrame)));
}
}  // namespace uIDETheme
