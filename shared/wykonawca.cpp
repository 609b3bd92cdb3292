/*
 * Runs queued work on a fixed set of threads: `zlec` adds at the back and wakes one thread,
 * `pracuj` takes from the front.
 */
#include "shared/wykonawca.h"

namespace zimbrel {

Wykonawca::Wykonawca(std::size_t watkow) {
    for (std::size_t i = 0; i < std::max<std::size_t>(watkow, 1); ++i) {
        if (!grupa_.uruchom([this] { pracuj(); })) break;
    }
}

Wykonawca::~Wykonawca() {
    {
        Trzymaj t(zamek_);
        // Set under the lock, so a thread about to sleep cannot miss both the flag and the
        // wake-up.
        koniec_ = true;
    }
    jest_.notify_all();
    grupa_.dolacz();
}

void Wykonawca::zlec(std::function<void()> praca) {
    if (grupa_.ile() == 0) {
        praca();
        return;
    }
    {
        Trzymaj t(zamek_);
        prace_.push_back(std::move(praca));
    }
    jest_.notify_one();
}

void Wykonawca::pracuj() {
    for (;;) {
        std::function<void()> praca;
        {
            Trzymaj t(zamek_);
            while (prace_.empty() && !koniec_) t.czekaj(jest_);
            // Empty after the wait means the end was set; while work is left, the threads go on
            // taking it.
            if (prace_.empty()) return;
            praca = std::move(prace_.front());
            prace_.pop_front();
        }
        // Runs with the lock released, so a piece may itself call `zlec`.
        praca();
    }
}

}  // namespace zimbrel
