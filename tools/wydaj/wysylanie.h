// Copying a store to a server in an order that never announces a release before its objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wydaj/komunikat.h"

namespace zimbrel {

// The files of a store folder in the order they go to a server: every object (under k/ and
// spis/), then the history (without its lock), then the descriptor. Paths relative to the store.
struct KolejnoscWysylania {
    std::vector<std::string> obiekty;
    std::vector<std::string> historia;
    bool opis = false;  // the store holds wydanie-mac.txt
};

// The order for the store folder `magazyn`, every part sorted; the message when it cannot be read.
WynikKroku<KolejnoscWysylania> kolejnoscWysylania(const std::string& magazyn);

// Where a copy goes.
enum class RodzajCelu {
    folder,  // a local or mounted folder
    rsync,  // an rsync or ssh destination: "rsync://HOST/MODULE/...", "HOST:PATH", "USER@HOST:PATH"
    http,   // an HTTP(S) origin that accepts PUT: "https://HOST/PATH/"
};

// The kind of `cel` by its form.
RodzajCelu rodzajCelu(const std::string& cel);

struct UstawieniaWysylania {
    std::string magazyn;  // the store folder to copy
    std::string cel;      // where to (see RodzajCelu); an HTTP address ends in "/"
    std::string plikCA;   // for an HTTPS origin: the only authority trusted, when not empty
};

struct WynikWysylania {
    std::string blad;  // empty when everything arrived; else the file and the reason
    bool ok() const { return blad.empty(); }

    RodzajCelu rodzaj = RodzajCelu::folder;
    std::int64_t wyslane = 0;    // files sent (for rsync: unknown, 0)
    std::int64_t pominiete = 0;  // files the destination already held at their length
    std::int64_t bajty = 0;      // bytes sent
};

// Copies the store `u.magazyn` to `u.cel` in the order of kolejnoscWysylania, sending only what
// the destination lacks (a file of the same path and length is there already); each file appears
// there whole (a temporary name and a rename, rsync's own, or the origin's PUT), and the
// descriptor only after everything it may name. rsync is driven in three passes, one per part.
WynikWysylania wyslijMagazyn(const UstawieniaWysylania& u);

}  // namespace zimbrel
