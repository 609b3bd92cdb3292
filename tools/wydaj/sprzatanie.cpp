#include "tools/wydaj/sprzatanie.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "release/spis.h"
#include "release/uklad_magazynu.h"
#include "shared/deskryptor.h"
#include "shared/hex.h"
#include "shared/plik.h"
#include "shared/zwalniacz.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/magazyn.h"
#include "tools/wydaj/obiekt_magazynu.h"
#include "tools/wydaj/program_startowy.h"
#include "tools/wydaj/sprawdzanie.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;

// The names in the folder `folder`; empty when it cannot be read.
std::vector<std::string> nazwy(const std::string& folder) {
    std::vector<std::string> wynik;
    Uchwyt<DIR, closedir> d(::opendir(folder.c_str()));
    if (!d) return wynik;
    while (dirent* w = ::readdir(d.get())) {
        std::string n = w->d_name;
        if (n != "." && n != "..") wynik.push_back(std::move(n));
    }
    std::sort(wynik.begin(), wynik.end());
    return wynik;
}

// The release descriptor at the store's path `plik`, read with `klucz`; nothing when it does not.
std::optional<Wydanie> wczytajOpis(const std::string& magazyn, const std::string& plik,
                                   const KluczWydania& klucz) {
    auto dane = czytajZMagazynu(magazyn, plik, najwiecejWydania);
    if (!dane) return std::nullopt;
    return czytajWydanie(*dane, klucz);
}

// Adds every store path that `w` needs to `potrzebne`; the message when its manifest does not
// read and check out.
WynikKroku<> dodajPotrzebne(const std::string& magazyn, const Wydanie& w,
                            std::set<std::string>& potrzebne) {
    std::string spis = sciezkaSpisu(w.spis, w.spisSpakowany);
    potrzebne.insert(spis);
    potrzebne.insert(sciezkaKawalka(w.launcher));
    const std::string przed = "release " + std::to_string(w.numer) + ": ";
    auto tekst = czytajObiekt(magazyn, spis, w.spisIle, w.spisSpakowany, w.spis);
    if (!tekst) return Porazka{przed + tekst.blad()};
    auto s = czytajSpis(*tekst);
    if (!s) return Porazka{przed + spis + ": not a valid manifest"};
    for (const auto& [sciezka, p] : *s)
        for (const auto& k : p.kawalki) potrzebne.insert(sciezkaKawalka(k));
    return {};
}

// Success when the start program that release `w` of the store `magazyn` names trusts `klucz`
// (read from `plikKlucza`); it is looked at in a temporary copy.
WynikKroku<> programRelease(const std::string& magazyn, const Wydanie& w, const KluczPodpisu& klucz,
                            const std::string& plikKlucza) {
    const std::string sciezka = sciezkaKawalka(w.launcher);
    auto dane =
        czytajObiekt(magazyn, sciezka, w.launcher.ile, w.launcher.spakowane, w.launcher.sha.hex());
    if (!dane) return Porazka{dane.blad()};
    std::string kopia = (fs::temp_directory_path() / "zimbrel-program-XXXXXX").string();
    Deskryptor plik(::mkstemp(kopia.data()));
    if (!plik.otwarty()) return porazka(bladSystemu(Czynnosc::tworzenie, kopia));
    plik.zamknij();
    auto zapis = zapiszAtomowo(kopia, *dane, 0600);
    WynikKroku<> wynik;
    if (!zapis) {
        wynik = porazka(zapis.blad());
    } else if (programStartowy(kopia, *dane)) {
        // Only a start program of this system can be asked which key it trusts; anything else
        // was published without the command line's checks.
        wynik = programUfaKluczowi(kopia, sciezka, klucz.publicznyHex(), plikKlucza);
    }
    ::unlink(kopia.c_str());
    return wynik;
}

// When each release of the history of `magazyn` stopped being current: when the next descriptor,
// by the time it was written, went into the history. The last one has no end.
std::map<std::int64_t, fs::file_time_type> konceWydan(const std::string& magazyn,
                                                      const std::vector<std::int64_t>& numery) {
    std::vector<std::pair<fs::file_time_type, std::int64_t>> czasy;
    for (auto n : numery) {
        std::error_code e;
        auto t = fs::last_write_time(magazyn + "/" + sciezkaHistorii(n), e);
        if (!e) czasy.emplace_back(t, n);
    }
    std::sort(czasy.begin(), czasy.end());
    std::map<std::int64_t, fs::file_time_type> konce;
    for (std::size_t i = 0; i + 1 < czasy.size(); ++i) konce[czasy[i].second] = czasy[i + 1].first;
    return konce;
}

}  // namespace

