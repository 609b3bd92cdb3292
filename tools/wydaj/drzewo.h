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
    bool wykonywalny = false;  // its owner may execute it
};

// The files of a game folder, and what of it a manifest cannot carry but the game may miss:
// one line per executable bit outside ".app/Contents/MacOS/" (players get the file without it)
// and per empty folder (players get none).
struct DrzewoGry {
    std::vector<PlikGry> pliki;
    std::vector<std::string> ostrzezenia;
};

// The most bad entries one error text lists.
inline constexpr std::size_t najwiecejZlychSciezek = 20;

// Every regular file below `folder`, sorted by path bytewise. Nothing when the folder cannot be
// read, holds no file, or holds anything a manifest cannot carry: a path the reader refuses
// (a space, a letter outside ASCII, more than 200 bytes...), a name the engine keeps for itself,
// a name ending in ".nowy", two paths equal ignoring case (or one the folder of the other), a
// symbolic link, a device, a pipe or a socket. The whole folder is walked first: the message then
// lists every such entry (up to `najwiecejZlychSciezek`) with the rule it breaks.
WynikKroku<DrzewoGry> zbierzPliki(const std::string& folder);

// Success when the files of the game folder `folder` hold the game's executable (programGry) as
// an executable file; else the message: players could not start the game, and repairing would
// not help.
WynikKroku<> sprawdzGre(const DrzewoGry& drzewo, const std::string& folder);

}  // namespace zimbrel
