// The animation preview: one cell of the padded strip at a time, stretched
// proportionally and centred, advanced by a timer; and the pivot and collider
// pad over it, which draws and drags them in the preview's own scale.
#pragma once

#include "assets/uSpriteFrames.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

class QPainter;
class TSpriteDoc;

class TSpritePreview : public QWidget {
    Q_OBJECT
public:
    explicit TSpritePreview(QWidget* parent = nullptr);

    // The strip picture, or (when it would be too large) the frames drawn cell by cell.
    void SetPicture(const QImage& strip, int count, const TFrameBitmaps* frames, const uSpriteFrames::TPreviewStyle& style);
    int SpriteCount() const { return count; }
    int AnimPosition() const { return position; }
    void SetAnimPosition(int value);
    bool AnimStatic() const { return !playing; }
    void SetAnimStatic(bool stopped);
    void SetAnimSpeed(int ms);
    int AnimSpeed() const { return timer.interval(); }
    // Where one frame is drawn inside the widget.
    QRect FrameRect() const;

    // The pad: the document whose pivot and collider it shows and drags.
    TSpriteDoc* Doc = nullptr;
    bool PreferCollider = false;
    std::function<void()> OnPadChanged;   // a drag or preset changed the document
    std::function<void()> OnPositionChanged;
    // Draws the ghost pose on the pad, under the frame outline.
    std::function<void(QPainter& painter, const uSpriteFrames::TPadGeometry& g)> OnDrawGhost;
    // The content a collider preset fits; this sprite's own drawn pixels when unset.
    std::function<bool(TCutRect& bounds)> OnFitBounds;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The animation goes on only while it can be seen: a preview behind
    // another editor draws nothing and keeps the machine busy for nothing.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    uSpriteFrames::TPadGeometry geometry() const;
    QImage cell(int index) const;

    QTimer timer;
    bool playing = false;
    QImage picture;
    const TFrameBitmaps* frames = nullptr;
    uSpriteFrames::TPreviewStyle style;
    int count = 0;
    int position = 1;
    uSpriteFrames::TPadDrag drag;
};
