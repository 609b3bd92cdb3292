#include "engine/pula.h"

#include <pthread.h>

#include <cerrno>
#include <mutex>

#include "engine/obiekt.h"
#include "release/uklad_magazynu.h"
#include "shared/log.h"
#include "shared/skrot.h"

namespace zimbrel {
namespace {

constexpr int watkow = 8;
constexpr std::size_t stos = 1048576;
constexpr int prob = 3;
constexpr std::int64_t przebiegowKawalka = 6;

// The download pool: the queue and what its threads share, `nastepny` and `ok` under `zamek`.
class Pula {
  public:
    Pula(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep)
        : kolejka_(kolejka), siec_(siec), postep_(postep) {}

    // The loop of one download thread.
    void pobieraj() {
        for (;;) {
            std::size_t i = wez();
            if (i >= kolejka_.size() || siec_.stop()) return;
            const Zadanie& z = kolejka_[i];
            if (pobierzJedno(z)) {
                postep_.dodaj(rozmiarPobrania(z.k));
            } else {
                std::lock_guard blokada(zamek_);
                ok_ = false;
            }
        }
    }

    bool ok() const {
        std::lock_guard blokada(zamek_);
        return ok_;
    }

  private:
    // The next index to work on, or the queue's length once a task has failed.
    std::size_t wez() {
        std::lock_guard blokada(zamek_);
        std::size_t i = ok_ ? nastepny_ : kolejka_.size();
        ++nastepny_;
        return i;
    }

    // Fetches, checks and writes one chunk; false when the task failed.
    bool pobierzJedno(const Zadanie& z) {
        const Kawalek& k = z.k;
        std::string sciezka = sciezkaKawalka(k);
        Obiekt obiekt = pobierzObiekt(siec_, sciezka, k, przebiegowKawalka, prob,
                                      "uszkodzony kawałek " + k.sha);
        if (!obiekt.dane) return false;
        if (!zapiszNaMiejscu(z.uchwyt, z.miejsce, *obiekt.dane)) {
            loguj("nie można zapisać, błąd " + std::to_string(errno));
            return false;
        }
        return true;
    }

    const std::vector<Zadanie>& kolejka_;
    Siec& siec_;
    Postep& postep_;
    mutable std::mutex zamek_;
    std::size_t nastepny_ = 0;
    bool ok_ = true;
};

void* watekPuli(void* pula) {
    static_cast<Pula*>(pula)->pobieraj();
    return nullptr;
}

}  // namespace

bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep) {
    Pula pula(kolejka, siec, postep);
    pthread_attr_t atrybuty;
    bool maAtrybuty = pthread_attr_init(&atrybuty) == 0;
    if (maAtrybuty) pthread_attr_setstacksize(&atrybuty, stos);
    std::vector<pthread_t> watki;
    for (int i = 0; i < watkow; ++i) {
        pthread_t w;
        if (pthread_create(&w, maAtrybuty ? &atrybuty : nullptr, watekPuli, &pula) == 0) {
            watki.push_back(w);
        }
    }
    if (maAtrybuty) pthread_attr_destroy(&atrybuty);
    if (watki.empty()) pula.pobieraj();  // no thread could start: do the work here
    for (pthread_t w : watki) pthread_join(w, nullptr);
    return pula.ok();
}

}  // namespace zimbrel
