// The IDE's dark colour scheme, Slate, and the colour arithmetic behind its
// button looks. Colours are colour words ($00BBGGRR, red in the low byte); a
// set high byte marks a system or special colour. Nothing here needs a window:
// the widgets layer (widgets/uIDEThemeWidgets.h) puts the results on controls.
#pragma once

#include "shell/IdeServices.h"

#include <array>
#include <cstdint>

namespace uIDETheme {
// A colour word from #RRGGBB.
constexpr TColor RGB(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clWindowText = 0x80000008;

constexpr TColor SlatePanel = RGB(0x262931);
constexpr TColor SlateDeep = RGB(0x1E2027);
constexpr TColor SlateWindow = RGB(0x1A1C22);
constexpr TColor SlateText = RGB(0xD6DAE2);
constexpr TColor SlateWhite = RGB(0xFFFFFF);
constexpr TColor SlateAccent = RGB(0x1A63A6);
constexpr TColor SlateAccentHover = RGB(0x3A79B2);
constexpr TColor SlateButton = RGB(0x454C5C);
constexpr TColor SlateButtonHover = RGB(0x687186);
constexpr TColor SlateField = RGB(0x3D4352);
constexpr TColor SlateSelection = RGB(0x2F3B52);
constexpr TColor SlateEdge = RGB(0x3C4250);
constexpr TColor SlateMutedText = RGB(0x6E7585);
constexpr TColor SlateSecondaryText = RGB(0x9AA0AE);
constexpr TColor SlateInfoBackground = RGB(0x2D313B);
constexpr TColor SlateLink = RGB(0x4B91D7);
constexpr TColor SlateGreen = RGB(0x2E7D45);
constexpr TColor SlateRed = RGB(0xB4544E);
constexpr TColor SlateLogRed = RGB(0xE07A72);
constexpr TColor SlateLogGreen = RGB(0x5FB872);
constexpr TColor SlateLogAmber = RGB(0xE8B04A);
constexpr TColor SlateHintBackground = RGB(0x3342A3);
constexpr TColor SlateHintFrame = RGB(0x5767D1);
constexpr TColor SlateHintText = RGB(0xE8ECF4);

// The docking headers' colour table, in its order: the header, the active
// header, their texts (normal, active), the accent line, the splitter, the
// button, the pressed button, the muted text and the frame.
constexpr std::array<TColor, 10> DockHeaderColors = {0x27201E, 0x27201E, 0xE2DAD6, 0xFFFFFF, 0xD7914B,
                                                      0x50423C, 0x5C4C45, 0xA6631A, 0xAEA09A, 0x27201E};

// The dark style's table: one entry per system-colour index (0 scroll bar to
// 30 menu bar), then the form colour (31) and three further entries.
constexpr int PaletteSize = 35;
using TDarkPalette = std::array<TColor, PaletteSize>;
TDarkPalette SlateDarkPalette();

// A colour word as red, green and blue; system colours resolve through the
// Slate palette, special values to black.
TColor ResolveToRGB(TColor colour);

bool IsChromatic(TColor colour);
TColor ShadeColor(TColor colour, int percent, bool towardBlack);
TColor HoverColorFor(TColor base);
TColor PressedColorFor(TColor base);
void ColorToHSL(TColor colour, double& hue, double& saturation, double& lightness);
TColor HSLToColor(double hue, double saturation, double lightness);
double HueDistance(double a, double b);
// The colour the log shows for a colour value its caller gave.
TColor MapLegacyColor(TColor colour);

// The looks of a button in its three states.
enum class TBackgroundStyle { Clear, Solid, Gradient };
struct TGradient {
    TColor Start = 0, End = 0;
};
// Where a state puts the caption: alignment, padding and wrapping.
enum class TTextAlign { Left, Center, Right };
struct TTextLayout {
    TTextAlign Alignment = TTextAlign::Center;
    int PaddingLeft = 0, PaddingRight = 0, PaddingTop = 0, PaddingBottom = 0;
    bool WordBreak = false, SingleLine = true, EndEllipsis = false;
};
struct TButtonState {
    TBackgroundStyle Style = TBackgroundStyle::Solid;
    TColor Background = 0;
    TColor Text = 0;
    TGradient Gradient;  // radial, from the middle of the bottom edge
    TTextLayout Layout;
};
struct TButtonLook {
    TButtonState Normal, Hover, Pressed;
};
// Kinds: 0 default, 1 accent, 2 green, 3 red, 4 tab, 5 toggle; others are 0.
TButtonLook ButtonLook(int kind, bool active);
TButtonLook ToggleButtonLook(bool pressed);
// Hover and pressed gradients derived from a button's base colour.
void AccentGradients(TColor base, TGradient& hover, TGradient& pressed);
// The normal state's text layout given to hover and pressed; colours stay.
void SyncStateFonts(TButtonLook& look);
// The base colour of a look: the normal gradient's mean, else its background.
TColor AccentBaseColor(const TButtonState& normal);
// Hover and pressed become the accent gradients of the look's base colour.
void ApplyAccentGradient(TButtonLook& look);
}  // namespace uIDETheme
