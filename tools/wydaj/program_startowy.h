// Recognising this system's start program among the files a publisher may point at.
#pragma once

#include <string>

#include "tools/wydaj/komunikat.h"

namespace zimbrel {

// True when `dane`, the bytes of the file `plik`, are a start program of this system: an
// executable carrying the start program's property-list section with its bundle identifier.
// Else the message naming the file and what it is instead (a text file, a script, another
// program...).
WynikKroku<> programStartowy(const std::string& plik, const std::string& dane);

}  // namespace zimbrel
