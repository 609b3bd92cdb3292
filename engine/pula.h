// The download of the chunks found nowhere on the disk: one feeder that hands requests to the
// network client's transport and reacts to what comes back, and a group of worker threads that
// unpack, check and write the bodies.
#pragma once

#include <functional>
#include <vector>

#include "engine/kawalki.h"
#include "engine/zadanie.h"
#include "release/siec.h"
#include "shared/postep.h"
#include "shared/wykonawca.h"

namespace zimbrel {

// Downloads every task of `kolejka` through `siec`, on the calling thread as the feeder: the
// requests go out in queue order while the tasks in flight hold at most 32 MiB of chunk bytes
// together (a larger one alone) and are at most 512 (32 when no address is https: over plain
// http a request waiting for a connection only waits); a run starts with 8 in flight and allows
// one more for every chunk that arrives whole. The bodies are unpacked, verified and written at
// their place on the threads of `wykonawca`, and the write-back of small writes is started in
// batches.
// Each task keeps the rules of one chunk: up to 3 attempts when the data is damaged (each logged
// "uszkodzony kawałek " + sha, the next starting at another address), each attempt up to 6 passes
// over the addresses with the client's pauses between them, one log line per failed pass; a
// failed write is logged "nie można zapisać, błąd " + errno.
// Once a pass has failed, the tasks allowed in flight fall back to 8, requests not yet on a
// connection are taken back, and at most 8 tasks go on with further passes at once (a task whose
// pass fails beyond those goes back to the queue, unlogged), so each pass gets a connection at
// once and a failing server costs at most the lines of 8 tasks. Once a task has failed for good
// (nothing fetched, damaged three times, a failed write) or the stop flag is raised, nothing new
// is sent and every request in flight is given up. Adds each written chunk's download size to
// `postep`; `zapisany`, when given, is called with each task whose chunk was written, on the
// thread that wrote it. Returns when nothing of the download runs any more: true when every task
// was written. The caller also looks at the stop flag.
bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    Wykonawca& wykonawca, const std::function<void(const Zadanie&)>& zapisany = {});

// The requests a download of one rebuild may have in flight, carried from one part's download
// to the next, so that a later part does not start again from 8.
struct Rozped {
    int wRuchu = 8;
};

// As above, starting with `rozped.wRuchu` in flight (at least 8, at most the limit above) and
// leaving there what it ended with when every task was written, else 8.
bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    Wykonawca& wykonawca, Rozped& rozped,
                    const std::function<void(const Zadanie&)>& zapisany = {});

// As above, on a worker group of its own with one thread per core.
bool pobierzKolejke(const std::vector<Zadanie>& kolejka, Siec& siec, Postep& postep,
                    const std::function<void(const Zadanie&)>& zapisany = {});

}  // namespace zimbrel
