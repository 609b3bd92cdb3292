// The slanted parallelogram of the buttons and the progress bar.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace zimbrel {

// A closed path through (left + d, top), (right, top), (right − d, bottom), (left, bottom):
// the top edge moved right by d, the bottom edge left by d, so the shape leans to the right.
QPainterPath sciezkaSkosna(const QRectF& r, double d);

}  // namespace zimbrel
