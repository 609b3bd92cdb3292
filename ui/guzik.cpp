/*
 * Paints a button by hand and keeps its look in step with the mouse and the focus. paintEvent
 * chooses the fill from `glowny` and `nad`, and the outline from bialyObrys. Hover changes repaint
 * the button alone, while focus changes repaint the parent.
 */
#include "ui/guzik.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QShortcut>

#include "ui/kolor.h"
#include "ui/sciezka_skosna.h"
#include "ui/zasoby.h"

namespace zimbrel {

Guzik::Guzik(QWidget* rodzic) : QAbstractButton(rodzic) {
    // Tab can move the focus here but a click does not, so clicking leaves the outlines as they
    // are.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

// Uses the same font as paintEvent, without any margin around the text.
double Guzik::szerokoscEtykiety() const {
    return QFontMetricsF(zasoby().czcionkaGuzika, this).horizontalAdvance(text());
}

void Guzik::dodajKlawiszReturn() {
    // Qt tells the main Return key from the keypad's Enter, so both are bound. The window context
    // lets them work while another widget has the focus.
    for (auto klawisz : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* skrot = new QShortcut(QKeySequence(klawisz), this);
        skrot->setContext(Qt::WindowShortcut);
        connect(skrot, &QShortcut::activated, this, [this] { click(); });
    }
}

// The shortcuts are children of the button, which is how they are found here; nothing in this
// class enables them again.
void Guzik::wycofaj() {
    for (QShortcut* s : findChildren<QShortcut*>()) s->setEnabled(false);
    setEnabled(false);
    hide();
}

// The focused button is white. Otherwise the main one is, unless the focus is on another Guzik; no
// focus at all also leaves it white.
bool Guzik::bialyObrys() const {
    QWidget* fokus = window() == this ? nullptr : window()->focusWidget();
    if (fokus == this) return true;
    return glowny && dynamic_cast<Guzik*>(fokus) == nullptr;
}

void Guzik::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and centred on the path, so it reaches 1 outwards; the inset of 1.5 keeps
    // it inside the widget.
    QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath obrys = sciezkaSkosna(r, 10);

    QColor poczatek, koniec;
    if (glowny) {
        poczatek = nad ? kolor(255, 244, 170) : kolor(255, 228, 120);
        koniec = nad ? kolor(255, 140, 70) : kolor(255, 118, 48);
    } else {
        poczatek = nad ? kolor(116, 90, 200) : kolor(92, 70, 172);
        koniec = kolor(60, 42, 130);
    }
    QRectF granice = obrys.boundingRect();
    QLinearGradient g(granice.topLeft(), granice.bottomLeft());
    g.setColorAt(0, poczatek);
    g.setColorAt(1, koniec);
    p.fillPath(obrys, g);
    p.strokePath(obrys, QPen(bialyObrys() ? kolor(255, 255, 255) : kolor(12, 7, 32), 2));

    const QFont& f = zasoby().czcionkaGuzika;
    QFontMetricsF m(f, this);
    double w = m.horizontalAdvance(text()), h = m.height();
    p.setFont(f);
    p.setPen(glowny ? kolor(30, 14, 60) : kolor(255, 250, 235));
    // The point is the text's baseline, hence the ascent: height 40, text height 20 and ascent 15
    // give y = 25.
    p.drawText(QPointF((width() - w) / 2, (height() - h) / 2 + m.ascent()), text());
}

void Guzik::enterEvent(QEnterEvent*) {
    nad = true;
    update();
}

void Guzik::leaveEvent(QEvent*) {
    nad = false;
    update();
}

// The main button's outline depends on which button has the focus: redraw the whole row.
void Guzik::focusInEvent(QFocusEvent* e) {
    QAbstractButton::focusInEvent(e);
    if (parentWidget()) parentWidget()->update();
}

// Needed as well as focusInEvent: when the focus goes to a widget that is no Guzik, no other
// button asks for the redraw.
void Guzik::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    if (parentWidget()) parentWidget()->update();
}

}  // namespace zimbrel
