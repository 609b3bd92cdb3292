// A fixed P-256 key pair for the descriptor fuzz target and its seeds. Trusted by nothing but the
// fuzz target: the seeds under korpus/wydanie are signed with it.
#pragma once

#include <string>
#include <string_view>

#include "release/wydanie.h"

namespace zimbrel::fuzz {

// The public half in raw form, X then Y.
const KluczWydania& kluczTestowy();

// The signature of `wiadomosc` (ECDSA P-256, SHA-256) as 128 lowercase hex characters, r then s;
// empty if the library fails.
std::string podpiszTestowo(std::string_view wiadomosc);

}  // namespace zimbrel::fuzz
