#include "tools/wydaj/wydawca.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/pamiec.h"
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

// Longest start program the reader accepts.
constexpr std::int64_t najwiecejProgramu = najdluzszyPlikWydania;

// The whole content of a regular file of at most `limit` bytes, or the message naming the file
// and the reason.
WynikKroku<std::string> czytajCaly(const std::string& plik, std::int64_t limit) {
    auto dane = czytajCalyPlik(plik, limit);
    if (dane) return std::move(*dane);
    return porazka(dane.blad());
}

// A chunk's record as a run keeps it until the manifest is laid out.
struct ZwartyKawalek {
    Skrot sha;
    std::int64_t ile = 0;
    std::int64_t spakowane = 0;  // 0: stored plain
};

// The manifest's and the store's form of `k`.
Kawalek kawalekZ(const ZwartyKawalek& k) {
    return {k.sha, k.ile, k.spakowane};
}

// An object this run wrote, enough to name it in the store.
struct ZapisanyObiekt {
    Skrot sha;
    bool spakowany = false;
};

// Chunks on their way from a reading thread to a packing thread: one large chunk, or several
// small ones in one buffer, so that small files cost few trips through the queue.
struct Zadanie {
    // One chunk of `dane`, after the ones before it.
    struct Czesc {
        std::size_t dlugosc;
        ZwartyKawalek* cel;  // where the packing thread puts the chunk's record
    };
    std::string dane;
    std::vector<Czesc> czesci;
    bool zGry = true;  // chunks of game files, counted in the progress
};

