// Independent pieces of work spread over all cores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zimbrel {

// Calls `praca(i)` once for every i in [0, ile), on up to one thread per core and at most
// `najwiecej` (never more threads than pieces); the pieces are taken in ascending order as
// threads come free. Returns when every call has returned. `praca` must be safe to run side by
// side with itself; a piece that no thread can take is done on the calling thread.
void rownolegle(std::size_t ile, const std::function<void(std::size_t)>& praca,
                std::size_t najwiecej = SIZE_MAX);

// The indices 0 .. size-1 of `rozmiary`, the largest first (equal ones in ascending order):
// the order in which to take pieces of such sizes, so that a long one does not start last.
std::vector<std::size_t> najwiekszePierwsze(const std::vector<std::int64_t>& rozmiary);

// Threads for work that is mostly creating or renaming files in one file system: more than a
// few only contend for its locks (the inode allocator's, the rename lock), at more CPU time for
// the same elapsed time.
inline constexpr std::size_t kWatkowPlikow = 4;

// The number of threads `rownolegle` uses for many pieces: the cores this process may run on.
std::size_t watkowRownolegle();

}  // namespace zimbrel
