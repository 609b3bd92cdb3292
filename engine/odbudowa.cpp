#include "engine/odbudowa.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include "engine/bez_dowiazan.h"
#include "engine/kawalki.h"
#include "engine/planowanie.h"
#include "engine/podmiana.h"
#include "engine/pula.h"
#include "engine/sprawdzanie_w_toku.h"
#include "engine/uklad_kopii.h"
#include "engine/umieszczanie.h"
#include "platform/pamiec.h"
#include "platform/utrwalenie.h"
#include "shared/blad.h"
#include "shared/deskryptor.h"
#include "shared/log.h"
#include "shared/plik.h"
#include "shared/rownolegle.h"

namespace zimbrel {
namespace {

constexpr rlim_t najwiecejPlikow = 8192;
// Allocator arenas the rebuild's threads share (placing, downloading, checking): each arena keeps
// freed chunk and read buffers resident, so the cap is set before the first of them starts.
constexpr int arenPamieci = 4;

// Raises the soft limit on open descriptors towards 8192 (never above the hard limit, never
// lowering it); a failure is ignored.
void podniesLimitPlikow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    rlim_t cel = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > najwiecejPlikow
                     ? najwiecejPlikow
                     : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= cel) return;
    limit.rlim_cur = cel;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Descriptors kept free for everything but the rebuild files: the network's connections, the
// old file being reused, the log, and what the process holds besides.
constexpr rlim_t zapasDeskryptorow = 512;

// How many rebuild files may be open at once: the open-file limit less the reserve, at least
// 64, and at most 8192, so that a part's records stay small whatever the limit.
std::size_t plikowNaCzesc() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return najwiecejPlikow;
    }
    return static_cast<std::size_t>(std::min<rlim_t>(
        najwiecejPlikow,
        std::max<rlim_t>(limit.rlim_cur, 64 + zapasDeskryptorow) - zapasDeskryptorow));
}

// The first folder on the way to `sciezka` that a dropped file of the installed release
// occupies, unless it is a folder on the disk already; empty when there is none.
std::string zajetyFolder(const Odbudowa& o, const std::string& sciezka) {
    std::string zajety = zajetyFolder(sciezka, o.stary, o.mapa);
    return !zajety.empty() && otworzFolder(o.gra, zajety, false).otwarty() ? std::string() : zajety;
}

bool wlasnaNazwa(const Odbudowa& o, const std::string& nazwa) {
    return wlasnaNazwa(o.stary, o.mapa, nazwa);
}

// The copies of one part of the rebuild, open until the part is checked, and the chunks that
// must be downloaded into them.
struct Kopie {
    struct Kopia {
        std::string sciezka;  // the manifest path
        std::string plik;     // where the copy is built
        Deskryptor uchwyt;
        std::uint64_t urzadzenie = 0;  // of its file system
    };
    std::vector<Kopia> otwarte;
    std::vector<Zadanie> kolejka;
    // Chunks recorded but not yet placed, and the previous versions they may come from.
    std::vector<Umieszczenie> doUmieszczenia;
    std::vector<Deskryptor> stare;
};

// Previous versions held open at once while their chunks wait to be placed.
constexpr std::size_t najwiecejStarych = 128;

// Places the recorded chunks side by side, queueing what the disk does not have, and closes
// the previous versions they came from.
void umiescZapisane(const Odbudowa& o, Kopie& kopie) {
    umiescKawalki(kopie.doUmieszczenia, kopie.kolejka, o.postep);
    kopie.doUmieszczenia.clear();
    kopie.stare.clear();
}

// A copy opened and sized ahead of the placement of its chunks.
struct Otwarta {
    Deskryptor uchwyt;
    Blad blad;                     // why it could not be opened (no path)
    bool wMiejscu = false;         // it held as many bytes as the target file before it was sized
    bool zmierzona = false;        // it could be sized
    std::uint64_t urzadzenie = 0;  // of its file system
};

// Files opened one after another by one thread: enough to make creating them side by side pay,
// and consecutive files mostly share a folder.
constexpr std::size_t plikowNaBlok = 256;