// A task is queued once it holds this many bytes or chunks.
constexpr std::size_t bajtowWZadaniu = std::size_t{256} << 10;
constexpr std::size_t czesciWZadaniu = 64;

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
    // With `proba` nothing is written: a chunk the store lacks is only counted.
    Przebieg(Magazyn& m, Kolejka& q, int poziom, PostepWydania* postep, bool proba)
        : magazyn_(m), kolejka_(q), poziom_(poziom), postep_(postep), proba_(proba) {}

    // The packing thread's loop: digest, pack and store every chunk of the queue.
    void pakuj() {
        Pakowacz pakowacz(poziom_);
        while (auto z = kolejka_.wez()) {
            std::string_view dane = z->dane;
            for (const auto& c : z->czesci) {
                auto k = umiesc(dane.substr(0, c.dlugosc), pakowacz);
                if (!k) return;
                *c.cel = *k;
                dane.remove_prefix(c.dlugosc);
            }
            if (postep_ && z->zGry) postep_->bajty(static_cast<std::int64_t>(z->dane.size()));
        }
    }

    // Records the first error and stops the run.
    void blad(std::string tekst) {
        {
            std::lock_guard b(zamek_);
            if (blad_.empty()) blad_ = std::move(tekst);
        }
        stop_ = true;
        for (auto& c : czesci_) {
            std::lock_guard b(c.zamek);
            c.gotowe.notify_all();
        }
        kolejka_.zatrzymaj();
    }
    std::string blad() const {
        std::lock_guard b(zamek_);
        return blad_;
    }

    std::int64_t obiekty() {
        std::int64_t n = 0;
        for (auto& c : czesci_) {
            std::lock_guard b(c.zamek);
            n += static_cast<std::int64_t>(c.obiekty.size());
        }
        return n;
    }
    std::int64_t noweObiekty() const { return licz(nowe_); }
    std::int64_t noweBajty() const { return licz(noweBajty_); }
    std::int64_t uszkodzone() const { return licz(uszkodzone_); }
    // Hands over the objects this run wrote.
    std::deque<ZapisanyObiekt> zapisane() {
        std::lock_guard b(zamek_);
        return std::move(zapisane_);
    }

  private:
    // A chunk the run has taken on; `gotowy` once it is in the store.
    struct Obiekt {
        std::int64_t spakowane = 0;
        bool gotowy = false;
    };
    // One part of the table of the run's chunks, chosen by digest, each with its own lock, so
    // that the packing threads seldom wait for each other.
    struct Czesc {
        std::mutex zamek;
        std::condition_variable gotowe;
        std::unordered_map<Skrot, Obiekt, HashSkrotu> obiekty;
        std::size_t czekajace = 0;  // threads waiting for another's copy of a chunk
    };

    Czesc& czesc(const Skrot& s) { return czesci_[s.bajty.back() % czesci_.size()]; }

    template <typename T>
    std::int64_t licz(const T& v) const {
        std::lock_guard b(zamek_);
        return static_cast<std::int64_t>(v);
    }

    // The record of the chunk `dane` once it is in the store; nothing after an error.
    std::optional<ZwartyKawalek> umiesc(std::string_view dane, Pakowacz& pakowacz) {
        Kawalek k{skrotDanych(dane), static_cast<std::int64_t>(dane.size()), 0};
        const std::optional<Skrot> sha = k.sha.pusty() ? std::nullopt : std::optional<Skrot>(k.sha);
        if (!sha) {
            blad("cannot compute SHA-256");
            return std::nullopt;
        }
        Czesc& c = czesc(*sha);
        Obiekt* obiekt;
        {
            std::unique_lock b(c.zamek);
            auto [miejsce, nowy] = c.obiekty.try_emplace(*sha);
            obiekt = &miejsce->second;  // stays in place while the table grows
            if (!nowy) {
                // Another thread stores the same bytes: take its record.
                ++c.czekajace;
                c.gotowe.wait(b, [&] { return stop_ || obiekt->gotowy; });
                --c.czekajace;
                if (!obiekt->gotowy) return std::nullopt;
                return ZwartyKawalek{*sha, k.ile, obiekt->spakowane};
            }
        }
        // An earlier release's copy, packed or plain, is used only when its bytes check out;
        // a damaged one is removed and written again.
        bool uszkodzony = false;
        bool jest = false;
        for (std::int64_t spakowane : {std::int64_t{1}, std::int64_t{0}}) {
            std::string sciezka = sciezkaKawalka({k.sha, k.ile, spakowane});
            auto n = magazyn_.rozmiar(sciezka);
            if (!n) continue;
            std::int64_t rozmiar = spakowane > 0 ? *n : 0;
            if (!jest && (spakowane == 0 || *n > 0) &&
                czytajObiekt(magazyn_.folder(), sciezka, k.ile, rozmiar, k.sha.hex())) {
                k.spakowane = rozmiar;
                jest = true;
                continue;
            }
            if (jest) continue;  // a second sound copy is harmless
            uszkodzony = true;
            if (proba_) continue;
            if (auto usuniety = magazyn_.usun(sciezka); !usuniety) {
                blad(usuniety.blad());
                return std::nullopt;
            }
        }
        if (!jest && proba_) {
            std::lock_guard b(zamek_);
            ++nowe_;
            if (uszkodzony) ++uszkodzone_;
            noweBajty_ += dane.size();
        } else if (!jest) {
            auto z = pakowacz.spakuj(dane);
            if (z) k.spakowane = static_cast<std::int64_t>(z->size());
            if (auto zapis = magazyn_.zapiszWPartii(sciezkaKawalka(k), z ? z->dane() : dane);
                !zapis) {
                blad(zapis.blad());
                return std::nullopt;
            }
            std::lock_guard b(zamek_);
            ++nowe_;
            zapisane_.push_back({*sha, k.spakowane > 0});
            if (uszkodzony) ++uszkodzone_;
            noweBajty_ += z ? z->size() : dane.size();
        }
        std::lock_guard b(c.zamek);
        obiekt->spakowane = k.spakowane;
        obiekt->gotowy = true;
        if (c.czekajace > 0) c.gotowe.notify_all();
        return ZwartyKawalek{*sha, k.ile, k.spakowane};
    }

    Magazyn& magazyn_;
    Kolejka& kolejka_;
    const int poziom_;
    PostepWydania* const postep_;
    const bool proba_;

    std::array<Czesc, 64> czesci_;
    std::atomic<bool> stop_{false};
    mutable std::mutex zamek_;  // guards what follows
    std::uint64_t nowe_ = 0;
    std::uint64_t noweBajty_ = 0;
    std::uint64_t uszkodzone_ = 0;
    std::deque<ZapisanyObiekt> zapisane_;
    std::string blad_;
};

// The records of the chunks one reading thread queued, in its files' order. A deque: records
// keep their place while more are appended.
using KawalkiWatku = std::deque<ZwartyKawalek>;

// One game file as a reading thread fills it in; its chunks lie in that thread's records.
struct WynikPliku {
    Skrot sha;
    std::int64_t ile = 0;
    std::size_t pierwszy = 0;   // where its first chunk lies in the thread's records
    std::uint32_t kawalki = 0;  // how many chunks it has
    std::uint32_t watek = 0;    // which reading thread read it
};

