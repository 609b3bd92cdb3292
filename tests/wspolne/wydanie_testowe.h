// Publishing a test game into a store as the tests do: the development key of this build, zstd
// level 1, the addresses of the test's server.
#pragma once

#include <string>
#include <vector>

#include "tools/wydaj/wydawca.h"

namespace zimbrel::testy {

// The settings of a test release: `gra` (the game folder) published as release `numer` into
// `magazyn`, with `program` as the start program and `adresy` announced. The caller may change
// any field before it publishes.
UstawieniaWydania ustawieniaTestowe(const std::string& gra, const std::string& program,
                                    std::int64_t numer, std::vector<std::string> adresy,
                                    const std::string& magazyn);

}  // namespace zimbrel::testy
