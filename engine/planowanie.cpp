#include "engine/planowanie.h"

#include "shared/skrot.h"

namespace zimbrel {

Plan klasyfikuj(const std::string& gra, const Spis& cel, bool napraw, const Spis& spis,
                const Slady& slady) {
    Plan plan;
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
            if (stary != spis.end() && slad != slady.end() && slad->second == *teraz) {
                if (stary->second.sha != plik.sha) {
                    plan.doPobrania.push_back(sciezka);
                } else {
                    plan.slady.emplace_hint(plan.slady.end(), sciezka, *teraz);
                }
                continue;
            }
        }
        if (!rozmiarDobry) {
            plan.doPobrania.push_back(sciezka);
            continue;
        }
        plan.doSprawdzenia.push_back(sciezka);
        plan.slady.emplace_hint(plan.slady.end(), sciezka, *teraz);
    }
    return plan;
}

std::int64_t sumaRozmiarow(const Spis& cel, const std::vector<std::string>& sciezki) {
    std::int64_t suma = 0;
    for (const auto& s : sciezki) suma += cel.at(s).ile;
    return suma;
}

bool sprawdzPliki(const std::string& gra, const Spis& cel, Plan& plan, const Zatrzymanie& stop,
                  Postep& postep) {
    if (plan.doSprawdzenia.empty()) return true;
    postep.etap(3, sumaRozmiarow(cel, plan.doSprawdzenia));
    for (const auto& sciezka : plan.doSprawdzenia) {
        const Plik& plik = cel.at(sciezka);
        if (skrotPliku(gra + sciezka, &stop) != plik.sha) {
            plan.doPobrania.push_back(sciezka);
            plan.slady.erase(sciezka);
        }
        postep.dodaj(plik.ile);
    }
    plan.doSprawdzenia.clear();
    return !stop.stop();
}

Decyzja zaplanuj(const Planowanie& p) {
    Decyzja d;
    Plan plan = klasyfikuj(p.gra, p.mapa, p.napraw, p.spis, p.slady);
    if (!sprawdzPliki(p.gra, p.mapa, plan, p.stop, p.postep)) {
        d.koniec = Stan::brakSieci;
        return d;
    }
    if (!plan.doPobrania.empty() && p.graDziala && p.graDziala()) {
        d.koniec = Stan::graDziala;
        return d;
    }
    d.rozmiar = sumaRozmiarow(p.mapa, plan.doPobrania);
    d.doPobrania = std::move(plan.doPobrania);
    d.slady = std::move(plan.slady);
    std::int64_t potrzeba = potrzebneMiejsce(d.rozmiar);
    auto wolne = p.wolneMiejsce ? p.wolneMiejsce() : std::nullopt;
    if (wolne && *wolne > 0 && *wolne < potrzeba) {
        d.koniec = Stan::brakMiejsca;
        d.potrzeba = potrzeba;
    }
    return d;
}

}  // namespace zimbrel
