/*
 * Computes the Slate palette, does arithmetic on colour words and assembles button looks from the
 * results. The functions keep no state: each works from its arguments and the constants in the
 * header. Arithmetic on a caller's colour first goes through ResolveToRGB, so system indices and
 * special values become plain channels before they are split. ButtonLook and ToggleButtonLook
 * build complete looks, which SyncStateFonts and ApplyAccentGradient then adjust in place, reading
 * the normal state and writing only hover and pressed.
 */
#include "shell/uIDETheme.h"

#include <algorithm>
#include <cmath>

namespace uIDETheme {
namespace {
int red(TColor c) { return int(c & 0xFF); }
int green(TColor c) { return int((c >> 8) & 0xFF); }
int blue(TColor c) { return int((c >> 16) & 0xFF); }
// Does not clamp: a channel outside 0 to 255 would spill into its neighbours, so callers pass
// values already in range.
TColor word(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }
}  // namespace

TDarkPalette SlateDarkPalette() {
    // Entries the scheme leaves alone keep the dark style's own defaults.
    TDarkPalette p{};
    // The six indices set singly below (25, 27, 28, 32, 33, 34) are those absent from the table;
    // together they cover all 35, so the fill shows only if an entry is dropped.
    p.fill(SlatePanel);
    p[25] = RGB(0x202020);
    p[27] = RGB(0x1E3A5F);
    p[28] = RGB(0x2B2B2B);
    p[32] = RGB(0x2B2B2B);
    p[33] = RGB(0x3F3F46);
    p[34] = RGB(0x505050);
    const std::pair<int, TColor> slate[] = {
        {0, SlatePanel},        {1, SlateDeep},           {2, SlateAccent},       {3, SlatePanel},
        {4, SlatePanel},        {5, SlateWindow},         {6, SlateWindow},       {7, SlateText},
        {8, SlateText},         {9, SlateText},           {10, SlatePanel},       {11, SlatePanel},
        {12, SlateDeep},        {13, SlateSelection},     {14, SlateWhite},       {15, SlatePanel},
        {16, SlateEdge},        {17, SlateMutedText},     {18, SlateText},        {19, SlateSecondaryText},
        {20, SlateEdge},        {21, SlateDeep},          {22, SlateEdge},        {23, SlateText},
        {24, SlateInfoBackground}, {26, SlateLink},       {29, SlateSelection},   {30, SlateDeep},
        {31, SlatePanel},
    };
    for (const auto& [index, colour] : slate) p[index] = colour;
    return p;
}

TColor ResolveToRGB(TColor colour) {
    // Only a high byte of exactly 0x80 means a palette index: clWindowText (0x80000008) gives
    // entry 8, SlateText. Palette entries are plain colours, so one lookup is enough.
    if ((colour & 0xFF000000) == 0x80000000) {
        const TColor index = colour & 0xFF;
        return index < PaletteSize ? SlateDarkPalette()[index] : 0;
    }
    if (colour & 0xFF000000) return 0;
    return colour;
}

// Tells colours from greys by the spread between the largest and smallest channel: SlateAccent
// spreads 166 - 26 = 140 and passes, SlateButton 92 - 69 = 23 and does not.
bool IsChromatic(TColor colour) {
    const TColor c = ResolveToRGB(colour);
    const int hi = std::max({red(c), green(c), blue(c)});
    const int lo = std::min({red(c), green(c), blue(c)});
    return hi - lo >= 40;
}

// Mixes percent of black or white into each channel, rounding to nearest; percent must stay within
// 0 to 100. Without towardBlack, light colours darken and dark ones lighten: SlateAccent has
// luminance 84, so 14 percent of white turns its red from 26 to 58, giving SlateAccentHover.
TColor ShadeColor(TColor colour, int percent, bool towardBlack) {
    const TColor c = ResolveToRGB(colour);
    const int luminance = (299 * red(c) + 587 * green(c) + 114 * blue(c)) / 1000;
    const int target = (towardBlack || luminance >= 128) ? 0 : 255;
    auto mix = [&](int v) { return (v * (100 - percent) + target * percent + 50) / 100; };
    return word(mix(red(c)), mix(green(c)), mix(blue(c)));
}

TColor HoverColorFor(TColor base) { return IsChromatic(base) ? ShadeColor(base, 14, false) : SlateButtonHover; }
TColor PressedColorFor(TColor base) { return IsChromatic(base) ? ShadeColor(base, 28, true) : SlateAccent; }

void ColorToHSL(TColor colour, double& hue, double& saturation, double& lightness) {
    const TColor c = ResolveToRGB(colour);
    const double r = red(c) / 255.0, g = green(c) / 255.0, b = blue(c) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    lightness = (hi + lo) / 2;
    const double d = hi - lo;
    // Greys leave here with hue 0, because the divisions below would be by zero.
    if (d < 0.000001) {
        hue = saturation = 0;
        return;
    }
    saturation = lightness <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
    if (r == hi) {
        hue = 60 * ((g - b) / d);
        // Reds leaning to blue come out negative, so -30 becomes 330 and the hue stays within 0 to
        // 360.
        if (hue < 0) hue += 360;
    } else if (g == hi) {
        hue = 60 * ((b - r) / d + 2);
    } else {
        hue = 60 * ((r - g) / d + 4);
    }
}

// Saturation and lightness are clamped but hue is not: f wraps its argument only once, so hue is
// expected in degrees from 0 to 360, as ColorToHSL gives it.
TColor HSLToColor(double h, double s, double l) {
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    auto channel = [](double v) { return int(std::nearbyint(255 * v)); };
    if (s < 0.000001) {
        const int grey = channel(l);
        return word(grey, grey, grey);
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    auto f = [&](double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    const double t = h / 360;
    return word(channel(f(t + 1.0 / 3)), channel(f(t)), channel(f(t - 1.0 / 3)));
}

// Takes the shorter way round the circle, for hues within 0 to 360: 350 and 10 are 20 apart, not
// 340.
double HueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}

TColor MapLegacyColor(TColor colour) {
    // Matches the raw word before resolving, so special values such as clNone are caught here
    // rather than turning black. Red is the low byte: 0x0000FF is red, 0xFF0000 blue.
    switch (colour) {
        case clNone: case clDefault: case clWindowText: case 0x000000: case 0xFFFFFF: case 0xF0FBFF:
            return SlateText;
        case 0x000080: case 0x0000FF:  // maroon, red
            return SlateLogRed;
        case 0x008000: case 0x00FF00:  // green, lime
            return SlateLogGreen;
        case 0x008080: case 0x00FFFF:  // olive, yellow
            return SlateLogAmber;
        case 0x800000: case 0x808000: case 0xF0CAA6: case 0xFF0000: case 0xFFFF00:  // navy, teal, sky blue, blue, aqua
            return SlateLink;
        case 0x808080: case 0xA4A0A0: case 0xC0C0C0:  // grey, medium grey, silver
            return SlateSecondaryText;
        default:
            break;
    }
    if (ResolveToRGB(colour) == RGB(0xFFA500)) return SlateLogAmber;
    // Returned unresolved, so an unmatched system colour keeps its high byte.
    return colour;
}

namespace {
TButtonState solid(TColor background, TColor text) { return {TBackgroundStyle::Solid, background, text, {}, {}}; }
}  // namespace

TButtonLook ButtonLook(int kind, bool active) {
    TButtonLook look;
    if (kind == 4) {
        if (active) {
            look.Normal = solid(SlateAccent, SlateWhite);
            look.Hover = solid(SlateAccentHover, SlateWhite);
        } else {
            // A clear state still carries SlatePanel, which AccentBaseColor returns as the base of
            // an inactive tab.
            look.Normal = {TBackgroundStyle::Clear, SlatePanel, SlateText, {}, {}};
            look.Hover = solid(SlateButton, SlateWhite);
        }
        look.Pressed = solid(SlateAccent, SlateWhite);
        return look;
    }
    // Kind 0, an inactive kind 5 and unknown kinds keep these values; active makes no difference
    // to kinds 1 to 3.
    TColor base = SlateButton, text = SlateText;
    if (kind == 1 || (kind == 5 && active)) {
        base = SlateAccent;
        text = SlateWhite;
    } else if (kind == 2) {
        base = SlateGreen;
        text = SlateWhite;
    } else if (kind == 3) {
        base = SlateRed;
        text = SlateWhite;
    }
    look.Normal = solid(base, text);
    look.Hover = solid(HoverColorFor(base), SlateWhite);
    look.Pressed = solid(PressedColorFor(base), SlateWhite);
    return look;
}

TButtonLook ToggleButtonLook(bool pressed) {
    TButtonLook look;
    look.Normal = pressed ? solid(SlateAccent, SlateWhite) : solid(SlateButton, SlateText);
    // Hover ignores pressed, so a pressed toggle loses its accent background under the mouse.
    look.Hover = solid(SlateButtonHover, SlateWhite);
    look.Pressed = solid(SlateAccent, SlateWhite);
    return look;
}

void AccentGradients(TColor base, TGradient& hover, TGradient& pressed) {
    double h, s, l;
    ColorToHSL(base, h, s, l);
    // Weakly saturated bases and hues within 40 degrees of 210 take the fixed blue pair;
    // SlateAccent, at about 209, is one of them.
    if (s >= 0.2 && HueDistance(h, 210) > 40) {
        // Pressed starts at the lightness where hover ends. SlateRed has lightness 0.506, scaled
        // to 0.79 and clamped to 0.72, so hover runs from 0.72 to 0.36 and pressed from 0.36 to
        // 0.18.
        const double lp = std::clamp(l * 1.5625, 0.3, 0.72);
        hover = {HSLToColor(h, s, lp), HSLToColor(h, s, lp * 0.5)};
        pressed = {HSLToColor(h, s, lp * 0.5), HSLToColor(h, s, lp * 0.25)};
    } else {
        hover = {RGB(0x0080FF), RGB(0x004080)};
        pressed = {RGB(0x004080), RGB(0x000040)};
    }
}

// Needed after changing the normal layout, or the caption would shift on hover or press.
void SyncStateFonts(TButtonLook& look) {
    look.Hover.Layout = look.Normal.Layout;
    look.Pressed.Layout = look.Normal.Layout;
}

TColor AccentBaseColor(const TButtonState& normal) {
    if (normal.Style != TBackgroundStyle::Gradient) return normal.Background;
    const TColor a = ResolveToRGB(normal.Gradient.Start), b = ResolveToRGB(normal.Gradient.End);
    TColor mean = 0;
    // Averages each channel on its own, rounding down; isolating the byte before adding keeps a
    // carry out of the next channel.
    for (int shift : {0, 8, 16}) mean |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) >> 1) << shift;
    return mean;
}

// Normal is left untouched, so a second call gives the same result. The text, layout and solid
// background of hover and pressed also stay.
void ApplyAccentGradient(TButtonLook& look) {
    TGradient hover, pressed;
    AccentGradients(AccentBaseColor(look.Normal), hover, pressed);
    look.Hover.Style = TBackgroundStyle::Gradient;
    look.Hover.Gradient = hover;
    look.Pressed.Style = TBackgroundStyle::Gradient;
    look.Pressed.Gradient = pressed;
}
}  // namespace uIDETheme
