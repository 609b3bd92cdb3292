// What one update run works towards, carried from the choice of target to the state save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/pobranie_spisu.h"
#include "release/spis.h"

namespace zimbrel {

// The target: the release the server offers, or the installed one.
struct Cel {
    std::int64_t numer = 0;
    std::string skrot;     // the manifest's digest text
    std::int64_t ile = 0;  // the manifest's plain and packed sizes (0, 0 when installed)
    std::int64_t spakowane = 0;
    std::vector<std::string> adresy;  // the addresses to remember
    bool zWydania = false;            // the release's target, not the installed one
};

// One run's target and its manifest once chosen. The manifest's bytes lie in ".spis" when it is
// the installed one, else in `nowy`.
struct Przebieg {
    Cel cel;
    Spis mapa;                        // the target manifest parsed
    std::optional<PobranySpis> nowy;  // a fetched manifest's bytes
};

}  // namespace zimbrel
