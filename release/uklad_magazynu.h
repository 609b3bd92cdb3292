// Where the update server keeps a release: the names the start program fetches and the
// publishing tool writes, relative to a base address or to the store folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "release/kawalek.h"

namespace zimbrel {

// The signed release descriptor, and the most bytes the start program fetches of it.
inline constexpr char plikWydania[] = "wydanie-mac.txt";
inline constexpr std::int64_t najwiecejWydania = 65536;

// The manifest with digest `skrot`: "spis/" + digest, + ".z" when `spakowany` (its packed
// length) is above 0.
std::string sciezkaSpisu(std::string_view skrot, std::int64_t spakowany);

// The chunk's path: "k/" + first two digest characters + "/" + digest, + ".z" when it is
// stored packed.
std::string sciezkaKawalka(const Kawalek& k);

}  // namespace zimbrel
