/*
 * Turns a horizontal drag on a thin bar into a new fixed width for the panel beside it. The press
 * stores the pointer's screen x and the panel's width, moves work from those two values, and the
 * release sets pressWidth to -1, which makes further moves do nothing.
 */
#include "scenes/widgets/uScenePanelSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TScenePanelSplitter::TScenePanelSplitter(QWidget* panel, bool panelOnLeft, int minWidth, int maxWidth, QWidget* parent)
    : QWidget(parent), panel(panel), panelOnLeft(panelOnLeft), minWidth(minWidth), maxWidth(maxWidth) {
    setFixedWidth(BarWidth);
    setCursor(Qt::SplitHCursor);
}

void TScenePanelSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Screen positions: the bar itself moves while it is dragged.
    pressX = qRound(event->globalPosition().x());
    pressWidth = panel->width();
}

void TScenePanelSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (pressWidth < 0) return;
    const int dx = qRound(event->globalPosition().x()) - pressX;
    // From a width of 200, a move of +30 gives 230 with the panel on the left and 170 with it on
    // the right, before the clamp.
    panel->setFixedWidth(std::clamp(pressWidth + (panelOnLeft ? dx : -dx), minWidth, maxWidth));
}

void TScenePanelSplitter::mouseReleaseEvent(QMouseEvent*) { pressWidth = -1; }

void TScenePanelSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x1A, 0x1C, 0x22));
}
