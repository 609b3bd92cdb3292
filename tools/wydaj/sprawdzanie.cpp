/*
 * Verifies a release from the top down: the signed descriptor, the manifest it names, the start
 * program, then the files' chunks, either all or a random sample. Everything is read through a
 * reader function, so a folder and any other source take the same path. A refused descriptor ends
 * the check, as nothing below it can be located; later problems are collected and the check goes
 * on. Worker threads draw indexes from an atomic counter and report to one mutex-guarded
 * collector, which is copied into the result after the block holding the threads ends.
 */
#include "tools/wydaj/sprawdzanie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "release/uklad_magazynu.h"
#include "shared/plik.h"
#include "shared/skrot.h"
#include "shared/watki.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/obiekt_magazynu.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel {
namespace {

// Why a descriptor that `czytajWydanie` refused was refused, as far as can be told.
std::string dlaczegoOdrzucone(const std::string& dane, const KluczWydania& klucz) {
    // The last such line is taken as the signature. The newline before it belongs to the signed
    // text, hence `gdzie + 1` below, while `gdzie + 8` skips the whole marker.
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
        // The set gets a copy before the string is moved into the list. Messages name the file, so
        // a bad chunk used twice in one file is reported once, but used in two files it is
        // reported for both.
        if (widziane_.insert(b).second) bledy_.push_back(std::move(b));
    }
    // True the first time an object is seen.
    bool nowy(const std::string& sciezka) {
        std::lock_guard z(zamek_);
        return obiekty_.insert(sciezka).second;
    }
    // Returns a copy made under the lock, so the caller can walk it without holding the lock.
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
void sprawdzPlik(const CzytnikMagazynu& magazyn, const std::string& sciezka, const Plik& p,
                 Wspolne& w, PostepWydania* postep) {
    // One running digest is fed in chunk order, so the chunks of a file are read one after
    // another; the parallelism is between files.
    SkrotStrumienia skrot;
    bool wszystkie = true;
    for (const auto& kaw : p.kawalki) {
        std::string s = sciezkaKawalka(kaw);
        // The answer is ignored on purpose: a chunk already seen is read again, because its bytes
        // are needed for this file's digest too. The call only keeps the count of distinct
        // objects.
        w.nowy(s);
        auto dane = czytajObiekt(magazyn, s, kaw.ile, kaw.spakowane, kaw.sha.hex());
        // Counted before the result is looked at, so the progress reaches its total even when
        // chunks are bad.
        if (postep) postep->bajty(kaw.ile);
        if (!dane) {
            w.blad(dane.blad() + " (a chunk of " + sciezka + ")");
            wszystkie = false;
            continue;
        }
        skrot.dodaj(*dane);
    }
    if (postep) postep->plik();
    // With a chunk left out the digest could not match, and a second message would only repeat the
    // first problem.
    if (!wszystkie) return;
    std::string razem = skrot.koniec();
    if (!razem.empty() && razem != p.sha)
        w.blad(sciezka + ": its chunks do not add up to the file's SHA-256 " + p.sha.hex());
}

// Checks the descriptor at the store's path `plik` and everything it names into `wynik`.
// Checks `probka` chunk objects of `spis` chosen at random (all of them when it has fewer), each
// as a client checks it; the files' digests are not added up.
void sprawdzProbke(const CzytnikMagazynu& magazyn, const Spis& spis, std::int64_t probka,
                   unsigned watki, Wspolne& wspolne, WynikSprawdzenia& wynik) {
    // Keyed by digest, so a chunk shared by three files is one candidate, not three. emplace keeps
    // the first file met, which is used only in messages.
    std::map<Skrot, std::pair<Kawalek, std::string>> wszystkie;  // digest: chunk, a file
    for (const auto& [sciezka, p] : spis)
        for (const auto& k : p.kawalki) wszystkie.emplace(k.sha, std::pair{k, sciezka});
    std::vector<const std::pair<Kawalek, std::string>*> wybrane;
    wybrane.reserve(wszystkie.size());
    // The pointers lead into map nodes, so the map must not change until the threads are done.
    for (const auto& [sha, k] : wszystkie) wybrane.push_back(&k);
    // Shuffling everything and then cutting the list gives a sample without repeats.
    std::shuffle(wybrane.begin(), wybrane.end(), std::mt19937_64(std::random_device{}()));
    if (static_cast<std::int64_t>(wybrane.size()) > probka)
        wybrane.resize(static_cast<std::size_t>(probka));
    std::atomic<std::size_t> nastepny{0};
    const std::size_t n = watki ? watki : rdzenie();
    {
        // The group is declared after the counter and the list, and in its own block, because the
        // threads use both by reference.
        GrupaWatkow grupa;
        for (std::size_t i = 0; i < n; ++i)
            grupa.uruchom([&] {
                // fetch_add hands each index to one thread. With 5 chosen chunks and 2 threads, 0
                // to 4 are handed out, then 5 and 6 end the two loops.
                for (std::size_t j; (j = nastepny.fetch_add(1)) < wybrane.size();) {
                    const auto& [k, plik] = *wybrane[j];
                    const std::string s = sciezkaKawalka(k);
                    wspolne.nowy(s);
                    if (auto dane = czytajObiekt(magazyn, s, k.ile, k.spakowane, k.sha.hex());
                        !dane)
                        wspolne.blad(dane.blad() + " (a chunk of " + plik + ")");
                }
            });
    }
    wynik.sprawdzone.push_back(std::to_string(wybrane.size()) + " of " +
                               std::to_string(wszystkie.size()) +
                               " chunk objects checked, chosen at random");
}

// Checks the descriptor at `plik` and what it names, filling `wynik` with problems in `bledy` and
// confirmed facts in `sprawdzone`. A `probka` above 0 checks that many chunks at random; 0 checks
// every file in full.
void sprawdzOpis(const CzytnikMagazynu& magazyn, const std::string& plik, const KluczWydania& klucz,
                 unsigned watki, PostepWydania* postep, WynikSprawdzenia& wynik,
                 std::int64_t probka = 0) {
    auto opis = magazyn(plik, najwiecejWydania);
    if (!opis) {
        wynik.bledy.push_back(opis.blad());
        return;
    }
    // czytajWydanie gives only acceptance or refusal, so on refusal the text is examined again
    // just to word the message.
    wynik.wydanie = czytajWydanie(*opis, klucz);
    if (!wynik.wydanie) {
        wynik.bledy.push_back(plik + ": " + dlaczegoOdrzucone(*opis, klucz));
        return;
    }
    const Wydanie& w = *wynik.wydanie;
    wynik.sprawdzone.push_back(plik + ": signature verified; release " + std::to_string(w.numer) +
                               ", " + std::to_string(w.adresy.size()) + " address(es)");
    // A refused address is recorded but does not stop the check, as the objects are read through
    // `magazyn` and not from these addresses.
    for (const auto& a : w.adresy)
        if (auto dozwolony = adresDozwolony(a); !dozwolony)
            wynik.bledy.push_back(plik + ": " + dozwolony.blad());

    std::string spis = sciezkaSpisu(w.spis, w.spisSpakowany);
    // A bad manifest leaves `wynik.spis` empty: the start program is still checked, and the steps
    // over files are skipped.
    auto tekst = czytajObiekt(magazyn, spis, w.spisIle, w.spisSpakowany, w.spis);
    if (!tekst) {
        wynik.bledy.push_back(tekst.blad() + " (the manifest)");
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
    // Registered with the chunks, so it is part of the object count: a sample of 10 gives 11
    // objects, or 10 when the start program's object is among those drawn.
    wspolne.nowy(sciezkaProgramu);
    if (auto program = czytajObiekt(magazyn, sciezkaProgramu, w.launcher.ile, w.launcher.spakowane,
                                    w.launcher.sha.hex());
        !program)
        wspolne.blad(program.blad() + " (the start program)");
    else
        wynik.sprawdzone.push_back(sciezkaProgramu + ": the start program, " +
                                   std::to_string(w.launcher.ile) + " bytes, verified");

    // The sample path returns early: it reports no progress and leaves `wynik.bajty` alone, since
    // whole files are not verified.
    if (wynik.spis && probka > 0) {
        sprawdzProbke(magazyn, *wynik.spis, probka, watki, wspolne, wynik);
        auto bledy = wspolne.bledy();
        wynik.obiekty = wspolne.obiekty();
        wynik.bledy.insert(wynik.bledy.end(), bledy.begin(), bledy.end());
        return;
    }
    if (wynik.spis) {
        std::vector<const Spis::value_type*> pliki;
        std::int64_t bajty = 0;
        for (const auto& p : *wynik.spis) {
            // Pointers to the manifest's entries avoid copying chunk lists; `wynik.spis` must stay
            // unchanged while the threads run.
            pliki.push_back(&p);
            bajty += p.second.ile;
        }
        // The totals are announced before any thread starts reporting bytes and files.
        if (postep) postep->poczatek(static_cast<std::int64_t>(pliki.size()), bajty);
        // Largest files first, so one big file does not start last.
        std::stable_sort(pliki.begin(), pliki.end(),
                         [](auto* a, auto* b) { return a->second.ile > b->second.ile; });
        std::atomic<std::size_t> nastepny{0};
        // A thread count of 0 means one thread for each core that rdzenie() reports.
        const std::size_t n = watki ? watki : rdzenie();
        {
            GrupaWatkow watkiSprawdzania;
            for (std::size_t i = 0; i < n; ++i)
                watkiSprawdzania.uruchom([&] {
                    for (std::size_t j; (j = nastepny.fetch_add(1)) < pliki.size();)
                        sprawdzPlik(magazyn, pliki[j]->first, pliki[j]->second, wspolne, postep);
                });
        }
        wynik.bajty = bajty;
    }
    auto bledy = wspolne.bledy();
    // Read after the threads' block, when no more objects are being added.
    wynik.obiekty = wspolne.obiekty();
    if (wynik.spis && bledy.empty())
        wynik.sprawdzone.push_back(std::to_string(wynik.obiekty) + " chunk objects checked; " +
                                   std::to_string(wynik.spis->size()) + " files, " +
                                   std::to_string(wynik.bajty) + " bytes, every file verified");
    wynik.bledy.insert(wynik.bledy.end(), bledy.begin(), bledy.end());
}

}  // namespace

WynikSprawdzenia sprawdz(const std::string& magazynWejscie, const KluczWydania& klucz,
                         unsigned watki, PostepWydania* postep) {
    return sprawdzPlikWydania(magazynWejscie, plikWydania, klucz, watki, postep);
}

WynikSprawdzenia sprawdzPlikWydania(const std::string& magazynWejscie, const std::string& plik,
                                    const KluczWydania& klucz, unsigned watki,
                                    PostepWydania* postep) {
    WynikSprawdzenia wynik;
    // Drops trailing slashes, so "store//" becomes "store", while a lone "/" stays the root
    // folder.
    std::string magazyn = magazynWejscie;
    while (magazyn.size() > 1 && magazyn.back() == '/') magazyn.pop_back();
    wynik.plik = plik;
    sprawdzOpis(czytnikFolderu(magazyn), plik, klucz, watki, postep, wynik);
    return wynik;
}

// Takes any reader, and is the only entry point that passes on a sample size; the reader is called
// from several threads at once.
WynikSprawdzenia sprawdzMagazyn(const CzytnikMagazynu& czytnik, const KluczWydania& klucz,
                                unsigned watki, PostepWydania* postep, std::int64_t probka) {
    WynikSprawdzenia wynik;
    wynik.plik = plikWydania;
    sprawdzOpis(czytnik, plikWydania, klucz, watki, postep, wynik, probka);
    return wynik;
}

std::vector<std::string> plikiDoSprawdzenia(const std::string& magazyn, bool wszystkie) {
    std::vector<std::string> pliki{plikWydania};
    if (wszystkie) {
        auto numery = numeryHistorii(magazyn);
        // Walked backwards, so the history follows the current descriptor in the reverse of the
        // order numeryHistorii gives: 1, 2, 3 is listed as 3, 2, 1.
        for (auto i = numery.rbegin(); i != numery.rend(); ++i)
            pliki.push_back(sciezkaHistorii(*i));
    }
    return pliki;
}

}  // namespace zimbrel
