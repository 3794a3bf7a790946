// Colours of the scene editor are written as 24-bit $BBGGRR values (blue in
// the high byte); this is the one conversion to a QColor.
#pragma once

#include <QColor>
#include <cstdint>

inline QColor SceneColor(std::int32_t bbggrr) {
    return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

inline std::int32_t SceneColorValue(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
