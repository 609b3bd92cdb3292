// The pool of download threads that fetches the chunks found nowhere on the disk.
#pragma once

#include <functional>
#include <vector>

#include "engine/kawalki.h"
#include "engine/zadanie.h"
#include "release/siec.h"
#include "shared/postep.h"

namespace zimbrel {

// Downloads every task of `kolejka` through `siec` with up to 256 threads (1 MiB stacks), each
// sending the request of its next task while it finishes the one before, so that up to 512
// requests are in flight, handed out in queue order while the chunks in flight hold at most 32
// MiB together (a larger one alone); each chunk unpacked, verified and written at its place, the
// write-back of small writes started in batches; up to 3 attempts when the data is damaged (each
// logged "uszkodzony kawałek " + sha, the next starting at another address). Adds each written
// chunk's download size to `postep`. After the first failed task (nothing fetched, damaged three
// times, or a failed write, logged "nie można zapisać, błąd " + errno) or a stop, no further task
// starts. `zapisany`, when given, is called with each task whose chunk was written, on the thread
// that wrote it, once the task's memory is given back. Returns when every thread has finished:
// true when no task failed. The caller also looks at the stop flag.
bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    const std::function<void(const Zadanie&)>& zapisany = {});

}  // namespace zimbrel
