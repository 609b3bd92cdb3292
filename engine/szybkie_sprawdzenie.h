// The quick check: do the installed files still carry the fingerprints saved with them?
#pragma once

#include <string>

#include "engine/slad.h"
#include "release/spis.h"

namespace zimbrel {

// True when every file of `spis` has a fingerprint in `slady` and the file `gra` + path is a
// regular file whose current fingerprint equals it. Reads metadata only, files side by side on
// all cores, and stops at the first mismatch; an empty manifest passes.
bool sladyZgodne(const std::string& gra, const Spis& spis, const Slady& slady);

// What the quick check from the state files found.
enum class Zgodnosc { zgodne, rozne, nieWiadomo };

// The quick check of the installed release straight from ".spis" and ".stan" of `gra`, for a
// ".stan" whose header names the digest `skrot` of ".spis": the file lines of ".spis" and the
// fingerprint records of ".stan" are walked side by side, so neither is held whole. zgodne or
// rozne as `sladyZgodne` of the two read whole would say; nieWiadomo when the files cannot
// tell it that way (the records are not one per file in the manifest's order, as a
// hand-edited ".stan" may have them, or a file cannot be read): then read them whole.
Zgodnosc sladyZgodneZPlikow(const std::string& gra, const std::string& skrot);

}  // namespace zimbrel
