#include "tools/wydaj/lista.h"

#include <ctime>
#include <filesystem>
#include <set>

#include "release/spis.h"
#include "release/uklad_magazynu.h"
#include "release/wydanie.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/obiekt_magazynu.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;

// The modification time of `sciezka` as UTC text, empty when it cannot be had.
std::string dataPliku(const std::string& sciezka) {
    std::error_code e;
    const auto t = fs::last_write_time(sciezka, e);
    if (e) return {};
    const auto s = std::chrono::file_clock::to_sys(t);
    const std::time_t c = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(s));
    std::tm tm{};
    if (!::gmtime_r(&c, &tm)) return {};
    char tekst[32];
    std::strftime(tekst, sizeof tekst, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return tekst;
}

}  // namespace

WynikKroku<std::vector<WydanieMagazynu>> listaWydan(const std::string& magazyn) {
    auto klucz = kluczHistorii(magazyn);
    if (!klucz) return Porazka{klucz.blad()};
    std::int64_t obecny = 0;
    if (auto opis = czytajZMagazynu(magazyn, plikWydania, najwiecejWydania)) {
        if (auto w = czytajWydanie(*opis, *klucz)) obecny = w->numer;
    }
    std::vector<WydanieMagazynu> lista;
    auto numery = numeryHistorii(magazyn);
    for (auto n = numery.rbegin(); n != numery.rend(); ++n) {
        WydanieMagazynu r;
        r.numer = *n;
        r.obecne = *n == obecny;
        r.data = dataPliku(magazyn + "/" + sciezkaHistorii(*n));
        auto opis = czytajZMagazynu(magazyn, sciezkaHistorii(*n), najwiecejWydania);
        auto w = opis ? czytajWydanie(*opis, *klucz) : std::nullopt;
        if (!w || w->numer != *n) {
            r.blad = sciezkaHistorii(*n) + ": not a release signed with the history's key";
            lista.push_back(std::move(r));
            continue;
        }
        auto tekst = czytajObiekt(magazyn, sciezkaSpisu(w->spis, w->spisSpakowany), w->spisIle,
                                  w->spisSpakowany, w->spis);
        auto spis = tekst ? czytajSpis(*tekst) : std::nullopt;
        if (!spis) {
            r.blad = tekst ? sciezkaSpisu(w->spis, w->spisSpakowany) + ": not a valid manifest"
                           : tekst.blad();
            lista.push_back(std::move(r));
            continue;
        }
        std::set<Skrot> obiekty{w->launcher.sha};
        for (const auto& [sciezka, p] : *spis) {
            ++r.pliki;
            r.bajty += p.ile;
            for (const auto& k : p.kawalki) obiekty.insert(k.sha);
        }
        r.obiekty = static_cast<std::int64_t>(obiekty.size()) + 1;  // and the manifest
        lista.push_back(std::move(r));
    }
    return lista;
}

}  // namespace zimbrel
