// Work handed to a fixed set of threads that take it in the order it came.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>

#include "shared/watki.h"
#include "shared/zamek.h"

namespace zimbrel {

// `watkow` threads (at least 1) that run the work handed to them, each piece once, on whichever
// thread is free. The destructor runs every piece already handed in, then joins the threads.
class Wykonawca {
  public:
    explicit Wykonawca(std::size_t watkow);
    ~Wykonawca();
    Wykonawca(const Wykonawca&) = delete;
    Wykonawca& operator=(const Wykonawca&) = delete;

    // Hands `praca` to the threads; safe from any thread, also from a piece of work. When no
    // thread could be started, `praca` runs here and now, so the caller holds none of the locks
    // that `praca` takes.
    void zlec(std::function<void()> praca) BEZ(zamek_);
    // Threads running.
    std::size_t watkow() const { return grupa_.ile(); }

  private:
    void pracuj() BEZ(zamek_);

    Zamek zamek_;
    std::condition_variable jest_;  // work handed in, or the end
    std::deque<std::function<void()>> prace_ STRZEZONE(zamek_);
    bool koniec_ STRZEZONE(zamek_) = false;
    GrupaWatkow grupa_;  // last: its threads end before the rest goes
};

}  // namespace zimbrel
