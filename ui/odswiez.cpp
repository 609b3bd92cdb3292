/*
 * Turns the growing byte count into a smoothed speed, one sample at a time, with the caller
 * keeping the last sample.
 */
#include "ui/odswiez.h"

#include "ui/widok.h"

namespace zimbrel {

bool odswiezPostep(Widok& widok, Probka& probka, double teraz) {
    std::int64_t zrobione = widok.postep->b();
    bool pobieranie = false;
    if (teraz - probka.kiedy > 0.7) {
        pobieranie = widok.postep->a() == 1;
        if (probka.kiedy > 0 && pobieranie && zrobione >= probka.bylo) {
            double tempo = double(zrobione - probka.bylo) / (teraz - probka.kiedy);
            widok.szybkosc = widok.szybkosc > 0 ? 0.3 * tempo + 0.7 * widok.szybkosc : tempo;
        }
        // Stored even when no speed was computed, so that the next rate starts from this count and
        // time.
        probka.bylo = zrobione;
        probka.kiedy = teraz;
    }
    widok.update();
    return pobieranie;
}

}  // namespace zimbrel
