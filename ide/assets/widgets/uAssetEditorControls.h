// Small controls the asset editors' windows share.
#pragma once

#include <QSpinBox>
#include <QToolButton>
#include <cstdint>

namespace uAssetEditorControls {
QToolButton* Button(QWidget* parent, const QString& caption, const QString& hint = {});
QSpinBox* Spin(QWidget* parent, int lo, int hi, int value = 0);
// A flat button showing a colour (0x00BBGGRR).
void SetSwatch(QToolButton* swatch, std::uint32_t colour);
}  // namespace uAssetEditorControls
