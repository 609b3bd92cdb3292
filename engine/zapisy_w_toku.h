// Write-back of many small writes started in batches, not by one call per write.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/zamek.h"

namespace zimbrel {

// Gathers the byte ranges just written into open files and asks the kernel to start writing
// them to disk (only a hint: a later fsync finds less to write). Shared by many threads; the
// descriptors must stay open until `wyslij` has run.
class ZapisyWToku {
  public:
    // Records `ile` bytes written at `miejsce` of `uchwyt`. A large write is handed to the disk
    // at once; small ones gather until they make up a batch, which the calling thread then hands
    // over, ordered by file and offset, adjacent ranges merged.
    void dodaj(int uchwyt, std::int64_t miejsce, std::int64_t ile);
    // Hands every gathered range to the disk.
    void wyslij();

  private:
    struct Zakres {
        int uchwyt;
        std::int64_t miejsce;
        std::int64_t ile;
    };
    // Starts the write-back of `zakresy`, ordered and merged.
    static void wyslij(std::vector<Zakres> zakresy);

    Zamek zamek_;
    std::vector<Zakres> zebrane_ STRZEZONE(zamek_);
    std::int64_t bajtow_ STRZEZONE(zamek_) = 0;
};

}  // namespace zimbrel
