// Progress of an update run, shared by the run, its workers and the window.
#pragma once

#include <cstdint>
#include <memory>

#include "shared/zamek.h"

namespace zimbrel {

// Three counters under one lock, each read or written as one access:
// `a` the stage (0 nothing, 1 downloading, 2 preparing, 3 checking), `b` done, `c` total.
class Postep {
  public:
    std::int64_t a() const { return czytaj(a_); }
    std::int64_t b() const { return czytaj(b_); }
    std::int64_t c() const { return czytaj(c_); }
    void ustawA(std::int64_t v) { zapisz(a_, v); }
    void ustawB(std::int64_t v) { zapisz(b_, v); }
    void ustawC(std::int64_t v) { zapisz(c_, v); }

    // Adds `n` to the amount done.
    void dodaj(std::int64_t n) {
        Trzymaj blokada(z_);
        b_ += n;
    }

    // Starts a stage: writes `a`, then `b` = 0, then `c`, each as its own access.
    void etap(std::int64_t a, std::int64_t c) {
        ustawA(a);
        ustawB(0);
        ustawC(c);
    }

  private:
    // The analysis cannot tell which field `pole` names; each is guarded by `z_`.
    std::int64_t czytaj(const std::int64_t& pole) const BEZ_ANALIZY {
        Trzymaj blokada(z_);
        return pole;
    }
    void zapisz(std::int64_t& pole, std::int64_t v) BEZ_ANALIZY {
        Trzymaj blokada(z_);
        pole = v;
    }

    mutable Zamek z_;
    std::int64_t a_ STRZEZONE(z_) = 0;
    std::int64_t b_ STRZEZONE(z_) = 0;
    std::int64_t c_ STRZEZONE(z_) = 0;
};

using PostepPtr = std::shared_ptr<Postep>;

}  // namespace zimbrel
