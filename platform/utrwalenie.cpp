/*
 * Flushes a whole file system through one descriptor; only a zero result counts as success.
 */
#include "platform/utrwalenie.h"

#include <unistd.h>

namespace zimbrel::platforma {

bool utrwalSystemPlikow(int uchwyt) {
    return ::syncfs(uchwyt) == 0;
}

}  // namespace zimbrel::platforma
