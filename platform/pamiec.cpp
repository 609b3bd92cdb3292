/*
 * Thin wrappers over two glibc malloc controls, whose results are dropped.
 */
#include "platform/pamiec.h"

#include <malloc.h>

namespace zimbrel::platforma {

void ograniczArenyPamieci(int ile) {
    ::mallopt(M_ARENA_MAX, ile);
}

void oddajWolnaPamiec() {
    ::malloc_trim(0);
}

}  // namespace zimbrel::platforma
