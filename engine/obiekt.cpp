/*
 * Fetches an object and lets its bytes out only after sprawdzObiekt has confirmed length and
 * digest. pobierzObiekt repeats the fetch only for damaged answers, reporting each one's address
 * to the Siec before the next try.
 */
#include "engine/obiekt.h"

#include <algorithm>
#include <utility>

#include "engine/kawalki.h"
#include "shared/log.h"
#include "shared/skrot.h"

namespace zimbrel {

std::optional<std::string> sprawdzObiekt(std::string dane, const Kawalek& k) {
    if (k.spakowane > 0) {
        auto czyste = rozpakuj(dane, k.ile);
        if (!czyste) return std::nullopt;
        dane = std::move(*czyste);  // the packed bytes go here
    }
    if (static_cast<std::int64_t>(dane.size()) != k.ile) return std::nullopt;
    // Compared after the length, so bytes of the wrong size are never hashed.
    if (skrotDanych(dane) != k.sha) return std::nullopt;
    return dane;
}

Obiekt pobierzObiekt(Siec& siec, const std::string& sciezka, const Kawalek& k,
                     std::int64_t przebiegi, int proby, const std::string& uszkodzenie) {
    // No object has an empty digest: such a path ("spis/") is never asked for.
    if (k.sha.pusty()) return BrakObiektu::niePobrany;
    for (int proba = 0; proba < proby; ++proba) {
        std::int64_t skad = 0;
        auto dane = siec.pobierz(sciezka, rozmiarPobrania(k), przebiegi, skad);
        // Ends at once, whatever tries remain: `proby` counts damaged answers, and repeated passes
        // belong to pobierz.
        if (!dane) return BrakObiektu::niePobrany;
        auto czyste = sprawdzObiekt(std::move(*dane), k);
        if (czyste) return std::move(*czyste);
        if (!uszkodzenie.empty()) loguj(uszkodzenie);
        siec.uszkodzony(skad);
    }
    return BrakObiektu::uszkodzony;
}

int probNaAdres(const Siec& siec) {
    // With no addresses the size is 0 and the result still 1.
    return std::max(1, static_cast<int>(siec.adresy.size()));
}

}  // namespace zimbrel
