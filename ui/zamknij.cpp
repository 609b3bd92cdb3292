/*
 * Draws only the two strokes of the cross, leaving the parent's background visible around them;
 * clicks are handled by `QAbstractButton`.
 */
#include "ui/zamknij.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kolor.h"

namespace zimbrel {

Zamknij::Zamknij(QWidget* rodzic) : QAbstractButton(rodzic) {
    // Clicking or tabbing never takes the keyboard focus from another widget.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void Zamknij::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath krzyz;
    // Fixed coordinates centre the cross on (17, 17) whatever the widget's size; the second
    // `moveTo` lifts the pen so the strokes stay separate.
    krzyz.moveTo(11, 11);
    krzyz.lineTo(23, 23);
    krzyz.moveTo(23, 11);
    krzyz.lineTo(11, 23);
    p.strokePath(krzyz, QPen(kolor(255, 250, 235), 2.4, Qt::SolidLine, Qt::FlatCap));
}

}  // namespace zimbrel