// A reading thread's loop: takes the next file, cuts it and queues its chunks, whose records go
// to `kawalki`, the records of reading thread `watek`. Small chunks, also of several files, are
// gathered into one task; a chunk that would make a task larger than `bajtowWZadaniu` goes in
// the next, so that no task holds more than one maximal chunk.
void czytaj(const std::string& gra, const std::vector<PlikGry>& pliki,
            std::vector<WynikPliku>& wyniki, KawalkiWatku& kawalki, std::uint32_t watek,
            std::atomic<std::size_t>& nastepny, Kolejka& q, Przebieg& przebieg,
            PostepWydania* postep) {
    Zadanie z;
    auto wyslij = [&] {
        if (z.czesci.empty()) return true;
        return q.wloz(std::exchange(z, {}));
    };
    for (;;) {
        std::size_t i = nastepny.fetch_add(1);
        if (i >= pliki.size()) {
            wyslij();
            return;
        }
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
        w.watek = watek;
        w.pierwszy = kawalki.size();
        while (auto k = krojenie.nastepny()) {
            skrot.dodaj(*k);
            w.ile += static_cast<std::int64_t>(k->size());
            ++w.kawalki;
            if (z.dane.size() + k->size() > bajtowWZadaniu && !wyslij()) return;
            if (z.czesci.empty()) z.dane.reserve(std::max(k->size(), bajtowWZadaniu));
            z.dane += *k;
            z.czesci.push_back({k->size(), &kawalki.emplace_back()});
            if ((z.dane.size() >= bajtowWZadaniu || z.czesci.size() >= czesciWZadaniu) && !wyslij())
                return;
        }
        if (krojenie.bladOdczytu() != 0) {
            przebieg.blad(pelna + ": cannot read: " + std::strerror(krojenie.bladOdczytu()));
            return;
        }
        const Skrot sha(skrot.koniec());
        if (sha.pusty()) {
            przebieg.blad(pelna + ": cannot compute SHA-256");
            return;
        }
        w.sha = sha;
        if (postep) postep->plik();
    }
}

// The fewest bytes the manifest of `pliki` can have, known from the walk: every file's line
// exactly, and for every file that is not empty the fewest chunk lines it can be cut into (a
// file shorter than the shortest cut is one chunk of its own length), each with a packed length
// of one digit at least.
std::int64_t najmniejSpisu(const std::vector<PlikGry>& pliki) {
    constexpr std::int64_t skrot = 64;
    auto cyfry = [](std::int64_t n) { return static_cast<std::int64_t>(std::to_string(n).size()); };
    std::int64_t n = 8;  // "ZBSPIS1\n"
    for (const auto& p : pliki) {
        n += 2 + skrot + 1 + cyfry(p.ile) + 1 + static_cast<std::int64_t>(p.sciezka.size()) + 1;
        if (p.ile <= 0) continue;
        if (p.ile < static_cast<std::int64_t>(kawalekMin)) {
            n += 2 + skrot + 1 + cyfry(p.ile) + 1 + 1 + 1;
        } else {
            const auto max = static_cast<std::int64_t>(kawalekMax);
            n += (p.ile + max - 1) / max * (2 + skrot + 1 + 1 + 1 + 1 + 1);
        }
    }
    return n;
}

// Checks what can be checked before anything is written.
WynikKroku<> sprawdzUstawienia(const UstawieniaWydania& u) {
    if (u.numer < 1) return Porazka{std::string("the release number must be at least 1")};
    if (u.numer > najwyzszyNumer) {
        return Porazka{"the release number " + std::to_string(u.numer) + " is above " +
                       std::to_string(najwyzszyNumer) +
                       ", the highest every client reads exactly; no later release could be "
                       "published above it"};
    }
    if (u.poziom < 1 || u.poziom > ZSTD_maxCLevel())
        return Porazka{"the zstd level must be from 1 to " + std::to_string(ZSTD_maxCLevel())};
    if (u.magazyn.empty()) return Porazka{std::string("no store folder given")};
    for (const auto& a : u.adresy) {
        if (auto dozwolony = adresDozwolony(a); !dozwolony) return dozwolony;
    }
    return {};
}

}  // namespace

