/*
 * Counts occurrences of two spaces followed by `poczatek`, resuming one character after each
 * match.
 */
#include "tests/wspolne/linie_logu.h"

namespace zimbrel::testy {

int ileLiniiLogu(const std::string& log, const std::string& poczatek) {
    int n = 0;
    for (std::size_t i = log.find("  " + poczatek); i != std::string::npos;
         i = log.find("  " + poczatek, i + 1)) {
        ++n;
    }
    return n;
}

}  // namespace zimbrel::testy
