/*
 * Converts digests between text and 32 bytes and compares the two forms, treating the all-zero
 * value as no digest.
 */
#include "shared/skrot_bajty.h"

#include <algorithm>
#include <cstring>

#include "shared/hex.h"

namespace zimbrel {

Skrot::Skrot(std::string_view tekst) {
    // Decoding goes to a local array, so whatever a refused text leaves there never reaches
    // `bajty`.
    std::array<unsigned char, 32> b{};
    if (zHexDo(tekst, b.data(), b.size())) bajty = b;
}

bool Skrot::pusty() const {
    return std::all_of(bajty.begin(), bajty.end(), [](unsigned char c) { return c == 0; });
}

void Skrot::hexDo(char* cel) const {
    naHexDo(bajty.data(), bajty.size(), cel);
}

std::string Skrot::hex() const {
    if (pusty()) return {};
    std::string t(64, '0');
    hexDo(t.data());
    return t;
}

bool operator==(const Skrot& s, std::string_view tekst) {
    if (tekst.empty()) return s.pusty();
    if (tekst.size() != 64) return false;
    char t[64];
    s.hexDo(t);
    // Without the first test, a text of 64 zeros would equal the missing digest.
    return !s.pusty() && std::memcmp(t, tekst.data(), 64) == 0;
}

std::size_t HashSkrotu::operator()(const Skrot& s) const {
    std::size_t h = 0;
    // Takes just the leading bytes, 8 of the 32 where size_t has 64 bits; equal digests still hash
    // equally.
    std::memcpy(&h, s.bajty.data(), sizeof h);
    return h;
}

}  // namespace zimbrel
