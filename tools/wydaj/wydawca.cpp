#include "tools/wydaj/wydawca.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "release/siec.h"
#include "release/spis.h"
#include "release/uklad_magazynu.h"
#include "shared/plik.h"
#include "shared/skrot.h"
#include "shared/watki.h"
#include "shared/zwalniacz.h"
#include "tools/wydaj/drzewo.h"
#include "tools/wydaj/historia.h"
#include "tools/wydaj/klucz.h"
#include "tools/wydaj/krojenie.h"
#include "tools/wydaj/magazyn.h"
#include "tools/wydaj/obiekt_magazynu.h"
#include "tools/wydaj/pakowanie.h"
#include "tools/wydaj/program_startowy.h"
#include "tools/wydaj/teksty.h"

namespace zimbrel {
namespace {

// Longest manifest and start program the reader accepts.
constexpr std::int64_t najwiecejSpisu = najdluzszyPlikWydania;
constexpr std::int64_t najwiecejProgramu = najdluzszyPlikWydania;

// The whole content of a regular file of at most `limit` bytes, or nothing with `blad` set to
// the file's name and the reason.
std::optional<std::string> czytajCaly(const std::string& plik, std::int64_t limit,
                                      std::string* blad) {
    BladOdczytu b;
    auto dane = czytajCalyPlik(plik, limit, &b);
    if (dane) return dane;
    switch (b.co) {
        case BladOdczytu::otwarcie:
            *blad = plik + ": cannot open: " + std::strerror(b.errnoBledu);
            break;
        case BladOdczytu::nieZwykly:
            *blad = plik + ": not a regular file";
            break;
        case BladOdczytu::zaDuzy:
            *blad = plik + ": " + std::to_string(b.rozmiar) + " bytes, more than the " +
                    std::to_string(limit) + " allowed";
            break;
        case BladOdczytu::czytanie:
            *blad = plik + ": cannot read: " +
                    (b.errnoBledu ? std::strerror(b.errnoBledu) : "file shrank");
            break;
    }
    return std::nullopt;
}

// One chunk on its way from a reading thread to a packing thread.
struct Zadanie {
    std::string dane;
    Kawalek* cel;      // where the packing thread puts the chunk's record
    bool zGry = true;  // a chunk of a game file, counted in the progress
};

// A bounded queue of chunks: readers wait while it is full, so memory stays at a few chunks
// per thread whatever the size of the game.
class Kolejka {
  public:
    explicit Kolejka(std::size_t pojemnosc) : pojemnosc_(pojemnosc) {}

    // False once the run is stopped.
    bool wloz(Zadanie z) {
        std::unique_lock b(zamek_);
        miejsce_.wait(b, [&] { return stop_ || q_.size() < pojemnosc_; });
        if (stop_) return false;
        q_.push_back(std::move(z));
        dane_.notify_one();
        return true;
    }
    // The next chunk; nothing once the queue is closed and empty, or the run is stopped.
    std::optional<Zadanie> wez() {
        std::unique_lock b(zamek_);
        dane_.wait(b, [&] { return stop_ || zamknieta_ || !q_.empty(); });
        if (stop_ || q_.empty()) return std::nullopt;
        Zadanie z = std::move(q_.front());
        q_.pop_front();
        miejsce_.notify_one();
        return z;
    }
    // No more chunks will come.
    void zamknij() {
        std::lock_guard b(zamek_);
        zamknieta_ = true;
        dane_.notify_all();
    }
    // Ends the run: every waiting and later call returns at once.
    void zatrzymaj() {
        std::lock_guard b(zamek_);
        stop_ = true;
        dane_.notify_all();
        miejsce_.notify_all();
    }

  private:
    std::mutex zamek_;
    std::condition_variable dane_, miejsce_;
    std::deque<Zadanie> q_;
    std::size_t pojemnosc_;
    bool zamknieta_ = false;
    bool stop_ = false;
};

// What the threads of one run share besides the queue: the objects placed so far (so that a
// chunk repeated within the release is stored once and always with the same packed length),
// the counters and the first error.
class Przebieg {
  public:
    Przebieg(Magazyn& m, Kolejka& q, int poziom, PostepWydania* postep)
        : magazyn_(m), kolejka_(q), poziom_(poziom), postep_(postep) {}

