// What the store keeps for its publishers only, in a folder no client asks for: every published
// descriptor, the public key they verify with, and the lock that lets one publisher in at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/blokada.h"
#include "release/wydanie.h"
#include "tools/wydaj/komunikat.h"

namespace zimbrel {

inline constexpr char folderHistorii[] = "historia";
// Held by a publisher, a pruning or a rollback for the whole of its run.
inline constexpr char plikBlokadyMagazynu[] = "historia/.blokada";
// The public key of the store's releases: 128 hexadecimal characters and a line end.
inline constexpr char plikKluczaHistorii[] = "historia/klucz-publiczny.txt";

// "historia/wydanie-" + `numer` + ".txt": the descriptor of release `numer` as it was published.
std::string sciezkaHistorii(std::int64_t numer);

// The numbers of the descriptors the history of store folder `magazyn` holds, lowest first.
std::vector<std::int64_t> numeryHistorii(const std::string& magazyn);

// How a publisher waits for the store's lock that another run holds.
struct CzekanieNaMagazyn {
    // Called once when the wait begins, with the holder's process id when the lock names it.
    std::function<void(std::optional<std::int32_t>)> powiedz;
    // Gives up after this long; no limit when empty.
    std::optional<std::chrono::seconds> najdluzej;
};

// Takes the store's exclusive lock, making the history folder when missing; waits while another
// process holds it, as `czekanie` says. The message when the lock file cannot be made or locked,
// or the wait lasted longer than allowed (naming the holder).
WynikKroku<platforma::Blokada> zablokujMagazyn(const std::string& magazyn,
                                               const CzekanieNaMagazyn& czekanie = {});

// The public key the history of store folder `magazyn` keeps (plikKluczaHistorii), or the
// message when it does not read.
WynikKroku<KluczWydania> kluczHistorii(const std::string& magazyn);

}  // namespace zimbrel
