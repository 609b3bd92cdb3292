#include "platform/zamiana.h"

#include <fcntl.h>
#include <stdio.h>

namespace zimbrel::platforma {

bool zamienMiejscami(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace zimbrel::platforma
