#include "shared/skrot_bajty.h"

#include <algorithm>
#include <cstring>

namespace zimbrel {
namespace {

// The value of a lowercase hexadecimal digit, or -1.
int cyfra(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Skrot::Skrot(std::string_view tekst) {
    if (tekst.size() != 64) return;
    std::array<unsigned char, 32> b{};
    for (std::size_t i = 0; i < 32; ++i) {
        int g = cyfra(tekst[2 * i]), d = cyfra(tekst[2 * i + 1]);
        if (g < 0 || d < 0) return;
        b[i] = static_cast<unsigned char>(g * 16 + d);
    }
    bajty = b;
}

bool Skrot::pusty() const {
    return std::all_of(bajty.begin(), bajty.end(), [](unsigned char c) { return c == 0; });
}

void Skrot::hexDo(char* cel) const {
    static constexpr char cyfry[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 32; ++i) {
        cel[2 * i] = cyfry[bajty[i] >> 4];
        cel[2 * i + 1] = cyfry[bajty[i] & 15];
    }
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
    return !s.pusty() && std::memcmp(t, tekst.data(), 64) == 0;
}

std::size_t HashSkrotu::operator()(const Skrot& s) const {
    std::size_t h = 0;
    std::memcpy(&h, s.bajty.data(), sizeof h);
    return h;
}

}  // namespace zimbrel