    // The packing thread's loop: digest, pack and store every chunk of the queue.
    void pakuj() {
        Pakowacz pakowacz(poziom_);
        while (auto z = kolejka_.wez()) {
            auto k = umiesc(z->dane, pakowacz);
            if (!k) return;
            *z->cel = *k;
            if (postep_ && z->zGry) postep_->bajty(k->ile);
        }
    }

    // Records the first error and stops the run.
    void blad(std::string tekst) {
        {
            std::lock_guard b(zamek_);
            if (blad_.empty()) blad_ = std::move(tekst);
            gotowe_.notify_all();
        }
        kolejka_.zatrzymaj();
    }
    std::string blad() const {
        std::lock_guard b(zamek_);
        return blad_;
    }

    std::int64_t obiekty() const { return licz(gotoweKawalki_.size()); }
    std::int64_t noweObiekty() const { return licz(nowe_); }
    std::int64_t noweBajty() const { return licz(noweBajty_); }
    std::int64_t uszkodzone() const { return licz(uszkodzone_); }

  private:
    template <typename T>
    std::int64_t licz(const T& v) const {
        std::lock_guard b(zamek_);
        return static_cast<std::int64_t>(v);
    }

    // The record of the chunk `dane` once it is in the store; nothing after an error.
    std::optional<Kawalek> umiesc(const std::string& dane, Pakowacz& pakowacz) {
        Kawalek k{skrotDanych(std::string_view(dane)), static_cast<std::int64_t>(dane.size()), 0};
        if (k.sha.size() != 64) {
            blad("cannot compute SHA-256");
            return std::nullopt;
        }
        {
            std::unique_lock b(zamek_);
            if (!zajete_.insert(k.sha).second) {
                // Another thread stores the same bytes: take its record.
                gotowe_.wait(b, [&] { return !blad_.empty() || gotoweKawalki_.count(k.sha); });
                if (!blad_.empty()) return std::nullopt;
                return gotoweKawalki_.at(k.sha);
            }
        }
        // An earlier release's copy, packed or plain, is used only when its bytes check out;
        // a damaged one is removed and written again.
        bool uszkodzony = false;
        std::string blad_zapisu;
        bool jest = false;
        for (std::int64_t spakowane : {std::int64_t{1}, std::int64_t{0}}) {
            std::string sciezka = sciezkaKawalka({k.sha, k.ile, spakowane});
            auto n = magazyn_.rozmiar(sciezka);
            if (!n) continue;
            std::int64_t rozmiar = spakowane > 0 ? *n : 0;
            std::string zly;
            if (!jest && (spakowane == 0 || *n > 0) &&
                czytajObiekt(magazyn_.folder(), sciezka, k.ile, rozmiar, k.sha, &zly)) {
                k.spakowane = rozmiar;
                jest = true;
                continue;
            }
            if (jest) continue;  // a second sound copy is harmless
            uszkodzony = true;
            if (!magazyn_.usun(sciezka, &blad_zapisu)) {
                blad(blad_zapisu);
                return std::nullopt;
            }
        }
        if (!jest) {
            auto z = pakowacz.spakuj(dane);
            if (z) k.spakowane = static_cast<std::int64_t>(z->size());
            if (!magazyn_.zapisz(sciezkaKawalka(k), z ? *z : dane, &blad_zapisu)) {
                blad(blad_zapisu);
                return std::nullopt;
            }
            std::lock_guard b(zamek_);
            ++nowe_;
            if (uszkodzony) ++uszkodzone_;
            noweBajty_ += z ? z->size() : dane.size();
        }
        std::lock_guard b(zamek_);
        gotoweKawalki_[k.sha] = k;
        gotowe_.notify_all();
        return k;
    }

    Magazyn& magazyn_;
    Kolejka& kolejka_;
    const int poziom_;
    PostepWydania* const postep_;

