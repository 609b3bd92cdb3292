/*
 * Paints a whole frame from the public fields at each redraw: background, caption, detail, then
 * the bar. `napisy` turns the progress values into texts and a fraction, and a negative fraction
 * makes `rysujPasek` sweep a segment driven by the clock. The mouse handlers are separate and
 * share only the drag state.
 */
#include "ui/widok.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "ui/guzik.h"
#include "ui/jezyk.h"
#include "ui/kolor.h"
#include "ui/sciezka_skosna.h"
#include "ui/tekst.h"
#include "ui/transfer.h"
#include "ui/zasoby.h"

namespace zimbrel {
namespace {

constexpr double W = szerokoscOkna;
constexpr double Y = wysokoscOkna - 100;

}  // namespace

Widok::Widok(QWidget* rodzic) : QWidget(rodzic) {
    // Qt then skips clearing the widget, which holds only because `paintEvent` fills the whole
    // area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(int(szerokoscOkna), int(wysokoscOkna));
}

Widok::Napisy Widok::napisy() const {
    // Title, description and -1 stand unless the bar is shown and `a` is positive; values of 2 and
    // above replace the caption but keep the description.
    Napisy n{tytul, opis, -1};
    std::int64_t a = postep->a();
    std::int64_t zrobione = std::max<std::int64_t>(postep->b(), 0);
    std::int64_t razem = postep->c();
    if (!pasek || a <= 0) return n;
    // 250 of 100 gives 1, and a total of 0 gives 0 instead of a division by zero.
    n.ulamek = razem > 0 ? std::min(double(zrobione) / double(razem), 1.0) : 0.0;
    if (a == 1) {
        n.naglowek = pierwszyRaz ? tekst("Pobieram grę", "Downloading the game")
                                 : tekst("Pobieram aktualizację", "Downloading the update");
        n.szczegol = tekstTransferu(zrobione, razem, szybkosc, poPolsku());
    } else if (a == 2) {
        n.naglowek = tekst("Przygotowuję pliki", "Preparing files");
    } else {
        n.naglowek = tekst("Sprawdzam pliki gry", "Checking game files");
    }
    return n;
}

double Widok::lewaKrawedzRzedu() const {
    // `ukladRzedu` places frames leftwards, so the last button is the leftmost.
    return guziki.empty() ? W : guziki.back()->geometry().x();
}

void Widok::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF granice(0, 0, width(), height());
    p.fillRect(granice, kolor(22, 13, 52));
    const Zasoby& z = zasoby();
    if (!z.obrazTla.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(granice, z.obrazTla);
        p.restore();
    }

    const Napisy n = napisy();
    QFontMetricsF mt(z.czcionkaTytulu, this);
    p.setFont(z.czcionkaTytulu);
    p.setPen(kolor(255, 250, 235));
    // Text is drawn from its baseline, so the ascent is added to put the top of the line at 414
    // with the bar or 424 without.
    p.drawText(QPointF(32, Y + (pasek ? 14 : 24) + mt.ascent()), n.naglowek);

    if (!n.szczegol.isEmpty()) {
        QFontMetricsF mo(z.czcionkaOpisu, this);
        p.setFont(z.czcionkaOpisu);
        p.setPen(kolor(201, 190, 232));
        if (pasek) {
            double w = mo.horizontalAdvance(n.szczegol);
            p.drawText(QPointF(W - 32 - w, Y + 20 + mo.ascent()), n.szczegol);
        } else {
            // Starting at 32, the width leaves 20 points before the buttons: with none, the text
            // may reach 780.
            QRectF pole(32, Y + 52, lewaKrawedzRzedu() - 52, 44);
            p.drawText(pole, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, n.szczegol);
        }
    }

    if (pasek) rysujPasek(p, n.ulamek);
}

void Widok::rysujPasek(QPainter& p, double ulamek) const {
    const QPainterPath tor = sciezkaSkosna(QRectF(32, Y + 52, W - 64, 18), 8);
    p.fillPath(tor, kolor(45, 30, 96));

    p.save();
    // The sweeping segment starts and ends outside the track, so the clip hides what sticks out.
    p.setClipPath(tor);
    double x = 32, szer = 0;
    if (ulamek >= 0) {
        szer = (W - 64) * ulamek;
    } else {
        double t = std::fmod(czas(), 1.8) / 1.8;
        // `fmod` keeps the sign of the time: at -0.45 s the phase is -0.25 and becomes 0.75.
        if (t < 0) t += 1;
        szer = 160;
        // The segment is just off the left end at t = 0, covers 320 to 480 at 0.5, and nears 768
        // as t approaches 1.
        x = 32 - 160 + (W - 64 + 160) * t;
    }
    if (szer > 1) {
        // Starting 8 points early cancels the slant, so the top edge runs from x to x + szer: 32
        // to 400 at one half.
        QPainterPath wypelnienie = sciezkaSkosna(QRectF(x - 8, Y + 52, szer + 8, 18), 8);
        QRectF r = wypelnienie.boundingRect();
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, kolor(255, 233, 130));
        g.setColorAt(1, kolor(255, 120, 50));
        p.fillPath(wypelnienie, g);
    }
    p.restore();
    // Drawn after `restore`, since the clip would cut off the outer half of the line.
    p.strokePath(tor, QPen(kolor(12, 7, 32), 2));
}

// Dragging the background moves the window: by the window system when it can, else by hand.
void Widok::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    QWidget* okno = window();
    // `ciagne_` stays false when the system takes over, so later move events do not shift the
    // window as well.
    if (okno->windowHandle() && okno->windowHandle()->startSystemMove()) return;
    ciagne_ = true;
    // Measured from the frame, title bar included, because `move` positions the frame.
    chwyt_ = e->globalPosition().toPoint() - okno->frameGeometry().topLeft();
}

void Widok::mouseMoveEvent(QMouseEvent* e) {
    if (!ciagne_) return QWidget::mouseMoveEvent(e);
    window()->move(e->globalPosition().toPoint() - chwyt_);
}

void Widok::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) ciagne_ = false;
    QWidget::mouseReleaseEvent(e);
}

}  // namespace zimbrel