WynikKroku<std::int64_t> sprawdzNumer(const std::string& magazyn, std::int64_t numer,
                                      const KluczPodpisu& klucz, const std::string& plikKlucza,
                                      bool wymusNumer, bool wymusKlucz, bool zOpcjami) {
    std::string plik = magazyn + "/" + plikWydania;
    struct stat st;
    if (::lstat(plik.c_str(), &st) != 0) return std::int64_t{0};
    auto dane = czytajCaly(plik, najwiecejWydania);
    std::optional<Wydanie> w;
    if (dane) w = czytajWydanie(*dane, klucz.publiczny());
    if (!w) {
        if (wymusKlucz) return std::int64_t{0};
        return Porazka{plik + ": the store holds a descriptor that is not a release signed with " +
                       plikKlucza + (zOpcjami ? "; use --wymus-klucz to replace it" : "")};
    }
    if (w->numer > 0 && numer - w->numer > najwiekszySkok && !wymusNumer) {
        return Porazka{plik + ": release " + std::to_string(numer) + " would jump " +
                       std::to_string(numer - w->numer) + " above the current release " +
                       std::to_string(w->numer) + ", more than " + std::to_string(najwiekszySkok) +
                       ": every later release would have to be above it" +
                       (zOpcjami ? " (--wymus-numer publishes it anyway)" : "")};
    }
    if (w->numer >= numer && !wymusNumer) {
        return Porazka{plik + ": the store already publishes release " + std::to_string(w->numer) +
                       "; the new number must be higher" +
                       (zOpcjami ? " (--wymus-numer publishes " + std::to_string(numer) + " anyway)"
                                 : std::string())};
    }
    return w->numer;
}

namespace {

WynikKroku<std::int64_t> sprawdzNumer(const Magazyn& m, const UstawieniaWydania& u,
                                      const KluczPodpisu& klucz) {
    return sprawdzNumer(m.folder(), u.numer, klucz, u.klucz, u.wymusNumer, u.wymusKlucz);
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
    std::vector<std::string> ostrzezenia;  // what of the game folder the manifest drops
    std::int64_t poprzedniNumer = 0;       // the number the store announces now
};

// Reads and checks, in this order, the settings, the key, the start program, every path of the
// game folder, where the store lies, and the number the store announces. The message of the
// first problem otherwise.
WynikKroku<Wejscie> wczytajWejscie(const UstawieniaWydania& u, const Magazyn& magazyn) {
    if (auto ustawienia = sprawdzUstawienia(u); !ustawienia) return Porazka{ustawienia.blad()};
    auto klucz = KluczPodpisu::wczytaj(u.klucz);
    if (!klucz) return Porazka{klucz.blad()};
    auto program = czytajCaly(u.program, najwiecejProgramu);
    if (!program) return Porazka{program.blad()};
    if (program->empty()) return Porazka{u.program + ": the start program is empty"};
    if (u.tylkoProgramStartowy) {
        if (auto startowy = programStartowy(u.program, *program); !startowy)
            return Porazka{startowy.blad()};
    }
    std::string gra = u.gra;
    while (gra.size() > 1 && gra.back() == '/') gra.pop_back();
    auto drzewo = zbierzPliki(gra);
    if (!drzewo) return Porazka{drzewo.blad()};
    if (u.tylkoZGra) {
        if (auto jest = sprawdzGre(*drzewo, gra); !jest) return Porazka{jest.blad()};
    }
    if (const std::int64_t n = najmniejSpisu(drzewo->pliki); n > u.limitSpisu) {
        return Porazka{gra + ": the manifest would have at least " + std::to_string(n) +
                       " bytes, more than the " + std::to_string(u.limitSpisu) +
                       " a reader accepts: too many files"};
    }
    if (magazynWGrze(gra, u.magazyn)) {
        return Porazka{u.magazyn + ": the store folder must not lie inside the game folder " + gra};
    }
    auto poprzedni = sprawdzNumer(magazyn, u, *klucz);
    if (!poprzedni) return Porazka{poprzedni.blad()};
    // Last, as the store's key above is the likelier fault: a start program that would lock
    // players out.
    if (u.tylkoProgramStartowy || !u.kluczProgramu.empty()) {
        std::string ufny = klucz->publicznyHex(), plikUfnego = u.klucz;
        if (!u.kluczProgramu.empty()) {
            auto nowy = KluczPodpisu::wczytaj(u.kluczProgramu);
            if (!nowy) return Porazka{nowy.blad()};
            ufny = nowy->publicznyHex();
            plikUfnego = u.kluczProgramu;
        }
        if (auto ufa = programUfaKluczowi(u.program, u.program, ufny, plikUfnego); !ufa)
            return Porazka{ufa.blad()};
    }
    return Wejscie{std::move(*klucz),
                   std::move(*program),
                   std::move(gra),
                   std::move(drzewo->pliki),
                   std::move(drzewo->ostrzezenia),
                   *poprzedni};
}

// The chunk objects of a run once they are all in the store.
struct Umieszczone {
    std::vector<WynikPliku> pliki;        // one for each file of `Wejscie::pliki`, in its order
    std::vector<KawalkiWatku> kawalki;    // the chunks' records, one list per reading thread
    ZwartyKawalek program;                // the start program's one chunk
    std::int64_t obiekty = 0;             // distinct chunk objects (the start program's included)
    std::int64_t noweObiekty = 0;         // objects this run wrote so far
    std::int64_t noweBajty = 0;           // their stored bytes
    std::int64_t uszkodzone = 0;          // of those, objects found damaged and written again
    std::deque<ZapisanyObiekt> zapisane;  // the objects this run wrote

