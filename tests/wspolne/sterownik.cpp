/*
 * Builds the argument list of the update driver and starts nothing itself; the program is given by
 * path, so PATH is not searched.
 */
#include "tests/wspolne/sterownik.h"

namespace zimbrel::testy {

Uruchomienie uruchomienieSterownika(const std::string& dane, const std::string& adres,
                                    const std::string& ca, bool napraw) {
    // Fields not set here keep their defaults, so SIGKILL reaches the driver when its starting
    // thread ends.
    Uruchomienie u;
    u.argumenty = {std::string(ZIMBREL_BUDOWA) + "/zimbrel-aktualizuj",
                   "--folder",
                   dane,
                   "--adres",
                   adres,
                   "--ca",
                   ca,
                   "--bez-programu",
                   "--bez-sprawdzania-gry"};  // other tests' games do not count
    if (napraw) u.argumenty.emplace_back("--napraw");
    return u;
}

}  // namespace zimbrel::testy
