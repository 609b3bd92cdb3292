// One object that the release descriptor or the manifest names by length and digest: the
// manifest, the start program, a chunk. Fetched, unpacked and checked in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "release/kawalek.h"
#include "release/siec.h"
#include "shared/wynik.h"

namespace zimbrel {

// Why an object is missing.
enum class BrakObiektu {
    niePobrany,  // nothing came from the server (every pass failed, or the run was stopped)
    uszkodzony,  // what came does not unpack, or is not `ile` bytes with digest `sha`
};

// The plain bytes of an object, or why there are none.
using Obiekt = Wynik<std::string, BrakObiektu>;

// The plain bytes of `k` from the server's `dane` as fetched: unpacked to exactly `k.ile` bytes
// when `k.spakowane` is above 0, else taken as they are; nothing unless they are `k.ile` bytes
// whose digest is `k.sha`.
std::optional<std::string> sprawdzObiekt(std::string dane, const Kawalek& k);

// Fetches `sciezka` through `siec` in `przebiegi` passes, with the download size of `k` (packed
// length when above 0, else plain length) as the limit, and checks it with sprawdzObiekt. A
// damaged answer is logged as `uszkodzenie` (unless empty) and reported to `siec.uszkodzony`
// for the address that gave it, so the next try starts at another address; at most `proby`
// answers are tried. Only one of packed and plain bytes is held once the check has unpacked.
// An empty digest asks for nothing and gives niePobrany.
Obiekt pobierzObiekt(Siec& siec, const std::string& sciezka, const Kawalek& k,
                     std::int64_t przebiegi, int proby, const std::string& uszkodzenie);

// One try per server address, at least one: each address may give the object once.
int probNaAdres(const Siec& siec);

}  // namespace zimbrel
