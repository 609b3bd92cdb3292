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
                if (stary->second.sha != plik.sha) plan.doPobrania.push_back(sciezka);
                continue;
            }
        }
        (rozmiarDobry ? plan.doSprawdzenia : plan.doPobrania).push_back(sciezka);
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
        if (skrotPliku(gra + sciezka, &stop) != plik.sha) plan.doPobrania.push_back(sciezka);
        postep.dodaj(plik.ile);
    }
    plan.doSprawdzenia.clear();
    return !stop.stop();
}

}  // namespace zimbrel
