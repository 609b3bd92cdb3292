/*
 * Parses the factor once, in the constructor, and leaves the default of 1 on any doubt, so the
 * division in `ms` never meets zero.
 */
#include "ui/tempo.h"

#include <algorithm>
#include <charconv>

namespace zimbrel {

Tempo::Tempo(const std::map<std::string, std::string>& srodowisko) {
    auto it = srodowisko.find("ZIMBREL_TEMPO");
    if (it == srodowisko.end()) return;
    const std::string& t = it->second;
    double razy = 0;
    auto [koniec, blad] = std::from_chars(t.data(), t.data() + t.size(), razy);
    // The number must use up the whole string: "30s" stops at the s and is refused.
    if (blad == std::errc() && koniec == t.data() + t.size() && razy >= 1 && razy <= 1000) {
        razy_ = razy;
    }
}

int Tempo::ms(int ms) const {
    // The fraction is cut off before the floor applies: 800 ms at 1000 is 0.8, then 0, then 1.
    return std::max(1, static_cast<int>(ms / razy_));
}

}  // namespace zimbrel
