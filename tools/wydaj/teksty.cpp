/*
 * Signs a descriptor's signed part, then lays out the text with that signature.
 */
#include "tools/wydaj/teksty.h"

namespace zimbrel {

std::string tekstWydania(const Wydanie& w, const KluczPodpisu& klucz) {
    std::string podpis = klucz.podpisz(czescPodpisanaWydania(w));
    if (podpis.empty()) return {};
    return tekstWydania(w, podpis);
}

}  // namespace zimbrel
