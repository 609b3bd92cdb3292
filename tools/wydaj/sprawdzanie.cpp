#include "tools/wydaj/sprawdzanie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "release/uklad_magazynu.h"
#include "shared/plik.h"
#include "shared/skrot.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel {
namespace {

// The content of the store's file `sciezka` when it is a regular file of at most `limit` bytes;
// nothing with `blad` set otherwise.
std::optional<std::string> czytaj(const std::string& magazyn, const std::string& sciezka,
                                  std::int64_t limit, std::string* blad) {
    BladOdczytu b;
    auto dane = czytajCalyPlik(magazyn + "/" + sciezka, limit, &b);
    if (dane) return dane;
    switch (b.co) {
        case BladOdczytu::otwarcie:
            *blad =
                sciezka + ": " + (b.errnoBledu == ENOENT ? "missing" : std::strerror(b.errnoBledu));
            break;
        case BladOdczytu::nieZwykly:
            *blad = sciezka + ": not a regular file";
            break;
        case BladOdczytu::zaDuzy:
            *blad = sciezka + ": " + std::to_string(b.rozmiar) + " bytes, more than the " +
                    std::to_string(limit) + " a client accepts";
            break;
        case BladOdczytu::czytanie:
            *blad = sciezka + ": cannot read";
            break;
    }
    return std::nullopt;
}

// The plain bytes of an object of the store, checked as a client checks them: the stored size
// equals the one announced, a packed object unpacks to exactly `ile` bytes, and the digest
// matches. Nothing with `blad` set otherwise.
std::optional<std::string> obiekt(const std::string& magazyn, const std::string& sciezka,
                                  std::int64_t ile, std::int64_t spakowane, const std::string& sha,
                                  std::string* blad) {
    std::int64_t rozmiar = spakowane > 0 ? spakowane : ile;
    auto dane = czytaj(magazyn, sciezka, rozmiar, blad);
    if (!dane) return std::nullopt;
    if (static_cast<std::int64_t>(dane->size()) != rozmiar) {
        *blad = sciezka + ": " + std::to_string(dane->size()) + " bytes, the release says " +
                std::to_string(rozmiar);
        return std::nullopt;
    }
    if (spakowane > 0) {
        dane = rozpakuj(*dane, ile);
        if (!dane) {
            *blad = sciezka + ": does not unpack to " + std::to_string(ile) + " bytes";
            return std::nullopt;
        }
    }
    if (skrotDanych(std::string_view(*dane)) != sha) {
        *blad = sciezka + ": its content's SHA-256 is not " + sha;
        return std::nullopt;
    }
    return dane;
}

// Why a descriptor that `czytajWydanie` refused was refused, as far as can be told.
std::string dlaczegoOdrzucone(const std::string& dane, const KluczWydania& klucz) {
    auto gdzie = dane.rfind("\npodpis ");
    if (gdzie == std::string::npos) return "no signature line \"podpis ...\"";
    std::string podpis = dane.substr(gdzie + 8);
    auto bialy = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!podpis.empty() && bialy(podpis.back())) podpis.pop_back();
    while (!podpis.empty() && bialy(podpis.front())) podpis.erase(0, 1);
    if (!sprawdzPodpis(std::string_view(dane).substr(0, gdzie + 1), podpis, klucz))
        return "the signature does not verify with this public key";
    return "signed, but not a valid descriptor (first line, number, digests or lengths)";
}

// What the checking threads share: the problems found and the objects already checked.
class Wspolne {
  public:
    void blad(std::string b) {
        std::lock_guard z(zamek_);
        if (widziane_.insert(b).second) bledy_.push_back(std::move(b));
    }
    // True the first time an object is seen.
    bool nowy(const std::string& sciezka) {
        std::lock_guard z(zamek_);
        return obiekty_.insert(sciezka).second;
    }
    std::vector<std::string> bledy() const {
        std::lock_guard z(zamek_);
        return bledy_;
    }
    std::int64_t obiekty() const {
        std::lock_guard z(zamek_);
        return static_cast<std::int64_t>(obiekty_.size());
    }

  private:
    mutable std::mutex zamek_;
    std::vector<std::string> bledy_;
    std::set<std::string> widziane_;
    std::set<std::string> obiekty_;
};

