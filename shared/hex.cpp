#include "shared/hex.h"

namespace zimbrel {
namespace {

// The value of a lowercase hexadecimal digit, or -1.
int cyfraHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void naHexDo(const unsigned char* dane, std::size_t n, char* cel) {
    static constexpr char cyfry[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        cel[2 * i] = cyfry[dane[i] >> 4];
        cel[2 * i + 1] = cyfry[dane[i] & 15];
    }
}

std::string naHex(std::string_view dane) {
    std::string tekst(dane.size() * 2, '0');
    naHexDo(reinterpret_cast<const unsigned char*>(dane.data()), dane.size(), tekst.data());
    return tekst;
}

bool poprawnyHex(std::string_view tekst, std::size_t n) {
    if (tekst.size() != 2 * n) return false;
    for (char c : tekst) {
        if (cyfraHex(c) < 0) return false;
    }
    return true;
}

bool zHexDo(std::string_view tekst, unsigned char* cel, std::size_t n) {
    if (tekst.size() != 2 * n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        int g = cyfraHex(tekst[2 * i]), d = cyfraHex(tekst[2 * i + 1]);
        if (g < 0 || d < 0) return false;
        cel[i] = static_cast<unsigned char>(g * 16 + d);
    }
    return true;
}

std::optional<std::string> zHex(std::string_view tekst, std::size_t n) {
    std::string wynik(n, '\0');
    if (!zHexDo(tekst, reinterpret_cast<unsigned char*>(wynik.data()), n)) return std::nullopt;
    return wynik;
}

}  // namespace zimbrel
