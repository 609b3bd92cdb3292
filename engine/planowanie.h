// Deciding, file by file, what stays, what is read to be sure, and what is rebuilt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/slad.h"
#include "engine/stan.h"
#include "release/spis.h"
#include "shared/postep.h"
#include "shared/zatrzymanie.h"

namespace zimbrel {

// Paths of the target manifest: views of its keys, valid while it lives.
using Sciezki = std::vector<std::string_view>;

// The file of `spis` at `sciezka`, which it must list.
inline const Plik& plikSpisu(const Spis& spis, std::string_view sciezka) {
    return spis.find(sciezka)->second;
}

// Manifest paths in ascending order: files to rebuild, and files whose size is right but whose
// content must be confirmed by digest; and the fingerprint, taken before any reading, of every
// file that is not to be rebuilt.
struct Plan {
    Sciezki doPobrania;
    Sciezki doSprawdzenia;
    Slady slady;
};

// Classifies every file of `cel` from metadata alone. A missing file or one that is not a
// regular file is rebuilt. With `napraw` a file of the right size is verified, any other
// rebuilt. Otherwise a file whose fingerprint equals the one saved with the installed manifest
// `spis` stays when its digest is unchanged and is rebuilt when it changed; every other file is
// verified when its size is right, else rebuilt.
Plan klasyfikuj(const std::string& gra, const Spis& cel, bool napraw, const Spis& spis,
                const Slady& slady);

// The verification pass: hashes the files of `plan.doSprawdzenia` side by side on all cores
// (the largest first) and appends, in the list's order, each whose digest differs from `cel` to
// `plan.doPobrania`, dropping its fingerprint; the verify list is consumed. Progress: phase 3
// over the summed sizes, advanced file by file. Does nothing for an empty verify list.
// False when the stop flag is raised at the end (every file hashed after it failed).
bool sprawdzPliki(const std::string& gra, const Spis& cel, Plan& plan, const Zatrzymanie& stop,
                  Postep& postep);

// The sum of the target sizes of `sciezki`.
std::int64_t sumaRozmiarow(const Spis& cel, const Sciezki& sciezki);

// Free space a rebuild of `rozmiar` bytes needs: each file is a second complete copy, plus 50 MiB.
constexpr std::int64_t zapasMiejsca = 52428800;
inline std::int64_t potrzebneMiejsce(std::int64_t rozmiar) {
    return rozmiar + zapasMiejsca;
}

// What planning and verification work on.
struct Planowanie {
    const std::string& gra;  // the game folder, ending with "/"
    const Spis& mapa;        // the target manifest
    bool napraw;             // a repair: every file of the right size is verified
    const Spis& spis;        // the installed manifest
    const Slady& slady;      // the fingerprints saved with it
    const Zatrzymanie& stop;
    std::function<bool()> graDziala;  // asked when files must be rebuilt; none: never running
    // Bytes free on the volume of `gra`, or nothing when not known.
    std::function<std::optional<std::int64_t>()> wolneMiejsce;
    Postep& postep;
};

// What planning decided: the files to rebuild, or why the run ends here.
struct Decyzja {
    // brakSieci (stopped while verifying), graDziala or brakMiejsca; nothing: go on to rebuild.
    std::optional<Stan> koniec;
    Sciezki doPobrania;         // files to rebuild, in order
    std::int64_t rozmiar = 0;   // the sum of their target sizes
    std::int64_t potrzeba = 0;  // with brakMiejsca: the free space needed
    Slady slady;  // of every file that stays, as taken before it was classified and verified
};

// Classifies and verifies every file of the target; then, when files must be rebuilt and the
// game runs, ends with graDziala, and when the volume's known free space (above 0) is below
// potrzebneMiejsce, ends with brakMiejsca. Writes nothing to the game folder.
Decyzja zaplanuj(const Planowanie& p);

}  // namespace zimbrel
