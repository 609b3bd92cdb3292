#include "engine/pula.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/obiekt.h"
#include "engine/zapisy_w_toku.h"
#include "release/uklad_magazynu.h"
#include "shared/log.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

// Download threads; each keeps the request of its next task on its way while it finishes the
// one before, so twice as many requests are in flight, at most: enough to fill a link with
// delay (200 Mbit/s over 40 ms) with chunks of a few KiB, over HTTP/2 streams or the queue of
// the client's 10 connections per host. A run starts with 8 in flight and allows one more for
// every chunk that arrives whole, so a server that fails at once is not flooded first.
constexpr int watkow = 256;
constexpr int wRuchuNajwiecej = 2 * watkow;
constexpr int naPoczatek = 8;
constexpr std::size_t stos = 1048576;
constexpr int prob = 3;
constexpr std::int64_t przebiegowKawalka = 6;
// Chunk bytes (packed and plain) the tasks in flight may hold together; one task larger than
// this runs when no other holds any.
constexpr std::int64_t pamieciWRuchu = std::int64_t{32} << 20;
constexpr auto plasterCzekania = std::chrono::milliseconds(100);

// Memory a task holds while it runs: the packed answer and the unpacked bytes.
std::int64_t kosztZadania(const Zadanie& z) {
    return rozmiarPobrania(z.k) + (z.k.spakowane > 0 ? z.k.ile : 0);
}

// The download pool: the queue and what its threads share, `nastepny`, `ok` and the memory in
// use under `zamek`.
class Pula {
  public:
    Pula(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
         const std::function<void(const Zadanie&)>& zapisany)
        : kolejka_(kolejka), siec_(siec), postep_(postep), zapisany_(zapisany) {}

    // The loop of one download thread: while it works on one task, the request of the next one
    // it may take is already on its way.
    void pobieraj() {
        std::size_t i = wez(true);
        Siec::Zaczete zaczete;  // the request of task `i`, when sent ahead
        while (i < kolejka_.size()) {
            const Zadanie& z = kolejka_[i];
            if (siec_.stop()) {
                oddaj(z, Koniec::porzucone);
                return;
            }
            const std::size_t j = wez(false);
            Siec::Zaczete nastepne;
            if (j < kolejka_.size()) {
                nastepne =
                    siec_.zacznij(sciezkaKawalka(kolejka_[j].k), rozmiarPobrania(kolejka_[j].k));
            }
            if (pobierzJedno(z, std::move(zaczete))) {
                postep_.dodaj(rozmiarPobrania(z.k));
                oddaj(z, Koniec::dobrze);
                if (zapisany_) zapisany_(z);
            } else {
                oddaj(z, Koniec::zle);
            }
            if (j < kolejka_.size()) {
                i = j;
                zaczete = std::move(nastepne);
            } else {
                i = wez(true);
                zaczete = Siec::Zaczete();
            }
        }
    }

    bool ok() const {
        std::lock_guard blokada(zamek_);
        return ok_;
    }

    // Starts the write-back of the small writes not yet handed to the disk.
    void dokonczZapisy() { zapisy_.wyslij(); }

  private:
    // The next index to work on, in queue order, once fewer than `dozwolone_` tasks run and its
    // chunk fits in the memory for tasks in flight; the queue's length once a task has failed or
    // the stop flag is raised, and without `czekaj` also when the index cannot be had at once.
    std::size_t wez(bool czekaj) {
        std::unique_lock blokada(zamek_);
        for (;;) {
            if (!ok_ || nastepny_ >= kolejka_.size()) return kolejka_.size();
            const std::int64_t koszt = kosztZadania(kolejka_[nastepny_]);
            if (wRuchu_ < dozwolone_ && (wUzyciu_ == 0 || wUzyciu_ + koszt <= pamieciWRuchu)) {
                wUzyciu_ += koszt;
                ++wRuchu_;
                return nastepny_++;
            }
            if (!czekaj) return kolejka_.size();
            zwolniono_.wait_for(blokada, plasterCzekania);
            if (siec_.stop()) return kolejka_.size();
        }
    }

    enum class Koniec { dobrze, zle, porzucone };
    // Ends the task `z` as `k`: gives back its memory and its place, allows one more task in
    // flight when it succeeded, and clears `ok` when it failed.
    void oddaj(const Zadanie& z, Koniec k) {
        {
            std::lock_guard blokada(zamek_);
            wUzyciu_ -= kosztZadania(z);
            --wRuchu_;
            if (k == Koniec::dobrze && dozwolone_ < wRuchuNajwiecej) ++dozwolone_;
            if (k == Koniec::zle) ok_ = false;
        }
        zwolniono_.notify_all();
    }

    // Fetches, checks and writes one chunk, its first request `zaczete` when that was sent
    // ahead; false when the task failed.
    bool pobierzJedno(const Zadanie& z, Siec::Zaczete zaczete) {
        const Kawalek& k = z.k;
        std::string sciezka = sciezkaKawalka(k);
        Obiekt obiekt = pobierzObiekt(siec_, sciezka, k, przebiegowKawalka, prob,
                                      "uszkodzony kawałek " + k.sha, std::move(zaczete));
        if (!obiekt.dane) return false;
        if (!zapiszNaMiejscu(z.uchwyt, z.miejsce, *obiekt.dane)) {
            loguj("nie można zapisać, błąd " + std::to_string(errno));
            return false;
        }
        zapisy_.dodaj(z.uchwyt, z.miejsce, static_cast<std::int64_t>(obiekt.dane->size()));
        return true;
    }

    const std::vector<Zadanie>& kolejka_;
    Siec& siec_;
    Postep& postep_;
    const std::function<void(const Zadanie&)>& zapisany_;
    ZapisyWToku zapisy_;
    mutable std::mutex zamek_;
    std::condition_variable zwolniono_;
    std::size_t nastepny_ = 0;
    std::int64_t wUzyciu_ = 0;  // chunk bytes the running tasks hold
    int wRuchu_ = 0;            // tasks running
    int dozwolone_ = naPoczatek;
    bool ok_ = true;
};

void* watekPuli(void* pula) {
    static_cast<Pula*>(pula)->pobieraj();
    return nullptr;
}

}  // namespace

bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    const std::function<void(const Zadanie&)>& zapisany) {
    Pula pula(kolejka, siec, postep, zapisany);
    pthread_attr_t atrybuty;
    bool maAtrybuty = pthread_attr_init(&atrybuty) == 0;
    if (maAtrybuty) pthread_attr_setstacksize(&atrybuty, stos);
    std::vector<pthread_t> watki;
    // A thread per task at most: the rest would only find the queue empty.
    const std::size_t ile = std::min(kolejka.size(), static_cast<std::size_t>(watkow));
    for (std::size_t i = 0; i < ile; ++i) {
        pthread_t w;
        if (pthread_create(&w, maAtrybuty ? &atrybuty : nullptr, watekPuli, &pula) == 0) {
            watki.push_back(w);
        }
    }
    if (maAtrybuty) pthread_attr_destroy(&atrybuty);
    if (watki.empty()) pula.pobieraj();  // no thread could start: do the work here
    for (pthread_t w : watki) pthread_join(w, nullptr);
    pula.dokonczZapisy();
    return pula.ok();
}

}  // namespace zimbrel
