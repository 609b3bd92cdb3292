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

std::string naHex(std::string_view dane) {
    static constexpr char cyfry[] = "0123456789abcdef";
    std::string tekst(dane.size() * 2, '0');
    for (std::size_t i = 0; i < dane.size(); ++i) {
        auto c = static_cast<unsigned char>(dane[i]);
        tekst[2 * i] = cyfry[c >> 4];
        tekst[2 * i + 1] = cyfry[c & 15];
    }
    return tekst;
}

bool poprawnyHex(std::string_view tekst, std::size_t n) {
    if (tekst.size() != 2 * n) return false;
    for (char c : tekst) {
        if (cyfraHex(c) < 0) return false;
    }
    return true;
}

std::optional<std::string> zHex(std::string_view tekst, std::size_t n) {
    if (tekst.size() != 2 * n) return std::nullopt;
    std::string wynik(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        int g = cyfraHex(tekst[2 * i]), d = cyfraHex(tekst[2 * i + 1]);
        if (g < 0 || d < 0) return std::nullopt;
        wynik[i] = static_cast<char>(g * 16 + d);
    }
    return wynik;
}

}  // namespace zimbrel
