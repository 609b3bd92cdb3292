/*
 * Keeps a token count that grows with elapsed time and falls with each take; both public calls
 * refill it under the lock before reading it.
 */
#include "release/przepustowosc.h"

#include <algorithm>

namespace zimbrel {

// A rate below 1 becomes 1, which keeps the later division valid. At 1000000 a second the cap is
// 250000; at 20000 the floor of 16384 replaces 5000.
Przepustowosc::Przepustowosc(std::int64_t naSekunde)
    : naSekunde_(std::max<std::int64_t>(naSekunde, 1)),
      najwiecej_(std::max<std::int64_t>(naSekunde_ / 4, 16384)) {
    Trzymaj l(zamek_);
    ostatnio_ = Zegar::now();
}

void Przepustowosc::dolej(Zegar::time_point teraz) {
    const double sekund = std::chrono::duration<double>(teraz - ostatnio_).count();
    ostatnio_ = teraz;
    zeton_ = std::min<double>(zeton_ + sekund * static_cast<double>(naSekunde_),
                              static_cast<double>(najwiecej_));
}

bool Przepustowosc::wez(std::int64_t ile) {
    Trzymaj l(zamek_);
    dolej(Zegar::now());
    // With 100 tokens, taking 1000 succeeds and leaves a debt of 900.
    if (zeton_ < 0) return false;
    zeton_ -= static_cast<double>(ile);
    return true;
}

Przepustowosc::Zegar::time_point Przepustowosc::wolne() {
    Trzymaj l(zamek_);
    const auto teraz = Zegar::now();
    dolej(teraz);
    if (zeton_ >= 0) return teraz;
    // A debt of 500 at 1000 a second is paid in half a second.
    return teraz + std::chrono::duration_cast<Zegar::duration>(
                       std::chrono::duration<double>(-zeton_ / static_cast<double>(naSekunde_)));
}

}  // namespace zimbrel
