/*
 * Reads and writes the line-based state text: a header that ties it to one manifest digest, then
 * address and fingerprint lines. czytajStanLokalny checks the encoding and the header before it
 * passes the later lines to dodajLinie, which stores what czytajLinieStanu recognises.
 * naglowekStanu and liniaSladu build the same line forms, so a change of format has to be made on
 * both sides.
 */
#include "engine/stan_lokalny.h"

#include <algorithm>

#include "release/tekst.h"

namespace zimbrel {

LiniaStanu czytajLinieStanu(std::string_view linia) {
    std::string_view w[4];
    std::size_t ile = slowa(linia, w, 4);
    if (ile == 4 && w[0] == "f") {
        auto rozmiar = liczba(w[1]);
        auto czas = liczba(w[2]);
        // A negative time is accepted, a negative size is not; a refused line ends up as inna.
        if (rozmiar && czas && *rozmiar >= 0) {
            return {LiniaStanu::Rodzaj::slad, w[3], Slad{*rozmiar, *czas}};
        }
    } else if (ile == 2 && w[0] == "adres") {
        return {LiniaStanu::Rodzaj::adres, w[1], {}};
    }
    return {};
}

std::optional<std::int64_t> numerZNaglowka(std::string_view linia, std::string_view skrotSpisu) {
    std::string_view w[3];
    // A header with another digest is refused before its number is looked at, so fingerprints
    // saved for one manifest are not taken for another's.
    if (slowa(linia, w, 3) != 3 || w[0] != "ZBSTAN1" || w[2] != skrotSpisu) return std::nullopt;
    return liczba(w[1]);
}

std::optional<StanLokalny> czytajStanLokalny(std::string_view tekst, std::string_view skrotSpisu) {
    if (!poprawneUtf8(tekst)) return std::nullopt;
    auto linie = niepusteLinie(tekst);
    if (linie.empty()) return std::nullopt;
    auto numer = numerZNaglowka(linie[0], skrotSpisu);
    if (!numer) return std::nullopt;

    StanLokalny stan;
    stan.numer = *numer;
    for (std::size_t i = 1; i < linie.size(); ++i) dodajLinie(stan, linie[i]);
    return stan;
}

void dodajLinie(StanLokalny& stan, std::string_view linia) {
    LiniaStanu l = czytajLinieStanu(linia);
    if (l.rodzaj == LiniaStanu::Rodzaj::slad) {
        // Records usually come in path order: then each goes at the end.
        if (stan.slady.empty() || stan.slady.rbegin()->first < l.tekst) {
            stan.slady.emplace_hint(stan.slady.end(), l.tekst, l.slad);
        } else {
            // Reached for a path out of order or equal to the last one; assignment replaces the
            // earlier record, which emplace_hint would keep.
            stan.slady[std::string(l.tekst)] = l.slad;
        }
    } else if (l.rodzaj == LiniaStanu::Rodzaj::adres) {
        stan.adresy.emplace_back(l.tekst);
    }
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
        // The search covers what was just added too: saved a, b, a with present b, c, c gives a,
        // b, a, c.
        if (std::find(wynik.begin(), wynik.end(), a) == wynik.end()) wynik.push_back(a);
    }
    return wynik;
}

}  // namespace zimbrel
