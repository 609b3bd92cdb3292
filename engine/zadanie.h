// One chunk to download into a rebuild file.
#pragma once

#include <cstdint>

#include "release/kawalek.h"

namespace zimbrel {

// A value record: the open rebuild file's descriptor, the chunk's offset in it, the chunk.
struct Zadanie {
    std::int32_t uchwyt = -1;
    std::int64_t miejsce = 0;
    Kawalek k;
};

}  // namespace zimbrel
