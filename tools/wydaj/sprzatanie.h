// Pruning a store: removing the objects and manifests that no kept release names, and taking an
// earlier release back into place under a new number.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/wydaj/historia.h"
#include "tools/wydaj/wydawca.h"

namespace zimbrel {

struct WynikSprzatania {
    std::string blad;  // empty on success; else what stopped it (nothing was removed then)
    bool ok() const { return blad.empty(); }

    std::vector<std::int64_t> zachowane;  // the releases kept, the current one first
    std::vector<std::string> usuniete;    // the files removed (or that a dry run would remove)
    std::int64_t obiekty = 0;             // chunk objects among them
    std::int64_t spisy = 0;               // manifests among them
    std::int64_t opisy = 0;               // history descriptors among them
    std::int64_t bajty = 0;               // their bytes
};

// Under the store's lock and from a fresh scan of the store folder `magazyn`, removes every chunk
// object and manifest that neither the current release, nor the `zostaw` highest other releases
// of the history, nor any release that was current less than `po` ago name (a CDN edge may still
// serve its descriptor: a release stopped being current when the next descriptor went into the
// history), and the history descriptors of every other release. Descriptors are read
// with the public key the history keeps. Nothing is removed when the current descriptor or a
// kept release's manifest does not read and check out. With `proba` nothing is removed, only
// listed. Killed half-way, it leaves a store whose kept releases are whole.
WynikSprzatania sprzataj(const std::string& magazyn, std::int64_t zostaw, bool proba,
                         std::chrono::seconds po = std::chrono::seconds(0),
                         const CzekanieNaMagazyn& czekanie = {});

struct UstawieniaPrzywrocenia {
    std::string klucz;       // PEM file of the P-256 private key
    std::string magazyn;     // the store folder
    std::int64_t z = 0;      // the release of the history to publish again
    std::int64_t numer = 0;  // its new number, higher than the current one
    // Refuse a release whose start program (when it is one of this system) does not trust
    // `klucz` (see programUfaKluczowi). The command line always checks.
    bool tylkoProgramStartowy = false;
    CzekanieNaMagazyn czekanie;  // how to wait when another run holds the store's lock
};

// Publishes release `u.z` of the history again as release `u.numer`: the same manifest and start
// program, with the current release's addresses (or its own when the current descriptor does not
// read). Under the store's lock; refused unless the earlier release and every object it names
// check out and the new number is higher than the one the store announces.
WynikWydania przywroc(const UstawieniaPrzywrocenia& u);

}  // namespace zimbrel
