// The Slate scheme's colour arithmetic and its legacy colour map.
#include "shell/uIDETheme.h"

#include <gtest/gtest.h>

using namespace uIDETheme;

TEST(Theme, HoverAndPressedColours) {
    // Expected values here come in two byte orders. RGB() takes red first, as in 0xRRGGBB, while a
    // bare TColor holds blue first, so 0x0000FF in the legacy table below is red.
    EXPECT_EQ(HoverColorFor(SlateAccent), RGB(0x3A79B2));
    EXPECT_EQ(PressedColorFor(SlateAccent), RGB(0x134778));
    // Grey: its channels differ by 23 only.
    EXPECT_FALSE(IsChromatic(SlateButton));
    // Hovering keeps the button greyish, but pressing turns it blue.
    EXPECT_EQ(HoverColorFor(SlateButton), RGB(0x687186));
    EXPECT_EQ(PressedColorFor(SlateButton), RGB(0x1A63A6));
    EXPECT_EQ(ButtonLook(2, false).Hover.Background, HoverColorFor(SlateGreen));
    EXPECT_EQ(ButtonLook(3, false).Pressed.Background, PressedColorFor(SlateRed));
}

TEST(Theme, ButtonKinds) {
    // Compares four colours only; styles, gradients and text layouts are left out.
    auto same = [](const TButtonLook& a, const TButtonLook& b) {
        return a.Normal.Background == b.Normal.Background && a.Normal.Text == b.Normal.Text &&
               a.Hover.Background == b.Hover.Background && a.Pressed.Background == b.Pressed.Background;
    };
    // Kinds outside the known range fall back to kind 0 instead of failing.
    for (int kind : {7, -1}) EXPECT_TRUE(same(ButtonLook(kind, false), ButtonLook(0, false))) << kind;
    EXPECT_TRUE(same(ButtonLook(5, false), ButtonLook(0, false)));
    EXPECT_TRUE(same(ButtonLook(5, true), ButtonLook(1, false)));
    // Kind 4 has no fill at rest; its background shows only on hover, and the flag picks which
    // colour.
    const TButtonLook tab = ButtonLook(4, false);
    EXPECT_EQ(tab.Normal.Style, TBackgroundStyle::Clear);
    EXPECT_EQ(tab.Hover.Background, SlateButton);
    EXPECT_EQ(ButtonLook(4, true).Hover.Background, SlateAccentHover);
    EXPECT_EQ(ToggleButtonLook(true).Normal.Background, SlateAccent);
    EXPECT_EQ(ToggleButtonLook(false).Hover.Background, SlateButtonHover);
}

TEST(Theme, MapLegacyColor) {
    const struct {
        TColor In, Out;
    } cases[] = {
        {clNone, SlateText},         {clDefault, SlateText},      {clWindowText, SlateText},
        {0x000000, SlateText},       {0xFFFFFF, SlateText},       {0xF0FBFF, SlateText},
        {0x0000FF, SlateLogRed},     {0x000080, SlateLogRed},     {0x008000, SlateLogGreen},
        {0x00FF00, SlateLogGreen},   {0x00FFFF, SlateLogAmber},   {0x008080, SlateLogAmber},
        {0xFF0000, SlateLink},       {0x800000, SlateLink},       {0xFFFF00, SlateLink},
        {0x808000, SlateLink},       {0xF0CAA6, SlateLink},       {0x808080, SlateSecondaryText},
        {0xA4A0A0, SlateSecondaryText}, {0xC0C0C0, SlateSecondaryText}, {0x00A5FF, SlateLogAmber},
        // Slate and theme colours pass unchanged.
        {SlateLink, SlateLink},      {0x3030FF, 0x3030FF},        {0x00D200, 0x00D200},
    };
    // Matching is by exact value, not nearness: 0x3030FF is close to red and still comes back as
    // it was.
    for (const auto& c : cases) EXPECT_EQ(MapLegacyColor(c.In), c.Out) << std::hex << c.In;
}

TEST(Theme, HSL) {
    double h, s, l;
    ColorToHSL(RGB(0x808080), h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    // With no saturation the hue is ignored. Lightness 0.5 gives 127.5, which must round up to 128
    // (0x80) in each channel.
    EXPECT_EQ(HSLToColor(123, 0, 0.5), RGB(0x808080));
    EXPECT_EQ(HSLToColor(360, 1, 0.5), HSLToColor(0, 1, 0.5));
    EXPECT_EQ(HSLToColor(0, 1, 0.5), RGB(0xFF0000));
    ColorToHSL(RGB(0x00FF00), h, s, l);
    EXPECT_DOUBLE_EQ(h, 120);
    // The distance goes the short way round the circle: 10 degrees up to 360 and 10 more, not 340.
    EXPECT_DOUBLE_EQ(HueDistance(350, 10), 20);
}

TEST(Theme, AccentGradients) {
    TGradient hover, pressed;
    // Blue (within 40 degrees of 210) and grey get the fixed blue gradients.
    for (TColor base : {SlateAccent, SlateButton}) {
        AccentGradients(base, hover, pressed);
        EXPECT_EQ(hover.Start, RGB(0x0080FF));
        EXPECT_EQ(pressed.End, RGB(0x000040));
    }
    // Green's hue, about 137, lies some 73 degrees from 210, so its gradient is derived from the
    // base. The tolerance of 3 allows for whole-number channels.
    AccentGradients(SlateGreen, hover, pressed);
    double h, s, l;
    ColorToHSL(hover.Start, h, s, l);
    EXPECT_NEAR(h, 137, 3);
    EXPECT_EQ(hover.End, pressed.Start);
}

TEST(Theme, DarkPalette) {
    const TDarkPalette p = SlateDarkPalette();
    // Positions in the palette are fixed: moving an entry would give its colour to another role.
    EXPECT_EQ(p[2], SlateAccent);
    EXPECT_EQ(p[5], SlateWindow);
    EXPECT_EQ(p[13], SlateSelection);
    EXPECT_EQ(p[24], SlateInfoBackground);
    EXPECT_EQ(p[31], SlatePanel);
    EXPECT_EQ(ResolveToRGB(clWindowText), SlateText);
}