    // Calls `f` with every chunk of file `i`, in file order.
    template <typename F>
    void dlaKawalkow(std::size_t i, F f) const {
        const WynikPliku& p = pliki[i];
        auto od = kawalki[p.watek].begin() + static_cast<std::ptrdiff_t>(p.pierwszy);
        for (auto k = od; k != od + p.kawalki; ++k) f(*k);
    }
};

// Cuts every game file into chunks, and packs and stores each chunk that the store lacks, the
// start program as one more chunk: `u.watki` packing threads fed by a few reading threads
// through a short queue. The message of the first error otherwise; every thread has ended by
// then, and no temporary file is left. The start program's bytes are moved out of `wejscie`.
WynikKroku<Umieszczone> potnijIUmiesc(const UstawieniaWydania& u, Magazyn& magazyn,
                                      Wejscie& wejscie) {
    const auto& pliki = wejscie.pliki;
    std::int64_t bajty = 0;
    for (const auto& p : pliki) bajty += p.ile;
    if (u.postep) u.postep->poczatek(static_cast<std::int64_t>(pliki.size()), bajty);

    // Packing threads take chunks from a short queue that reading threads fill.
    const std::size_t watki = u.watki ? u.watki : rdzenie();
    std::size_t czytajace =
        std::min<std::size_t>(pliki.size(), std::max<std::size_t>(2, watki / 4));
    Kolejka kolejka(2 * watki);
    Przebieg przebieg(magazyn, kolejka, u.poziom, u.postep, u.proba);
    Umieszczone wynik;
    wynik.pliki.resize(pliki.size());
    wynik.kawalki.resize(czytajace);
    const auto dlugoscProgramu = wejscie.program.size();
    kolejka.wloz({std::exchange(wejscie.program, {}), {{dlugoscProgramu, &wynik.program}}, false});
    std::atomic<std::size_t> nastepny{0};
    {
        GrupaWatkow pakujace, czytajaceWatki;
        for (std::size_t i = 0; i < watki; ++i) pakujace.uruchom([&] { przebieg.pakuj(); });
        for (std::size_t i = 0; i < czytajace; ++i)
            czytajaceWatki.uruchom([&, i] {
                czytaj(wejscie.gra, pliki, wynik.pliki, wynik.kawalki[i],
                       static_cast<std::uint32_t>(i), nastepny, kolejka, przebieg, u.postep);
            });
        czytajaceWatki.dolacz();
        kolejka.zamknij();
    }
    if (auto b = przebieg.blad(); !b.empty()) {
        magazyn.porzucPartie();
        return Porazka{b};
    }
    if (auto w = magazyn.dokonczPartie(); !w) return Porazka{w.blad()};
    wynik.obiekty = przebieg.obiekty();
    wynik.noweObiekty = przebieg.noweObiekty();
    wynik.noweBajty = przebieg.noweBajty();
    wynik.uszkodzone = przebieg.uszkodzone();
    wynik.zapisane = przebieg.zapisane();
    return wynik;
}

// The exact length of a file's manifest line, and of a chunk's.
std::int64_t dlugoscLinii(const std::string& sciezka, std::int64_t ile) {
    return 2 + 64 + 1 + static_cast<std::int64_t>(std::to_string(ile).size()) + 1 +
           static_cast<std::int64_t>(sciezka.size()) + 1;
}
std::int64_t dlugoscLinii(const ZwartyKawalek& k) {
    return 2 + 64 + 1 + static_cast<std::int64_t>(std::to_string(k.ile).size()) + 1 +
           static_cast<std::int64_t>(std::to_string(k.spakowane).size()) + 1;
}

// Files per piece in which the manifest is read back.
constexpr std::size_t plikowWKawalkuSpisu = 4096;

// The manifest text of the files `pliki` with their chunks in `u`, as `tekstSpisu` writes it;
// its counts go to `wynik`. The message when it is longer than `limit` or does not read back
// exactly as written.
WynikKroku<std::string> ulozSpis(const std::vector<PlikGry>& pliki, const Umieszczone& u,
                                 std::int64_t limit, WynikWydania& wynik) {
    std::int64_t dlugosc = 8;  // "ZBSPIS1\n"
    for (std::size_t i = 0; i < pliki.size(); ++i) {
        dlugosc += dlugoscLinii(pliki[i].sciezka, u.pliki[i].ile);
        u.dlaKawalkow(i, [&](const ZwartyKawalek& k) { dlugosc += dlugoscLinii(k); });
        wynik.kawalki += u.pliki[i].kawalki;
        wynik.bajty += u.pliki[i].ile;
    }
    wynik.pliki = static_cast<std::int64_t>(pliki.size());
    if (dlugosc > limit) {
        return Porazka{"the manifest would have " + std::to_string(dlugosc) +
                       " bytes, more than the " + std::to_string(limit) +
                       " a reader accepts: too many files or chunks"};
    }
    // Written straight from the records, with no map of the whole release.
    std::string tekst;
    tekst.reserve(static_cast<std::size_t>(dlugosc));
    tekst += "ZBSPIS1\n";
    std::vector<std::size_t> granice{tekst.size()};  // where each piece read back begins
    for (std::size_t i = 0; i < pliki.size(); ++i) {
        if (i > 0 && i % plikowWKawalkuSpisu == 0) granice.push_back(tekst.size());
        tekst += "p ";
        u.pliki[i].sha.dopiszHex(tekst);
        tekst += " " + std::to_string(u.pliki[i].ile) + " " + pliki[i].sciezka + "\n";
        u.dlaKawalkow(i, [&](const ZwartyKawalek& k) {
            tekst += "k ";
            k.sha.dopiszHex(tekst);
            tekst += " " + std::to_string(k.ile) + " " + std::to_string(k.spakowane) + "\n";
        });
    }
    granice.push_back(tekst.size());
    if (static_cast<std::int64_t>(tekst.size()) != dlugosc)
        return Porazka{std::string("the manifest does not read back as written")};
    // The manifest must read back exactly as written before a release names it. The project's
    // reader takes it in pieces of a few thousand files, each after the header, so that the
    // whole release is never held twice; what only the whole shows (paths in order, none twice,
    // none equal to another ignoring case or the folder of another) the walk of the game folder
    // has checked.
    for (std::size_t c = 0; c + 1 < granice.size(); ++c) {
        std::string kawalek = "ZBSPIS1\n";
        kawalek.append(tekst, granice[c], granice[c + 1] - granice[c]);
        Spis oczekiwany;
        const std::size_t od = c * plikowWKawalkuSpisu;
        for (std::size_t i = od; i < std::min(pliki.size(), od + plikowWKawalkuSpisu); ++i) {
            Plik& p = oczekiwany[pliki[i].sciezka];
            p.sha = u.pliki[i].sha;
            p.ile = u.pliki[i].ile;
            u.dlaKawalkow(i, [&](const ZwartyKawalek& k) { p.kawalki.push_back(kawalekZ(k)); });
        }
        if (auto z = czytajSpis(kawalek); !z || *z != oczekiwany) {
            return Porazka{std::string("the manifest does not read back as written")};
        }
    }
    return tekst;
}

// Names the manifest `tekst` in `w` (digest, length, packed length at level `poziom`), stores
// it unless the store holds it already with bytes that check out (a new or rewritten object is
// counted in `umieszczone`), then flushes the folders written to.
WynikKroku<> zapiszSpis(Magazyn& magazyn, const std::string& tekst, int poziom, Wydanie& w,
                        Umieszczone& umieszczone) {
    w.spis = skrotDanych(std::string_view(tekst));
    w.spisIle = static_cast<std::int64_t>(tekst.size());
    Pakowacz pakowacz(poziom);
    auto z = pakowacz.spakuj(tekst);
    if (z) w.spisSpakowany = static_cast<std::int64_t>(z->size());
    std::string sciezka = sciezkaSpisu(w.spis, z ? w.spisSpakowany : 0);
    bool jest = magazyn.rozmiar(sciezka).has_value();
    if (jest) {
        // The frame goes before the stored copy is read back and unpacked, which then takes its
        // memory; it is made again only when that copy is damaged.
        const bool spakowany = z.has_value();
        z.reset();
        if (czytajObiekt(magazyn.folder(), sciezka, w.spisIle, w.spisSpakowany, w.spis))
            return magazyn.utrwalFoldery();
        if (spakowany) z = pakowacz.spakuj(tekst);
        if (spakowany && !z) return Porazka{sciezka + ": cannot pack the manifest again"};
    }
    if (auto zapis = magazyn.zapisz(sciezka, z ? z->dane() : std::string_view(tekst)); !zapis)
        return zapis;
    ++umieszczone.noweObiekty;
    if (jest) ++umieszczone.uszkodzone;
    umieszczone.noweBajty += z ? w.spisSpakowany : w.spisIle;
    return magazyn.utrwalFoldery();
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

WynikKroku<std::string> ogloszWydanie(Magazyn& magazyn, const Wydanie& w, const KluczPodpisu& klucz,
                                      const std::string& plikKlucza) {
    std::string opis = tekstWydania(w, klucz);
    auto odczytane = czytajWydanie(opis, klucz.publiczny());
    if (opis.empty() || !odczytane || *odczytane != w) {
        return Porazka{plikKlucza + ": the signed descriptor does not verify"};
    }
    // The history first, then the descriptor in place, each flushed before the next.
    WynikKroku<> zapis = magazyn.zapisz(plikKluczaHistorii, klucz.publicznyHex() + "\n");
    if (zapis) zapis = magazyn.zapisz(sciezkaHistorii(w.numer), opis);
    if (zapis) zapis = magazyn.utrwalFoldery();
    if (zapis) zapis = magazyn.zapisz(plikWydania, opis);
    if (zapis) zapis = magazyn.utrwalFoldery();
    if (!zapis) return Porazka{zapis.blad()};
    return opis;
}

WynikKroku<> adresDozwolony(const std::string& adres) {
    auto zly = [&](const char* dlaczego) -> WynikKroku<> {
        return Porazka{"address \"" + adres + "\": " + dlaczego};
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
    return {};
}

namespace {

// The dry run of `wydaj` after the checks: the files cut, nothing written; what would be new in
// the store and what a client on its current release would download go into `wynik`.
WynikWydania probaWydania(const UstawieniaWydania& u, Magazyn& magazyn, Wejscie& wejscie,
                          WynikWydania wynik) {
    auto umieszczone = potnijIUmiesc(u, magazyn, wejscie);
    if (!umieszczone) {
        wynik.blad = umieszczone.blad();
        return wynik;
    }
    auto spis = ulozSpis(wejscie.pliki, *umieszczone, u.limitSpisu, wynik);
    if (!spis) {
        wynik.blad = spis.blad();
        return wynik;
    }
    // What the client has: the chunks and the start program of the store's current release.
    std::unordered_set<Skrot, HashSkrotu> ma;
    auto dodajMa = [&](const Skrot& sha) {
        if (!sha.pusty()) ma.insert(sha);
    };
    if (auto opis = czytajZMagazynu(magazyn.folder(), plikWydania, najwiecejWydania)) {
        if (auto w = czytajWydanie(*opis, wejscie.klucz.publiczny())) {
            dodajMa(w->launcher.sha);
            auto tekst = czytajObiekt(magazyn.folder(), sciezkaSpisu(w->spis, w->spisSpakowany),
                                      w->spisIle, w->spisSpakowany, w->spis);
            if (auto stary = tekst ? czytajSpis(*tekst) : std::nullopt) {
                for (const auto& [p, plik] : *stary)
                    for (const auto& k : plik.kawalki) dodajMa(k.sha);
            }
        }
    }
    std::unordered_set<Skrot, HashSkrotu> nowe;
    auto dodaj = [&](const ZwartyKawalek& k) {
        if (!ma.count(k.sha) && nowe.insert(k.sha).second) wynik.dlaKlientaBajty += k.ile;
    };
    dodaj(umieszczone->program);
    for (std::size_t i = 0; i < umieszczone->pliki.size(); ++i) umieszczone->dlaKawalkow(i, dodaj);
    wynik.dlaKlientaObiekty = static_cast<std::int64_t>(nowe.size()) + 1;  // and the manifest
    wynik.dlaKlientaBajty += static_cast<std::int64_t>(spis->size());
    wynik.wydanie.numer = u.numer;
    wynik.wydanie.launcher = kawalekZ(umieszczone->program);
    wynik.obiekty = umieszczone->obiekty + 1;
    wynik.noweObiekty = umieszczone->noweObiekty;
    wynik.noweBajty = umieszczone->noweBajty;
    wynik.uszkodzone = umieszczone->uszkodzone;
    return wynik;
}

}  // namespace

WynikWydania wydaj(const UstawieniaWydania& u) {
    WynikWydania wynik;
    Magazyn magazyn(u.magazyn);
    auto nieudane = [&wynik](const std::string& blad) {
        wynik.blad = blad;
        return wynik;
    };
    auto wejscie = wczytajWejscie(u, magazyn);
    if (!wejscie) return nieudane(wejscie.blad());
    platforma::oddajWolnaPamiec();  // the walk's and the checks' memory
    wynik.poprzedniNumer = wejscie->poprzedniNumer;
    wynik.ostrzezenia = wejscie->ostrzezenia;
    if (u.proba) return probaWydania(u, magazyn, *wejscie, std::move(wynik));
    // One publisher at a time: the number is checked again now that the lock is held.
    auto blokada = zablokujMagazyn(magazyn.folder(), u.czekanie);
    if (!blokada) return nieudane(blokada.blad());
    if (auto numer = sprawdzNumer(magazyn, u, wejscie->klucz); !numer)
        return nieudane(numer.blad());
    auto umieszczone = potnijIUmiesc(u, magazyn, *wejscie);
    if (!umieszczone) return nieudane(umieszczone.blad());
    platforma::oddajWolnaPamiec();  // the table of chunks and the threads' buffers
    auto spis = ulozSpis(wejscie->pliki, *umieszczone, u.limitSpisu, wynik);
    if (!spis) {
        // Known only now: what this run stored goes again, so the store is as it was.
        const std::string& blad = spis.blad();
        for (const auto& o : umieszczone->zapisane) {
            auto sciezka = sciezkaKawalka({o.sha, 0, o.spakowany ? 1 : 0});
            if (auto usuniety = magazyn.usun(sciezka); !usuniety) return nieudane(usuniety.blad());
        }
        if (auto utrwalone = magazyn.utrwalFoldery(); !utrwalone) return nieudane(utrwalone.blad());
        return nieudane(blad + " (the " + std::to_string(umieszczone->zapisane.size()) +
                        " objects this run stored were removed again)");
    }

    // Every file and chunk is in the manifest now: their records go, and their memory back to the
    // system, before it is packed.
    wejscie->pliki = {};
    umieszczone->pliki = {};
    umieszczone->kawalki = {};
    umieszczone->zapisane = {};
    platforma::oddajWolnaPamiec();

    Wydanie w;
    w.numer = u.numer;
    w.launcher = kawalekZ(umieszczone->program);
    w.adresy = u.adresy;
    if (auto zapis = zapiszSpis(magazyn, *spis, u.poziom, w, *umieszczone); !zapis)
        return nieudane(zapis.blad());
    // Last check of the number, right before the descriptor goes into place.
    auto poprzedni = sprawdzNumer(magazyn, u, wejscie->klucz);
    if (!poprzedni) return nieudane(poprzedni.blad());
    wynik.poprzedniNumer = *poprzedni;
    auto opis = ogloszWydanie(magazyn, w, wejscie->klucz, u.klucz);
    if (!opis) return nieudane(opis.blad());

    wynik.wydanie = w;
    wynik.tekstWydania = std::move(*opis);
    wynik.obiekty = umieszczone->obiekty + 1;  // and the manifest
    wynik.noweObiekty = umieszczone->noweObiekty;
    wynik.noweBajty = umieszczone->noweBajty;
    wynik.uszkodzone = umieszczone->uszkodzone;
    return wynik;
}

}  // namespace zimbrel
