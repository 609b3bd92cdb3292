// The target's manifest fetched, checked and read while it unpacks, and kept beside ".spis".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/obiekt.h"
#include "release/spis.h"
#include "shared/plik.h"

namespace zimbrel {

// A manifest whose bytes are `ile` long with the digest `sha`.
struct PobranySpis {
    std::optional<Spis> mapa;           // nothing: the bytes verify but do not parse
    std::optional<ZapisWCalosci> plik;  // the bytes, written beside ".spis" (not yet flushed)
    std::string tekst;                  // the bytes, held when they could not be written there
};

// Fetches the manifest object `k` at `sciezka` as `pobierzObiekt` does (the same passes, tries,
// log line `uszkodzenie` and damaged addresses), but unpacks it piece by piece, each piece
// hashed, read and written to a new temporary file beside `gra` + ".spis" at once, so that the
// plain text is never held whole. The game folder is created only once bytes have come. When
// that file cannot be created or written, the checked text is held instead.
Wynik<PobranySpis, BrakObiektu> pobierzSpis(Siec& siec, const std::string& sciezka,
                                            const Kawalek& k, std::int64_t przebiegi, int proby,
                                            const std::string& uszkodzenie, const std::string& gra);

// Removes what an interrupted save left at the top of `gra`: regular files named ".spis." or
// ".stan." and six more letters or digits (the temporary files of the two state files), unless
// `spis` lists the name as a game file or it is the path `oprocz`.
void usunPozostalosciZapisu(const std::string& gra, const Spis& spis, const std::string& oprocz);

}  // namespace zimbrel
