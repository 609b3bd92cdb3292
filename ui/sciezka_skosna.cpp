/*
 * Traces the corners clockwise from the top left; both slants cut inwards, so the shape stays
 * inside `r` while d is between 0 and its width.
 */
#include "ui/sciezka_skosna.h"

namespace zimbrel {

QPainterPath sciezkaSkosna(const QRectF& r, double d) {
    QPainterPath p;
    p.moveTo(r.left() + d, r.top());
    p.lineTo(r.right(), r.top());
    p.lineTo(r.right() - d, r.bottom());
    p.lineTo(r.left(), r.bottom());
    p.closeSubpath();
    return p;
}

}  // namespace zimbrel
