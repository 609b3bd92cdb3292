// How the tests start the headless update driver of this build.
#pragma once

#include <string>

#include "tests/wspolne/proces_potomny.h"

namespace zimbrel::testy {

// The driver updating the data folder `dane` from `adres`, trusting the authority `ca`, without
// looking for a new start program and without asking whether a game runs (other tests' games
// would count); with `napraw`, a repair run. Its output is discarded.
Uruchomienie uruchomienieSterownika(const std::string& dane, const std::string& adres,
                                    const std::string& ca, bool napraw = false);

}  // namespace zimbrel::testy
