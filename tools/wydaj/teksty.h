// The signed release descriptor the store publishes (its text is release/wydanie.h's).
#pragma once

#include <string>

#include "release/spis.h"
#include "release/wydanie.h"
#include "tools/wydaj/klucz.h"

namespace zimbrel {

// The descriptor text of `w` signed with `klucz` (tekstWydania of release/wydanie.h). Empty
// when signing fails.
std::string tekstWydania(const Wydanie& w, const KluczPodpisu& klucz);

}  // namespace zimbrel
