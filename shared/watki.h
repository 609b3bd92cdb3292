// The one way the library starts a thread: a group that owns its threads and joins them.
//
// The threads of one start and its update run, who starts and joins each, and the locks each
// takes. A thread that takes two at once takes them in the order of the lock list below, never
// the other way round; every other lock is held alone.
//
// | thread | started by | joined by | takes |
// |---|---|---|---|
// | main | the system | - | Siec::zamek_ (the stop flag), Postep::z_, the log's |
// | run (one per check) | start/program (Program::watki_), tools/aktualizuj | Program before the
// next run, else left to the process's end | all of the lock list, in its order | | transport lanes
// (1 or 2) | Siec's constructor (release/transfery) | Siec's destructor | Tor::zamek, then
// Siec::zamek_; delivers results holding neither: Pula::zamek_ or a fetch's own | | workers (one
// per core) | the rebuild of a part (Wykonawca in engine/odbudowa) | its end | Wykonawca::zamek_
// alone; Pula::zamek_; SprawdzanieWToku::zamek_, then Postep::z_; ZapisyWToku::zamek_;
// Siec::zamek_; the log's | | parallel pieces (one per core) | rownolegle(), for planning, placing,
// opening, moving | rownolegle() before it returns | what the piece takes, as the run does | |
// direct reader (one per big copy read) | platform/czytanie | the same call | its queue's lock
// alone | | write-back starter (one per part's download, on its first batch of many small
// files) | ZapisyWToku (engine/zapisy_w_toku) | its `wyslij` or destructor | ZapisyWToku::zamek_
// alone | | progress line | tools/aktualizuj, tools/wydaj | the tool, when the work ends |
// Postep::z_ or the tool's own |
//
// The lock list, outer first: Pula::zamek_ (engine/pula), SprawdzanieWToku::zamek_,
// Transfery::Tor::zamek, ZapisyWToku::zamek_, Siec::zamek_, Postep::z_, the log's lock.
// Wykonawca::zamek_ and the lock of a waiting fetch are never held while another is taken.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace zimbrel {

// Stack of every thread a group starts: the work of a thread keeps its buffers on the heap.
inline constexpr std::size_t kStosWatku = 1048576;
// Stack of a thread that runs a whole update run, or libcurl and OpenSSL.
inline constexpr std::size_t kStosDuzy = std::size_t{8} << 20;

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
    // Lets every thread started so far run on unjoined, to the process's end.
    void odlacz();
    // Threads started and not yet joined.
    std::size_t ile() const { return watki_.size(); }

  private:
    std::vector<pthread_t> watki_;
};

}  // namespace zimbrel
