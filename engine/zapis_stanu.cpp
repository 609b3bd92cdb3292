/*
 * Loads and saves the record of the installed release: the manifest in .spis, and the number,
 * addresses and fingerprints in .stan. The two are tied by digest: the header of .stan names the
 * digest of .spis, and a .stan that names another is ignored. Loading therefore hashes .spis
 * first, and parses it only when the full record is wanted or .stan is unusable. Saving prepares
 * the whole .stan before it touches .spis, and puts .stan in place last. A separate small file
 * holds a number that zapiszNajwyzsze only raises.
 */
#include "engine/zapis_stanu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "engine/stan_lokalny.h"
#include "release/tekst.h"
#include "shared/czytnik_linii.h"
#include "shared/plik.h"
#include "shared/rownolegle.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

// lstat looks at the name itself, so a symbolic link is described rather than its target; a
// failure gives a default Wersja.
ZnakStanu::Wersja wersja(const std::string& sciezka) {
    struct stat s {};
    if (::lstat(sciezka.c_str(), &s) != 0) return {};
    auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return {true, s.st_dev, s.st_ino, s.st_size, ns(s.st_mtim), ns(s.st_ctim)};
}

}  // namespace

namespace {

// The digest text of ".spis" (empty when it cannot be read), parsed into `mapa` when given.
std::string czytajSpisPliku(const std::string& gra, std::optional<Spis>* mapa) {
    // Hashing and parsing share one pass, so the digest belongs to exactly the bytes parsed.
    // Without mapa nothing is parsed, and the digest alone does not show that the manifest is well
    // formed.
    SkrotStrumienia skrot;
    CzytnikSpisu czytnik;
    auto w = czytajPlikStanuPoKawalku(gra + ".spis", [&](std::string_view k) {
        if (mapa) czytnik.dodaj(k);
        return skrot.dodaj(k);
    });
    if (!w) return {};
    if (mapa) *mapa = czytnik.koniec();
    return skrot.koniec();
}

// What ".stan" says when it was written for the manifest of digest `skrot`: the number, the
// addresses and, when `zSladami`, every fingerprint; nothing otherwise. Read line by line.
std::optional<StanLokalny> czytajStanPliku(const std::string& gra, const std::string& skrot,
                                           bool zSladami) {
    auto czytnik = CzytnikLinii::otworz(gra + ".stan");
    if (!czytnik) return std::nullopt;
    auto pierwsza = czytnik->nastepna();
    if (!pierwsza || !poprawneUtf8(*pierwsza)) return std::nullopt;
    auto numer = numerZNaglowka(*pierwsza, skrot);
    if (!numer) return std::nullopt;
    StanLokalny stan;
    stan.numer = *numer;
    while (auto linia = czytnik->nastepna()) {
        // Valid UTF-8 line by line is valid UTF-8 whole: LF lies in no multi-byte sequence.
        if (!poprawneUtf8(*linia)) return std::nullopt;
        if (zSladami || linia->starts_with("adres")) dodajLinie(stan, *linia);
    }
    if (czytnik->blad()) return std::nullopt;
    return stan;
}

}  // namespace

Zainstalowane wczytajPelne(const std::string& gra) {
    Zainstalowane z;
    std::optional<Spis> mapa;
    std::string skrot = czytajSpisPliku(gra, &mapa);
    if (skrot.empty() || !mapa) return z;
    z.spis = std::move(*mapa);
    z.skrot = std::move(skrot);
    z.jest = true;
    z.pelne = true;
    if (auto zapisany = czytajStanPliku(gra, z.skrot, true)) {
        z.numer = zapisany->numer;
        z.slady = std::move(zapisany->slady);
        z.adresy = std::move(zapisany->adresy);
    }
    return z;
}

Zainstalowane wczytajZainstalowane(const std::string& gra) {
    std::string skrot = czytajSpisPliku(gra, nullptr);
    if (skrot.empty()) return {};
    auto zapisany = czytajStanPliku(gra, skrot, false);
    // With no usable .stan the manifest is parsed after all, so an unparsable .spis is not
    // reported as installed on its digest alone. Otherwise spis and slady stay unfilled and pelne
    // is not set.
    if (!zapisany) return wczytajPelne(gra);
    Zainstalowane z;
    z.numer = zapisany->numer;
    z.adresy = std::move(zapisany->adresy);
    z.skrot = std::move(skrot);
    z.jest = true;
    return z;
}

