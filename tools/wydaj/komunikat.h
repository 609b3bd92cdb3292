// How the publishing tool reports a failure: one message that names the file and the reason.
#pragma once

#include <string>

#include "shared/blad.h"
#include "shared/wynik.h"

namespace zimbrel {

// The value of a publishing step, or the message that tells the publisher why not.
template <class T = void>
using WynikKroku = Wynik<T, std::string>;

// The publisher's message for a failed file operation: the path, ": " and the reason ("missing",
// "cannot open: " + the system's text, "N bytes, more than the L allowed"...).
std::string opisBledu(const Blad& b);

// `opisBledu(b)` as a failed step.
inline Porazka<std::string> porazka(const Blad& b) {
    return {opisBledu(b)};
}

}  // namespace zimbrel
