// Putting a stretch of one file into another without passing the bytes through the process.
#pragma once

#include <cstdint>

namespace zimbrel::platforma {

// The ways `przeniesZakres` may use, tried in this order.
struct SposobyKopii {
    bool klon = true;          // share the blocks (FICLONERANGE: XFS, btrfs)
    bool bezposrednio = true;  // write an aligned middle of 8 MiB or more past the page cache
    bool wJadrze = true;       // copy inside the kernel (copy_file_range)
    bool przezBufor = true;    // read and write through a buffer of 1 MiB
};

// Makes the `ile` bytes at `doMiejsca` of the open file `cel` equal to those at `zMiejsca` of
// the open file `zrodlo`. The part of the stretch that is block-aligned in both files is cloned
// where the file system can (the files then share those blocks until either is written).
// Elsewhere a stretch whose aligned middle is 8 MiB or more has that middle read into a buffer
// and written straight to the disk: through the page cache the kernel would allocate and clear
// a page for every 4 KiB of the copy. The rest is copied inside the kernel, or through a buffer
// when the kernel cannot. True when every byte is in place; false (errno set) on a read or write
// error, or when the source ends before the stretch does. Touches nothing outside the stretch of
// `cel`.
bool przeniesZakres(int zrodlo, std::int64_t zMiejsca, int cel, std::int64_t doMiejsca,
                    std::int64_t ile, SposobyKopii sposoby = {});

}  // namespace zimbrel::platforma
