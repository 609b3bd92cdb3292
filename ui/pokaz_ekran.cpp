/*
 * Swaps the contents of one window: the old buttons are withdrawn, the texts are copied in, and
 * new buttons are made, measured and then placed as a row. Button i, width i and frame i belong
 * together, so the lists must keep the same order.
 */
#include "ui/pokaz_ekran.h"

#include <cmath>

#include "shared/log.h"
#include "ui/guzik.h"
#include "ui/okno.h"
#include "ui/rzad.h"
#include "ui/widok.h"

namespace zimbrel {

void pokazEkran(Okno& okno, Widok& widok, const Ekran& ekran, const std::function<void(Co)>& klik) {
    for (Guzik* g : widok.guziki) {
        g->wycofaj();
        // Deferred, because this may run inside that button's own click.
        g->deleteLater();
    }
    widok.guziki.clear();

    widok.tytul = ekran.tytul;
    widok.opis = ekran.opis;
    widok.pasek = ekran.pasek;
    okno.setWindowTitle("Zimbrel. " + ekran.tytul);

    std::vector<double> szerokosci;
    for (std::size_t i = 0; i < ekran.guziki.size(); ++i) {
        auto* g = new Guzik(&widok);
        g->setText(ekran.guziki[i].second);
        g->co = ekran.guziki[i].first;
        g->glowny = i == 0;
        if (g->glowny) g->dodajKlawiszReturn();
        QObject::connect(g, &QAbstractButton::clicked, g, [klik, co = g->co] { klik(co); });
        szerokosci.push_back(g->szerokoscEtykiety());
        widok.guziki.push_back(g);
    }
    // Widgets sit on whole pixels: each edge is rounded on its own.
    std::vector<QRectF> ramki = ukladRzedu(szerokosci);
    for (std::size_t i = 0; i < ramki.size(); ++i) {
        // Edges 10.4 and 110.6 become 10 and 111, a width of 101; rounding the width 100.2 instead
        // would end at 110.
        int lewa = int(std::lround(ramki[i].left())), prawa = int(std::lround(ramki[i].right()));
        widok.guziki[i]->setGeometry(lewa, int(ramki[i].top()), prawa - lewa,
                                     int(ramki[i].height()));
        // A child made after its parent is shown stays hidden until it is shown itself.
        widok.guziki[i]->show();
    }

    widok.update();
    loguj(("okno: " + ekran.tytul).toStdString());
}

}  // namespace zimbrel