    mutable std::mutex zamek_;
    std::condition_variable gotowe_;
    std::set<std::string> zajete_;                  // digests a thread has taken on
    std::map<std::string, Kawalek> gotoweKawalki_;  // digests in the store, with their records
    std::uint64_t nowe_ = 0;
    std::uint64_t noweBajty_ = 0;
    std::uint64_t uszkodzone_ = 0;
    std::string blad_;
};

// One game file as the reading threads fill it in.
struct WynikPliku {
    std::string sha;
    std::int64_t ile = 0;
    std::deque<Kawalek> kawalki;  // a deque: records keep their place while more are appended
};

// A reading thread's loop: takes the next file, cuts it and queues its chunks.
void czytaj(const std::string& gra, const std::vector<PlikGry>& pliki,
            std::vector<WynikPliku>& wyniki, std::atomic<std::size_t>& nastepny, Kolejka& q,
            Przebieg& przebieg, PostepWydania* postep) {
    for (;;) {
        std::size_t i = nastepny.fetch_add(1);
        if (i >= pliki.size()) return;
        std::string pelna = gra + "/" + pliki[i].sciezka;
        int fd = ::open(pelna.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            przebieg.blad(pelna + ": cannot open: " + std::strerror(errno));
            return;
        }
        struct stat st;
        bool zwykly = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        KrojeniePliku krojenie(fd, zwykly ? static_cast<std::size_t>(st.st_size) : 0);
        if (!zwykly) {
            przebieg.blad(pelna + ": is no longer a regular file");
            return;
        }
        SkrotStrumienia skrot;
        WynikPliku& w = wyniki[i];
        while (auto k = krojenie.nastepny()) {
            skrot.dodaj(*k);
            w.ile += static_cast<std::int64_t>(k->size());
            if (!q.wloz({std::string(*k), &w.kawalki.emplace_back()})) return;
        }
        if (krojenie.bladOdczytu() != 0) {
            przebieg.blad(pelna + ": cannot read: " + std::strerror(krojenie.bladOdczytu()));
            return;
        }
        w.sha = skrot.koniec();
        if (w.sha.empty()) {
            przebieg.blad(pelna + ": cannot compute SHA-256");
            return;
        }
        if (postep) postep->plik();
    }
}

// Checks what can be checked before anything is written; the error text, or empty.
std::string sprawdzUstawienia(const UstawieniaWydania& u) {
    if (u.numer < 1) return "the release number must be at least 1";
    if (u.poziom < 1 || u.poziom > ZSTD_maxCLevel())
        return "the zstd level must be from 1 to " + std::to_string(ZSTD_maxCLevel());
    if (u.magazyn.empty()) return "no store folder given";
    for (const auto& a : u.adresy) {
        std::string blad;
        if (!adresDozwolony(a, &blad)) return blad;
    }
    return {};
}

}  // namespace

std::optional<std::int64_t> sprawdzNumer(const std::string& magazyn, std::int64_t numer,
                                         const KluczPodpisu& klucz, const std::string& plikKlucza,
                                         bool wymusNumer, bool wymusKlucz, std::string* blad) {
    std::string plik = magazyn + "/" + plikWydania;
    struct stat st;
    if (::lstat(plik.c_str(), &st) != 0) return 0;
    auto dane = czytajCaly(plik, najwiecejWydania, blad);
    std::optional<Wydanie> w;
    if (dane) w = czytajWydanie(*dane, klucz.publiczny());
    if (!w) {
        if (wymusKlucz) return 0;
        *blad = plik + ": the store holds a descriptor that is not a release signed with " +
                plikKlucza + "; use --wymus-klucz to replace it";
        return std::nullopt;
    }
    if (w->numer >= numer && !wymusNumer) {
        *blad = plik + ": the store already publishes release " + std::to_string(w->numer) +
                "; the new number must be higher (--wymus-numer publishes " +
                std::to_string(numer) + " anyway)";
        return std::nullopt;
    }
    return w->numer;
}

namespace {

std::optional<std::int64_t> sprawdzNumer(const Magazyn& m, const UstawieniaWydania& u,
                                         const KluczPodpisu& klucz, std::string* blad) {
    return sprawdzNumer(m.folder(), u.numer, klucz, u.klucz, u.wymusNumer, u.wymusKlucz, blad);
}

// The real path of `sciezka`, or of its nearest existing ancestor followed by the rest.
std::string prawdziwa(std::string sciezka) {
    std::string reszta;
    while (!sciezka.empty()) {
        if (char* r = ::realpath(sciezka.c_str(), nullptr)) {
            std::string wynik = r;
            std::free(r);
            return wynik + reszta;
        }
        auto u = sciezka.rfind('/');
        if (u == std::string::npos) {
            reszta = "/" + sciezka + reszta;
            sciezka = ".";
            continue;
        }
        reszta = sciezka.substr(u) + reszta;
        sciezka = u == 0 ? "/" : sciezka.substr(0, u);
    }
    return reszta;
}

// True when the store folder is the game folder or lies inside it.
bool magazynWGrze(const std::string& gra, const std::string& magazyn) {
    std::string g = prawdziwa(gra) + "/";
    std::string m = prawdziwa(magazyn) + "/";
    return m.starts_with(g);
}

// What a run publishes, read and checked before anything is written.
struct Wejscie {
    KluczPodpisu klucz;
    std::string program;  // the start program's bytes, moved out when they are queued
    std::string gra;      // the game folder, without trailing "/"
    std::vector<PlikGry> pliki;
};

// Reads and checks, in this order, the settings, the key, the start program, every path of the
// game folder, where the store lies, and the number the store announces (kept in
// `wynik.poprzedniNumer`). Nothing with `wynik.blad` set at the first problem.
std::optional<Wejscie> wczytajWejscie(const UstawieniaWydania& u, const Magazyn& magazyn,
                                      WynikWydania& wynik) {
    if (auto b = sprawdzUstawienia(u); !b.empty()) {
        wynik.blad = b;
        return std::nullopt;
    }
    auto klucz = KluczPodpisu::wczytaj(u.klucz, &wynik.blad);
    if (!klucz) return std::nullopt;
    auto program = czytajCaly(u.program, najwiecejProgramu, &wynik.blad);
    if (!program) return std::nullopt;
    if (program->empty()) {
        wynik.blad = u.program + ": the start program is empty";
        return std::nullopt;
    }
    if (u.tylkoProgramStartowy && !programStartowy(u.program, *program, &wynik.blad))
        return std::nullopt;
    std::string gra = u.gra;
    while (gra.size() > 1 && gra.back() == '/') gra.pop_back();
    auto pliki = zbierzPliki(gra, &wynik.blad);
    if (!pliki) return std::nullopt;
    if (magazynWGrze(gra, u.magazyn)) {
        wynik.blad = u.magazyn + ": the store folder must not lie inside the game folder " + gra;
        return std::nullopt;
    }
    auto poprzedni = sprawdzNumer(magazyn, u, *klucz, &wynik.blad);
    if (!poprzedni) return std::nullopt;
    wynik.poprzedniNumer = *poprzedni;
    return Wejscie{std::move(*klucz), std::move(*program), std::move(gra), std::move(*pliki)};
}

// The chunk objects of a run once they are all in the store.
struct Umieszczone {
    std::vector<WynikPliku> pliki;  // one for each file of `Wejscie::pliki`, in its order
    Kawalek program;                // the start program's one chunk
    std::int64_t obiekty = 0;       // distinct chunk objects (the start program's included)
    std::int64_t noweObiekty = 0;   // objects this run wrote so far
    std::int64_t noweBajty = 0;     // their stored bytes
    std::int64_t uszkodzone = 0;    // of those, objects found damaged and written again
};

// Cuts every game file into chunks, and packs and stores each chunk that the store lacks, the
// start program as one more chunk: `u.watki` packing threads fed by a few reading threads
// through a short queue. Nothing with `blad` set at the first error; every thread has ended by
// then. The start program's bytes are moved out of `wejscie`.
std::optional<Umieszczone> potnijIUmiesc(const UstawieniaWydania& u, Magazyn& magazyn,
                                         Wejscie& wejscie, std::string* blad) {
    const auto& pliki = wejscie.pliki;
    std::int64_t bajty = 0;
    for (const auto& p : pliki) bajty += p.ile;
    if (u.postep) u.postep->poczatek(static_cast<std::int64_t>(pliki.size()), bajty);

    // Packing threads take chunks from a short queue that reading threads fill.
    const std::size_t watki = u.watki ? u.watki : rdzenie();
    std::size_t czytajace =
        std::min<std::size_t>(pliki.size(), std::max<std::size_t>(2, watki / 4));
    Kolejka kolejka(2 * watki);
    Przebieg przebieg(magazyn, kolejka, u.poziom, u.postep);
    Umieszczone wynik;
    wynik.pliki.resize(pliki.size());
    kolejka.wloz({std::exchange(wejscie.program, {}), &wynik.program, false});
    std::atomic<std::size_t> nastepny{0};
    {
        GrupaWatkow pakujace, czytajaceWatki;
        for (std::size_t i = 0; i < watki; ++i) pakujace.uruchom([&] { przebieg.pakuj(); });
        for (std::size_t i = 0; i < czytajace; ++i)
            czytajaceWatki.uruchom([&] {
                czytaj(wejscie.gra, pliki, wynik.pliki, nastepny, kolejka, przebieg, u.postep);
            });
        czytajaceWatki.dolacz();
        kolejka.zamknij();
    }
    if (auto b = przebieg.blad(); !b.empty()) {
        *blad = b;
        return std::nullopt;
    }
    wynik.obiekty = przebieg.obiekty();
    wynik.noweObiekty = przebieg.noweObiekty();
    wynik.noweBajty = przebieg.noweBajty();
    wynik.uszkodzone = przebieg.uszkodzone();
    return wynik;
}

// The manifest text of the files `pliki` with their chunks `wyniki`; its counts go to `wynik`.
// Nothing with `wynik.blad` set when it is longer than a reader accepts or does not read back
// exactly as written.
std::optional<std::string> ulozSpis(const std::vector<PlikGry>& pliki,
                                    const std::vector<WynikPliku>& wyniki, WynikWydania& wynik) {
    Spis spis;
    for (std::size_t i = 0; i < pliki.size(); ++i) {
        Plik& p = spis[pliki[i].sciezka];
        p.sha = wyniki[i].sha;
        p.ile = wyniki[i].ile;
        p.kawalki.assign(wyniki[i].kawalki.begin(), wyniki[i].kawalki.end());
        wynik.kawalki += static_cast<std::int64_t>(p.kawalki.size());
        wynik.bajty += p.ile;
    }
    wynik.pliki = static_cast<std::int64_t>(spis.size());
    std::string tekst = tekstSpisu(spis);
    if (static_cast<std::int64_t>(tekst.size()) > najwiecejSpisu) {
        wynik.blad = "the manifest would have " + std::to_string(tekst.size()) +
                     " bytes, more than the " + std::to_string(najwiecejSpisu) +
                     " a reader accepts: too many files or chunks";
        return std::nullopt;
    }
    // The manifest must read back exactly as written before a release names it.
    if (auto z = czytajSpis(tekst); !z || *z != spis) {
        wynik.blad = "the manifest does not read back as written";
        return std::nullopt;
    }
    return tekst;
}

// Names the manifest `tekst` in `w` (digest, length, packed length at level `poziom`), stores
// it unless the store holds it already with bytes that check out (a new or rewritten object is
// counted in `umieszczone`), then flushes the folders written to. False with `blad` set on a
// failure.
bool zapiszSpis(Magazyn& magazyn, const std::string& tekst, int poziom, Wydanie& w,
                Umieszczone& umieszczone, std::string* blad) {
    w.spis = skrotDanych(std::string_view(tekst));
    w.spisIle = static_cast<std::int64_t>(tekst.size());
    Pakowacz pakowacz(poziom);
    auto z = pakowacz.spakuj(tekst);
    if (z) w.spisSpakowany = static_cast<std::int64_t>(z->size());
    std::string sciezka = sciezkaSpisu(w.spis, z ? w.spisSpakowany : 0);
    std::string zly;
    bool jest = magazyn.rozmiar(sciezka).has_value();
    if (!jest ||
        !czytajObiekt(magazyn.folder(), sciezka, w.spisIle, w.spisSpakowany, w.spis, &zly)) {
        if (!magazyn.zapisz(sciezka, z ? *z : tekst, blad)) return false;
        ++umieszczone.noweObiekty;
        if (jest) ++umieszczone.uszkodzone;
        umieszczone.noweBajty += z ? w.spisSpakowany : w.spisIle;
    }
    return magazyn.utrwalFoldery(blad);
}

// The host of the URL `adres`, or nothing when libcurl does not read it as a URL.
std::optional<std::string> hostAdresu(const std::string& adres) {
    Uchwyt<CURLU, curl_url_cleanup> u(curl_url());
    char* host = nullptr;
    if (!u || curl_url_set(u.get(), CURLUPART_URL, adres.c_str(), 0) != CURLUE_OK ||
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return std::nullopt;
    std::string wynik = host;
    curl_free(host);
    return wynik;
}

}  // namespace

std::optional<std::string> ogloszWydanie(Magazyn& magazyn, const Wydanie& w,
                                         const KluczPodpisu& klucz, const std::string& plikKlucza,
                                         std::string* blad) {
    std::string opis = tekstWydania(w, klucz);
    auto odczytane = czytajWydanie(opis, klucz.publiczny());
    if (opis.empty() || !odczytane || *odczytane != w) {
        *blad = plikKlucza + ": the signed descriptor does not verify";
        return std::nullopt;
    }
    if (!magazyn.zapisz(plikKluczaHistorii, klucz.publicznyHex() + "\n", blad) ||
        !magazyn.zapisz(sciezkaHistorii(w.numer), opis, blad) || !magazyn.utrwalFoldery(blad) ||
        !magazyn.zapisz(plikWydania, opis, blad) || !magazyn.utrwalFoldery(blad))
        return std::nullopt;
    return opis;
}

bool adresDozwolony(const std::string& adres, std::string* blad) {
    std::string bezBledu;
    if (!blad) blad = &bezBledu;
    auto zly = [&](const char* dlaczego) {
        *blad = "address \"" + adres + "\": " + dlaczego;
        return false;
    };
    std::string_view a = adres;
    std::size_t reszta;
    if (a.starts_with("https://"))
        reszta = 8;
    else if (a.starts_with("http://"))
        reszta = 7;
    else
        return zly("must begin with https:// (or http://)");
    if (a.size() <= reszta || a[reszta] == '/') return zly("has no host");
    if (!a.ends_with("/")) return zly("must end with \"/\", since paths are appended to it");
    for (unsigned char c : a)
        if (c <= 0x20 || c == 0x7f) return zly("holds white space or a control character");
    auto host = hostAdresu(adres + plikWydania);
    if (!host) return zly("is not a valid URL; clients refuse it (\"zły adres\")");
    if (reszta == 7 && !hostLokalny(*host))
        return zly(
            "plain http reaches only a local host (loopback, localhost, a name without a dot or "
            "ending in .local); clients refuse it (\"zwykłe http tylko do adresów lokalnych\"): "
            "use https://");
    return true;
}

WynikWydania wydaj(const UstawieniaWydania& u) {
    WynikWydania wynik;
    Magazyn magazyn(u.magazyn);
    auto wejscie = wczytajWejscie(u, magazyn, wynik);
    if (!wejscie) return wynik;
    // One publisher at a time: the number is checked again now that the lock is held.
    auto blokada = zablokujMagazyn(magazyn.folder(), &wynik.blad, u.czekaNaBlokade);
    if (!blokada || !sprawdzNumer(magazyn, u, wejscie->klucz, &wynik.blad)) return wynik;
    auto umieszczone = potnijIUmiesc(u, magazyn, *wejscie, &wynik.blad);
    if (!umieszczone) return wynik;
    auto spis = ulozSpis(wejscie->pliki, umieszczone->pliki, wynik);
    if (!spis) return wynik;

    Wydanie w;
    w.numer = u.numer;
    w.launcher = umieszczone->program;
    w.adresy = u.adresy;
    if (!zapiszSpis(magazyn, *spis, u.poziom, w, *umieszczone, &wynik.blad)) return wynik;
    // Last check of the number, right before the descriptor goes into place.
    auto poprzedni = sprawdzNumer(magazyn, u, wejscie->klucz, &wynik.blad);
    if (!poprzedni) return wynik;
    wynik.poprzedniNumer = *poprzedni;
    auto opis = ogloszWydanie(magazyn, w, wejscie->klucz, u.klucz, &wynik.blad);
    if (!opis) return wynik;

    wynik.wydanie = w;
    wynik.tekstWydania = std::move(*opis);
    wynik.obiekty = umieszczone->obiekty + 1;  // and the manifest
    wynik.noweObiekty = umieszczone->noweObiekty;
    wynik.noweBajty = umieszczone->noweBajty;
    wynik.uszkodzone = umieszczone->uszkodzone;
    return wynik;
}

}  // namespace zimbrel
