// Free space of a file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zimbrel::platforma {

// Bytes available to the user on the file system holding `sciezka` (f_bavail × f_frsize);
// nothing when the file system cannot be asked.
std::optional<std::int64_t> wolneMiejsce(const std::string& sciezka);

}  // namespace zimbrel::platforma
