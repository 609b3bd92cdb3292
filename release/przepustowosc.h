// A budget of bytes per second shared by every transfer of a run: the download rate cap.
#pragma once

#include <chrono>
#include <cstdint>

#include "shared/zamek.h"

namespace zimbrel {

// Tokens that refill at `naSekunde` bytes a second, up to a quarter of a second's worth. A
// transfer takes what arrived when the budget is not in debt (it may go into debt by that much),
// and waits while it is. Shared by the lanes' threads; its lock is taken last.
class Przepustowosc {
  public:
    using Zegar = std::chrono::steady_clock;

    explicit Przepustowosc(std::int64_t naSekunde);

    // Takes `ile` bytes when the budget is not in debt now; false, taking nothing, when it is.
    bool wez(std::int64_t ile) BEZ(zamek_);

    // When the debt is paid, so that waiting transfers may go on; now when it is not in debt.
    Zegar::time_point wolne() BEZ(zamek_);

  private:
    // Adds what accrued since the last refill. Under `zamek_`.
    void dolej(Zegar::time_point teraz) WYMAGA(zamek_);

    const std::int64_t naSekunde_;
    const std::int64_t najwiecej_;  // the most tokens kept: a quarter of a second's worth
    Zamek zamek_;
    double zeton_ STRZEZONE(zamek_) = 0;  // may be negative: a debt
    Zegar::time_point ostatnio_ STRZEZONE(zamek_);
};

}  // namespace zimbrel
