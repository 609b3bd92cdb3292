// The releases a store keeps: what `lista` shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wydaj/komunikat.h"

namespace zimbrel {

// One release of a store's history.
struct WydanieMagazynu {
    std::int64_t numer = 0;
    std::string data;          // when it went into the history, UTC, "YYYY-MM-DDTHH:MM:SSZ"
    bool obecne = false;       // the store announces it now
    std::int64_t pliki = 0;    // game files of its manifest
    std::int64_t bajty = 0;    // their plain bytes
    std::int64_t obiekty = 0;  // distinct objects it needs: chunks, the start program, the manifest
    std::string blad;          // when its descriptor or manifest does not read: why
};

// Every release the history of store folder `magazyn` holds, highest number first, read with
// the public key the history keeps; the message when there is no history to read.
WynikKroku<std::vector<WydanieMagazynu>> listaWydan(const std::string& magazyn);

}  // namespace zimbrel