namespace {

// Looks fingerprints up as `ZnaneSlady` says: the map first, then the paths through an index
// sorted by path.
class Odnajdywanie {
  public:
    // Keeps a reference to z, which must outlive this object. The index holds positions, not
    // paths, so sciezki and ich stay paired: for the paths b, a it becomes 1, 0. ich needs an
    // entry for each path.
    explicit Odnajdywanie(const ZnaneSlady& z) : z_(z) {
        if (!z_.sciezki || !z_.ich) return;
        kolejnosc_.resize(z_.sciezki->size());
        for (std::size_t i = 0; i < kolejnosc_.size(); ++i) kolejnosc_[i] = i;
        const auto& s = *z_.sciezki;
        if (!std::is_sorted(s.begin(), s.end())) {
            std::sort(kolejnosc_.begin(), kolejnosc_.end(),
                      [&s](std::size_t a, std::size_t b) { return s[a] < s[b]; });
        }
    }

    std::optional<Slad> znajdz(const std::string& sciezka) const {
        if (z_.slady) {
            if (auto it = z_.slady->find(sciezka); it != z_.slady->end()) return it->second;
        }
        if (kolejnosc_.empty()) return std::nullopt;
        const auto& s = *z_.sciezki;
        auto it = std::lower_bound(kolejnosc_.begin(), kolejnosc_.end(), sciezka,
                                   [&s](std::size_t i, std::string_view p) { return s[i] < p; });
        if (it == kolejnosc_.end() || s[*it] != std::string_view(sciezka)) return std::nullopt;
        return (*z_.ich)[*it];
    }

  private:
    const ZnaneSlady& z_;
    std::vector<std::size_t> kolejnosc_;
};

// Bytes of ".stan" text gathered before each write of its temporary file.
constexpr std::size_t wBuforzeStanu = 1 << 20;

}  // namespace

Wynik<Zainstalowane> zapiszZainstalowane(const std::string& gra, const ZrodloSpisu& zrodlo,
                                         const Spis& mapa, std::int64_t numer,
                                         const std::vector<std::string>& adresy,
                                         const ZnaneSlady* znane) {
    auto plikStanu = ZapisWCalosci::utworz(gra + ".stan");
    if (!plikStanu) return plikStanu.blad();
    std::string tekst = naglowekStanu(numer, zrodlo.skrot, adresy);
    const std::optional<Odnajdywanie> odnajdywanie =
        znane ? std::optional<Odnajdywanie>(std::in_place, *znane) : std::nullopt;
    for (const auto& [sciezka, plik] : mapa) {
        std::optional<Slad> slad =
            odnajdywanie ? odnajdywanie->znajdz(sciezka) : sladPliku(gra + sciezka);
        // A path missing from znane is an error, not a reason to measure the file. Returning here
        // leaves the current .spis and .stan as they were.
        if (!slad) return Blad{Czynnosc::otwarcie, znane ? ENOENT : errno, sciezka};
        tekst += liniaSladu(sciezka, *slad);
        if (tekst.size() >= wBuforzeStanu) {
            if (auto w = plikStanu->dopisz(tekst); !w) return w.blad();
            tekst.clear();
        }
    }
    if (auto w = plikStanu->dopisz(tekst); !w) return w.blad();
    if (auto w = plikStanu->zakoncz(0644); !w) return w.blad();
    ::unlink((gra + ".stan").c_str());
    // zrodlo.skrot must be the digest of the .spis that ends up in place, or the next load rejects
    // this .stan. With neither tekst nor plik set, the existing .spis stays.
    if (zrodlo.tekst) {
        if (auto w = zapiszAtomowo(gra + ".spis", *zrodlo.tekst, 0644); !w) return w.blad();
    } else if (zrodlo.plik) {
        if (auto w = zrodlo.plik->zakoncz(0644); !w) return w.blad();
        if (auto w = zrodlo.plik->podstaw(); !w) return w.blad();
    }
    // This comes last, so a run stopped just before it leaves the .spis without a .stan, which
    // loads as installed but with no saved number.
    if (auto w = plikStanu->podstaw(); !w) return w.blad();
    Zainstalowane z;
    z.numer = numer;
    z.adresy = adresy;
    z.skrot = zrodlo.skrot;
    z.jest = true;
    return z;
}

ZnakStanu znakStanu(const std::string& gra) {
    return {wersja(gra + ".spis"), wersja(gra + ".stan")};
}

std::int64_t wczytajNajwyzsze(const std::string& plik) {
    auto tekst = czytajPlikStanu(plik, 64);
    // from_chars stops at the first non-digit, so 12 and a line feed read as 12; empty text, a
    // leading space, an int64 overflow or a negative number gives 0.
    std::int64_t numer = 0;
    if (!tekst ||
        std::from_chars(tekst->data(), tekst->data() + tekst->size(), numer).ec != std::errc()) {
        return 0;
    }
    return std::max<std::int64_t>(numer, 0);
}

Wynik<void> zapiszNajwyzsze(const std::string& plik, std::int64_t numer) {
    // A number not above the stored one reports success and writes nothing; as an unreadable file
    // counts as 0, zero or less is never written.
    if (numer <= wczytajNajwyzsze(plik)) return {};
    return zapiszAtomowo(plik, std::to_string(numer) + "\n", 0644);
}

}  // namespace zimbrel
