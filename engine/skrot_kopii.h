// The digest of a rebuilt copy, read past the page cache where the cache does not hold it.
#pragma once

#include <string>

#include "shared/zatrzymanie.h"

namespace zimbrel {

// The digest text of the open file `uchwyt`, read from offset 0 to its end (see
// platforma::czytajCaly: a large copy whose blocks are shared with the old file or were written
// straight to the disk is read from the disk, not into the cache). As a file's digest: empty
// when `stop` is given and its flag is raised before the first 1 MiB block or after any; a read
// error ends the reading, and the result is then the digest of the bytes read before it.
std::string skrotKopii(int uchwyt, const Zatrzymanie* stop);

}  // namespace zimbrel
