// Progress of an update run, shared by the run, its workers and the window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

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
        std::lock_guard blokada(z_);
        b_ += n;
    }

    // Starts a stage: writes `a`, then `b` = 0, then `c`, each as its own access.
    void etap(std::int64_t a, std::int64_t c) {
        ustawA(a);
        ustawB(0);
        ustawC(c);
    }

  private:
    std::int64_t czytaj(const std::int64_t& pole) const {
        std::lock_guard blokada(z_);
        return pole;
    }
    void zapisz(std::int64_t& pole, std::int64_t v) {
        std::lock_guard blokada(z_);
        pole = v;
    }

    mutable std::mutex z_;
    std::int64_t a_ = 0;
    std::int64_t b_ = 0;
    std::int64_t c_ = 0;
};

using PostepPtr = std::shared_ptr<Postep>;

}  // namespace zimbrel
