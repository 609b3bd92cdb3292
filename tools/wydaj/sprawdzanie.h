// Checking a store as a client would read it: descriptor, manifest, and every object they name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "release/spis.h"
#include "release/wydanie.h"
#include "tools/wydaj/obiekt_magazynu.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel {

struct WynikSprawdzenia {
    std::string plik;                     // the descriptor checked, relative to the store
    std::vector<std::string> sprawdzone;  // one line per thing checked and found sound
    std::vector<std::string> bledy;       // one line per problem, naming the file
    bool ok() const { return bledy.empty(); }

    std::optional<Wydanie> wydanie;  // the descriptor, when it reads with the key
    std::optional<Spis> spis;        // the manifest, when it reads and matches the descriptor
    std::int64_t obiekty = 0;        // distinct chunk objects checked (the start program included)
    std::int64_t bajty = 0;          // plain bytes of the game files rebuilt from them
};

// Reads "wydanie-mac.txt" of the store folder `magazyn` with the project's own reader and the key
// `klucz`, then its manifest (size, unpacking, digest, syntax), then for the start program and
// every file every chunk object: present, of the size the manifest gives, unpacking to its
// length and digest, and the file's chunks adding up to the file's digest. Uses `watki` threads
// (0: one per core) and counts files and plain bytes checked in `postep` (may be null). Never
// stops at the first problem while the rest can still be checked.
WynikSprawdzenia sprawdz(const std::string& magazyn, const KluczWydania& klucz, unsigned watki = 0,
                         PostepWydania* postep = nullptr);

// The same for the descriptor at the store's path `plik`, such as one of the history.
WynikSprawdzenia sprawdzPlikWydania(const std::string& magazyn, const std::string& plik,
                                    const KluczWydania& klucz, unsigned watki = 0,
                                    PostepWydania* postep = nullptr);

// The same for a store read through `czytnik`, such as one a server serves. With `probka` above
// 0 only that many chunk objects, chosen at random, are checked (and no file's digest added up):
// a quick look at a large store over the network.
WynikSprawdzenia sprawdzMagazyn(const CzytnikMagazynu& czytnik, const KluczWydania& klucz,
                                unsigned watki = 0, PostepWydania* postep = nullptr,
                                std::int64_t probka = 0);

// The descriptors a check reads: the current one, and with `wszystkie` every one of the
// history, highest number first.
std::vector<std::string> plikiDoSprawdzenia(const std::string& magazyn, bool wszystkie);

}  // namespace zimbrel
