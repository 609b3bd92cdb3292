// Checking the rebuilt copies while the download still fills them: a copy is flushed and hashed
// as soon as its last chunk is in, and a copy that the download fills whole is hashed as its
// written front grows, so that little is left to check when the last chunk arrives.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/slad.h"
#include "engine/zadanie.h"
#include "release/spis.h"
#include "shared/blad.h"
#include "shared/postep.h"
#include "shared/skrot.h"
#include "shared/wykonawca.h"
#include "shared/zamek.h"
#include "shared/zatrzymanie.h"

namespace zimbrel {

// What the check found for one copy: its flush and its digest, two pieces of work.
struct Sprawdzenie {
    enum Ocena { pominiety, dobry, zly };
    Ocena zapis = pominiety, skrot = pominiety;
    Blad bladZapisu;           // when the flush was zly: its errno (no path)
    std::optional<Slad> slad;  // of the bytes checked, taken after the digest matched
};

// One copy to check.
struct Sprawdzana {
    int uchwyt = -1;             // the copy, open for reading and writing
    const Plik* plik = nullptr;  // its target entry: length, digest, chunks
    mode_t tryb = 0644;          // the permission bits it gets once its digest matched
};

// The checks of one part's copies, on the threads of a `Wykonawca`. A copy is flushed (fsync),
// unless the caller flushes them all at once, and its digest compared with its entry's (a copy
// of one downloaded chunk, whose digest is the file's, has it from the chunk's check); once the
// digest matched it gets its permission bits and its fingerprint, that of the bytes just checked.
// Once a check fails, checks not yet begun are left.
class SprawdzanieWToku : private Zatrzymanie {
  public:
    // Begins the checks of `kopie`, whose chunks still to be written are the tasks of
    // `kolejka` (each of a copy in `kopie`): a copy with no task is checked at once, the largest
    // first. `stop` ends the work; `kopie`, their entries and `wykonawca` outlive this object.
    // Without `zapisKazdej` no copy is flushed here and every flush counts as dobry: the caller
    // flushes them all once their digests matched.
    SprawdzanieWToku(const std::vector<Sprawdzana>& kopie, const std::vector<Zadanie>& kolejka,
                     const Zatrzymanie& stop, Wykonawca& wykonawca, bool zapisKazdej = true);
    // Leaves the checks not begun and waits for those under way and for every piece of work it
    // handed to `wykonawca`.
    ~SprawdzanieWToku() override;
    SprawdzanieWToku(const SprawdzanieWToku&) = delete;
    SprawdzanieWToku& operator=(const SprawdzanieWToku&) = delete;

    // False when the caller flushes the copies.
    bool zapisKazdej() const { return zapisKazdej_; }

    // The task `z` of the queue has been written; safe from any thread.
    void zapisany(const Zadanie& z);

    // Once every task is written: waits until every copy is checked (or left after a failure or
    // a stop) and gives the results in the order of `kopie`. `postep` receives at once the length
    // of every copy verified so far, then each further one's as it is verified.
    std::vector<Sprawdzenie> dokoncz(Postep& postep);

  private:
    // The work on one copy that a thread may take.
    enum class Praca : char { front, zapis, skrot };
    struct Kopia {
        std::int64_t brakuje = 0;  // tasks not yet written
        // Hashed as its front grows: every chunk comes from the download, and there are several.
        bool narastajaco = false;
        std::vector<std::int64_t> poczatki;  // of its chunks, when `narastajaco`
        std::vector<char> zapisane;          // which chunks are written, when `narastajaco`
        std::size_t front = 0;               // chunks hashed
        bool frontZlecony = false;           // a thread is (or is to be) hashing the front
        std::unique_ptr<SkrotStrumienia> skrot;
        Sprawdzenie wynik;
    };

    // True once the work must end: the destructor runs or the caller's flag is raised.
    bool stop() const override;
    // The caller of `dokoncz`: takes queued work until the queue is empty and no work is under
    // way, or the destructor runs.
    void pracuj() BEZ(zamek_);
    // One piece of work handed to the threads: takes the first queued piece, if any, and does it.
    void jedno() BEZ(zamek_);
    // Takes the first queued piece and does it, the lock held on entry and on return but let go
    // while it works; false when the queue is empty or the work must end.
    bool wezIWykonaj() WYMAGA(zamek_);
    // Puts `p` for copy `i` in the queue; under `zamek_`. Counts it in `doWypuszczenia`, the
    // pieces of work to hand to the threads once the lock is released (`wypusc`).
    void zlec(std::size_t i, Praca p, std::size_t& doWypuszczenia) WYMAGA(zamek_);
    // Records that task `z` of copy `i` is written and queues what that makes possible; under
    // `zamek_`.
    void oznacz(std::size_t i, const Zadanie& z, std::size_t& doWypuszczenia) WYMAGA(zamek_);
    // Hands `ile` pieces of work to the threads; not under `zamek_`.
    void wypusc(std::size_t ile) BEZ(zamek_);
    // Does `p` for copy `i` outside the lock; the result is recorded under it.
    void wykonaj(std::size_t i, Praca p);
    // Hashes the written front of copy `i` as long as it grows; then, at its end, compares.
    void dalej(std::size_t i);
    // Records the digest result of copy `i` (and its fingerprint when it matched); under
    // `zamek_`.
    void wynikSkrotu(std::size_t i, bool zgodny, std::optional<Slad> slad) WYMAGA(zamek_);

    const std::vector<Sprawdzana>& kopie_;
    const Zatrzymanie& zewnetrzny_;
    std::vector<Kopia> stan_;
    std::unordered_map<int, std::size_t> ktora_;  // descriptor to copy
    Wykonawca& wykonawca_;
    const bool zapisKazdej_;

    // Guards everything below and every copy's state in `stan_`, but for the front of a copy
    // hashed as it grows, which the one thread hashing it reads between its looks.
    mutable Zamek zamek_;
    std::condition_variable wolne_;  // a piece of work done, or handed back
    std::deque<std::pair<std::size_t, Praca>> kolejka_ STRZEZONE(zamek_);
    std::size_t wToku_ STRZEZONE(zamek_) = 0;        // pieces being done
    std::size_t wypuszczone_ STRZEZONE(zamek_) = 0;  // handed to the threads, not yet returned
    std::atomic<bool> koniec_{false};                // the destructor runs: no more work
    bool blad_ STRZEZONE(zamek_) = false;            // a check failed: work not yet begun is left
    // Length of the copies verified while no `postep_` was given.
    std::int64_t sprawdzone_ STRZEZONE(zamek_) = 0;
    Postep* postep_ STRZEZONE(zamek_) = nullptr;
};

}  // namespace zimbrel
