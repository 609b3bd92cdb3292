/*
 * Arms a one-shot timer that hands the main button's action to the callback, without a Qt click.
 */
#include "ui/klikanie.h"

#include <QPointer>
#include <QTimer>

#include "ui/guzik.h"
#include "ui/widok.h"

namespace zimbrel {

Klikanie::Klikanie(const std::map<std::string, std::string>& srodowisko)
    : wlaczone_(srodowisko.contains("ZIMBREL_KLIKAJ")) {}

void Klikanie::zaplanuj(QObject* kontekst, Widok& widok, std::function<void(Co)> klik) const {
    if (!wlaczone_ || widok.guziki.empty()) return;
    QPointer<Guzik> glowny = widok.guziki.front();
    QPointer<Widok> w = &widok;
    QTimer::singleShot(600, kontekst, [w, glowny, klik = std::move(klik)] {
        // The pointers turn null when their widgets die; the comparison also rejects a button that
        // was replaced but is still waiting for its deferred deletion.
        if (!w || !glowny || w->guziki.empty() || w->guziki.front() != glowny.data()) return;
        klik(glowny->co);
    });
}

}  // namespace zimbrel
