// The oracle of the fuzz targets: a property that fails stops the process, so both libFuzzer and
// the corpus runner report the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zimbrel::fuzz {

// Prints `co` and aborts unless `warunek` holds.
inline void sprawdz(bool warunek, const char* co) {
    if (warunek) return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", co);
    std::abort();
}

}  // namespace zimbrel::fuzz
