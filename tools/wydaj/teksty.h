// The texts the store publishes: the manifest and the signed release descriptor.
#pragma once

#include <string>

#include "release/spis.h"
#include "release/wydanie.h"
#include "tools/wydaj/klucz.h"

namespace zimbrel {

// The manifest text: "ZBSPIS1", then per file in path order a "p" line and its "k" lines.
std::string tekstSpisu(const Spis& spis);

// The descriptor text: "ZIMBREL1", "numer", "spis", "launcher", one "adres" line per address,
// and last "podpis" with the signature of everything before it. Empty when signing fails.
std::string tekstWydania(const Wydanie& w, const KluczPodpisu& klucz);

}  // namespace zimbrel