// Opens (creating, never truncating) the copies `nowe` (relative to the game folder) of the
// files `czesc` and sizes each to its target length, side by side on a few threads in blocks of
// consecutive files. Each folder is reached (created where missing) once beforehand, one after
// another, so that no two threads create or replace the same folder; a leftover of the rebuild's
// own naming that stands where a folder must be gives way. The stop flag ends the work early.
std::vector<Otwarta> otworzNowe(const Odbudowa& o, const std::vector<std::string>& czesc,
                                const std::vector<std::string>& nowe) {
    const Zastepowalny wlasna = [&o](const std::string& n) { return wlasnaNazwa(o, n); };
    OstatniFolder folder;
    for (const auto& n : nowe) {
        if (o.siec.stop()) break;
        folder.otworz(o.gra, folderNadrzedny(n), true, wlasna);
    }
    folder.zapomnij();
    std::vector<Otwarta> otwarte(nowe.size());
    const auto otworzBlok = [&](std::size_t blok) {
        OstatniFolder tutaj;
        const std::size_t koniec = std::min(nowe.size(), (blok + 1) * plikowNaBlok);
        for (std::size_t i = blok * plikowNaBlok; i < koniec && !o.siec.stop(); ++i) {
            Otwarta& w = otwarte[i];
            int nad = tutaj.otworz(o.gra, folderNadrzedny(nowe[i]), true, wlasna);
            if (nad >= 0) w.uchwyt = otworzKopie(nad, nazwaPliku(nowe[i]));
            if (!w.uchwyt.otwarty()) {
                w.blad = bladSystemu(Czynnosc::tworzenie);
                continue;
            }
            const std::int64_t ile = o.mapa.at(czesc[i]).ile;
            struct stat st {};
            const bool znany = ::fstat(w.uchwyt.fd(), &st) == 0;
            w.wMiejscu = znany && st.st_size == ile && ile > 0;
            w.urzadzenie = static_cast<std::uint64_t>(st.st_dev);
            // An empty copy needs no sizing: its chunks, which cover it whole, make its length.
            w.zmierzona = (znany && st.st_size == 0) ||
                          ::ftruncate(w.uchwyt.fd(), static_cast<off_t>(ile)) == 0;
        }
    };
    rownolegle((nowe.size() + plikowNaBlok - 1) / plikowNaBlok, otworzBlok, kWatkowPlikow);
    return otwarte;
}

// Keeps the copy `nowy` of `sciezka`, opened and sized as `otwarta`, in `kopie`, and places its
// chunks: those in place or in the old file are written now, the rest queued.
Stan przygotujKopie(const Odbudowa& o, const std::string& sciezka, const std::string& nowy,
                    Otwarta otwarta, Kopie& kopie) {
    const Plik& plik = o.mapa.at(sciezka);
    if (!otwarta.uchwyt.otwarty()) {
        otwarta.blad.sciezka = sciezka;
        loguj(tekstBledu(otwarta.blad));
        return Stan::bladPlikow;
    }
    int uchwyt = otwarta.uchwyt.fd();
    kopie.otwarte.push_back({sciezka, o.gra + nowy, std::move(otwarta.uchwyt), otwarta.urzadzenie});
    if (!otwarta.zmierzona) return Stan::bladPlikow;

    Deskryptor stary;
    MapaUzycia mapaStarego;
    auto wpis = o.stary.find(sciezka);
    if (wpis != o.stary.end() && wpis->second.kawalki.size() >= 2) {
        stary = Deskryptor(::open((o.gra + sciezka).c_str(), O_RDONLY | O_CLOEXEC));
        if (stary.otwarty()) mapaStarego = mapaUzycia(wpis->second);
    }
    std::int64_t miejsce = 0;
    for (const auto& k : plik.kawalki) {
        auto gdzie = mapaStarego.find(k.sha);
        std::int64_t wStarym = gdzie != mapaStarego.end() ? gdzie->second : -1;
        kopie.doUmieszczenia.push_back({uchwyt, miejsce, k, otwarta.wMiejscu, stary.fd(), wStarym});
        miejsce += k.ile;
    }
    if (stary.otwarty()) kopie.stare.push_back(std::move(stary));
    if (kopie.stare.size() >= najwiecejStarych) umiescZapisane(o, kopie);
    return Stan::gotowe;
}

