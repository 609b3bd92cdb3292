/*
 * Decides which files of the target manifest must be rebuilt, reading as few of them as it can.
 * `zaplanuj` runs the steps in order: `klasyfikuj` sorts the paths by fingerprint and size alone,
 * `sprawdzPliki` hashes those left in doubt, and then the running game and the free space can
 * still end the plan. A `Plan` passes through all of them, and its `slady` end up holding the
 * fingerprints of the files that stay as they are.
 */
#include "engine/planowanie.h"

#include "shared/rownolegle.h"
#include "shared/skrot.h"

namespace zimbrel {

Plan klasyfikuj(const std::string& gra, const Spis& cel, bool napraw, const Spis& spis,
                const Slady& slady) {
    Plan plan;
    plan.doPobrania.reserve(cel.size());
    for (const auto& [sciezka, plik] : cel) {  // a std::map: ascending byte order
        auto teraz = sladPliku(gra + sciezka);
        if (!teraz) {
            plan.doPobrania.push_back(sciezka);
            continue;
        }
        bool rozmiarDobry = teraz->ile == plik.ile;
        if (!napraw) {
            auto stary = spis.find(sciezka);
            auto slad = slady.find(sciezka);
            // An unchanged fingerprint lets the installed manifest's digest stand for the file's
            // content, so nothing is read; a repair skips this and hashes every file of the right
            // size.
            if (stary != spis.end() && slad != slady.end() && slad->second == *teraz) {
                if (stary->second.sha != plik.sha) {
                    plan.doPobrania.push_back(sciezka);
                } else {
                    plan.slady.emplace_hint(plan.slady.end(), sciezka, *teraz);
                }
                continue;
            }
        }
        // A wrong size settles it without hashing: 9 bytes on disk against 10 in the target goes
        // straight to the rebuild.
        if (!rozmiarDobry) {
            plan.doPobrania.push_back(sciezka);
            continue;
        }
        plan.doSprawdzenia.push_back(sciezka);
        // Provisional: `sprawdzPliki` erases it again if the digest differs.
        plan.slady.emplace_hint(plan.slady.end(), sciezka, *teraz);
    }
    return plan;
}

std::int64_t sumaRozmiarow(const Spis& cel, const Sciezki& sciezki) {
    std::int64_t suma = 0;
    for (const auto& s : sciezki) suma += plikSpisu(cel, s).ile;
    return suma;
}

bool sprawdzPliki(const std::string& gra, const Spis& cel, Plan& plan, const Zatrzymanie& stop,
                  Postep& postep) {
    if (plan.doSprawdzenia.empty()) return true;
    postep.etap(3, sumaRozmiarow(cel, plan.doSprawdzenia));
    // Files are hashed side by side; the verdicts are then taken in the list's order.
    const Sciezki& lista = plan.doSprawdzenia;
    std::vector<std::int64_t> rozmiary;
    rozmiary.reserve(lista.size());
    for (const auto& s : lista) rozmiary.push_back(plikSpisu(cel, s).ile);
    const std::vector<std::size_t> kolejnosc = najwiekszePierwsze(rozmiary);
    // Of char, not bool: vector<bool> packs its bits, and parallel writes to neighbouring elements
    // would race.
    std::vector<char> zgodny(lista.size(), 0);
    rownolegle(lista.size(), [&](std::size_t j) {
        const std::size_t i = kolejnosc[j];
        const Plik& plik = plikSpisu(cel, lista[i]);
        zgodny[i] = skrotPliku(gra + std::string(lista[i]), &stop) == plik.sha;
        postep.dodaj(plik.ile);
    });
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (zgodny[i]) continue;
        plan.doPobrania.push_back(lista[i]);
        plan.slady.erase(std::string(lista[i]));
    }
    // `lista` refers to this vector, so it is emptied only after the last use.
    plan.doSprawdzenia.clear();
    // After a stop the verdicts may be incomplete, so the caller drops the plan.
    return !stop.stop();
}

Decyzja zaplanuj(const Planowanie& p) {
    Decyzja d;
    Plan plan = klasyfikuj(p.gra, p.mapa, p.napraw, p.spis, p.slady);
    if (!sprawdzPliki(p.gra, p.mapa, plan, p.stop, p.postep)) {
        d.koniec = Stan::brakSieci;
        return d;
    }
    // A running game matters only when something has to be replaced.
    if (!plan.doPobrania.empty() && p.graDziala && p.graDziala()) {
        d.koniec = Stan::graDziala;
        return d;
    }
    d.rozmiar = sumaRozmiarow(p.mapa, plan.doPobrania);
    d.doPobrania = std::move(plan.doPobrania);
    d.slady = std::move(plan.slady);
    std::int64_t potrzeba = potrzebneMiejsce(d.rozmiar);
    auto wolne = p.wolneMiejsce ? p.wolneMiejsce() : std::nullopt;
    // An absent, zero or negative reading counts as unknown and does not block the plan.
    if (wolne && *wolne > 0 && *wolne < potrzeba) {
        d.koniec = Stan::brakMiejsca;
        d.potrzeba = potrzeba;
    }
    return d;
}

}  // namespace zimbrel
