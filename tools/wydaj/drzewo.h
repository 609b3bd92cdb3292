// The files of a game folder, checked against the manifest's path rule before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel {

// One regular file of the game folder.
struct PlikGry {
    std::string sciezka;  // relative to the game folder, "/" between names
    std::int64_t ile = 0;
};

// Every regular file below `folder`, sorted by path bytewise. Nothing when the folder cannot be
// read, holds no file, or holds anything a manifest cannot carry: a path the reader refuses
// (a space, a letter outside ASCII, more than 200 bytes...), a symbolic link, a device, a pipe
// or a socket. `blad` (may be null) then names the first such entry and the reason.
std::optional<std::vector<PlikGry>> zbierzPliki(const std::string& folder, std::string* blad);

}  // namespace zimbrel
