// The on-screen piano: range markers, hits and the octave window.
#include "music/widgets/uVirtualKeyboard.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {
TEST(VirtualKeyboard, MarkersOutsideTheRange) {
    TVirtualKeyboardCtrl k;
    k.SetOctave(3);
    EXPECT_EQ(k.LowestNote(), 48);
    EXPECT_EQ(k.HighestNote(), 120);
    k.SetKeyPressed(121, true);
    EXPECT_EQ(k.HighestAbove(), 121);
    EXPECT_EQ(TVirtualKeyboardCtrl::NoteName(121), "C#9");
    k.SetKeyPressed(121, false);
    EXPECT_EQ(k.HighestAbove(), -1);
    k.SetKeyPressed(20, true);
    k.SetKeyPressed(30, true);
    EXPECT_EQ(k.LowestBelow(), 20);
    k.SetKeyPressed(30, false);
    EXPECT_EQ(k.LowestBelow(), 20);
    k.SetKeyPressed(20, false);
    EXPECT_EQ(k.LowestBelow(), -1);
    k.SetKeyPressed(60, true);
    EXPECT_TRUE(k.IsPressed(60));
    k.SetKeyPressed(200, true);  // ignored
    k.ReleaseAll();
    EXPECT_FALSE(k.IsPressed(60));
    k.SetOctave(5);
    EXPECT_EQ(k.Octave(), 3);
    k.SetOctave(-1);
    EXPECT_EQ(k.Octave(), 0);
}

TEST(VirtualKeyboard, ClicksGiveNotes) {
    TVirtualKeyboardCtrl k;
    k.resize(43 * 20 + 7, 80);  // the key width is 20; 7 pixels are left over
    k.SetOctave(3);
    std::vector<int> notes;
    k.OnNote = [&](int note) { notes.push_back(note); };
    QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(5, 70));     // C3
    QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(20, 10));    // between C and D, up: C#
    QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(20, 70));    // the same x low down: D
    QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(60, 10));    // between E and F: no black key
    QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(862, 40));   // right of the last white key: top C
    QTest::mouseClick(&k, Qt::RightButton, {}, QPoint(5, 70));
    EXPECT_EQ(notes, (std::vector<int>{48, 49, 50, 53, 120}));
    EXPECT_EQ(k.HitTest(-1, 5), -1);
    EXPECT_EQ(k.HitTest(5, 80), -1);

    // Narrower than a key per white key: nothing drawn, nothing hit.
    k.resize(42, 80);
    notes.clear();
    QTest::mouseClick(&k, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(notes.empty());
    QImage image(42, 80, QImage::Format_RGB32);
    k.render(&image);
    for (int x = 0; x < 42; x += 5) {
        EXPECT_NE(image.pixelColor(x, 70), QColor(0xF0, 0xF0, 0xF0));
        EXPECT_NE(image.pixelColor(x, 20), QColor(0x1A, 0x1A, 0x1A));
    }
}

TEST(VirtualKeyboard, PaintsPressedKeysAndLabels) {
    TVirtualKeyboardCtrl k;
    k.resize(43 * 20, 80);
    k.SetOctave(3);
    k.SetKeyPressed(50, true);  // D3: white key 1
    k.SetKeyPressed(49, true);  // C#3: the black key after it
    k.SetKeyLabel(48, "Z");
    QImage image(k.size(), QImage::Format_RGB32);
    k.render(&image);
    EXPECT_EQ(image.pixelColor(30, 70), QColor(0xFF, 0xE0, 0x66));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0xFF, 0xAA, 0x66));
    EXPECT_EQ(image.pixelColor(70, 70), QColor(0xF0, 0xF0, 0xF0));
    bool label = false;
    for (int x = 1; x < 19; ++x)
        for (int y = 40; y < 79; ++y) label |= image.pixelColor(x, y) == QColor(0x60, 0x30, 0x00);
    EXPECT_TRUE(label);

    // Keys narrower than their letter go without it.
    k.resize(43 * 6, 80);
    QImage narrow(k.size(), QImage::Format_RGB32);
    k.render(&narrow);
    label = false;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 80; ++y) label |= narrow.pixelColor(x, y) == QColor(0x60, 0x30, 0x00);
    EXPECT_FALSE(label);
}
}  // namespace
