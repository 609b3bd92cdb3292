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

// Success when the start program in the file `plik` trusts the release key whose public half is
// `kluczHex` (the key `plikKlucza` holds): the key section it carries names exactly that key (or,
// in a start program built without that section, its bytes hold the key's text).
// Else the message naming it as `nazwa`, both keys and what to do: players who took its release
// could verify no later one.
WynikKroku<> programUfaKluczowi(const std::string& plik, const std::string& nazwa,
                                const std::string& kluczHex, const std::string& plikKlucza);

}  // namespace zimbrel