// Downloads the queued chunks of a part of `plikow` files with the pool, after one log line,
// on the threads of `wykonawca`, starting with the requests in flight `rozped` carries from the
// part before, telling `sprawdzanie` of each chunk written. brakSieci when a task failed or the
// stop flag is raised.
Stan pobierzBrakujace(const Odbudowa& o, const std::vector<Zadanie>& kolejka, std::size_t plikow,
                      SprawdzanieWToku& sprawdzanie, Wykonawca& wykonawca, Rozped& rozped) {
    std::int64_t bajtow = 0;
    for (const auto& z : kolejka) bajtow += rozmiarPobrania(z.k);
    loguj("wydanie " + std::to_string(o.numer) + ": plików " + std::to_string(plikow) +
          ", kawałków " + std::to_string(kolejka.size()) + ", bajtów " + std::to_string(bajtow));
    o.postep.etap(1, bajtow);
    bool ok = pobierzKolejke(kolejka, o.siec, o.postep, wykonawca, rozped,
                             [&sprawdzanie](const Zadanie& z) { sprawdzanie.zapisany(z); });
    return o.siec.stop() || !ok ? Stan::brakSieci : Stan::gotowe;
}

// Orders `kolejka` so that the chunks of the largest copies are handed out first, each copy's in
// its order, copies of equal size in the order they came: the digest of a long copy, which one
// thread computes as its front grows, then starts early and ends with the download.
void najpierwNajwieksze(std::vector<Zadanie>& kolejka, const std::vector<Sprawdzana>& kopie) {
    std::unordered_map<int, std::int64_t> rozmiar;
    for (const auto& k : kopie) rozmiar.emplace(k.uchwyt, k.plik->ile);
    std::stable_sort(kolejka.begin(), kolejka.end(),
                     [&rozmiar](const Zadanie& a, const Zadanie& b) {
                         return rozmiar[a.uchwyt] > rozmiar[b.uchwyt];
                     });
}

// Files of at most this length on average are rebuilt on two threads: their work is mostly
// the file system's, whose locks more threads only contend for, and each chunk handed to a
// sleeping thread costs a wake-up; two keep up with the download at less CPU time.
constexpr std::int64_t malyPlik = 65536;
constexpr std::size_t watkowDlaMalych = 2;

// The threads that write and check the copies of `o`: few for small files, else one per core.
std::size_t watkowOdbudowy(const Odbudowa& o) {
    const auto plikow = static_cast<std::int64_t>(o.doPobrania.size());
    return plikow > 0 && o.rozmiar / plikow <= malyPlik ? std::min(rdzenie(), watkowDlaMalych)
                                                        : rdzenie();
}

// Copies of a part from which one flush of their file system is cheaper than one per copy.
constexpr std::size_t kopiiNaWspolnyZapis = 64;

// Puts every copy of `kopie` on disk: one flush of the file system of the first, and each copy
// elsewhere flushed on its own; when the common flush fails (another file's write error can make
// it), each copy is flushed on its own, and the first that fails is logged. bladPlikow then.
Stan utrwalKopie(const Kopie& kopie) {
    const auto& lista = kopie.otwarte;
    if (lista.empty()) return Stan::gotowe;
    const bool razem = platforma::utrwalSystemPlikow(lista.front().uchwyt.fd());
    for (const auto& k : lista) {
        if (razem && k.urzadzenie == lista.front().urzadzenie) continue;
        if (::fsync(k.uchwyt.fd()) != 0) {
            loguj(tekstBledu(bladSystemu(Czynnosc::zapis)));
            return Stan::bladPlikow;
        }
    }
    return Stan::gotowe;
}

// Waits for the checks of every copy of `kopie` (of `rozmiar` bytes in all) begun by
// `sprawdzanie`, the rest side by side on all cores. The first copy in list order that failed
// decides the result, its flush before its digest, as if they were checked one by one. A copy
// that fails its digest is deleted, unless the stop flag explains it.
Stan sprawdzKopie(const Odbudowa& o, const Kopie& kopie, SprawdzanieWToku& sprawdzanie,
                  std::int64_t rozmiar, std::size_t od) {
    o.postep.etap(3, rozmiar);
    const std::vector<Sprawdzenie> wyniki = sprawdzanie.dokoncz(o.postep);
    const auto& lista = kopie.otwarte;
    bool pominiety = false;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Sprawdzenie& w = wyniki[i];
        if (w.zapis == Sprawdzenie::zly) {
            loguj(tekstBledu(w.bladZapisu));
            return Stan::bladPlikow;
        }
        if (w.skrot == Sprawdzenie::zly) {
            if (o.siec.stop()) return Stan::brakSieci;
            loguj("zły skrót " + lista[i].sciezka);
            ::unlink(lista[i].plik.c_str());
            return Stan::bladPlikow;
        }
        if (w.zapis == Sprawdzenie::pominiety || w.skrot == Sprawdzenie::pominiety) {
            pominiety = true;  // left after a failure, which a later copy shows
            continue;
        }
        if (!w.slad) return Stan::bladPlikow;
        if (o.slady) (*o.slady)[od + i] = *w.slad;
    }
    // Work is left only after a failure: without one, a copy went unchecked.
    if (pominiety) return Stan::bladPlikow;
    return sprawdzanie.zapisKazdej() ? Stan::gotowe : utrwalKopie(kopie);
}

