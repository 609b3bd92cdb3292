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

// What is installed: `numer`, the manifest (digest `skrot`, parsed `spis`) and `slady` describe
// one and the same release and change together. The manifest's bytes stay in ".spis"; the
// parsed manifest and the fingerprints are loaded only when `pelne`.
struct Zainstalowane {
    std::int64_t numer = 0;  // 0: nothing installed is recorded
    // The addresses ".stan" remembers; nothing when there is no usable ".stan".
    std::optional<std::vector<std::string>> adresy;
    std::string skrot;   // the digest text of ".spis"; empty with no ".spis"
    bool jest = false;   // an installed manifest: ".spis" parses
    bool pelne = false;  // `spis` and `slady` hold it
    Spis spis;           // ".spis" parsed
    Slady slady;         // every file's fingerprint at the last save
};

// Reads the state files of the game folder `gra`, each in pieces. When ".stan" was written for
// ".spis" (its header names the digest of ".spis"), only the digest, the number and the
// addresses are taken: the engine parsed that manifest before it saved the pair. Otherwise as
// `wczytajPelne`.
Zainstalowane wczytajZainstalowane(const std::string& gra);

// Reads both state files whole, in pieces: ".spis" hashed and parsed, ".stan" with every
// fingerprint. A missing or unparsable ".spis" gives nothing installed; a missing ".stan", or
// one written for another manifest, keeps the manifest alone, with `numer` 0 and no
// fingerprints.
Zainstalowane wczytajPelne(const std::string& gra);

// The fingerprints a save takes, looked up by path: those of `slady`, then those of the paths
// `sciezki` (in any order), the fingerprint of `sciezki[i]` being `ich[i]`. Either may be null.
struct ZnaneSlady {
    const Slady* slady = nullptr;
    const std::vector<std::string_view>* sciezki = nullptr;
    const std::vector<Slad>* ich = nullptr;
};

// Where a save's manifest bytes come from: `tekst`, written to ".spis"; or `plik`, written
// beside it already, flushed and moved onto it; or, with neither, ".spis" itself, which holds
// them. `skrot` is their digest text.
struct ZrodloSpisu {
    const std::string* tekst = nullptr;
    ZapisWCalosci* plik = nullptr;
    std::string skrot;
};

// Saves the state of release `numer` with the manifest from `zrodlo` (parsed: `mapa`): takes the
// fingerprint of every file of `mapa` from `znane`, or, when `znane` is null, of the file itself
// (nothing, with nothing written, when one is missing, not a regular file, or not known), and
// writes the new ".stan" text beside ".stan" as it goes; then deletes ".stan", puts the manifest
// bytes in ".spis" and the new ".stan" in place, each atomically. The installed release (not
// loaded in full) when all was written, else the failure (otwarcie on a file that gives no
// fingerprint, or that of a write).
Wynik<Zainstalowane> zapiszZainstalowane(const std::string& gra, const ZrodloSpisu& zrodlo,
                                         const Spis& mapa, std::int64_t numer,
                                         const std::vector<std::string>& adresy,
                                         const ZnaneSlady* znane);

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
