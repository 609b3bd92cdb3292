// How many cores this process may run on.
#pragma once

#include <cstddef>

namespace zimbrel::platforma {

// The cores the scheduler lets this process use (its affinity), at least 1.
std::size_t rdzenie();

}  // namespace zimbrel::platforma
