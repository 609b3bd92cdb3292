// Reading one file of a store and checking an object's bytes as a client checks them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/wydaj/komunikat.h"

namespace zimbrel {

// Reads the store's file `sciezka` (relative) whole when it has at most `limit` bytes; else the
// message naming `sciezka` and the reason ("missing" when there is no such file). Called from
// several threads at once.
using CzytnikMagazynu =
    std::function<WynikKroku<std::string>(const std::string& sciezka, std::int64_t limit)>;

// The reader of the store folder `magazyn`.
CzytnikMagazynu czytnikFolderu(const std::string& magazyn);

// The content of the store's file `sciezka` (relative to the folder `magazyn`) when it is a
// regular file of at most `limit` bytes; else the message naming `sciezka` and the reason
// ("missing" when there is no such file).
WynikKroku<std::string> czytajZMagazynu(const std::string& magazyn, const std::string& sciezka,
                                        std::int64_t limit);

// The plain bytes of the object at `sciezka`, checked as a client checks them: the stored size
// is `spakowane` when above 0 (else `ile`), a packed object unpacks to exactly `ile` bytes, and
// the plain bytes have the SHA-256 `sha`. The message naming `sciezka` otherwise.
WynikKroku<std::string> czytajObiekt(const std::string& magazyn, const std::string& sciezka,
                                     std::int64_t ile, std::int64_t spakowane,
                                     const std::string& sha);
// The same through `czytnik`.
WynikKroku<std::string> czytajObiekt(const CzytnikMagazynu& czytnik, const std::string& sciezka,
                                     std::int64_t ile, std::int64_t spakowane,
                                     const std::string& sha);

}  // namespace zimbrel
