#include "engine/zapis_stanu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "engine/stan_lokalny.h"
#include "shared/plik.h"
#include "shared/rownolegle.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

ZnakStanu::Wersja wersja(const std::string& sciezka) {
    struct stat s {};
    if (::lstat(sciezka.c_str(), &s) != 0) return {};
    auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return {true, s.st_dev, s.st_ino, s.st_size, ns(s.st_mtim), ns(s.st_ctim)};
}

}  // namespace

Zainstalowane wczytajZainstalowane(const std::string& gra) {
    Zainstalowane z;
    auto tekst = czytajPlikStanu(gra + ".spis");
    if (!tekst) return z;
    // The parse is most of the work; the digest and ".stan" need only the bytes.
    std::optional<Spis> mapa;
    std::string skrot;
    std::optional<std::string> stan;
    rownolegle(2, [&](std::size_t i) {
        if (i == 0) {
            mapa = czytajSpis(*tekst);
        } else {
            skrot = skrotDanych(*tekst);
            stan = czytajPlikStanu(gra + ".stan").wartosc();
        }
    });
    if (!mapa) return z;
    z.spis = std::move(*mapa);
    z.spisTekst = std::move(*tekst);
    z.skrot = std::move(skrot);

    if (!stan) return z;
    auto zapisany = czytajStanLokalny(*stan, z.skrot);
    if (!zapisany) return z;
    z.numer = zapisany->numer;
    z.slady = std::move(zapisany->slady);
    z.adresy = std::move(zapisany->adresy);
    return z;
}

Wynik<Zainstalowane> zapiszZainstalowane(const std::string& gra, const std::string& tekst,
                                         const Spis& mapa, std::int64_t numer,
                                         const std::vector<std::string>& adresy,
                                         const Slady* znane) {
    std::string skrot = skrotDanych(tekst);
    std::string stan = naglowekStanu(numer, skrot, adresy);
    Slady nowe;
    for (const auto& [sciezka, plik] : mapa) {
        std::optional<Slad> slad;
        if (!znane) {
            slad = sladPliku(gra + sciezka);
        } else if (auto z = znane->find(sciezka); z != znane->end()) {
            slad = z->second;
        }
        if (!slad) return Blad{Czynnosc::otwarcie, znane ? ENOENT : errno, sciezka};
        nowe[sciezka] = *slad;
        stan += liniaSladu(sciezka, *slad);
    }
    ::unlink((gra + ".stan").c_str());
    if (auto w = zapiszAtomowo(gra + ".spis", tekst, 0644); !w) return w.blad();
    if (auto w = zapiszAtomowo(gra + ".stan", stan, 0644); !w) return w.blad();
    return Zainstalowane{numer, tekst, mapa, std::move(nowe), adresy, std::move(skrot)};
}

ZnakStanu znakStanu(const std::string& gra) {
    return {wersja(gra + ".spis"), wersja(gra + ".stan")};
}

std::int64_t wczytajNajwyzsze(const std::string& plik) {
    auto tekst = czytajPlikStanu(plik, 64);
    std::int64_t numer = 0;
    if (!tekst ||
        std::from_chars(tekst->data(), tekst->data() + tekst->size(), numer).ec != std::errc()) {
        return 0;
    }
    return std::max<std::int64_t>(numer, 0);
}

Wynik<void> zapiszNajwyzsze(const std::string& plik, std::int64_t numer) {
    if (numer <= wczytajNajwyzsze(plik)) return {};
    return zapiszAtomowo(plik, std::to_string(numer) + "\n", 0644);
}

}  // namespace zimbrel
