// Rebuild and commit: new copies of the files to rebuild beside the old ones, filled from what
// lies on the disk and from the server, verified, then moved into place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/planowanie.h"
#include "engine/slad.h"
#include "engine/stan.h"
#include "release/siec.h"
#include "release/spis.h"
#include "shared/postep.h"

namespace zimbrel {

// What a rebuild works on.
struct Odbudowa {
    const std::string& gra;           // the game folder, ending with "/"
    const Spis& mapa;                 // the target manifest
    const Spis& stary;                // the installed manifest
    const Sciezki& doPobrania;        // the files to rebuild, in order
    std::int64_t rozmiar;             // the sum of their target sizes
    std::int64_t numer;               // the target release, for the log
    Siec& siec;                       // chunks come from it; its stop flag ends the work
    std::function<bool()> graDziala;  // none: the game never runs
    Postep& postep;
    // Receives the fingerprint of every checked copy, taken from its descriptor, at the index of
    // its file in `doPobrania` (sized to it); may be null.
    std::vector<Slad>* slady = nullptr;
};

// Builds every copy P + ".nowy" (kept from an interrupted run when its chunks verify in place,
// copied from the old file, downloaded only where neither has them), checks each (fsync, digest,
// permission bits 0755 inside ".app/Contents/MacOS/", else 0644), then, unless the game runs,
// deletes ".stan", moves the copies into place and deletes the files the target drops (never
// one that is a target file under another name) with their leftover copies. Folders are
// reached and copies opened without following a link; the rebuild's own leftovers standing
// where it needs the place give way, anything else stays.
// Progress: phase 2 while placing, 1 while downloading, 3 while checking.
// `gotowe` when every file of the target is in place; the caller then saves the state. Else
// brakSieci (stopped, or a chunk could not be had), graDziala, or bladPlikow (a copy could not
// be made, sized, flushed, verified or moved; each but sizing logged). A failure before the move
// leaves the installed files untouched.
Stan odbuduj(const Odbudowa& o);

}  // namespace zimbrel
