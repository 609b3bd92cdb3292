// Putting many new files on disk with one flush of their file system.
#pragma once

#include <cstdint>
#include <optional>

namespace zimbrel::platforma {

// Flushes every file of the file system that holds the open file `uchwyt` (syncfs). True on
// success; else errno tells why (a write error of any of its files may make it fail).
bool utrwalSystemPlikow(int uchwyt);

// The device of the file system that holds the open file `uchwyt`, or nothing.
std::optional<std::uint64_t> urzadzenie(int uchwyt);

}  // namespace zimbrel::platforma
