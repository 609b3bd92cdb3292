// The one way the library starts a thread: a group that owns its threads and joins them.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace zimbrel {

// Stack of every thread a group starts: the work of a thread keeps its buffers on the heap.
inline constexpr std::size_t kStosWatku = 1048576;

// The cores this process may run on (its affinity), at least 1; counted once per process.
std::size_t rdzenie();

// Threads that live no longer than the group: the destructor (or `dolacz`) waits for all of
// them. Not shared between threads: one owner starts and joins.
class GrupaWatkow {
  public:
    GrupaWatkow() = default;
    ~GrupaWatkow() { dolacz(); }
    GrupaWatkow(const GrupaWatkow&) = delete;
    GrupaWatkow& operator=(const GrupaWatkow&) = delete;

    // Runs `praca` on a new thread with a stack of `stos` bytes; false (and `praca` not run)
    // when the system gives no thread.
    bool uruchom(std::function<void()> praca, std::size_t stos = kStosWatku);
    // Waits for every thread started so far.
    void dolacz();
    // Threads started and not yet joined.
    std::size_t ile() const { return watki_.size(); }

  private:
    std::vector<pthread_t> watki_;
};

}  // namespace zimbrel
