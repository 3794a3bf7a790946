// The Slate looks on Qt's widgets: text layouts kept across states, accent
// gradients, the check boxes of the style and the combo items.
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <gtest/gtest.h>
#include <memory>

using namespace uIDETheme;

TEST(ThemeLooks, StateFontsAndAccentGradients) {
    TButtonLook look = ButtonLook(2, false);
    // Four different paddings, and flags that are not all alike, so a value copied into the wrong
    // field can show.
    look.Normal.Layout = {TTextAlign::Left, 4, 5, 6, 7, true, false, true};
    // Set apart from Normal, so the check below passes only if the sync overwrites it.
    look.Hover.Layout.Alignment = TTextAlign::Right;
    const TButtonLook before = look;
    SyncStateFonts(look);
    for (const TButtonState* s : {&look.Hover, &look.Pressed}) {
        EXPECT_EQ(s->Layout.Alignment, TTextAlign::Left);
        EXPECT_EQ(s->Layout.PaddingBottom, 7);
        EXPECT_TRUE(s->Layout.EndEllipsis && s->Layout.WordBreak && !s->Layout.SingleLine);
    }
    // Only the layout is shared; each state keeps its own colours.
    EXPECT_EQ(look.Hover.Background, before.Hover.Background);
    EXPECT_EQ(look.Pressed.Text, before.Pressed.Text);

    // A gradient's base is the mean of its ends, channel by channel, rounded down.
    TButtonState normal;
    normal.Style = TBackgroundStyle::Gradient;
    // The ends differ by one in each channel, so every mean ends in a half: 0x2E and 0x2F average
    // 46.5, which becomes 46, or 0x2E. Rounding up would give the other end.
    normal.Gradient = {RGB(0x2E7D45), RGB(0x2F7E46)};
    EXPECT_EQ(AccentBaseColor(normal), RGB(0x2E7D45));
    look.Normal = normal;
    // Hover and Pressed both take their gradients from the base colour of Normal, so Normal has to
    // be set first.
    ApplyAccentGradient(look);
    TGradient hover, pressed;
    AccentGradients(RGB(0x2E7D45), hover, pressed);
    EXPECT_EQ(look.Hover.Style, TBackgroundStyle::Gradient);
    EXPECT_EQ(look.Hover.Gradient.Start, hover.Start);
    EXPECT_EQ(look.Pressed.Gradient.End, pressed.End);
}

TEST(ThemeWidgets, ApplyThemeToButtonsTouchesOnlyGradientHovers) {
    QWidget box;
    auto* solid = new QPushButton(&box);
    auto* gradient = new QPushButton(&box);
    // A grandchild of the box: its parent is a plain widget in between, and the pass must not
    // reach it.
    auto* inner = new QPushButton(new QWidget(&box));
    StyleButton(solid, 2);
    TButtonLook look = ButtonLook(3, false);
    look.Normal.Layout.PaddingLeft = 9;
    look.Hover.Style = TBackgroundStyle::Gradient;
    // Both ends start at zero, so a button the pass has skipped can be told from one it has
    // recoloured.
    look.Hover.Gradient = {0, 0};
    SetButtonLook(gradient, look);
    SetButtonLook(inner, look);
    ApplyThemeToButtons(&box);
    // A null parent is accepted and does nothing.
    ApplyThemeToButtons(nullptr);

    TButtonLook got;
    ASSERT_TRUE(ButtonLookOf(solid, got));
    // A solid hover is how a button stays out of the pass: it keeps its plain hover colour and
    // gets no gradient.
    EXPECT_EQ(got.Hover.Style, TBackgroundStyle::Solid);
    EXPECT_EQ(got.Hover.Background, HoverColorFor(SlateGreen));
    ASSERT_TRUE(ButtonLookOf(gradient, got));
    TGradient hover, pressed;
    AccentGradients(SlateRed, hover, pressed);
    EXPECT_EQ(got.Hover.Gradient.Start, hover.Start);
    EXPECT_EQ(got.Pressed.Style, TBackgroundStyle::Gradient);
    // The padding was set on Normal alone, so finding it here shows that the layout reached the
    // other states too.
    EXPECT_EQ(got.Hover.Layout.PaddingLeft, 9);
    // Style sheets list padding as top, right, bottom, left, so the left padding of 9 comes last.
    EXPECT_TRUE(gradient->styleSheet().contains("padding: 0px 0px 0px 9px"));
    // Only direct children.
    ASSERT_TRUE(ButtonLookOf(inner, got));
    EXPECT_EQ(got.Hover.Gradient.Start, 0u);
    // A restyle keeps the button's text layout.
    StyleButton(gradient, 1);
    ASSERT_TRUE(ButtonLookOf(gradient, got));
    EXPECT_EQ(got.Pressed.Layout.PaddingLeft, 9);
    EXPECT_EQ(got.Normal.Background, SlateAccent);
}

