/*
 * Builds tool buttons and spin boxes for a given Qt parent, which owns them, and recolours
 * swatches through their style sheet.
 */
#include "assets/widgets/uAssetEditorControls.h"

#include "assets/uImageEditorFinalDocument.h"

namespace uAssetEditorControls {
QToolButton* Button(QWidget* parent, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

QSpinBox* Spin(QWidget* parent, int lo, int hi, int value) {
    auto* s = new QSpinBox(parent);
    // The range comes first: a new spin box stops at 99, so setValue(256) would be clamped.
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

void SetSwatch(QToolButton* swatch, std::uint32_t colour) {
    swatch->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid #808080; }")
                              .arg(QColor(TColorToRgb(colour)).name()));
}
}  // namespace uAssetEditorControls
