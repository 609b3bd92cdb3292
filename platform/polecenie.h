// Running another program to its end, as a tool drives rsync.
#pragma once

#include <string>
#include <vector>

#include "shared/wynik.h"

namespace zimbrel::platforma {

// Runs `argumenty` (the first is the program, looked up in PATH) with standard input on
// /dev/null and this process's output and error, and waits for its end. Its exit status, or the
// failure (uruchomienie of the program) when it could not start; a program killed by a signal
// gives 128 + the signal.
Wynik<int> uruchomPolecenie(const std::vector<std::string>& argumenty);

}  // namespace zimbrel::platforma
