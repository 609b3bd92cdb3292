// Seeded bytes that do not compress, for test data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zimbrel::testy {

// `n` pseudo-random bytes, the same for the same `ziarno` (SplitMix64: fast even under the
// sanitizers).
std::string losowe(std::size_t n, std::uint64_t ziarno);

}  // namespace zimbrel::testy
