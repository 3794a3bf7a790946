// The on-screen piano of a music tab: six octaves and a top C from a chosen
// octave, the keys pressed by the mouse, the note keys or the player, a label
// per key, markers for pressed notes out of view, and clicks as MIDI notes.
#pragma once

#include "music/MusicPreviewSeams.h"

#include <QString>
#include <QWidget>

class TVirtualKeyboardCtrl : public QWidget, public IVirtualKeyboard {
public:
    explicit TVirtualKeyboardCtrl(QWidget* parent = nullptr);
    void SetOctave(int octave) override;
    int Octave() const { return octave; }
    int LowestNote() const { return octave * 12 + 12; }
    int HighestNote() const { return octave * 12 + 84; }
    void SetKeyPressed(int note, bool down) override;
    void ReleaseAll() override;
    void SetKeyLabel(int note, const QString& label) override;
    void ClearKeyLabels() override;
    bool IsPressed(int note) const { return note >= 0 && note < 128 && pressed[note]; }
    int LowestBelow() const { return lowestBelow; }
    int HighestAbove() const { return highestAbove; }
    // The key offset (0..72 from the leftmost key) under a point; -1 for none.
    int HitTest(int x, int y) const;
    static QString NoteName(int note);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int KeyWidth() const { return width() / 43; }
    static int WhiteOffset(int i);
    static bool HasBlackAfter(int i);
    QRect WhiteRect(int i) const;
    QRect BlackRect(int i) const;
    // The bottom of the letter drawn, or -1 when none fits.
    int Label(QPainter& p, const QRect& key, int note, bool black) const;
    int octave = 4;
    int hoverKey = -1;
    bool pressed[128] = {};
    bool belowRange = false, aboveRange = false;
    int lowestBelow = -1, highestAbove = -1;
    QString labels[128];
};
