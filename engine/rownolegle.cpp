/*
 * Spreads numbered pieces of work over the calling thread and further POSIX threads, and returns
 * once all have finished. The threads share one atomic counter and take the next index from it, so
 * a slow piece holds up only its own thread. Sorting indices largest first is a separate helper
 * for choosing the order.
 */
#include "engine/rownolegle.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/rdzenie.h"

namespace zimbrel {
namespace {

constexpr std::size_t stos = 1048576;

// What the threads of one call share: the next piece to take.
struct Wspolne {
    std::size_t ile;
    const std::function<void(std::size_t)>& praca;
    std::atomic<std::size_t> nastepny{0};

    void pracuj() {
        // Each index goes to exactly one thread; the counter ends past the count, at 5 for 3
        // pieces and 2 threads.
        for (std::size_t i; (i = nastepny.fetch_add(1)) < ile;) praca(i);
    }
};

void* watek(void* w) {
    static_cast<Wspolne*>(w)->pracuj();
    return nullptr;
}

}  // namespace

std::size_t watkowRownolegle() {
    return platforma::rdzenie();
}

std::vector<std::size_t> najwiekszePierwsze(const std::vector<std::int64_t>& rozmiary) {
    std::vector<std::size_t> kolejnosc(rozmiary.size());
    for (std::size_t i = 0; i < kolejnosc.size(); ++i) kolejnosc[i] = i;
    // Equal sizes keep their order: {5, 9, 5} gives {1, 0, 2}.
    std::stable_sort(kolejnosc.begin(), kolejnosc.end(),
                     [&](std::size_t a, std::size_t b) { return rozmiary[a] > rozmiary[b]; });
    return kolejnosc;
}

void rownolegle(std::size_t ile, const std::function<void(std::size_t)>& praca) {
    if (ile == 0) return;
    Wspolne w{ile, praca};
    std::size_t watkow = std::min(ile, watkowRownolegle());
    if (watkow <= 1) {
        w.pracuj();
        return;
    }
    pthread_attr_t atrybuty;
    bool maAtrybuty = pthread_attr_init(&atrybuty) == 0;
    if (maAtrybuty) pthread_attr_setstacksize(&atrybuty, stos);
    // The calling thread works too: one fewer to start.
    std::vector<pthread_t> watki;
    for (std::size_t i = 1; i < watkow; ++i) {
        pthread_t t;
        // A thread that fails to start costs only speed, as the others take its pieces.
        if (pthread_create(&t, maAtrybuty ? &atrybuty : nullptr, watek, &w) == 0) {
            watki.push_back(t);
        }
    }
    if (maAtrybuty) pthread_attr_destroy(&atrybuty);
    w.pracuj();
    // The threads use `w` on this stack, so they must end before it goes.
    for (pthread_t t : watki) pthread_join(t, nullptr);
}

}  // namespace zimbrel
