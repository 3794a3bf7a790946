// The music dialogs lay their widgets out by hand: a widget put into its
// parent at a place of its own.
#pragma once

#include <QWidget>

template <class W> W* Place(QWidget* parent, W* w, int left, int top, int width, int height) {
    w->setParent(parent);
    w->setGeometry(left, top, width, height);
    return w;
}
