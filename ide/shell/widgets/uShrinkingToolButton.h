// A tool button that a narrow row may squeeze down to its icon, as a wide
// toolbar's buttons do: it asks for room for its text but makes do with room
// for the icon, and shows the icon alone (the text as its tooltip) while it
// has less than it asked for. A button without an icon keeps its text.
#pragma once

#include <QToolButton>

class TShrinkingToolButton : public QToolButton {
    Q_OBJECT

public:
    explicit TShrinkingToolButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width it asks for at least with its text (the ribbon's even buttons).
    void SetFullWidthAtLeast(int width);
    // Too narrow for its text: the icon alone shows.
    bool Compact() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int fullWidthAtLeast = 0;
};
