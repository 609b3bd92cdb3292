// Write-back of many small writes started in batches, not by one call per write.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <vector>

#include "shared/watki.h"
#include "shared/zamek.h"

namespace zimbrel {

// Gathers the byte ranges just written into open files and asks the kernel to start writing
// them to disk (only a hint: a later flush finds less to write). Shared by many threads; the
// descriptors must stay open until `wyslij` has run.
class ZapisyWToku {
  public:
    ZapisyWToku() = default;
    // Waits for a write-back of the whole file system still under way.
    ~ZapisyWToku();
    ZapisyWToku(const ZapisyWToku&) = delete;
    ZapisyWToku& operator=(const ZapisyWToku&) = delete;

    // Records `ile` bytes written at `miejsce` of `uchwyt`. A large write is handed to the disk
    // at once; small ones gather until they make up a batch, which the calling thread then hands
    // over, ordered by file and offset, adjacent ranges merged. A batch of many files is not
    // handed over file by file: a thread of this object writes back their whole file system,
    // so the kernel's own threads do the writing (one such write-back at a time).
    void dodaj(int uchwyt, std::int64_t miejsce, std::int64_t ile) BEZ(zamek_);
    // Hands every gathered range to the disk, after the write-back of the whole file system, if
    // one is under way, has ended.
    void wyslij() BEZ(zamek_);

  private:
    struct Zakres {
        int uchwyt;
        std::int64_t miejsce;
        std::int64_t ile;
    };
    // Starts the write-back of `zakresy`, ordered and merged.
    static void wyslij(std::vector<Zakres> zakresy);
    // Asks the thread (started at the first call) to write back the file system of `uchwyt`;
    // nothing when it is still at the one before (the batch is then left to the next one or to
    // the part's flush). False when no thread could be started.
    bool zapiszWszystko(int uchwyt) BEZ(zamek_);
    // The thread's loop: one write-back of a file system for each request, until `koniec_`.
    void pracuj() BEZ(zamek_);
    // Ends the thread, once its write-back under way is done.
    void zakoncz() BEZ(zamek_);

    Zamek zamek_;
    std::vector<Zakres> zebrane_ STRZEZONE(zamek_);
    std::int64_t bajtow_ STRZEZONE(zamek_) = 0;
    std::condition_variable prosba_;       // a write-back asked for, or the end
    int doZapisu_ STRZEZONE(zamek_) = -1;  // the descriptor whose file system to write back
    bool zapisuje_ STRZEZONE(zamek_) = false;
    bool koniec_ STRZEZONE(zamek_) = false;
    GrupaWatkow watek_;  // last: its thread ends before the rest goes
};

}  // namespace zimbrel