// Checks every chunk of one file and that together they have the file's digest.
void sprawdzPlik(const std::string& magazyn, const std::string& sciezka, const Plik& p,
                 Wspolne& w) {
    SkrotStrumienia skrot;
    bool wszystkie = true;
    for (const auto& kaw : p.kawalki) {
        std::string s = sciezkaKawalka(kaw);
        w.nowy(s);
        std::string blad;
        auto dane = obiekt(magazyn, s, kaw.ile, kaw.spakowane, kaw.sha, &blad);
        if (!dane) {
            w.blad(blad + " (a chunk of " + sciezka + ")");
            wszystkie = false;
            continue;
        }
        skrot.dodaj(*dane);
    }
    if (!wszystkie) return;
    std::string razem = skrot.koniec();
    if (!razem.empty() && razem != p.sha)
        w.blad(sciezka + ": its chunks do not add up to the file's SHA-256 " + p.sha);
}

}  // namespace

WynikSprawdzenia sprawdz(const std::string& magazynWejscie, const KluczWydania& klucz,
                         unsigned watki) {
    WynikSprawdzenia wynik;
    std::string magazyn = magazynWejscie;
    while (magazyn.size() > 1 && magazyn.back() == '/') magazyn.pop_back();
    std::string blad;

    auto opis = czytaj(magazyn, plikWydania, najwiecejWydania, &blad);
    if (!opis) {
        wynik.bledy.push_back(blad);
        return wynik;
    }
    wynik.wydanie = czytajWydanie(*opis, klucz);
    if (!wynik.wydanie) {
        wynik.bledy.push_back(std::string(plikWydania) + ": " + dlaczegoOdrzucone(*opis, klucz));
        return wynik;
    }
    const Wydanie& w = *wynik.wydanie;
    wynik.sprawdzone.push_back(std::string(plikWydania) + ": signature verified; release " +
                               std::to_string(w.numer) + ", " + std::to_string(w.adresy.size()) +
                               " address(es)");
    for (const auto& a : w.adresy)
        if (!adresDozwolony(a, &blad))
            wynik.bledy.push_back(std::string(plikWydania) + ": " + blad);

    std::string spis = sciezkaSpisu(w.spis, w.spisSpakowany);
    auto tekst = obiekt(magazyn, spis, w.spisIle, w.spisSpakowany, w.spis, &blad);
    if (!tekst) {
        wynik.bledy.push_back(blad + " (the manifest)");
    } else if (!(wynik.spis = czytajSpis(*tekst))) {
        wynik.bledy.push_back(spis + ": not a valid manifest");
    } else {
        std::int64_t kawalki = 0;
        for (const auto& [s, p] : *wynik.spis)
            kawalki += static_cast<std::int64_t>(p.kawalki.size());
        wynik.sprawdzone.push_back(spis + ": digest and syntax verified; " +
                                   std::to_string(wynik.spis->size()) + " files, " +
                                   std::to_string(kawalki) + " chunks");
    }

    Wspolne wspolne;
    std::string sciezkaProgramu = sciezkaKawalka(w.launcher);
    wspolne.nowy(sciezkaProgramu);
    if (!obiekt(magazyn, sciezkaProgramu, w.launcher.ile, w.launcher.spakowane, w.launcher.sha,
                &blad))
        wspolne.blad(blad + " (the start program)");
    else
        wynik.sprawdzone.push_back(sciezkaProgramu + ": the start program, " +
                                   std::to_string(w.launcher.ile) + " bytes, verified");

    if (wynik.spis) {
        std::vector<const Spis::value_type*> pliki;
        for (const auto& p : *wynik.spis) pliki.push_back(&p);
        // Largest files first, so one big file does not start last.
        std::stable_sort(pliki.begin(), pliki.end(),
                         [](auto* a, auto* b) { return a->second.ile > b->second.ile; });
        std::atomic<std::size_t> nastepny{0};
        unsigned n = watki ? watki : std::max(1u, std::thread::hardware_concurrency());
        {
            std::vector<std::jthread> watkiSprawdzania;
            for (unsigned i = 0; i < n; ++i)
                watkiSprawdzania.emplace_back([&] {
                    for (std::size_t j; (j = nastepny.fetch_add(1)) < pliki.size();)
                        sprawdzPlik(magazyn, pliki[j]->first, pliki[j]->second, wspolne);
                });
        }
        for (const auto* p : pliki) wynik.bajty += p->second.ile;
    }
    auto bledy = wspolne.bledy();
    wynik.obiekty = wspolne.obiekty();
    if (wynik.spis)
        wynik.sprawdzone.push_back(std::to_string(wynik.obiekty) + " chunk objects checked; " +
                                   std::to_string(wynik.spis->size()) + " files, " +
                                   std::to_string(wynik.bajty) + " bytes, " +
                                   (bledy.empty() ? "every file verified" : "with problems"));
    wynik.bledy.insert(wynik.bledy.end(), bledy.begin(), bledy.end());
    return wynik;
}

}  // namespace zimbrel
