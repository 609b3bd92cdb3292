/*
 * Fills a string with SplitMix64 output, eight bytes per step, from a counter that starts at the
 * seed.
 */
#include "tests/wspolne/losowe.h"

#include <algorithm>
#include <cstring>

namespace zimbrel::testy {

std::string losowe(std::size_t n, std::uint64_t ziarno) {
    std::string s(n, '\0');
    std::uint64_t x = ziarno;
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        // The last step copies only what is left: for n = 10, 8 bytes and then 2.
        std::memcpy(&s[i], &z, std::min<std::size_t>(8, n - i));
    }
    return s;
}

}  // namespace zimbrel::testy
