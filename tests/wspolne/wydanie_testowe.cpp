/*
 * Fills a settings value from the arguments plus a fixed key and level; nothing is published here.
 */
#include "tests/wspolne/wydanie_testowe.h"

namespace zimbrel::testy {

UstawieniaWydania ustawieniaTestowe(const std::string& gra, const std::string& program,
                                    std::int64_t numer, std::vector<std::string> adresy,
                                    const std::string& magazyn) {
    UstawieniaWydania u;
    u.klucz = ZIMBREL_KLUCZ_DEWELOPERSKI;
    u.gra = gra;
    u.program = program;
    u.numer = numer;
    // The parameter is a by-value copy, so moving from it spares a second one.
    u.adresy = std::move(adresy);
    u.poziom = 1;
    u.magazyn = magazyn;
    return u;
}

}  // namespace zimbrel::testy
