// The fingerprint of an installed file: its size and modification time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zimbrel {

// A value record: `ile` the size in bytes, `czas` the modification time in nanoseconds since the
// epoch (seconds × 1000000000 + nanoseconds).
struct Slad {
    std::int64_t ile = 0;
    std::int64_t czas = 0;

    friend bool operator==(const Slad&, const Slad&) = default;
};

// Manifest path to the fingerprint of its file.
using Slady = std::map<std::string, Slad>;

// The fingerprint of the regular file at `sciezka`, following symbolic links; nothing when the
// query fails or the entry is not a regular file. Reads metadata only.
std::optional<Slad> sladPliku(const std::string& sciezka);

// The same for `sciezka` relative to the open folder `folder` (a descriptor), which spares the
// kernel the walk down to that folder for every file.
std::optional<Slad> sladPliku(int folder, const char* sciezka);

// The same for the open file `plik` (a descriptor).
std::optional<Slad> sladPliku(int plik);

// Gives the open file `plik` the permission bits `tryb` unless it has them (a failure is
// ignored) and returns its fingerprint, which a change of the bits leaves as it is.
std::optional<Slad> nadajTrybISlad(int plik, unsigned tryb);

}  // namespace zimbrel
