// Starting the write-back of a file's new bytes early.
#pragma once

#include <cstdint>

namespace zimbrel::platforma {

// Asks the kernel to start writing `ile` bytes at `miejsce` of the open file `uchwyt` to disk
// now, without waiting for it; a later fsync then finds less to write. Only a hint: a failure
// is ignored, and nothing about the file changes.
void zacznijZapis(int uchwyt, std::int64_t miejsce, std::int64_t ile);

}  // namespace zimbrel::platforma