WynikSprzatania sprzataj(const std::string& magazynWejscie, std::int64_t zostaw, bool proba,
                         std::chrono::seconds po, const CzekanieNaMagazyn& czekanie) {
    WynikSprzatania wynik;
    Magazyn magazyn(magazynWejscie);
    const std::string& folder = magazyn.folder();
    const std::string nicUsuniete = "; nothing was removed";
    auto blokada = zablokujMagazyn(folder, czekanie);
    if (!blokada) {
        wynik.blad = blokada.blad();
        return wynik;
    }

    // Everything below is decided from what the store holds now, under the lock.
    auto klucz = kluczHistorii(folder);
    if (!klucz) {
        wynik.blad = klucz.blad() + nicUsuniete;
        return wynik;
    }
    auto obecne = wczytajOpis(folder, plikWydania, *klucz);
    if (!obecne) {
        wynik.blad = std::string(plikWydania) + ": missing, or not signed with the history's key" +
                     nicUsuniete;
        return wynik;
    }
    std::set<std::string> potrzebne;
    if (auto dodane = dodajPotrzebne(folder, *obecne, potrzebne); !dodane) {
        wynik.blad = dodane.blad() + nicUsuniete;
        return wynik;
    }
    wynik.zachowane.push_back(obecne->numer);
    std::set<std::string> historia{sciezkaHistorii(obecne->numer)};
    auto numery = numeryHistorii(folder);
    const auto konce = konceWydan(folder, numery);
    const auto teraz = fs::file_time_type::clock::now();
    std::int64_t zostawione = 0;
    for (auto i = numery.rbegin(); i != numery.rend(); ++i) {
        if (*i == obecne->numer) continue;
        // An edge may still serve a descriptor that was current within `po`.
        auto koniec = konce.find(*i);
        const bool niedawne = koniec != konce.end() && teraz - koniec->second < po;
        if (zostawione >= zostaw && !niedawne) continue;
        // A history descriptor that no longer reads (another key) names nothing to keep.
        auto w = wczytajOpis(folder, sciezkaHistorii(*i), *klucz);
        if (!w || w->numer != *i) continue;
        if (auto dodane = dodajPotrzebne(folder, *w, potrzebne); !dodane) {
            wynik.blad = dodane.blad() + nicUsuniete;
            return wynik;
        }
        wynik.zachowane.push_back(*i);
        historia.insert(sciezkaHistorii(*i));
        if (!niedawne) ++zostawione;
    }

    // The files of the store that no kept release names, from a fresh scan.
    std::vector<std::pair<std::string, int>> zbedne;  // path, and 0 chunk, 1 manifest, 2 history
    for (const auto& d : nazwy(folder + "/k"))
        for (const auto& n : nazwy(folder + "/k/" + d)) zbedne.emplace_back("k/" + d + "/" + n, 0);
    for (const auto& n : nazwy(folder + "/spis")) zbedne.emplace_back("spis/" + n, 1);
    for (auto n : numery) zbedne.emplace_back(sciezkaHistorii(n), 2);
    for (const auto& [sciezka, rodzaj] : zbedne) {
        if (potrzebne.count(sciezka) || historia.count(sciezka)) continue;
        auto ile = magazyn.rozmiar(sciezka);
        if (!ile) continue;  // not a regular file: not ours to remove
        if (!proba) {
            if (auto usuniety = magazyn.usun(sciezka); !usuniety) {
                wynik.blad = usuniety.blad();
                return wynik;
            }
        }
        wynik.usuniete.push_back(sciezka);
        wynik.bajty += *ile;
        (rodzaj == 0 ? wynik.obiekty : rodzaj == 1 ? wynik.spisy : wynik.opisy) += 1;
    }
    if (!proba) {
        if (auto utrwalone = magazyn.utrwalFoldery(); !utrwalone) wynik.blad = utrwalone.blad();
    }
    return wynik;
}

WynikWydania przywroc(const UstawieniaPrzywrocenia& u) {
    WynikWydania wynik;
    if (u.z < 1 || u.numer < 1) {
        wynik.blad = "release numbers must be at least 1";
        return wynik;
    }
    if (u.numer > najwyzszyNumer) {
        wynik.blad = "the release number " + std::to_string(u.numer) + " is above " +
                     std::to_string(najwyzszyNumer) + ", the highest every client reads exactly";
        return wynik;
    }
    auto klucz = KluczPodpisu::wczytaj(u.klucz);
    if (!klucz) {
        wynik.blad = klucz.blad();
        return wynik;
    }
    Magazyn magazyn(u.magazyn);
    const std::string& folder = magazyn.folder();
    auto blokada = zablokujMagazyn(folder, u.czekanie);
    if (!blokada) {
        wynik.blad = blokada.blad();
        return wynik;
    }

    std::string plik = sciezkaHistorii(u.z);
    auto stare = sprawdzPlikWydania(folder, plik, klucz->publiczny());
    if (!stare.ok()) {
        wynik.blad =
            "release " + std::to_string(u.z) + " cannot be published again: " + stare.bledy.front();
        if (stare.bledy.size() > 1)
            wynik.blad += " (and " + std::to_string(stare.bledy.size() - 1) + " more problems)";
        return wynik;
    }
    if (u.tylkoProgramStartowy) {
        if (auto ufa = programRelease(folder, *stare.wydanie, *klucz, u.klucz); !ufa) {
            wynik.blad =
                "release " + std::to_string(u.z) + " cannot be published again: " + ufa.blad();
            return wynik;
        }
    }
    auto poprzedni = sprawdzNumer(folder, u.numer, *klucz, u.klucz, false, false, false);
    if (!poprzedni) {
        wynik.blad = poprzedni.blad();
        return wynik;
    }
    Wydanie w = *stare.wydanie;
    w.numer = u.numer;
    if (auto obecne = wczytajOpis(folder, plikWydania, klucz->publiczny()))
        w.adresy = obecne->adresy;
    auto opis = ogloszWydanie(magazyn, w, *klucz, u.klucz);
    if (!opis) {
        wynik.blad = opis.blad();
        return wynik;
    }
    wynik.wydanie = w;
    wynik.tekstWydania = std::move(*opis);
    wynik.poprzedniNumer = *poprzedni;
    if (stare.spis) {
        wynik.pliki = static_cast<std::int64_t>(stare.spis->size());
        wynik.bajty = stare.bajty;
    }
    return wynik;
}

}  // namespace zimbrel
