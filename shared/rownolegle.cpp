/*
 * Spreads numbered pieces over threads that draw the next index from one atomic counter, so a slow
 * piece holds up only the thread that took it.
 */
#include "shared/rownolegle.h"

#include <algorithm>
#include <atomic>

#include "shared/watki.h"

namespace zimbrel {

std::size_t watkowRownolegle() {
    return rdzenie();
}

std::vector<std::size_t> najwiekszePierwsze(const std::vector<std::int64_t>& rozmiary) {
    std::vector<std::size_t> kolejnosc(rozmiary.size());
    for (std::size_t i = 0; i < kolejnosc.size(); ++i) kolejnosc[i] = i;
    // Equal sizes must keep ascending indices, hence the stable sort: {5, 9, 5} gives 1, 0, 2.
    std::stable_sort(kolejnosc.begin(), kolejnosc.end(),
                     [&](std::size_t a, std::size_t b) { return rozmiary[a] > rozmiary[b]; });
    return kolejnosc;
}

void rownolegle(std::size_t ile, const std::function<void(std::size_t)>& praca,
                std::size_t najwiecej) {
    // The threads hold a reference to this counter, so it must outlive the group, whose destructor
    // joins them.
    std::atomic<std::size_t> nastepny{0};
    auto pracuj = [&] {
        for (std::size_t i; (i = nastepny.fetch_add(1)) < ile;) praca(i);
    };
    const std::size_t watkow =
        std::min({ile, watkowRownolegle(), std::max<std::size_t>(najwiecej, 1)});
    {
        // The calling thread works too: one fewer to start.
        GrupaWatkow grupa;
        // A thread that fails to start costs no piece: the counter hands its share to the others.
        for (std::size_t i = 1; i < watkow; ++i) grupa.uruchom(pracuj);
        pracuj();
    }
}

}  // namespace zimbrel
