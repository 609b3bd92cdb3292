// Placing the chunks of the copies being rebuilt from what already lies on the disk, side by
// side on all cores.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/zadanie.h"
#include "release/kawalek.h"
#include "shared/postep.h"

namespace zimbrel {

// One chunk of a copy and where the disk may already hold it.
struct Umieszczenie {
    int uchwyt = -1;           // the copy, open for reading and writing
    std::int64_t miejsce = 0;  // the chunk's offset in it
    Kawalek k;
    bool wMiejscu = false;      // the copy may hold it already (an interrupted run's full copy)
    int stary = -1;             // the previous version of the file, or -1
    std::int64_t wStarym = -1;  // where the previous version has it, or -1
};

// Places every chunk of `lista`: keeps it when `wMiejscu` is set and the bytes there verify;
// else puts it in from the previous version when that has it and its bytes there verify (the
// blocks shared where the file system can, else copied inside the kernel, and the write-back
// started); else appends a task to `kolejka`. The chunks are checked side by side on all cores;
// then each copy's chunks from a previous version are put in by one thread, runs that lie back
// to back in both files at once, the copies side by side. Tasks are appended in the order of
// `lista`. Never fails: a chunk that could not be put in is downloaded. Adds every chunk's
// length to `postep` (once it is checked, when it needs checking).
void umiescKawalki(const std::vector<Umieszczenie>& lista, std::vector<Zadanie>& kolejka,
                   Postep& postep);

// True when the `ile` bytes at `miejsce` of the open file `uchwyt` can be read in full and
// hash to `sha`; read in pieces of at most 256 KiB, in constant memory.
bool zakresZgodny(int uchwyt, std::int64_t miejsce, std::int64_t ile, const Skrot& sha);

}  // namespace zimbrel
