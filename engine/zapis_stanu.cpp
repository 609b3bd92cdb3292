// Reading and saving the installed release: ".spis" and ".stan" in the game folder.
#include <unistd.h>

#include "engine/aktualizacja.h"
#include "engine/stan_lokalny.h"
#include "shared/plik.h"
#include "shared/skrot.h"

namespace zimbrel {

void Aktualizacja::wczytajStan() {
    auto tekst = czytajCalyPlik(gra + ".spis");
    if (!tekst) return;
    auto mapa = czytajSpis(*tekst);
    if (!mapa) return;
    spis_ = std::move(*mapa);
    spisTekst_ = std::move(*tekst);

    auto stan = czytajCalyPlik(gra + ".stan");
    if (!stan) return;
    auto zapisany = czytajStanLokalny(*stan, skrotDanych(spisTekst_));
    if (!zapisany) return;
    numer_ = zapisany->numer;
    slady_ = std::move(zapisany->slady);
    if (!stalyAdres_) adresy_ = scalAdresy(zapisany->adresy, adresy_);
}

bool Aktualizacja::zapiszStan(const std::string& tekst, const Spis& mapa, std::int64_t numer,
                              const std::vector<std::string>& adresy) {
    std::string stan = naglowekStanu(numer, skrotDanych(tekst), adresy);
    Slady nowe;
    for (const auto& [sciezka, plik] : mapa) {
        auto slad = sladPliku(gra + sciezka);
        if (!slad) return false;
        nowe[sciezka] = *slad;
        stan += liniaSladu(sciezka, *slad);
    }
    ::unlink((gra + ".stan").c_str());
    if (!zapiszAtomowo(gra + ".spis", tekst, 0644)) return false;
    if (!zapiszAtomowo(gra + ".stan", stan, 0644)) return false;
    spisTekst_ = tekst;
    spis_ = mapa;
    slady_ = std::move(nowe);
    numer_ = numer;
    return true;
}

}  // namespace zimbrel
