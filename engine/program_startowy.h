// The start-program check: the release's start program downloaded and verified into `program`.
#pragma once

#include <string>

#include "release/siec.h"
#include "release/wydanie.h"
#include "shared/postep.h"

namespace zimbrel {

// Compares the running executable `wlasny` (empty: none known) with the release's `launcher`.
// When they differ, puts the launcher's bytes at `program` (mode 0755): kept when `program`
// already holds them, else fetched through `siec`, checked and written atomically, logged
// "nowy program startowy z wydania " + number. Progress: phase 1 over the download size; a
// failed replacement is logged, sets the phase and total back to 0 and leaves `program` as it
// was. True when a verified new start program waits at `program`.
bool wymienProgram(const Wydanie& wydanie, const std::string& wlasny, const std::string& program,
                   Siec& siec, Postep& postep);

}  // namespace zimbrel
