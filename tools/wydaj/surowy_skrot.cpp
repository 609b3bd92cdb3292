/*
 * Converts digests between their 32 raw bytes and hexadecimal text; `tekst` builds its result
 * through `dopisz`.
 */
#include "tools/wydaj/surowy_skrot.h"

#include "shared/hex.h"

namespace zimbrel {

std::optional<SurowySkrot> SurowySkrot::zTekstu(std::string_view tekst) {
    auto bajty = zHex(tekst, 32);
    if (!bajty) return std::nullopt;
    SurowySkrot s;
    std::memcpy(s.bajty.data(), bajty->data(), s.bajty.size());
    return s;
}

std::string SurowySkrot::tekst() const {
    std::string t;
    t.reserve(2 * bajty.size());
    dopisz(t);
    return t;
}

void SurowySkrot::dopisz(std::string& cel) const {
    static constexpr char cyfry[] = "0123456789abcdef";
    for (unsigned char b : bajty) {
        // High half first: byte 0xa7 gives "a", then "7", the order `zTekstu` reads back.
        cel.push_back(cyfry[b >> 4]);
        cel.push_back(cyfry[b & 15]);
    }
}

}  // namespace zimbrel
