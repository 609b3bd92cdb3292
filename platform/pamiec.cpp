#include "platform/pamiec.h"

#include <malloc.h>

namespace zimbrel::platforma {

void ograniczArenyPamieci(int ile) {
    ::mallopt(M_ARENA_MAX, ile);
}

}  // namespace zimbrel::platforma
