// The frame strip: thumbnails of the current tab's frames in playing order;
// a click picks the frame shown, Ctrl and Shift mark frames, a drag moves one.
#pragma once

#include "assets/uSpriteFrames.h"

#include <QWidget>
#include <functional>
#include <vector>

class TFrameStrip : public QWidget {
    Q_OBJECT
public:
    explicit TFrameStrip(QWidget* parent = nullptr);

    const TFrameBitmaps* Frames = nullptr;
    std::vector<bool> Marks;
    int Current = -1;  // 0-based frame the preview shows

    // The frame the preview shows now: only the two slots whose mark moves
    // are drawn again (the preview's animation moves it many times a second).
    void SetCurrent(int index);
    void SetFrames(const TFrameBitmaps* frames);
    // The marks become exactly this one (none for -1).
    void MarkOnly(int index);
    std::vector<int> MarkedIndices() const;
    int HitTest(int x) const;
    int DropIndex(int x) const;
    // Frame index's slot (full height), empty when there is none.
    QRect ThumbRect(int index) const { return index >= 0 && index < int(thumbs.size()) ? thumbs[std::size_t(index)] : QRect(); }

    std::function<void(int index)> OnPick;                // a plain click
    std::function<void(int from, int to)> OnMove;         // a drag ended
    std::function<void()> OnMarksChanged;
    std::function<void()> OnDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void layoutThumbs();
    std::vector<QRect> thumbs;  // x range of each frame's slot, full height
    int anchor = -1;
    int dragSource = -1;
    int dragX = 0;
    bool dragging = false;
};
