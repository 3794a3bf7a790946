// A foldable head strip of the side panel (a section's or a behaviour
// block's) and its chevron: a box of #333846 with a #4B91D7 triangle
// pointing down while unfolded, right while folded.
#pragma once

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QWidget>
#include <functional>

class TSceneFoldChevron : public QWidget {
public:
    TSceneFoldChevron(const bool& unfolded, QWidget* parent) : QWidget(parent), unfolded(unfolded) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x33, 0x38, 0x46));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x4B, 0x91, 0xD7));
        p.setBrush(QColor(0x4B, 0x91, 0xD7));
        const int cx = width() / 2, cy = height() / 2;
        if (unfolded) p.drawPolygon(QPolygon({QPoint(cx - 5, cy - 2), QPoint(cx + 5, cy - 2), QPoint(cx, cy + 4)}));
        else p.drawPolygon(QPolygon({QPoint(cx - 2, cy - 5), QPoint(cx + 4, cy), QPoint(cx - 2, cy + 5)}));
    }

private:
    const bool& unfolded;
};

// The chevron and the caption leave the press to the strip, so all three fold.
class TSceneFoldHead : public QFrame {
public:
    TSceneFoldHead(std::function<void()> click, QWidget* parent) : QFrame(parent), click(std::move(click)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) click();
        event->accept();
    }

private:
    std::function<void()> click;
};
