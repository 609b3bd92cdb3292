// Recognising this system's start program among the files a publisher may point at.
#pragma once

#include <string>

namespace zimbrel {

// True when `dane`, the bytes of the file `plik`, are a start program of this system: an
// executable carrying the start program's property-list section with its bundle identifier.
// Else false with `blad` naming the file and what it is instead (a text file, a script, another
// program...).
bool programStartowy(const std::string& plik, const std::string& dane, std::string* blad);

}  // namespace zimbrel
