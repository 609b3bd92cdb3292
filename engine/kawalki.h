// Placing the chunks of a file being rebuilt from what already lies on the disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zadanie.h"
#include "release/spis.h"
#include "shared/postep.h"
#include "shared/wynik.h"

namespace zimbrel {

// Chunk digest to its offset in the previous version of a file.
using MapaUzycia = std::map<Skrot, std::int64_t>;

// Bytes a chunk costs to download: its packed length when above 0, else its plain length.
inline std::int64_t rozmiarPobrania(const Kawalek& k) {
    return k.spakowane > 0 ? k.spakowane : k.ile;
}

// The reuse map of the previous version `stary`: each digest at the offset of its first
// occurrence.
MapaUzycia mapaUzycia(const Plik& stary);

// A positioned write of all of `dane` at `miejsce`; success only when every byte was written.
// After a short write the rest is tried once more, so that a failure (zapis, no path) carries
// the system's reason (ENOSPC on a full disk), EIO when there is none.
Wynik<void> zapiszNaMiejscu(int uchwyt, std::int64_t miejsce, std::string_view dane);

}  // namespace zimbrel
