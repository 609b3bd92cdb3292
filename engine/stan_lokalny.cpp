#include "engine/stan_lokalny.h"

#include <algorithm>

#include "release/tekst.h"

namespace zimbrel {

std::optional<StanLokalny> czytajStanLokalny(std::string_view tekst, std::string_view skrotSpisu) {
    if (!poprawneUtf8(tekst)) return std::nullopt;
    auto linie = niepusteLinie(tekst);
    if (linie.empty()) return std::nullopt;
    auto naglowek = slowa(linie[0]);
    if (naglowek.size() != 3 || naglowek[0] != "ZBSTAN1" || naglowek[2] != skrotSpisu) {
        return std::nullopt;
    }
    auto numer = liczba(naglowek[1]);
    if (!numer) return std::nullopt;

    StanLokalny stan;
    stan.numer = *numer;
    for (std::size_t i = 1; i < linie.size(); ++i) {
        std::string_view w[4];
        std::size_t ile = slowa(linie[i], w, 4);
        if (ile == 4 && w[0] == "f") {
            auto rozmiar = liczba(w[1]);
            auto czas = liczba(w[2]);
            if (rozmiar && czas && *rozmiar >= 0) {
                // Records usually come in path order: then each goes at the end.
                if (stan.slady.empty() || stan.slady.rbegin()->first < w[3]) {
                    stan.slady.emplace_hint(stan.slady.end(), w[3], Slad{*rozmiar, *czas});
                } else {
                    stan.slady[std::string(w[3])] = Slad{*rozmiar, *czas};
                }
            }
        } else if (ile == 2 && w[0] == "adres") {
            stan.adresy.emplace_back(w[1]);
        }
    }
    return stan;
}

std::string naglowekStanu(std::int64_t numer, std::string_view skrotSpisu,
                          const std::vector<std::string>& adresy) {
    std::string tekst = "ZBSTAN1 " + std::to_string(numer) + " " + std::string(skrotSpisu) + "\n";
    for (const auto& adres : adresy) tekst += "adres " + adres + "\n";
    return tekst;
}

std::string liniaSladu(const std::string& sciezka, const Slad& s) {
    return "f " + std::to_string(s.ile) + " " + std::to_string(s.czas) + " " + sciezka + "\n";
}

std::vector<std::string> scalAdresy(const std::vector<std::string>& zapamietane,
                                    const std::vector<std::string>& obecne) {
    std::vector<std::string> wynik = zapamietane;  // kept as saved, repeats included
    for (const auto& a : obecne) {
        if (std::find(wynik.begin(), wynik.end(), a) == wynik.end()) wynik.push_back(a);
    }
    return wynik;
}

}  // namespace zimbrel
