// How many threads this process runs now.
#pragma once

#include <cstddef>

namespace zimbrel::platforma {

// The threads of this process at this moment (the kernel's count); 0 when it cannot be read.
std::size_t watkiProcesu();

}  // namespace zimbrel::platforma
