// Reading a whole open file front to back for its digest, without filling the page cache with
// bytes it does not hold.
#pragma once

#include <functional>
#include <span>

namespace zimbrel::platforma {

// Gives `kawalek` the bytes of the open file `uchwyt` from offset 0 to its end, in order, in
// pieces of at most 1 MiB. A file of at least 8 MiB of which less than half lies in the page
// cache (a copy whose blocks are shared with another file, or were written past the cache) is
// read straight from the disk, a block ahead of the caller on a second thread: reading it
// through the cache would make the kernel allocate and clear a page for every 4 KiB. Any other
// file, or one the file system cannot read that way, is read through the cache in 64 KiB
// pieces. Reads by offset: the descriptor's position does not matter and does not change.
// True at the end of the file; false when a read fails (errno set) or `kawalek` returns false.
bool czytajCaly(int uchwyt, const std::function<bool(std::span<const unsigned char>)>& kawalek);

}  // namespace zimbrel::platforma