// Copies of `czesc` (of `rozmiar` bytes, from index `od` of the list) made, filled and checked;
// their descriptors are closed on return. `gotowe` when every copy verified.
Stan odbudujCzesc(const Odbudowa& o, const std::vector<std::string>& czesc, std::int64_t rozmiar,
                  std::size_t od, std::vector<std::string>& zajete, Rozped& rozped) {
    o.postep.etap(2, rozmiar);
    // Where each copy is built; a dropped file that stands where its folder must be is recorded.
    std::vector<std::string> nowe;
    nowe.reserve(czesc.size());
    for (const auto& sciezka : czesc) {
        std::string zajety = zajetyFolder(o, sciezka);
        if (!zajety.empty() && std::find(zajete.begin(), zajete.end(), zajety) == zajete.end()) {
            zajete.push_back(zajety);
        }
        nowe.push_back(sciezkaKopii(sciezka, zajety));
    }
    std::vector<Otwarta> otwarte = otworzNowe(o, czesc, nowe);
    if (o.siec.stop()) return Stan::brakSieci;
    Kopie kopie;
    for (std::size_t i = 0; i < czesc.size(); ++i) {
        Stan s = przygotujKopie(o, czesc[i], nowe[i], std::move(otwarte[i]), kopie);
        if (s != Stan::gotowe) return s;
    }
    umiescZapisane(o, kopie);
    // Each copy is checked once its chunks are in, while the others still download.
    std::vector<Sprawdzana> doSprawdzenia;
    doSprawdzenia.reserve(kopie.otwarte.size());
    for (const auto& k : kopie.otwarte) {
        doSprawdzenia.push_back({k.uchwyt.fd(), &o.mapa.at(k.sciezka), trybPliku(k.sciezka)});
    }
    // Threads unpack and write the chunks and check the copies.
    Wykonawca wykonawca(watkowOdbudowy(o));
    // Many copies are put on disk with one flush once all are checked, before anything moves.
    SprawdzanieWToku sprawdzanie(doSprawdzenia, kopie.kolejka, o.siec, wykonawca,
                                 kopie.otwarte.size() < kopiiNaWspolnyZapis);
    if (!kopie.kolejka.empty()) {
        najpierwNajwieksze(kopie.kolejka, doSprawdzenia);
        Stan s = pobierzBrakujace(o, kopie.kolejka, czesc.size(), sprawdzanie, wykonawca, rozped);
        if (s != Stan::gotowe) return s;
    }
    return sprawdzKopie(o, kopie, sprawdzanie, rozmiar, od);
}

}  // namespace

Stan odbuduj(const Odbudowa& o) {
    podniesLimitPlikow();
    platforma::ograniczArenyPamieci(arenPamieci);
    // Every rebuild file of a part stays open until the part is checked. All files form one
    // part unless they would not fit under the open-file limit; then each part takes as many
    // as fit, and the checked copies wait for the common move into place.
    const std::size_t naCzesc = plikowNaCzesc();
    std::vector<std::string> zajete;  // dropped files standing where folders must be
    Rozped rozped;                    // the requests in flight, carried from part to part
    std::size_t od = 0;
    do {
        std::size_t ile = std::min(naCzesc, o.doPobrania.size() - od);
        const Sciezki widok(o.doPobrania.begin() + od, o.doPobrania.begin() + od + ile);
        std::vector<std::string> czesc(widok.begin(), widok.end());
        std::int64_t rozmiarCzesci = o.rozmiar;
        if (ile < o.doPobrania.size()) rozmiarCzesci = sumaRozmiarow(o.mapa, widok);
        Stan s = odbudujCzesc(o, czesc, rozmiarCzesci, od, zajete, rozped);
        if (s != Stan::gotowe) return s;
        od += ile;
    } while (od < o.doPobrania.size());

    if (!o.doPobrania.empty()) {
        Stan s = podmien(o, zajete);
        if (s != Stan::gotowe) return s;
    }
    usunUpuszczone(o);
    return Stan::gotowe;
}

}  // namespace zimbrel
