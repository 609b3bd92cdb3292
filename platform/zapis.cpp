/*
 * Starts the write-back of a byte range and drops the call's result.
 */
#include "platform/zapis.h"

#include <fcntl.h>

namespace zimbrel::platforma {

// An `ile` of 0 reaches to the end of the file, as sync_file_range defines it.
void zacznijZapis(int uchwyt, std::int64_t miejsce, std::int64_t ile) {
    ::sync_file_range(uchwyt, static_cast<off64_t>(miejsce), static_cast<off64_t>(ile),
                      SYNC_FILE_RANGE_WRITE);
}

}  // namespace zimbrel::platforma
