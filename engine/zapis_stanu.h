// The installed release and its two state files in the game folder: ".spis" and ".stan".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/slad.h"
#include "release/spis.h"
#include "shared/plik.h"

namespace zimbrel {

// What is installed: `numer`, `spisTekst`, `spis` and `slady` describe one and the same release
// and change together.
struct Zainstalowane {
    std::int64_t numer = 0;  // 0: nothing installed is recorded
    std::string spisTekst;   // the exact bytes of ".spis"
    Spis spis;               // `spisTekst` parsed
    Slady slady;             // every file's fingerprint at the last save
    // The addresses ".stan" remembers; nothing when there is no usable ".stan".
    std::optional<std::vector<std::string>> adresy;
    std::string skrot;  // the digest text of `spisTekst`, computed once; empty with no ".spis"
};

// Reads ".spis" and ".stan" of the game folder `gra`, parsing the manifest on a second thread
// while ".spis" is hashed and ".stan" read. A missing or unparsable ".spis" gives nothing
// installed; a missing ".stan", or one written for another manifest, keeps the manifest
// alone, with `numer` 0 and no fingerprints.
Zainstalowane wczytajZainstalowane(const std::string& gra);

// Saves the state of release `numer` with the manifest `tekst` (parsed: `mapa`): takes the
// fingerprint of every file of `mapa` from `znane`, or, without it, of the file itself (nothing,
// with nothing written, when one is missing, not a regular file, or absent from `znane`),
// deletes ".stan", writes `tekst` to ".spis" and then the new ".stan" with `adresy`, both
// atomically. The new installed release when both were written, else the failure (otwarcie
// on a file that gives no fingerprint, or that of the write).
Wynik<Zainstalowane> zapiszZainstalowane(const std::string& gra, const std::string& tekst,
                                         const Spis& mapa, std::int64_t numer,
                                         const std::vector<std::string>& adresy,
                                         const Slady* znane = nullptr);

// Which versions of ".spis" and ".stan" lie in the game folder: differs after either was
// rewritten or removed, so a run can tell that another process changed the state.
struct ZnakStanu {
    struct Wersja {
        bool jest = false;
        std::uint64_t urzadzenie = 0, wezel = 0;
        std::int64_t ile = 0, zmiana = 0, status = 0;
        friend bool operator==(const Wersja&, const Wersja&) = default;
    };
    Wersja spis, stan;
    friend bool operator==(const ZnakStanu&, const ZnakStanu&) = default;
};

// The current versions of the state files of `gra`; reads metadata only.
ZnakStanu znakStanu(const std::string& gra);

// The highest release number ever accepted, kept in the file `plik`; 0 when it is missing or
// unreadable.
std::int64_t wczytajNajwyzsze(const std::string& plik);

// Raises the number in `plik` to `numer`, atomically; a lower or equal number leaves it. True
// success when the file now holds at least `numer`; else the write's failure.
Wynik<void> zapiszNajwyzsze(const std::string& plik, std::int64_t numer);

}  // namespace zimbrel
