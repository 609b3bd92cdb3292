// Opaque sRGB colours from 0–255 components.
#pragma once

#include <QColor>

namespace zimbrel {

// The colour (r, g, b) / 255 with alpha 1.
inline QColor kolor(int r, int g, int b) {
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

}  // namespace zimbrel