TEST(ThemeWidgets, CheckBoxesInSlateColours) {
    // The caller owns the style that is returned.
    std::unique_ptr<QStyle> style(CreateSlateStyle());
    // A Fill of 0 means that the box is not filled and shows the palette's Base colour, set to
    // black below.
    struct Case {
        QStyle::State State;
        QStyle::PrimitiveElement Element;
        TColor Frame, Fill;
    };
    const QStyle::State on = QStyle::State_Enabled | QStyle::State_On;
    const Case cases[] = {
        {QStyle::State_Enabled | QStyle::State_Off, QStyle::PE_IndicatorCheckBox, SlateSecondaryText, 0},
        {on, QStyle::PE_IndicatorCheckBox, SlateAccent, SlateAccent},
        {QStyle::State_Enabled | QStyle::State_NoChange, QStyle::PE_IndicatorCheckBox, SlateAccent, SlateAccent},
        {on | QStyle::State_MouseOver, QStyle::PE_IndicatorCheckBox, SlateLink, SlateAccent},
        {QStyle::State_Enabled | QStyle::State_Sunken, QStyle::PE_IndicatorCheckBox, SlateLink, 0},
        {on, QStyle::PE_IndicatorRadioButton, SlateAccent, SlateAccent},
    };
    for (const Case& c : cases) {
        QImage image(16, 16, QImage::Format_RGB32);
        // Magenta is none of the expected colours, so a pixel the style failed to paint makes the
        // colour checks fail. Its lightness is about half, so it is not counted as white either.
        image.fill(Qt::magenta);
        QStyleOptionButton option;
        option.rect = QRect(0, 0, 16, 16);
        option.state = c.State;
        option.palette.setColor(QPalette::Base, Qt::black);
        {
            // The painter lives in its own block so that it has finished before the image is read.
            QPainter p(&image);
            style->drawPrimitive(c.Element, &option, &p);
        }
        const bool radio = c.Element == QStyle::PE_IndicatorRadioButton;
        // The round frame is smoothed; the square one is exact.
        if (!radio) {
            EXPECT_EQ(image.pixelColor(0, 8), ToQColor(c.Frame)) << int(c.State);
        }
        // Pixel (2, 2) is about 8 from the centre, right at the rim of a circle this size. A radio
        // button is sampled at (8, 2) instead, about 6 from the centre and above the dot or mark.
        const QPoint inside = radio ? QPoint(8, 2) : QPoint(2, 2);
        EXPECT_EQ(image.pixelColor(inside), c.Fill ? ToQColor(c.Fill) : QColor(Qt::black)) << int(c.State);
        // Counts nearly white pixels, which is how the mark is recognised. More than three are
        // needed, so a stray bright pixel does not pass for a mark.
        int white = 0;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) white += image.pixelColor(x, y).lightness() > 240;
        // The partly checked state carries a mark as well, not only the checked one.
        const bool marked = (c.State & (QStyle::State_On | QStyle::State_NoChange)) != 0;
        EXPECT_EQ(white > 3, marked) << int(c.State);
    }
    // A disabled box is the base style's.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 16, 16);
    // State_Enabled is missing, which is what makes the box disabled even though it is checked.
    option.state = QStyle::State_On;
    {
        QPainter p(&image);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p);
    }
    EXPECT_NE(image.pixelColor(2, 2), ToQColor(SlateAccent));
}

TEST(ThemeWidgets, ComboItems) {
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"Claude", "OpenAI"});
    combo.setEditText("custom");
    EXPECT_EQ(ComboItemText(&combo, 1), "OpenAI");
    // An index without an item, below zero or at the count (2 here), gives the text being edited.
    EXPECT_EQ(ComboItemText(&combo, -1), "custom");
    EXPECT_EQ(ComboItemText(&combo, 2), "custom");
    struct Case {
        bool Selected, EditPart;
        // The edit part keeps the field colour even when selected; only a selected item of the
        // list gets the selection colour.
        TColor Fill;
    } cases[] = {{true, false, SlateSelection}, {true, true, SlateField}, {false, false, SlateField}};
    for (const Case& c : cases) {
        // The image starts uninitialised, so the drawing must cover the whole rectangle for the
        // pixel checks to hold.
        QImage image(60, 20, QImage::Format_RGB32);
        {
            QPainter p(&image);
            DrawComboItem(p, &combo, 0, image.rect(), c.Selected, c.EditPart);
            // Without a combo nothing may be drawn: in the first case a fill with the field colour
            // here would wipe out the selection colour checked below.
            DrawComboItem(p, nullptr, 0, image.rect(), false, false);
        }
        EXPECT_EQ(image.pixelColor(1, 1), ToQColor(c.Fill));
        // The text starts six pixels in.
        bool text = false;
        // Scans the first six columns over the full height, where any pixel that is not the fill
        // would be text.
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 20; ++y) text |= image.pixelColor(x, y) != ToQColor(c.Fill);
        EXPECT_FALSE(text);
    }
    ApplyComboItemDrawing(&combo);
    ApplyComboItemDrawing(nullptr);
    // A popup item is tall enough for its text below the top inset, descenders and all.
    combo.addItem("gemini");
    // Row 2 is the item just added, after the drawing was installed, so its height has to be
    // worked out for later items too.
    EXPECT_GE(combo.view()->sizeHintForRow(2), combo.fontMetrics().height() + 6);
}
