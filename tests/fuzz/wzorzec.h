// An independent second reading of the building blocks shared by the three text formats: UTF-8,
// lines, words, numbers and digests. The fuzz targets compare the readers against models built
// from these, so a wrong answer counts as much as a crash. Written apart from the readers on
// purpose: plain loops and a table of well-formed byte ranges instead of the readers' code.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::fuzz::wzorzec {

// Well-formed UTF-8 by the table of allowed byte ranges: no overlong forms, no surrogates,
// nothing past U+10FFFF, no truncated sequence.
inline bool utf8(std::string_view s) {
    auto w = [](unsigned char b, unsigned char od, unsigned char doo) {
        return b >= od && b <= doo;
    };
    for (std::size_t i = 0; i < s.size();) {
        auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        std::size_t zostalo = s.size() - i;
        unsigned char b0 = b(0);
        std::size_t n;
        unsigned char od = 0x80, doo = 0xBF;  // range of the second byte
        if (b0 <= 0x7F)
            n = 1;
        else if (w(b0, 0xC2, 0xDF))
            n = 2;
        else if (b0 == 0xE0)
            n = 3, od = 0xA0;
        else if (w(b0, 0xE1, 0xEC) || w(b0, 0xEE, 0xEF))
            n = 3;
        else if (b0 == 0xED)
            n = 3, doo = 0x9F;
        else if (b0 == 0xF0)
            n = 4, od = 0x90;
        else if (w(b0, 0xF1, 0xF3))
            n = 4;
        else if (b0 == 0xF4)
            n = 4, doo = 0x8F;
        else
            return false;
        if (zostalo < n) return false;
        if (n > 1 && !w(b(1), od, doo)) return false;
        for (std::size_t k = 2; k < n; ++k)
            if (!w(b(k), 0x80, 0xBF)) return false;
        i += n;
    }
    return true;
}

// The pieces of `s` between the separators `znak`, empty pieces left out.
inline std::vector<std::string> kawalki(std::string_view s, char znak) {
    std::vector<std::string> wynik;
    std::string biezacy;
    for (char c : s) {
        if (c == znak) {
            if (!biezacy.empty()) wynik.push_back(biezacy);
            biezacy.clear();
        } else {
            biezacy += c;
        }
    }
    if (!biezacy.empty()) wynik.push_back(biezacy);
    return wynik;
}

inline std::vector<std::string> linie(std::string_view s) {
    return kawalki(s, '\n');
}
inline std::vector<std::string> slowa(std::string_view s) {
    return kawalki(s, ' ');
}

// An optional "+" or "-", then one or more ASCII digits and nothing else, within 64 bits.
inline std::optional<std::int64_t> liczba(std::string_view s) {
    bool minus = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        minus = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    const std::uint64_t granica = std::uint64_t{1}
                                  << 63;  // the size of std::numeric_limits<std::int64_t>::min()
    std::uint64_t w = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        auto cyfra = static_cast<std::uint64_t>(c - '0');
        if (w > (granica - cyfra) / 10) return std::nullopt;
        w = w * 10 + cyfra;
    }
    if (minus)
        return w == granica ? std::numeric_limits<std::int64_t>::min()
                            : -static_cast<std::int64_t>(w);
    if (w == granica) return std::nullopt;
    return static_cast<std::int64_t>(w);
}

// 64 lowercase hexadecimal characters.
inline bool skrot(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace zimbrel::fuzz::wzorzec
