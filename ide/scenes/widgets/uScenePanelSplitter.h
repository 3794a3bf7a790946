// The bar beside a side panel of the Scene Editor that the user drags to
// make the panel wider or narrower, within the widths the settings accept.
#pragma once

#include <QWidget>

class TScenePanelSplitter : public QWidget {
    Q_OBJECT
public:
    // The panel lies on the bar's left when panelOnLeft, else on its right.
    TScenePanelSplitter(QWidget* panel, bool panelOnLeft, int minWidth, int maxWidth, QWidget* parent);
    static constexpr int BarWidth = 5;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* panel;
    bool panelOnLeft;
    int minWidth, maxWidth;
    int pressX = 0, pressWidth = -1;
};
