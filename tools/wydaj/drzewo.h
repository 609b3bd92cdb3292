// The files of a game folder, checked against the manifest's path rule before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wydaj/komunikat.h"

namespace zimbrel {

// One regular file of the game folder.
struct PlikGry {
    std::string sciezka;  // relative to the game folder, "/" between names
    std::int64_t ile = 0;
};

// The most bad entries one error text lists.
inline constexpr std::size_t najwiecejZlychSciezek = 20;

// Every regular file below `folder`, sorted by path bytewise. Nothing when the folder cannot be
// read, holds no file, or holds anything a manifest cannot carry: a path the reader refuses
// (a space, a letter outside ASCII, more than 200 bytes...), a name the engine keeps for itself,
// a name ending in ".nowy", two paths equal ignoring case (or one the folder of the other), a
// symbolic link, a device, a pipe or a socket. The whole folder is walked first: the message then
// lists every such entry (up to `najwiecejZlychSciezek`) with the rule it breaks.
WynikKroku<std::vector<PlikGry>> zbierzPliki(const std::string& folder);

}  // namespace zimbrel
